// Hooks for tests of the layer and of the program's recovery paths. Nothing
// in the program calls them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gpu/gpu_types.h"

namespace gpu {

class Context;

// The next SwapChain::Present returns `result` (DXGI_ERROR_DEVICE_REMOVED, ...)
// without presenting; S_OK cancels.
void ForceNextPresentResult(HResult result);

// While on, each SwapChain::Present keeps a copy of what it put in the
// window (RGBA rows top-down, the window's drawable size), read before the
// swap; LastPresentedPicture hands it out (empty before any). Turning it off
// forgets the copy.
void KeepPresentedPictures(bool keep);
const std::vector<uint8_t>& LastPresentedPicture(int* width, int* height);

// Draws one triangle, given in clip space (x, y, z, w per corner), in a solid
// colour through the context's recorded state, exactly as a draw of the
// program would apply it. For checking the layer's conventions before shaders
// exist. False when the context dropped the draw.
bool DrawTestTriangle(Context* context, const float corners[3][4], const float color[4]);

}  // namespace gpu
