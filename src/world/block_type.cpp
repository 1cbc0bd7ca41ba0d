/*
 * Gives a block type's preview its move and release logic, and a block type its vertex helpers. A
 * move takes each link and leaves the source's links null, so the source's destructor, which calls
 * Release, frees nothing the target now holds. Release deletes the object, then ReleaseTargets
 * frees both textures, and their GPU side through the driver when one is linked.
 */
#include "world/block_type.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "graphics/driver.h"
#include "graphics/texture.h"

// ---------------------------------------------------------------------------
// BlockPreview
// ---------------------------------------------------------------------------

BlockPreview::BlockPreview(BlockPreview&& other) noexcept
    : driver(std::exchange(other.driver, nullptr)),
      object(std::exchange(other.object, nullptr)),
      picture(std::exchange(other.picture, nullptr)),
      depth(std::exchange(other.depth, nullptr)),
      angle(other.angle)
{
}

BlockPreview& BlockPreview::operator=(BlockPreview&& other) noexcept
{
    if (this == &other) return *this;
    // Frees what this one holds before taking the other's links, so nothing it held is left
    // unreleased.
    Release();
    driver = std::exchange(other.driver, nullptr);
    object = std::exchange(other.object, nullptr);
    picture = std::exchange(other.picture, nullptr);
    depth = std::exchange(other.depth, nullptr);
    angle = other.angle;
    return *this;
}

void BlockPreview::Release()
{
    // The object's render sets go through its own driver link.
    CNBObject::Delete(object);
    object = nullptr;
    ReleaseTargets();
}

void BlockPreview::ReleaseTargets()
{
    // Both fields take the same steps; a null one is skipped, and the driver release is skipped
    // when no driver is linked.
    for (CTexture** target : {&picture, &depth}) {
        if (!*target) continue;
        if (driver) driver->ReleaseTexture(*target);
        CTexture::Delete(*target);
        *target = nullptr;
    }
}

// ---------------------------------------------------------------------------
// BlockType
// ---------------------------------------------------------------------------

void BlockType::Init() { *this = BlockType{}; }

void BlockType::ComputeBounds()
{
    // About half the largest float, not the largest: the block library's own
    // start value.
    const float start = std::bit_cast<float>(uint32_t{0x7EFFFFFF});
    // Starting max low and min high makes the first vertex replace both: for (1,2,3) and (-1,0,5)
    // the bounds end as max (1,2,5) and min (-1,0,3).
    boundsMax = Vector3{-start, -start, -start};
    boundsMin = Vector3{start, start, start};
    for (const Vector3& v : vertices) {
        boundsMax = Vector3{std::max(boundsMax.x, v.x), std::max(boundsMax.y, v.y), std::max(boundsMax.z, v.z)};
        boundsMin = Vector3{std::min(boundsMin.x, v.x), std::min(boundsMin.y, v.y), std::min(boundsMin.z, v.z)};
    }
}

// `index` is not checked and must be below vertices.size(); vertex (1,2,3) at scale (2,1,0.5)
// gives (2,2,1.5).
Vector3 BlockType::VertexAtScale(size_t index, const Vector3& scale) const
{
    const Vector3& v = vertices[index];
    return Vector3{v.x * scale.x, v.y * scale.y, v.z * scale.z};
}

bool BlockType::HasVertices(const Vector3* definedPositions, const Vector3* scaledPositions, size_t count,
                            const Vector3& scale) const
{
    if (!definedPositions || !scaledPositions || count != vertices.size()) return false;
    for (size_t i = 0; i < count; ++i) {
        const Vector3 scaled = VertexAtScale(i, scale);
        // memcmp compares bits, so 0.0 and -0.0 differ; `scaled` is made as VertexAtScale makes
        // it, so positions built that way match.
        if (std::memcmp(&definedPositions[i], &vertices[i], sizeof(Vector3)) != 0 ||
            std::memcmp(&scaledPositions[i], &scaled, sizeof(Vector3)) != 0)
            return false;
    }
    return true;
}
