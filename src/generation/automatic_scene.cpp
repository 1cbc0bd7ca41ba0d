// The automatic scene (CScene::GenerateAutoScene): a B-spline path laid with
// the current block type plus a small tower of two demo block types, both
// kept within the rectangle the world's objects span, so an empty world gets
// nothing. Also the line tool's vertex at the mouse cursor
// (CScene::AddLineVertexAtCursor).
//
// Index: path - tower - CScene::GenerateAutoScene - CScene::AddLineVertexAtCursor
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/random.h"
#include "generation/generator_support.h"
#include "scene/scene.h"
#include "world/block_type.h"
#include "world/line.h"
#include "world/world.h"

namespace {

// The path's point budget is drawn from RandomInt between these two bounds, and each budgeted
// point is tried separately.
constexpr int kShortestPath = 10;
constexpr int kLongestPath = 14;
// If every one of these candidates for a point is refused, that point is skipped, so a path can
// end up with fewer points than its budget.
constexpr int kAttemptsPerPoint = 250;
// Every path point sits at this y, so the steps between points have no vertical part and a turn
// about the vertical axis changes only their heading.
constexpr float kPathHeight = 0.1f;
constexpr int kPathSubdivision = 10;
constexpr int kSmallestTurn = 37;   // degrees
constexpr int kTurnSpread = 38;     // degrees added at most
// A candidate is refused when the angle between the previous step and its own step is above this
// many degrees.
constexpr float kSharpestTurn = 75.0f;

// The world's rectangle with whole-number sizes and the inner part the path
// keeps to.
struct AutoArea {
    WorldRectangle outer;
    // The spans are truncated to whole numbers, so the integer divisions by 7 in AreaOf give
    // whole-number margins.
    int w = 0;
    int h = 0;
    float innerMinX = 0, innerMaxX = 0, innerMinZ = 0, innerMaxZ = 0;

    bool InnerHolds(float x, float z) const
    {
        return x >= innerMinX && x <= innerMaxX && z >= innerMinZ && z <= innerMaxZ;
    }
};

AutoArea AreaOf(const WorldRectangle& r)
{
    AutoArea area;
    area.outer = r;
    area.w = TruncatedCoordinate(static_cast<double>(r.maxX) - r.minX);
    area.h = TruncatedCoordinate(static_cast<double>(r.maxZ) - r.minZ);
    // Each inner edge moves in by a seventh of the span, found with integer division. For example,
    // minX 0 and maxX 70 give w 70, a margin of 10 and an inner range of 10 to 60. A span under 7
    // gives no margin. The std::max stops the inner range from inverting.
    area.innerMinX = r.minX + static_cast<float>(area.w / 7);
    area.innerMaxX = std::max(area.innerMinX, r.maxX - static_cast<float>(area.w / 7));
    area.innerMinZ = r.minZ + static_cast<float>(area.h / 7);
    area.innerMaxZ = std::max(area.innerMinZ, r.maxZ - static_cast<float>(area.h / 7));
    return area;
}

float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The angle between a and b in degrees; 0 when either has no length.
float AngleBetween(Vector3 a, Vector3 b)
{
    // The negated comparisons also refuse a NaN length, not only a zero one.
    if (!(a.Length() > 0.0f) || !(b.Length() > 0.0f)) return 0.0f;
    a.Normalize();
    b.Normalize();
    // The clamp stops a rounded dot product just past ±1 from making acos return NaN.
    return std::acos(std::clamp(Dot(a, b), -1.0f, 1.0f)) * kRadiansToDegrees;
}

// ---------------------------------------------------------------------------
// Path
// ---------------------------------------------------------------------------

// One candidate for the next point, or false when it is refused.
bool NextPathPoint(const CLine& line, const AutoArea& area, Vector3& candidate)
{
    // With fewer than two points there is no previous step to turn from, so the point is placed by
    // chance anywhere in the inner rectangle and is never refused.
    if (line.pointCount < 2) {
        candidate = Vector3{static_cast<float>(RandomInt(TruncatedCoordinate(area.innerMinX),
                                                         TruncatedCoordinate(area.innerMaxX))),
                            kPathHeight,
                            static_cast<float>(RandomInt(TruncatedCoordinate(area.innerMinZ),
                                                         TruncatedCoordinate(area.innerMaxZ)))};
        return true;
    }
    const Vector3& last = line.points[line.pointCount - 1];
    const Vector3 previousStep = Vector3::Sub(last, line.points[line.pointCount - 2]);
    const int turn = kSmallestTurn + RandomInt(0, kTurnSpread);
    // A draw above 4 turns one way and any other draw turns the other way.
    const int sign = RandomInt(0, 10) > 4 ? -1 : 1;
    Vector3 d = previousStep;
    const Vector3 up{0.0f, 1.0f, 0.0f};
    Vector3::RotateAboutAxis(up, static_cast<float>(sign * turn), d);
    const float length = d.Length();
    // The new step length is a whole number between 0.2 and 1.25 times the previous one. For
    // example, a previous step of 10 gives RandomInt(2, 12).
    const int newLength = RandomInt(TruncatedCoordinate(0.2 * length), TruncatedCoordinate(1.25 * length));
    d.Normalize();
    d = Vector3::Scale(d, static_cast<float>(newLength));
    candidate = Vector3{last.x + d.x, kPathHeight, last.z + d.z};
    // Only candidates inside the inner rectangle are kept, so the path never reaches the outer
    // seventh of the world.
    if (!area.InnerHolds(candidate.x, candidate.z)) return false;
    const Vector3 step{candidate.x - last.x, kPathHeight - last.y, candidate.z - last.z};
    return !(AngleBetween(previousStep, step) > kSharpestTurn);
}

}  // namespace

// Appends points to line with NextPathPoint. Each point after the first two turns off the
// direction of the step before it.
void DrawAutoScenePath(CLine& line, const WorldRectangle& rectangle)
{
    const AutoArea area = AreaOf(rectangle);
    const int budget = RandomInt(kShortestPath, kLongestPath);
    for (int i = 0; i < budget; ++i) {
        for (int attempt = 0; attempt < kAttemptsPerPoint; ++attempt) {
            Vector3 candidate;
            if (!NextPathPoint(line, area, candidate)) continue;
            Vector3* point = line.AddPoint();
            // A null from AddPoint still ends the attempts for this point, and the candidate is
            // dropped.
            if (point) *point = candidate;
            break;
        }
    }
}

namespace {

// ---------------------------------------------------------------------------
// Tower
// ---------------------------------------------------------------------------

void SetAngles(BlockType& type, float yaw)
{
    type.pitch = 0.0f;
    type.roll = 0.0f;
    type.yaw = yaw;
}

void BuildTower(CScene& scene, const AutoArea& area)
{
    // The caller must make sure scene.world is set.
    CWorld& world = *scene.world;
    BlockType* lower = world.FindBlockType(u"DemoBlockColor1");
    BlockType* upper = world.FindBlockType(u"DemoBlockColor2");
    if (!lower || !upper) return;
    const Vector3& scale = scene.options.previewScale;
    // a is the lower block's scaled width along x and b its scaled height. Together they set the
    // spacing of the tower's blocks.
    const float a = (lower->boundsMax.x - lower->boundsMin.x) * scale.x;
    const float b = (lower->boundsMax.y - lower->boundsMin.y) * scale.y;
    if (!std::isfinite(a) || !std::isfinite(b)) return;  // a block type without vertices has no size
    const WorldRectangle& r = area.outer;
    // The tower's centre is kept a tenth of the span inside each edge. For example, minX 0 and w
    // 100 give a cx between 10 and 90.
    const float cx = static_cast<float>(RandomInt(TruncatedCoordinate(r.minX + 0.1 * area.w),
                                                  TruncatedCoordinate(r.maxX - 0.1 * area.w)));
    const float cz = static_cast<float>(RandomInt(TruncatedCoordinate(r.minZ + 0.1 * area.h),
                                                  TruncatedCoordinate(r.maxZ - 0.1 * area.h)));
    const int levels = 5 + RandomInt(0, 5);
    float y = b / 2.0f;
    for (int level = 0; level < levels; ++level) {
        // Yaw is stored on the shared block type, not on each object. So both types are reset
        // before each level's lower pair, because the upper type was left at 90 by the level
        // before.
        SetAngles(*lower, 0.0f);
        SetAngles(*upper, 0.0f);
        scene.CreateObjectFromBlockType(lower, 1, 1, cx, y, cz, 0.0f, 0.0f, 0.0f);
        scene.CreateObjectFromBlockType(lower, 1, 1, cx, y, cz + 0.8f * a, 0.0f, 0.0f, 0.0f);
        const float top = y + b;
        SetAngles(*upper, 90.0f);
        // The upper pair sits one block height above, 0.4a either side in x. Its z of 0.4a lies
        // midway between the lower pair's z values of 0 and 0.8a.
        scene.CreateObjectFromBlockType(upper, 1, 1, cx - 0.4f * a, top, cz + 0.4f * a, 0.0f, 0.0f, 0.0f);
        scene.CreateObjectFromBlockType(upper, 1, 1, cx + 0.4f * a, top, cz + 0.4f * a, 0.0f, 0.0f, 0.0f);
        // With b = 1, the first level has y 0.5 and top 1.5, and the next level starts at 2.5.
        y = top + b;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// CScene::GenerateAutoScene
// ---------------------------------------------------------------------------

void CScene::GenerateAutoScene()
{
    if (!world) return;
    WorldRectangle rectangle;
    // An empty world covers no area to fill.
    if (!MeasureWorldRectangle(*world, rectangle)) return;
    const AutoArea area = AreaOf(rectangle);

    CLine* line = new CLine;
    if (!line) return;
    line->driver = driver;
    DrawAutoScenePath(*line, rectangle);
    line->LineType = kBSpline;
    line->samplesPerSpan = kPathSubdivision;
    line->CreateDriverRenderSet();
    // Once push_back succeeds, world->lines holds the line. If it throws, the line is deleted here
    // so that it is not leaked.
    try {
        world->lines.push_back(line);
    } catch (...) {
        delete line;
        return;
    }
    // All other lines are turned off, so the new path is the only active line during the
    // generation below.
    for (CLine* other : world->lines)
        if (other) other->active = 0;
    line->active = 1;

    // When no block type is chosen, one is lent: "TitleBlack" if it exists, otherwise the first
    // one. It is cleared again once generation is done. With no block types at all, it stays null.
    const bool borrowed = world->currentBlockType == nullptr;
    if (borrowed) {
        world->currentBlockType = world->FindBlockType(u"TitleBlack");
        if (!world->currentBlockType && !world->blockTypes.empty()) world->currentBlockType = world->blockTypes.front();
    }
    // The path's objects go through the preview list; previews the
    // "Generate Objects" window shows meanwhile wait aside, so they are
    // neither created in place of the path nor lost.
    std::vector<CNBObject*> waiting;
    waiting.swap(previewObjects);
    // The count of previews asked for is saved and zeroed together with the list. This way the
    // pass starts with a clean state and the window's state comes back as it was.
    const int64_t waitingAsked = generator.previewObjectsAsked;
    generator.previewObjectsAsked = 0;
    generator.alongLineRequest = 1;
    GenerateAlongLine(1);
    // Any previews this pass left are destroyed before the waiting ones are swapped back in.
    DestroyPreviewObjects(*this);
    previewObjects.swap(waiting);
    generator.previewObjectsAsked = waitingAsked;
    if (borrowed) world->currentBlockType = nullptr;

    // The path line is deleted once its objects exist, so the world keeps the objects but not the
    // line. The tower reuses the area measured before those objects were added.
    world->DeleteLine(line);
    BuildTower(*this, area);
    // Sectors are assigned once, after both the path objects and the tower have been created.
    world->AssignSectors();
}

// ---------------------------------------------------------------------------
// CScene::AddLineVertexAtCursor
// ---------------------------------------------------------------------------

void CScene::AddLineVertexAtCursor()
{
    if (!world) return;
    Vector3 hit, placement, normal;
    int staticFlag = 0;
    // Only hit is used from the pick. The placement, normal and static flag are ignored.
    PickAtCursor(hit, placement, normal, staticFlag);
    // A new line is begun only when no line is being drawn and none is selected. A line being
    // drawn takes precedence over the selected one.
    if (!world->drawingLine && !world->selectedLine) world->BeginLine();
    CLine* line = world->drawingLine ? world->drawingLine : world->selectedLine;
    if (!line) return;
    line->driver = driver;
    // The vertex is placed 0.1 above the hit point. The render set is rebuilt after each added
    // vertex.
    Vector3* point = line->AddPoint();
    if (!point) return;
    *point = Vector3{hit.x, hit.y + 0.1f, hit.z};
    line->CreateDriverRenderSet();
}
