// Index
//   - Creation and buffers
//   - Present
//   - Resize and full screen
#include "platform/gpu/swap_chain.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <vector>

#include "platform/gpu/device.h"
#include "platform/gpu/format.h"
#include "platform/gpu/resources.h"
#include "platform/gpu/test_hooks.h"
#include "platform/presented_picture.h"
#include "platform/window_internal.h"

namespace gpu {

namespace {

// Pending result for the next Present, set by ForceNextPresentResult. Present returns it once and
// resets it to S_OK, so only one call is affected.
HResult forcedPresentResult = S_OK;

// The copy taken on each Present while keep is set: rgba holds width * height pixels of 4 bytes
// each, with rows stored top-down.
struct PresentedPicture {
    bool keep = false;
    std::vector<uint8_t> rgba;
    int width = 0;
    int height = 0;
};
PresentedPicture& Presented()
{
    // A function-local static, so the picture exists from its first use and is shared by Present
    // and the test hooks.
    static PresentedPicture picture;
    return picture;
}

// The window's pixels as this present leaves them, for tests.
void KeepWindowPixels(int width, int height)
{
    PresentedPicture& kept = Presented();
    kept.width = std::max(width, 0);
    kept.height = std::max(height, 0);
    // Bytes per row at 4 bytes per pixel, e.g. a width of 800 gives 3200.
    const size_t row = static_cast<size_t>(kept.width) * 4;
    std::vector<uint8_t> bottomUp(row * static_cast<size_t>(kept.height));
    // Reads the default framebuffer's back buffer, which still holds the blitted picture because
    // this runs before SDL_GL_SwapWindow.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    // An alignment of 1 leaves rows unpadded, so each row is exactly `row` bytes for any width.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The read is skipped when the width or height is 0, leaving an empty picture.
    if (!bottomUp.empty()) glReadPixels(0, 0, kept.width, kept.height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    kept.rgba.resize(bottomUp.size());
    // GL returns rows bottom-up, so copy row y takes read row height-1-y; with a height of 3, row
    // 0 takes row 2.
    for (int y = 0; y < kept.height; ++y)
        std::copy_n(bottomUp.begin() + static_cast<ptrdiff_t>(row * (kept.height - 1 - y)), row,
                    kept.rgba.begin() + static_cast<ptrdiff_t>(row * y));
}

}  // namespace

void ForceNextPresentResult(HResult result) { forcedPresentResult = result; }

void KeepPresentedPictures(bool keep)
{
    // Replacing the whole struct forgets any earlier copy, whether keeping is turned on or off.
    Presented() = PresentedPicture {};
    Presented().keep = keep;
}

const std::vector<uint8_t>& LastPresentedPicture(int* width, int* height)
{
    if (width) *width = Presented().width;
    if (height) *height = Presented().height;
    // The reference is to the shared static picture, whose contents change at the next kept
    // Present or KeepPresentedPictures call.
    return Presented().rgba;
}

// ---------------------------------------------------------------------------
// Creation and buffers
// ---------------------------------------------------------------------------

HResult SwapChain::Create(Device* device, const SwapChainDesc& desc, SwapChain** swapChain)
{
    // A null out-pointer is rejected before anything is written; every later failure leaves
    // *swapChain null.
    if (!swapChain) return E_INVALIDARG;
    *swapChain = nullptr;
    const FormatInfo* format = FindFormat(desc.BufferDesc.Format);
    // Rejects a null device, no window, zero buffers, or a format that is unknown or cannot be a
    // colour render target.
    if (!device || !desc.OutputWindow || desc.BufferCount == 0 || !format || !format->colorRenderable)
        return DXGI_ERROR_INVALID_CALL;
    // A sample count of 0 is treated as 1.
    const uint32_t samples = std::max(desc.SampleDesc.Count, 1u);
    uint32_t levels = 0;
    // The quality must lie below the level count reported for this format and count; 2 levels
    // allow quality 0 or 1.
    if (Failed(device->CheckMultisampleQualityLevels(desc.BufferDesc.Format, samples, &levels)) || levels == 0 ||
        desc.SampleDesc.Quality >= levels)
        return DXGI_ERROR_INVALID_CALL;

    SwapChain* made = new SwapChain;
    made->desc_ = desc;
    // The normalised count is stored, so ResizeBuffers checks new formats against it.
    made->desc_.SampleDesc.Count = samples;
    made->device_ = device;
    // The swap chain holds a reference on the device until its destructor.
    device->AddRef();
    HResult result = made->MakeBuffers(desc.BufferDesc.Width, desc.BufferDesc.Height);
    // A non-windowed request switches to full screen only after the buffers exist.
    if (Succeeded(result) && !desc.Windowed) result = made->SetFullscreenState(1, nullptr);
    if (Failed(result)) {
        // Release runs the destructor, which drops whatever buffers were made and the device
        // reference.
        made->Release();
        return result;
    }
    *swapChain = made;
    return S_OK;
}

SwapChain::~SwapChain()
{
    DropBuffers();
    if (device_) device_->Release();
}

HResult SwapChain::MakeBuffers(uint32_t width, uint32_t height)
{
    // A 0 width or height takes the window's client size, clamped to at least 1, so a 0-sized
    // window still gets a 1x1 buffer.
    if (width == 0 || height == 0) {
        int clientWidth = 0, clientHeight = 0;
        platform::GetClientSize(desc_.OutputWindow, &clientWidth, &clientHeight);
        if (width == 0) width = static_cast<uint32_t>(std::max(clientWidth, 1));
        if (height == 0) height = static_cast<uint32_t>(std::max(clientHeight, 1));
    }
    Texture2DDesc buffer;
    buffer.Width = width;
    buffer.Height = height;
    buffer.MipLevels = 1;
    buffer.ArraySize = 1;
    buffer.Format = desc_.BufferDesc.Format;
    buffer.SampleDesc = desc_.SampleDesc;
    buffer.BindFlags = BIND_RENDER_TARGET;
    const HResult result = Texture2D::Create(buffer, true, &buffer_);
    // Any texture failure is reported as DXGI_ERROR_INVALID_CALL, and desc_ keeps its previous
    // size.
    if (Failed(result)) return DXGI_ERROR_INVALID_CALL;
    desc_.BufferDesc.Width = width;
    desc_.BufferDesc.Height = height;
    // The window maps the pointer into this picture wherever it is shown.
    platform::NoteBackBufferSize(desc_.OutputWindow, static_cast<int>(width), static_cast<int>(height));

    GLuint framebuffer = 0;
    // This framebuffer wraps buffer_'s texture and is the source of every blit in Present.
    glCreateFramebuffers(1, &framebuffer);
    readFramebuffer_ = MakeGlName(framebuffer);
    glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, buffer_->GlTexture(), 0);
    glNamedFramebufferReadBuffer(framebuffer, GL_COLOR_ATTACHMENT0);
    if (buffer_->Multisampled()) {
        // A multisampled picture is resolved before it can be scaled to the window.
        const FormatInfo* format = FindFormat(buffer.Format);
        // GL blits from a multisampled source only between rectangles of the same size. The
        // picture is therefore resolved into this same-sized single-sample texture first.
        GLuint texture = 0;
        glCreateTextures(GL_TEXTURE_2D, 1, &texture);
        glTextureStorage2D(texture, 1, format->glInternalFormat, static_cast<GLsizei>(width),
                           static_cast<GLsizei>(height));
        resolveTexture_ = MakeGlName(texture);
        glCreateFramebuffers(1, &framebuffer);
        resolveFramebuffer_ = MakeGlName(framebuffer);
        glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, texture, 0);
        glNamedFramebufferReadBuffer(framebuffer, GL_COLOR_ATTACHMENT0);
        glNamedFramebufferDrawBuffer(framebuffer, GL_COLOR_ATTACHMENT0);
    }
    return S_OK;
}

void SwapChain::DropBuffers()
{
    if (GlNameDeletable(readFramebuffer_)) glDeleteFramebuffers(1, &readFramebuffer_.name);
    if (GlNameDeletable(resolveFramebuffer_)) glDeleteFramebuffers(1, &resolveFramebuffer_.name);
    if (GlNameDeletable(resolveTexture_)) glDeleteTextures(1, &resolveTexture_.name);
    // The names are cleared, so a second call, e.g. the destructor after ResizeBuffers, deletes
    // nothing twice.
    readFramebuffer_ = resolveFramebuffer_ = resolveTexture_ = GlName {};
    // Drops only the swap chain's own reference.
    if (buffer_) buffer_->Release();
    buffer_ = nullptr;
}

HResult SwapChain::GetBuffer(uint32_t index, Texture2D** buffer)
{
    if (!buffer) return E_INVALIDARG;
    *buffer = nullptr;
    // Only index 0 exists, and there is none after a resize whose MakeBuffers failed.
    if (index != 0 || !buffer_) return DXGI_ERROR_INVALID_CALL;
    // The caller owns this reference and must release it before ResizeBuffers will succeed.
    buffer_->AddRef();
    *buffer = buffer_;
    return S_OK;
}

HResult SwapChain::GetDesc(SwapChainDesc* desc) const
{
    if (!desc) return E_INVALIDARG;
    *desc = desc_;
    return S_OK;
}

// ---------------------------------------------------------------------------
// Present
// ---------------------------------------------------------------------------

HResult SwapChain::Present(uint32_t syncInterval, uint32_t flags)
{
    // A forced result is consumed before any GL work.
    if (forcedPresentResult != S_OK) {
        const HResult result = forcedPresentResult;
        forcedPresentResult = S_OK;
        return result;
    }
    // The context must be current before its reset status is queried.
    if (!platform::MakeGlContextCurrent(desc_.OutputWindow)) return DXGI_ERROR_DEVICE_REMOVED;
    // A lost context, or one made anew since this swap chain's buffers.
    if (glGetGraphicsResetStatus() != GL_NO_ERROR || readFramebuffer_.generation != platform::GlContextGeneration())
        return DXGI_ERROR_DEVICE_REMOVED;
    // PRESENT_TEST only reports device state: nothing is drawn or swapped, even without a buffer.
    if (flags & PRESENT_TEST) return S_OK;
    if (!buffer_) return DXGI_ERROR_INVALID_CALL;

    SDL_Window* window = platform::SdlWindowOf(desc_.OutputWindow);
    // Any interval of 1 or more becomes 1. SDL is called only on a change, and the initial -1
    // makes the first Present always set it.
    const int interval = syncInterval > 0 ? 1 : 0;
    if (interval != swapInterval_) {
        SDL_GL_SetSwapInterval(interval);
        swapInterval_ = interval;
    }

    const GLint width = static_cast<GLint>(buffer_->Desc().Width);
    const GLint height = static_cast<GLint>(buffer_->Desc().Height);
    int drawableWidth = 0, drawableHeight = 0;
    SDL_GL_GetDrawableSize(window, &drawableWidth, &drawableHeight);
    // The picture keeps its shape in a window of another (full screen over a
    // monitor of another shape): where the pointer is mapped from, too.
    platform::PictureRect picture {0, 0, drawableWidth, drawableHeight};
    // The rectangle starts as the whole drawable, and PresentedPictureRect narrows it to where the
    // picture is shown.
    platform::PresentedPictureRect(desc_.OutputWindow, &picture);

    // Blits obey only the scissor and sRGB conversion among the fragment
    // operations; the picture goes across unchanged.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_FRAMEBUFFER_SRGB);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Called right after scissor, sRGB and the colour mask are changed directly, outside the
    // context.
    ForgetAppliedGlState();
    GLuint source = readFramebuffer_.name;
    // Only a multisampled buffer has a resolve framebuffer. That blit is 1:1, so GL_NEAREST loses
    // nothing.
    if (resolveFramebuffer_.name != 0) {
        glBlitNamedFramebuffer(source, resolveFramebuffer_.name, 0, 0, width, height, 0, 0, width, height,
                               GL_COLOR_BUFFER_BIT, GL_NEAREST);
        source = resolveFramebuffer_.name;
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    const bool fills = picture.width == drawableWidth && picture.height == drawableHeight;
    // Black bars are cleared only when the picture leaves part of the drawable uncovered.
    if (!fills) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // The window's rows run bottom-up, as the back buffer's do.
    const GLint bottom = drawableHeight - (picture.y + picture.height);
    const bool sameSize = picture.width == width && picture.height == height;
    // Converts the top-down picture y to GL's bottom-up y: a drawable height of 1080 with picture
    // y 60 and height 960 gives bottom = 60. GL_NEAREST is used for an unscaled copy and GL_LINEAR
    // when scaling.
    glBlitNamedFramebuffer(source, 0, 0, 0, width, height, picture.x, bottom, picture.x + picture.width,
                           bottom + picture.height, GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
    // The copy must be taken before the swap, since the back buffer's contents after a swap are
    // not defined.
    if (Presented().keep) KeepWindowPixels(drawableWidth, drawableHeight);
    SDL_GL_SwapWindow(window);
    return S_OK;
}

// ---------------------------------------------------------------------------
// Resize and full screen
// ---------------------------------------------------------------------------

HResult SwapChain::ResizeBuffers(uint32_t bufferCount, uint32_t width, uint32_t height, Format format, uint32_t flags)
{
    // A reference count above 1 means a view or GetBuffer caller still holds the buffer.
    if (buffer_ && buffer_->ReferenceCount() > 1) return DXGI_ERROR_INVALID_CALL;
    if (!platform::MakeGlContextCurrent(desc_.OutputWindow)) return DXGI_ERROR_DEVICE_REMOVED;
    if (glGetGraphicsResetStatus() != GL_NO_ERROR) return DXGI_ERROR_DEVICE_REMOVED;
    // FORMAT_UNKNOWN keeps the current format. A new format must be colour-renderable and support
    // the stored sample count.
    if (format != FORMAT_UNKNOWN) {
        const FormatInfo* info = FindFormat(format);
        if (!info || !info->colorRenderable) return DXGI_ERROR_INVALID_CALL;
        uint32_t levels = 0;
        device_->CheckMultisampleQualityLevels(format, desc_.SampleDesc.Count, &levels);
        if (levels == 0) return DXGI_ERROR_INVALID_CALL;
        desc_.BufferDesc.Format = format;
    }
    // A count of 0 keeps the current count, while flags are always replaced.
    if (bufferCount != 0) desc_.BufferCount = bufferCount;
    desc_.Flags = flags;
    // The old buffer goes first. If MakeBuffers then fails, buffer_ stays null and Present and
    // GetBuffer return DXGI_ERROR_INVALID_CALL until a later resize succeeds.
    DropBuffers();
    return MakeBuffers(width, height);
}

HResult SwapChain::SetFullscreenState(int32_t fullscreen, Output*)
{
    SDL_Window* window = platform::SdlWindowOf(desc_.OutputWindow);
    if (!window) return DXGI_ERROR_INVALID_CALL;
    // Full screen uses the desktop's mode. If SDL refuses, Windowed is left unchanged.
    if (SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        return DXGI_ERROR_NOT_CURRENTLY_AVAILABLE;
    desc_.Windowed = fullscreen ? 0 : 1;
    return S_OK;
}

HResult SwapChain::GetFullscreenState(int32_t* fullscreen, Output** target) const
{
    if (fullscreen) *fullscreen = desc_.Windowed ? 0 : 1;
    // No output is tracked, so any target asked for is set to null.
    if (target) *target = nullptr;
    return S_OK;
}

}  // namespace gpu
