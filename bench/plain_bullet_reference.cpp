// Index: describing a world - the description's file - counting contacts -
// the plain world built and measured
#include "plain_bullet_reference.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/Gimpact/btGImpactCollisionAlgorithm.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <type_traits>

#include "bullet_clocks.h"
#include "support/process_memory.h"

namespace plain_bullet {

namespace {

// ---------------------------------------------------------------------------
// Describing a world
// ---------------------------------------------------------------------------

Place PlaceOf(const btTransform& transform)
{
    // Each row of the basis goes in as three doubles, so basis[3 * row + column] holds that entry;
    // basis[5], for example, is row 1, column 2. TransformOf reads the nine values back in the
    // same row-major order.
    Place place{};
    const btMatrix3x3& basis = transform.getBasis();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) place.basis[3 * row + column] = basis[row][column];
    for (int axis = 0; axis < 3; ++axis) place.origin[axis] = transform.getOrigin()[axis];
    return place;
}

btTransform TransformOf(const Place& place)
{
    const double* b = place.basis;
    // btMatrix3x3's nine-value constructor takes its entries row by row, which matches the order
    // PlaceOf writes them in.
    return btTransform(btMatrix3x3(b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8]),
                       btVector3(place.origin[0], place.origin[1], place.origin[2]));
}

BodySettings SettingsOf(const btRigidBody& body)
{
    BodySettings s;
    // A static body has an inverse mass of zero, so its mass is stored as 0. MakeBody then treats
    // it as static again: no inertia and no motion state.
    s.mass = body.getInvMass() != 0.0 ? 1.0 / body.getInvMass() : 0.0;
    s.friction = body.getFriction();
    s.rollingFriction = body.getRollingFriction();
    s.spinningFriction = body.getSpinningFriction();
    s.restitution = body.getRestitution();
    s.linearDamping = body.getLinearDamping();
    s.angularDamping = body.getAngularDamping();
    s.linearSleepingThreshold = body.getLinearSleepingThreshold();
    s.angularSleepingThreshold = body.getAngularSleepingThreshold();
    s.ccdMotionThreshold = body.getCcdMotionThreshold();
    s.ccdSweptSphereRadius = body.getCcdSweptSphereRadius();
    s.contactProcessingThreshold = body.getContactProcessingThreshold();
    // Both flag sets are copied as raw values, and MakeBody sets them back after constructing the
    // body.
    s.collisionFlags = body.getCollisionFlags();
    s.rigidBodyFlags = body.getFlags();
    return s;
}

WorldSettings SettingsOf(const btDiscreteDynamicsWorld& world, double fixedTimeStep)
{
    WorldSettings w;
    w.solver = world.getSolverInfo();
    const btVector3 gravity = world.getGravity();
    for (int axis = 0; axis < 3; ++axis) w.gravity[axis] = gravity[axis];
    w.fixedTimeStep = fixedTimeStep;
    // The contact breaking threshold and the deactivation time are Bullet globals, not members of
    // the world. They are recorded here, and Measure assigns them again before it builds anything.
    w.contactBreakingThreshold = gContactBreakingThreshold;
    w.deactivationTime = gDeactivationTime;
    // Flags are only read from a btCollisionDispatcher. With any other dispatcher, dispatcherFlags
    // keeps the value WorldSettings starts with.
    if (const auto* dispatcher = dynamic_cast<const btCollisionDispatcher*>(world.getDispatcher()))
        w.dispatcherFlags = dispatcher->getDispatcherFlags();
    w.forceUpdateAllAabbs = world.getForceUpdateAllAabbs();
    const btDispatcherInfo& info = world.getDispatchInfo();
    w.enableSatConvex = info.m_enableSatConvex;
    w.useContinuous = info.m_useContinuous;
    w.useEpa = info.m_useEpa;
    w.useConvexConservativeDistanceUtil = info.m_useConvexConservativeDistanceUtil;
    w.deterministicOverlappingPairs = info.m_deterministicOverlappingPairs;
    w.allowedCcdPenetration = info.m_allowedCcdPenetration;
    w.convexConservativeDistanceThreshold = info.m_convexConservativeDistanceThreshold;
    return w;
}

// The triangles of a mesh shape, in its own frame.
std::vector<double> TrianglesOf(const btBvhTriangleMeshShape& shape)
{
    // Each triangle adds nine doubles: three corners with three axes each, in the mesh's own
    // frame.
    struct Collector : btInternalTriangleIndexCallback {
        std::vector<double> corners;
        void internalProcessTriangleIndex(btVector3* triangle, int, int) override
        {
            for (int k = 0; k < 3; ++k)
                for (int axis = 0; axis < 3; ++axis) corners.push_back(triangle[k][axis]);
        }
    } collector;
    // The query box spans BT_LARGE_FLOAT on every axis, so every triangle of the mesh falls inside
    // it and reaches the collector.
    const btVector3 everywhere(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
    shape.getMeshInterface()->InternalProcessAllTriangles(&collector, -everywhere, everywhere);
    return collector.corners;
}

// ---------------------------------------------------------------------------
// The description's file: a header, each ground shape (its triangle count,
// then its corners), the ground bodies, the boxes' places.
// ---------------------------------------------------------------------------

constexpr char kMagic[8] = {'p', 'l', 'a', 'i', 'n', 'b', 't', '1'};

// The header is written and read as raw bytes in one piece. The static_assert below requires every
// record written this way to be trivially copyable.
struct FileHeader {
    char magic[8];
    WorldSettings world;
    BoxKind box;
    uint64_t counts[3];  // ground shapes, ground bodies, boxes
};
static_assert(std::is_trivially_copyable_v<FileHeader> && std::is_trivially_copyable_v<GroundBody> &&
              std::is_trivially_copyable_v<Place>);

template <class T>
bool Write(std::FILE* file, const T* items, size_t count)
{
    // A count of zero succeeds without calling fwrite, so an empty vector's data() is never passed
    // in.
    return count == 0 || std::fwrite(items, sizeof(T), count, file) == count;
}

// Reads what the file holds, never more than it has left.
struct Reader {
    std::FILE* file;
    // This is the number of bytes still unread, starting from the file's size. Every Read deducts
    // from it before it reads.
    long left;

    template <class T>
    bool Read(std::vector<T>& items, uint64_t count)
    {
        // The count is checked against left / sizeof(T) before resizing, so a damaged count never
        // allocates more than the file could hold, and count * sizeof(T) cannot overflow. With 100
        // bytes left and T = double, at most 12 items pass.
        if (count > static_cast<uint64_t>(left) / sizeof(T)) return false;
        items.resize(count);
        left -= static_cast<long>(count * sizeof(T));
        return count == 0 || std::fread(items.data(), sizeof(T), count, file) == count;
    }
    template <class T>
    bool Read(T& item)
    {
        // A single item goes through the vector path so that it gets the same bound check.
        std::vector<T> one;
        if (!Read(one, 1)) return false;
        item = one[0];
        return true;
    }
};

// ---------------------------------------------------------------------------
// The plain world
// ---------------------------------------------------------------------------

// A body as Bullet's examples make one: its inertia from its shape, a motion
// state when it moves.
btRigidBody* MakeBody(const BodySettings& s, btCollisionShape* shape, const Place& place)
{
    const btTransform transform = TransformOf(place);
    btVector3 inertia(0.0, 0.0, 0.0);
    // Only a moving body gets an inertia computed from its shape. With mass 0, the inertia stays
    // zero and no motion state is made.
    if (s.mass != 0.0) shape->calculateLocalInertia(s.mass, inertia);
    btMotionState* motion = s.mass != 0.0 ? new btDefaultMotionState(transform) : nullptr;
    btRigidBody::btRigidBodyConstructionInfo info(s.mass, motion, shape, inertia);
    // The start transform is set explicitly because a static body has no motion state to take its
    // place from.
    info.m_startWorldTransform = transform;
    info.m_friction = s.friction;
    info.m_rollingFriction = s.rollingFriction;
    info.m_spinningFriction = s.spinningFriction;
    info.m_restitution = s.restitution;
    info.m_linearDamping = s.linearDamping;
    info.m_angularDamping = s.angularDamping;
    info.m_linearSleepingThreshold = s.linearSleepingThreshold;
    info.m_angularSleepingThreshold = s.angularSleepingThreshold;
    auto* body = new btRigidBody(info);
    // These settings are not part of the construction info, so they are applied to the finished
    // body.
    body->setCcdMotionThreshold(s.ccdMotionThreshold);
    body->setCcdSweptSphereRadius(s.ccdSweptSphereRadius);
    body->setContactProcessingThreshold(s.contactProcessingThreshold);
    body->setCollisionFlags(s.collisionFlags);
    body->setFlags(s.rigidBodyFlags);
    return body;
}

// Fail stores the reason and returns false, so callers can write return Fail(why, ...).
bool Fail(std::string& why, const std::string& reason)
{
    why = reason;
    return false;
}

double SecondsSince(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

}  // namespace

// ---------------------------------------------------------------------------
// DescriptionWriter
// ---------------------------------------------------------------------------

DescriptionWriter::~DescriptionWriter()
{
    if (file_) std::fclose(file_);
}

bool DescriptionWriter::Begin(const btDiscreteDynamicsWorld& world, const std::string& path, std::string& why)
{
    const btCollisionObjectArray& objects = world.getCollisionObjectArray();
    std::vector<const btBvhTriangleMeshShape*> groundShapes;
    const btBoxShape* boxShape = nullptr;
    // counts_[0] is filled in after this scan, once the distinct meshes are known.
    counts_[1] = counts_[2] = 0;
    for (int i = 0; i < objects.size(); ++i) {
        const btRigidBody* body = btRigidBody::upcast(objects[i]);
        if (!body) return Fail(why, "a collision object that is no rigid body");
        const btCollisionShape* shape = body->getCollisionShape();
        if (body->isStaticObject()) {
            const auto* mesh = dynamic_cast<const btBvhTriangleMeshShape*>(shape);
            if (!mesh) return Fail(why, "a static body that is no triangle mesh");
            // Ground bodies that share one mesh add that mesh only once, and the file refers to it
            // by its index.
            if (std::find(groundShapes.begin(), groundShapes.end(), mesh) == groundShapes.end())
                groundShapes.push_back(mesh);
            ++counts_[1];
            continue;
        }
        if (!boxShape) {
            // The first moving body fixes the one box shape and the settings that every later
            // moving body must match, pointer for pointer and field for field.
            boxShape = dynamic_cast<const btBoxShape*>(shape);
            if (!boxShape) return Fail(why, "a moving body that is no box");
            box_.settings = SettingsOf(*body);
        } else if (shape != boxShape || !(SettingsOf(*body) == box_.settings)) {
            return Fail(why, "boxes of more than one shape or set of settings");
        }
        ++counts_[2];
    }
    if (!boxShape) return Fail(why, "no moving box");
    // The half extents are stored with the margin included, and the margin is stored beside them,
    // so Measure can rebuild the same box.
    const btVector3 half = boxShape->getHalfExtentsWithMargin();
    for (int axis = 0; axis < 3; ++axis) box_.halfExtents[axis] = half[axis];
    box_.margin = boxShape->getMargin();
    counts_[0] = groundShapes.size();

    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) return Fail(why, "cannot write " + path);
    // A zeroed header reserves its place at the start of the file. Finish seeks back and
    // overwrites it once the fixed step is known, so Begin must come before Finish.
    const FileHeader placeholder{};
    bool written = Write(file_, &placeholder, 1);
    for (const btBvhTriangleMeshShape* shape : groundShapes) {
        const std::vector<double> corners = TrianglesOf(*shape);
        // Nine doubles make one triangle, so the count written ahead of the corners is
        // corners.size() / 9.
        const int32_t triangles = static_cast<int32_t>(corners.size() / 9);
        written = written && Write(file_, &triangles, 1) && Write(file_, corners.data(), corners.size());
    }
    // The loop makes the same walk over the array as the first pass. That pass required every
    // static body to carry one of the collected meshes, so the find below always lands inside
    // groundShapes.
    for (int i = 0; written && i < objects.size(); ++i) {
        const btCollisionObject* body = objects[i];
        if (!body->isStaticObject()) continue;
        const auto* shape = static_cast<const btBvhTriangleMeshShape*>(body->getCollisionShape());
        GroundBody ground;
        ground.shape = static_cast<int32_t>(std::find(groundShapes.begin(), groundShapes.end(), shape) -
                                            groundShapes.begin());
        ground.place = PlaceOf(body->getWorldTransform());
        ground.settings = SettingsOf(*btRigidBody::upcast(body));
        // Assigning, rather than combining with &&, is enough here because the loop condition
        // stops at the first failed write.
        written = Write(file_, &ground, 1);
    }
    // Only the places of the boxes are written. Their shape and settings are shared, and the
    // header carries them once.
    for (int i = 0; written && i < objects.size(); ++i) {
        if (objects[i]->isStaticObject()) continue;
        const Place place = PlaceOf(objects[i]->getWorldTransform());
        written = Write(file_, &place, 1);
    }
    // On success the file stays open for Finish. If Finish is never called, the destructor closes
    // it.
    if (!written) return Fail(why, "cannot write " + path);
    return true;
}

bool DescriptionWriter::Finish(const btDiscreteDynamicsWorld& world, double fixedTimeStep, std::string& why)
{
    if (!file_) return Fail(why, "the description was not begun");
    FileHeader header{};
    std::memcpy(header.magic, kMagic, sizeof(kMagic));
    header.world = SettingsOf(world, fixedTimeStep);
    header.box = box_;
    std::memcpy(header.counts, counts_, sizeof(counts_));
    // The file is closed whether or not the header was written. file_ is then cleared, so the
    // destructor does not close the file a second time.
    const bool written = std::fseek(file_, 0, SEEK_SET) == 0 && Write(file_, &header, 1);
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!written || !closed) return Fail(why, "cannot finish the description");
    return true;
}

bool ReadDescription(const std::string& path, Description& out, std::string& why)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return Fail(why, "cannot read " + path);
    // If the seek to the end fails, left stays 0, and every read of a non-zero count is refused.
    Reader reader{file, 0};
    if (std::fseek(file, 0, SEEK_END) == 0) reader.left = std::ftell(file);
    std::rewind(file);
    FileHeader header{};
    bool read = reader.Read(header) && std::memcmp(header.magic, kMagic, sizeof(kMagic)) == 0;
    if (read) {
        out.world = header.world;
        out.box = header.box;
        // A header that claims more than 1024 ground shapes resizes to none, and the size
        // comparison below then marks the file as damaged.
        out.groundShapes.resize(header.counts[0] <= 1024 ? header.counts[0] : 0);
        read = out.groundShapes.size() == header.counts[0];
    }
    for (std::vector<double>& corners : out.groundShapes) {
        int32_t triangles = 0;
        // A negative triangle count is rejected. The number of doubles, 9 * triangles, is computed
        // in 64 bits, so it cannot overflow int.
        read = read && reader.Read(triangles) && triangles >= 0 && reader.Read(corners, 9 * uint64_t(triangles));
    }
    read = read && reader.Read(out.ground, header.counts[1]) && reader.Read(out.boxes, header.counts[2]);
    // Every ground body must name an existing shape, because Measure indexes groundShapes with
    // that value without checking it.
    for (const GroundBody& ground : out.ground)
        read = read && ground.shape >= 0 && static_cast<size_t>(ground.shape) < out.groundShapes.size();
    std::fclose(file);
    if (!read) return Fail(why, "the description in " + path + " is damaged");
    return true;
}

// ---------------------------------------------------------------------------
// CountContacts
// ---------------------------------------------------------------------------

Contacts CountContacts(btDiscreteDynamicsWorld& world)
{
    Contacts contacts;
    // Pairs come from the broadphase cache and manifolds from the dispatcher. Points are the
    // contacts summed over all manifolds.
    contacts.pairs = world.getPairCache()->getNumOverlappingPairs();
    btDispatcher* dispatcher = world.getDispatcher();
    contacts.manifolds = dispatcher->getNumManifolds();
    for (int i = 0; i < contacts.manifolds; ++i)
        contacts.points += dispatcher->getManifoldByIndexInternal(i)->getNumContacts();
    return contacts;
}

// ---------------------------------------------------------------------------
// Measure
// ---------------------------------------------------------------------------

Figures Measure(const Description& description, int steps)
{
    const WorldSettings& w = description.world;
    // The recorded globals are applied before any body or manifold exists, so every contact made
    // afterwards uses them.
    gContactBreakingThreshold = w.contactBreakingThreshold;
    gDeactivationTime = w.deactivationTime;
    // Never deleted: the process ends with the measurement, and taking a
    // world of this size apart would only make it end later.
    auto* configuration = new btDefaultCollisionConfiguration;
    auto* dispatcher = new btCollisionDispatcher(configuration);
    // GImpact's collision algorithm is registered on the dispatcher.
    btGImpactCollisionAlgorithm::registerAlgorithm(dispatcher);
    dispatcher->setDispatcherFlags(w.dispatcherFlags);
    auto* broadphase = new btDbvtBroadphase;
    auto* solver = new btSequentialImpulseConstraintSolver;
    auto* world = new btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration);
    world->setGravity(btVector3(w.gravity[0], w.gravity[1], w.gravity[2]));
    // The recorded solver data is assigned through its btContactSolverInfoData base, which
    // replaces every solver setting at once.
    static_cast<btContactSolverInfoData&>(world->getSolverInfo()) = w.solver;
    world->setForceUpdateAllAabbs(w.forceUpdateAllAabbs);
    btDispatcherInfo& info = world->getDispatchInfo();
    info.m_enableSatConvex = w.enableSatConvex;
    info.m_useContinuous = w.useContinuous;
    info.m_useEpa = w.useEpa;
    info.m_useConvexConservativeDistanceUtil = w.useConvexConservativeDistanceUtil;
    info.m_deterministicOverlappingPairs = w.deterministicOverlappingPairs;
    info.m_allowedCcdPenetration = w.allowedCcdPenetration;
    info.m_convexConservativeDistanceThreshold = w.convexConservativeDistanceThreshold;

    std::vector<btCollisionShape*> groundShapes;
    for (const std::vector<double>& corners : description.groundShapes) {
        auto* mesh = new btTriangleMesh;
        // The condition i + 9 <= size ignores a trailing partial triangle instead of reading past
        // the corners.
        for (size_t i = 0; i + 9 <= corners.size(); i += 9) {
            const double* c = corners.data() + i;
            mesh->addTriangle(btVector3(c[0], c[1], c[2]), btVector3(c[3], c[4], c[5]), btVector3(c[6], c[7], c[8]));
        }
        // The second argument asks for quantized AABB compression in the mesh's bounding volume
        // tree.
        groundShapes.push_back(new btBvhTriangleMeshShape(mesh, true));
    }
    for (const GroundBody& ground : description.ground)
        world->addRigidBody(MakeBody(ground.settings, groundShapes[static_cast<size_t>(ground.shape)], ground.place));

    Figures figures;
    figures.boxes = static_cast<long>(description.boxes.size());
    // Resident memory is read before the box shape and bodies are made. kilobytesPerBox therefore
    // covers the bodies, their pairs and their manifolds after the steps: 200000 KB before,
    // 1200000 KB after and 100000 boxes give 10 KB a box.
    const long before = bench_memory::ResidentKilobytes();
    const BoxKind& kind = description.box;
    auto* box = new btBoxShape(btVector3(kind.halfExtents[0], kind.halfExtents[1], kind.halfExtents[2]));
    box->setMargin(kind.margin);
    // The box gets polyhedral features, which Bullet's convex SAT path uses when the world enables
    // it.
    box->initializePolyhedralFeatures();

    auto mark = std::chrono::steady_clock::now();
    std::vector<btRigidBody*> bodies;
    bodies.reserve(description.boxes.size());
    for (const Place& place : description.boxes) bodies.push_back(MakeBody(kind.settings, box, place));
    // makeSeconds covers only constructing the bodies. enterSeconds covers adding them to the
    // world and updating their bounding boxes.
    figures.makeSeconds = SecondsSince(mark);
    mark = std::chrono::steady_clock::now();
    for (btRigidBody* body : bodies) world->addRigidBody(body);
    // A body enters the broadphase with its shape's box, and its first step
    // grows that box by the contact threshold and looks for pairs again.
    // Done here, the step that follows does the work the program's first
    // step does (whose bodies enter with the grown box): both find the pairs
    // they keep in place.
    world->updateAabbs();
    figures.enterSeconds = SecondsSince(mark);
    figures.entered = CountContacts(*world);

    bench_bullet::StepClock clock;
    // The clock is attached only after the boxes have entered, so its first counted step is the
    // first stepSimulation below.
    clock.Watch(world);
    for (int step = 0; step < steps; ++step) {
        // The time passed equals the fixed step and at most one substep is allowed, so each call
        // makes exactly one internal tick, and steps calls make steps ticks.
        world->stepSimulation(w.fixedTimeStep, 1, w.fixedTimeStep);
        // Contacts are counted after the first step only, to compare with the program's count
        // after its first step over the boxes.
        if (step == 0) figures.stepped = CountContacts(*world);
    }
    figures.firstStepSeconds = clock.firstSeconds;
    figures.firstStepProcessor = clock.firstProcessor;
    // With no boxes there is nothing to divide by, so kilobytesPerBox keeps its initial value.
    if (figures.boxes > 0)
        figures.kilobytesPerBox =
            static_cast<double>(bench_memory::ResidentKilobytes() - before) / static_cast<double>(figures.boxes);
    return figures;
}

}  // namespace plain_bullet
