/*
 * Keeps render-set records and their CPU arrays on the shared heap, plus a table that lets render
 * sets with byte-identical data draw from one GPU buffer. Acquire hashes the data, uses hash,
 * length and bind flags to pick candidates, confirms one by comparing the kept copy, and raises
 * its count; otherwise it creates and records a new buffer. Release lowers the count and releases
 * the buffer at zero. ForgetDevice empties the content index so later buffers never match earlier
 * ones.
 */
#include "graphics/render_set.h"

#include <cstring>
#include <new>

#include <xxhash.h>

#include "core/private_heap.h"
#include "platform/gpu/gpu.h"

void RenderSet::Init(RenderSet* set)
{
    if (set) *set = RenderSet {};
}

void RenderSet::Release(RenderSet* set)
{
    if (!set) return;
    void* arrays[] = {set->vertices32, set->vertices40, set->vertices48, set->vertices56, set->spare,
                      set->extraStream16, set->indices, set->gpu, set->sourceIndices, set->tangents,
                      set->skin, set->vertexBytes};
    for (void* block : arrays) SharedHeapFree(block);
    *set = RenderSet {};
}

RenderSet* RenderSet::Allocate()
{
    void* block = SharedHeapAlloc(sizeof(RenderSet));
    return block ? new (block) RenderSet {} : nullptr;
}

void RenderSet::Free(RenderSet* set) { SharedHeapFree(set); }

// ---------------------------------------------------------------------------
// Render-set buffers shared by content
// ---------------------------------------------------------------------------

SharedRenderSetBuffers::ContentHash SharedRenderSetBuffers::Xxh3(const void* data, size_t bytes)
{
    const XXH128_hash_t hash = XXH3_128bits(data, bytes);
    return ContentHash{hash.low64, hash.high64};
}

SharedRenderSetBuffers::~SharedRenderSetBuffers()
{
    for (auto& [buffer, record] : records_) buffer->Release();
}

HResult SharedRenderSetBuffers::Acquire(gpu::Device* device, uint64_t bytes, uint32_t bindFlags, const void* data,
                                        gpu::Buffer** buffer)
{
    *buffer = nullptr;
    if (!device) return E_INVALIDARG;
    // ByteWidth is 32-bit, so larger sizes cannot be described.
    if (bytes > 0xFFFFFFFFull) return E_INVALIDARG;
    // Null data or zero bytes gives a buffer with an empty key that is never entered in byContent_
    // and so never shared.
    const bool shareable = data && bytes > 0;
    const ContentKey key =
        shareable ? ContentKey{hasher_(data, static_cast<size_t>(bytes)), bytes, bindFlags} : ContentKey{};
    if (shareable) {
        const auto [first, last] = byContent_.equal_range(key);
        for (auto candidate = first; candidate != last; ++candidate) {
            BufferRecord& record = records_.at(candidate->second);
            // The key already fixes the length, so madeFrom holds exactly `bytes` bytes here.
            if (std::memcmp(record.madeFrom.data(), data, static_cast<size_t>(bytes)) != 0) continue;
            // Two sets acquiring the same 96 bytes: the first creates the buffer (count 1), the
            // second lands here (count 2), and only the second Release frees it.
            ++record.setCount;
            *buffer = candidate->second;
            return S_OK;
        }
    }
    BufferRecord record{key, 1, {}};
    // The copy is made before the device call, so running out of memory returns before any GPU
    // buffer exists.
    try {
        if (shareable) record.madeFrom.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + bytes);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    gpu::BufferDesc desc;
    desc.ByteWidth = static_cast<uint32_t>(bytes);
    desc.Usage = gpu::USAGE_DEFAULT;
    desc.BindFlags = bindFlags;
    gpu::SubresourceData initial;
    initial.pSysMem = data;
    const HResult result = device->CreateBuffer(&desc, &initial, buffer);
    if (Failed(result)) return result;
    if (shareable) byContent_.emplace(key, *buffer);
    records_[*buffer] = std::move(record);
    return result;
}

void SharedRenderSetBuffers::Release(gpu::Buffer*& buffer)
{
    if (!buffer) return;
    const auto found = records_.find(buffer);
    if (found == records_.end()) {
        buffer->Release();  // not one of the table's
    } else if (--found->second.setCount == 0) {
        // Only its own entry goes; a buffer of a forgotten device has none.
        const auto [first, last] = byContent_.equal_range(found->second.key);
        // Several buffers can share one key when their bytes differ, so the entry is matched by
        // pointer.
        for (auto entry = first; entry != last; ++entry) {
            if (entry->second != buffer) continue;
            byContent_.erase(entry);
            break;
        }
        records_.erase(found);
        buffer->Release();
    }
    buffer = nullptr;
}

void SharedRenderSetBuffers::ForgetDevice()
{
    byContent_.clear();
    // Nothing is compared with the old buffers' bytes again.
    for (auto& [buffer, record] : records_) std::vector<uint8_t>().swap(record.madeFrom);
}
