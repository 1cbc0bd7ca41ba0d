// Index
//   - Globals and state
//   - Objects sized by the back buffer
//   - Creation, reset, release
//   - Start-up
#include "graphics/driver.h"

#include <algorithm>

#include "graphics/display_modes.h"
#include "graphics/render_set.h"
#include "platform/window.h"
#include "shell/log.h"
#include "shell/settings.h"
#include "shell/window_placement.h"

// ---------------------------------------------------------------------------
// Globals and state
// ---------------------------------------------------------------------------

CDriver* Driver = nullptr;
// CreateDeviceAndSwapChain refuses values outside 0..32 and raises 0 to 1 in place, so
// InitDefaultDriver copies the setup's sampleCount in again before every attempt.
int32_t activeSampleCount = 0;
int32_t backBufferWidth = 0;
int32_t backBufferHeight = 0;

namespace {

// Tried in this order, highest first; the count 3 handed to gpu::CreateDeviceAndSwapChain must
// match this array's length.
constexpr gpu::FeatureLevel kFeatureLevels[] = {gpu::FEATURE_LEVEL_11_0, gpu::FEATURE_LEVEL_10_1,
                                                gpu::FEATURE_LEVEL_10_0};
// Upper bound on activeSampleCount, checked before any device object is made.
constexpr int32_t kLargestSampleCount = 32;

// Leaves the pointer null, so the release paths below can run twice, or on objects never made,
// without releasing anything twice.
template <class T>
void ReleaseAndClear(T*& object)
{
    if (object) object->Release();
    object = nullptr;
}

// The quality for a sample count: one less than the levels the display
// enumeration found for the configured adapter's first output (0 when none).
uint32_t SampleQuality(int32_t sampleCount)
{
    // For example, 4 levels found gives quality 3; no levels (entry 0) gives 0 through the max
    // with 1.
    const int32_t levels = MultisampleQualityEntry(Settings.adapterIndex, 0, sampleCount);
    return static_cast<uint32_t>(std::max(levels, 1) - 1);
}

// Mode switching is allowed only for full screen; CreateDeviceAndSwapChain and ResetVideoMode both
// take their flags from here so the two agree.
uint32_t SwapChainFlags(int32_t windowed) { return windowed ? 0 : gpu::SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH; }

}  // namespace

DriverState::DriverState() = default;

DriverState::~DriverState() { Release(); }

void DriverState::Release()
{
    // The shared buffer table is told while the device still exists, so a later device starts with
    // an empty table.
    if (device) RenderSetBufferTable().ForgetDevice();
    // Leaves full screen before the swap chain below is released.
    if (swapChain) swapChain->SetFullscreenState(0, nullptr);
    ReleaseAndClear(depthBiasRasterizerState);
    ReleaseAndClear(rasterizerState);
    ReleaseAndClear(depthStencilView);
    ReleaseAndClear(depthStencilState);
    ReleaseAndClear(depthBuffer);
    ReleaseAndClear(backBufferView);
    ReleaseAndClear(context);
    ReleaseAndClear(device);
    ReleaseAndClear(swapChain);
}

// ---------------------------------------------------------------------------
// Objects sized by the back buffer
// ---------------------------------------------------------------------------

// What depends on the back buffer's size: its render-target view, a depth
// buffer of the same size with its view, the default depth-stencil and
// rasterizer states, the viewport. 0, or -1 at the first failure.
int CDriver::CreateSizedObjects()
{
    DriverState& s = *state;
    gpu::Texture2D* buffer = nullptr;
    if (Failed(s.swapChain->GetBuffer(0, &buffer))) return -1;
    // The view's result is kept and the buffer's size read before the buffer is released, so a
    // failed view does not leak the buffer reference.
    const HResult viewResult = s.device->CreateRenderTargetView(buffer, nullptr, &s.backBufferView);
    gpu::Texture2DDesc bufferDesc;
    buffer->GetDesc(&bufferDesc);
    buffer->Release();
    if (Failed(viewResult)) return -1;

    // The depth buffer takes the back buffer's size and the swap chain's sample description; color
    // and depth are bound together at 287 and must match.
    gpu::Texture2DDesc depthDesc;
    depthDesc.Width = bufferDesc.Width;
    depthDesc.Height = bufferDesc.Height;
    depthDesc.MipLevels = 1;
    depthDesc.ArraySize = 1;
    depthDesc.Format = gpu::FORMAT_D24_UNORM_S8_UINT;
    depthDesc.SampleDesc = s.swapChainDesc.SampleDesc;
    depthDesc.Usage = gpu::USAGE_DEFAULT;
    depthDesc.BindFlags = gpu::BIND_DEPTH_STENCIL;
    if (Failed(s.device->CreateTexture2D(&depthDesc, nullptr, &s.depthBuffer))) return -1;

    // Depth test LESS with writes; the stencil counts front-face depth
    // failures up and back-face ones down.
    gpu::DepthStencilDesc depthStencil;
    depthStencil.DepthEnable = 1;
    depthStencil.DepthWriteMask = gpu::DEPTH_WRITE_MASK_ALL;
    depthStencil.DepthFunc = gpu::COMPARISON_LESS;
    depthStencil.StencilEnable = 1;
    depthStencil.StencilReadMask = 0xFF;
    depthStencil.StencilWriteMask = 0xFF;
    depthStencil.FrontFace = {gpu::STENCIL_OP_KEEP, gpu::STENCIL_OP_INCR, gpu::STENCIL_OP_KEEP, gpu::COMPARISON_ALWAYS};
    depthStencil.BackFace = {gpu::STENCIL_OP_KEEP, gpu::STENCIL_OP_DECR, gpu::STENCIL_OP_KEEP, gpu::COMPARISON_ALWAYS};
    if (Failed(s.device->CreateDepthStencilState(&depthStencil, &s.depthStencilState))) return -1;

    // One flag picks both the depth view's dimension and the rasterizer's multisampling, so both
    // follow the swap chain's sample count.
    const bool multisampled = s.swapChainDesc.SampleDesc.Count > 1;
    gpu::DepthStencilViewDesc depthView;
    depthView.Format = gpu::FORMAT_D24_UNORM_S8_UINT;
    depthView.ViewDimension = multisampled ? gpu::DSV_DIMENSION_TEXTURE2DMS : gpu::DSV_DIMENSION_TEXTURE2D;
    depthView.Texture2D.MipSlice = 0;
    if (Failed(s.device->CreateDepthStencilView(s.depthBuffer, &depthView, &s.depthStencilView))) return -1;

    gpu::RasterizerDesc rasterizer;
    rasterizer.FillMode = gpu::FILL_SOLID;
    rasterizer.CullMode = gpu::CULL_BACK;
    rasterizer.FrontCounterClockwise = 0;
    rasterizer.DepthBias = 0;
    rasterizer.DepthBiasClamp = 0.0f;
    rasterizer.SlopeScaledDepthBias = 0.0f;
    rasterizer.DepthClipEnable = 1;
    rasterizer.ScissorEnable = 0;
    rasterizer.MultisampleEnable = multisampled ? 1 : 0;
    rasterizer.AntialiasedLineEnable = 0;
    if (Failed(s.device->CreateRasterizerState(&rasterizer, &s.rasterizerState))) return -1;

    // The shadow pass's state; without it that pass draws unbiased.
    gpu::RasterizerDesc biased = rasterizer;
    biased.DepthBias = -3000;
    biased.DepthBiasClamp = 0.0001f;
    biased.SlopeScaledDepthBias = 0.01f;
    biased.DepthClipEnable = 0;
    s.device->CreateRasterizerState(&biased, &s.depthBiasRasterizerState);

    // The globals change only after every checked object was made, so a failure keeps the previous
    // size.
    backBufferWidth = static_cast<int32_t>(bufferDesc.Width);
    backBufferHeight = static_cast<int32_t>(bufferDesc.Height);
    BindSizedObjects();
    return 0;
}

void CDriver::BindSizedObjects()
{
    DriverState& s = *state;
    // Bound through the immediate context, which CreateDeviceAndSwapChain must already have filled
    // in.
    s.context->OMSetRenderTargets(1, &s.backBufferView, s.depthStencilView);
    s.context->OMSetDepthStencilState(s.depthStencilState, 1);
    s.context->RSSetState(s.rasterizerState);
    // MinDepth 0 to MaxDepth 1 covers the depth buffer's whole range.
    gpu::Viewport viewport;
    viewport.Width = static_cast<float>(backBufferWidth);
    viewport.Height = static_cast<float>(backBufferHeight);
    viewport.MinDepth = 0.0f;
    viewport.MaxDepth = 1.0f;
    s.context->RSSetViewports(1, &viewport);
}

void CDriver::ReleaseBindings()
{
    if (!HasDevice() || !state->context) return;
    // ClearState unbinds everything; the defaults are bound again only while a back buffer view
    // exists, so after a failed resize nothing is rebound.
    state->context->ClearState();
    if (state->backBufferView) BindSizedObjects();
}

// ---------------------------------------------------------------------------
// Creation, reset, release
// ---------------------------------------------------------------------------

int CDriver::CreateDeviceAndSwapChain()
{
    // Without a state there is nowhere to keep the objects, and nothing is released.
    if (!state) return -1;
    // A failed earlier attempt, or a caller that did not release first, must
    // not leak what is still held.
    ReleaseDevice();
    const int32_t adapter = Settings.adapterIndex;
    // The adapter index must name an enumerated adapter; InitDefaultDriver's fallback sets it to 0
    // for this check.
    if (adapter < 0 || adapter >= GetEnumeratedAdapterCount()) return -1;
    if (activeSampleCount < 0 || activeSampleCount > kLargestSampleCount) return -1;
    if (!ValidWindowSize(Settings.screenWidth, Settings.screenHeight)) return -1;

    gpu::SwapChainDesc desc;
    desc.BufferDesc.Width = static_cast<uint32_t>(Settings.screenWidth);
    desc.BufferDesc.Height = static_cast<uint32_t>(Settings.screenHeight);
    // With useRefreshRate set, a negative refreshRate becomes 0/1, the same as leaving the rate
    // unset; for example -1 gives {0, 1}.
    desc.BufferDesc.RefreshRate =
        Settings.useRefreshRate ? gpu::Rational {static_cast<uint32_t>(std::max(Settings.refreshRate, 0)), 1}
                             : gpu::Rational {0, 1};
    desc.BufferDesc.Format = gpu::FORMAT_R8G8B8A8_UNORM;
    desc.BufferDesc.ScanlineOrdering = gpu::MODE_SCANLINE_ORDER_UNSPECIFIED;
    desc.BufferDesc.Scaling = gpu::MODE_SCALING_UNSPECIFIED;
    // The quality is looked up for the sample count as configured, while the count used is raised
    // to at least 1: sampleCount 0 gives Count 1 with the quality entry for 0; sampleCount 4 with
    // 3 levels found gives Count 4, Quality 2.
    const int32_t configuredSamples = activeSampleCount;
    activeSampleCount = std::max(activeSampleCount, 1);
    desc.SampleDesc.Count = static_cast<uint32_t>(activeSampleCount);
    desc.SampleDesc.Quality = SampleQuality(configuredSamples);
    desc.BufferUsage = gpu::USAGE_RENDER_TARGET_OUTPUT;
    desc.BufferCount = 1;
    desc.OutputWindow = platform::GetMainWindow();
    desc.Windowed = Settings.windowed;
    desc.SwapEffect = gpu::SWAP_EFFECT_DISCARD;
    desc.Flags = SwapChainFlags(Settings.windowed);
    state->useRefreshRate = Settings.useRefreshRate;
    // Stored before creation because CreateSizedObjects reads its SampleDesc.
    state->swapChainDesc = desc;

    gpu::FeatureLevel obtained = gpu::FEATURE_LEVEL_11_0;
    if (Failed(gpu::CreateDeviceAndSwapChain(nullptr, gpu::DRIVER_TYPE_HARDWARE, 0, kFeatureLevels, 3, &desc,
                                             &state->swapChain, &state->device, &obtained, &state->context)))
        return -1;
    // Records the first level from kFeatureLevels that the device accepted.
    state->featureLevel = static_cast<int32_t>(obtained);
    // A device without its sized objects is released whole, so failure leaves nothing behind.
    if (CreateSizedObjects() != 0) {
        ReleaseDevice();
        return -1;
    }
    return 0;
}

int CDriver::ResetVideoMode()
{
    // Resizing needs all three; without them nothing is released and -1 is returned.
    if (!state || !state->swapChain || !state->context || !state->device) return -1;
    if (!ValidWindowSize(Settings.screenWidth, Settings.screenHeight)) return -1;
    DriverState& s = *state;
    gpu::RenderTargetView* const noTarget = nullptr;
    // Unbinds the back buffer so that the context holds no reference to it while the swap chain's
    // buffers are resized.
    s.context->OMSetRenderTargets(1, &noTarget, nullptr);
    ReleaseAndClear(s.backBufferView);
    ReleaseAndClear(s.depthBuffer);
    ReleaseAndClear(s.depthStencilView);
    ReleaseAndClear(s.depthStencilState);
    ReleaseAndClear(s.rasterizerState);
    ReleaseAndClear(s.depthBiasRasterizerState);

    // The sample count itself is kept; only its quality is looked up again for the current
    // adapter.
    s.swapChainDesc.SampleDesc.Quality = SampleQuality(static_cast<int32_t>(s.swapChainDesc.SampleDesc.Count));
    s.swapChainDesc.Windowed = Settings.windowed;
    s.swapChainDesc.Flags = SwapChainFlags(Settings.windowed);

    s.context->Flush();
    const HResult resized =
        s.swapChain->ResizeBuffers(0, static_cast<uint32_t>(Settings.screenWidth), static_cast<uint32_t>(Settings.screenHeight),
                                   s.swapChainDesc.BufferDesc.Format, s.swapChainDesc.Flags);
    // Returns 0 with the sized objects already released and the stored width and height unchanged.
    if (Failed(resized)) return 0;
    // The stored size follows Settings only after the resize succeeded.
    s.swapChainDesc.BufferDesc.Width = static_cast<uint32_t>(Settings.screenWidth);
    s.swapChainDesc.BufferDesc.Height = static_cast<uint32_t>(Settings.screenHeight);
    s.swapChain->SetFullscreenState(Settings.windowed ? 0 : 1, nullptr);
    // A failure here, after a successful resize, is reported as -1 rather than 0.
    return CreateSizedObjects() == 0 ? 1 : -1;
}

void CDriver::ReleaseDevice()
{
    if (!state) return;
    // The same order as DriverState::Release: views and states first, then the swap chain, context
    // and device, but without leaving full screen.
    if (state->device) RenderSetBufferTable().ForgetDevice();
    ReleaseAndClear(state->backBufferView);
    ReleaseAndClear(state->depthBuffer);
    ReleaseAndClear(state->depthStencilView);
    ReleaseAndClear(state->depthStencilState);
    ReleaseAndClear(state->rasterizerState);
    ReleaseAndClear(state->depthBiasRasterizerState);
    ReleaseAndClear(state->swapChain);
    ReleaseAndClear(state->context);
    ReleaseAndClear(state->device);
}

// ---------------------------------------------------------------------------
// Start-up
// ---------------------------------------------------------------------------

int InitDefaultDriver()
{
    // The driver object is made once; each call replaces its state with a fresh one.
    if (!Driver) Driver = new CDriver;
    if (Driver->state) {
        delete Driver->state;
        Driver->state = nullptr;
    }
    Driver->state = new DriverState;
    if (!Driver->state) return 0;

    // An enumeration failure returns 0 without writing a log line here.
    if (!EnumerateAdapters()) return 0;
    if (GetUsableAdapterCount() <= 0) {
        WriteLog("Error: InitDefaultDriver");
        return 0;
    }

    PlaceMainWindow();
    // Set before each attempt because CreateDeviceAndSwapChain raises 0 to 1.
    activeSampleCount = Settings.sampleCount;
    if (Driver->CreateDeviceAndSwapChain() != 0) {
        WriteLog("Unsupported mode");
        // The fallback is written into Settings, so PlaceMainWindow and everything read later see
        // the mode actually in use.
        Settings.colorBits = 32;
        Settings.windowed = 1;
        Settings.screenWidth = 1024;
        Settings.screenHeight = 768;
        Settings.useRefreshRate = 0;
        Settings.refreshRate = -1;
        Settings.sampleCount = 0;
        // An adapter number beyond the adapters would fail the fallback too.
        Settings.adapterIndex = 0;
        // The window is placed again for the fallback's 1024 x 768 windowed size before the second
        // attempt.
        PlaceMainWindow();
        activeSampleCount = Settings.sampleCount;
        if (Driver->CreateDeviceAndSwapChain() != 0) {
            WriteLog("Error: InitDefaultDriver");
            return 0;
        }
    }
    // Moved only after a device exists; every failure path returns before this.
    MoveMainWindow();
    return 1;
}
