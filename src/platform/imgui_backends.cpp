// Index
//   - Back-end state
//   - What the interface holds, as its last frame left it
//   - Feeding a frame the events given
//   - Start-up, frames, drawing
#include "platform/imgui_backends.h"

#include <cfloat>
#include <cstdint>

#include <imgui.h>
#include <imgui_internal.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <epoxy/gl.h>
#include <SDL.h>

#include "platform/clock.h"
#include "platform/gpu/context.h"
#include "platform/gpu/views.h"
#include "platform/input/input_log.h"
#include "platform/window_internal.h"

namespace platform {

// ---------------------------------------------------------------------------
// Back-end state
// ---------------------------------------------------------------------------
namespace {
bool sdlUp = false;
bool openGlUp = false;
Window* interfaceWindow = nullptr;

bool PlatformBackEndReady()
{
    return sdlUp && ImGui::GetCurrentContext() != nullptr && ImGui::GetIO().BackendPlatformUserData != nullptr;
}

// ---------------------------------------------------------------------------
// What the interface holds, as its last frame left it
// ---------------------------------------------------------------------------

// Where the pointer finds a window the last frame drew (they stay active
// until the next frame begins): false for one that takes no pointer. The
// area has the margin by which Dear ImGui lets the edge of a resizable
// window be grabbed.
bool PointerAreaOf(const ImGuiContext& context, const ImGuiWindow& window, ImRect* area)
{
    if (!window.Active || window.Hidden || (window.Flags & ImGuiWindowFlags_NoMouseInputs)) return false;
    const float grabMargin = context.IO.ConfigWindowsResizeFromEdges ? context.Style.TouchExtraPadding.x + 4.0f : 0.0f;
    constexpr ImGuiWindowFlags kNoEdgeGrab =
        ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize;
    *area = window.OuterRectClipped;
    if (!(window.Flags & kNoEdgeGrab)) area->Expand(grabMargin);
    return true;
}

bool PointOverWindow(const ImGuiContext& context, double x, double y)
{
    const ImVec2 point(static_cast<float>(x), static_cast<float>(y));
    ImRect area;
    for (const ImGuiWindow* window : context.Windows)
        if (PointerAreaOf(context, *window, &area) && area.Contains(point)) return true;
    return false;
}

// A window the user sees as one: shown, and not a tooltip or a part of
// another window. Dear ImGui's own window for what is drawn outside every
// window ("Debug##Default") is active only while a frame is being laid out,
// and shows nothing here.
bool ShownOnItsOwn(const ImGuiWindow& window)
{
    return window.Active && !window.Hidden && !window.IsFallbackWindow &&
           !(window.Flags & (ImGuiWindowFlags_Tooltip | ImGuiWindowFlags_ChildWindow));
}

// A window that fits itself to its contents (always, or for the frames
// after it was asked to) takes, in the next frame, the size of what it drew
// in this one: it will stand otherwise only when its contents now measure
// otherwise than those it was fitted to ("Stats", asked to fit every
// frame, keeps its size while its lines do). The contents are measured as
// Dear ImGui measures them for the fit.
bool FitsOtherwiseNextFrame(const ImGuiWindow& window)
{
    const bool always = (window.Flags & ImGuiWindowFlags_AlwaysAutoResize) != 0;
    const bool fitsX = always || window.AutoFitFramesX > 0;
    const bool fitsY = always || window.AutoFitFramesY > 0;
    if ((!fitsX && !fitsY) || window.Collapsed) return false;
    const auto measured = [&window](float explicitSize, float cursorMax, float idealMax, float start) {
        return explicitSize != 0.0f ? explicitSize : IM_FLOOR(ImMax(cursorMax, idealMax) - start);
    };
    const ImGuiWindowTempData& drawn = window.DC;
    const float x = measured(window.ContentSizeExplicit.x, drawn.CursorMaxPos.x, drawn.IdealMaxPos.x,
                             drawn.CursorStartPos.x);
    const float y = measured(window.ContentSizeExplicit.y, drawn.CursorMaxPos.y, drawn.IdealMaxPos.y,
                             drawn.CursorStartPos.y);
    return (fitsX && x != window.ContentSizeIdeal.x) || (fitsY && y != window.ContentSizeIdeal.y);
}

// ---------------------------------------------------------------------------
// Feeding a frame the events given. Dear ImGui 1.86 reads each key and
// button as down or up once per frame, at one pointer position: the events
// given change each at most once (the router sees to that), so the frame
// shows what they leave. Keys and modifiers are read from what the events
// taken leave held (held_input.h), the pointer where the last event given
// was made (where the last frame showed it, given none); the buttons are
// those whose press the interface was given.
// ---------------------------------------------------------------------------
constexpr int kFedButtons = 5;
struct Fed {
    bool buttons[kFedButtons] = {};
    bool pointerShown = true;
};
Fed fed;
uint32_t lastFrameAt = 0;  // the time the last frame was made for (TimeGetTime), 0 before the first

bool AnyFedButton()
{
    for (const bool down : fed.buttons)
        if (down) return true;
    return false;
}

static_assert(sizeof(ImGuiIO::KeysDown) == sizeof(bool) * kScancodes && SDL_NUM_SCANCODES == kScancodes);

void ShowHeldKeys(ImGuiIO& io, const HeldInput& held)
{
    for (int key = 0; key < kScancodes; ++key) io.KeysDown[key] = held.keys.test(static_cast<size_t>(key));
    io.KeyCtrl = held.modifiers.ctrl;
    io.KeyShift = held.modifiers.shift;
    io.KeyAlt = held.modifiers.alt;
    io.KeySuper = held.modifiers.super;
}

// Esc closes the front-most popup that is no modal dialog (a combo's list),
// as Dear ImGui's keyboard navigation would, which stays off here.
void CloseTopPopupOnEscape(const InputEvent& event)
{
    ImGuiContext& context = *ImGui::GetCurrentContext();
    if (event.kind != InputEvent::Kind::KeyDown || event.scancode != SDL_SCANCODE_ESCAPE) return;
    if (context.OpenPopupStack.empty()) return;
    const ImGuiWindow* top = context.OpenPopupStack.back().Window;
    if (top && !(top->Flags & ImGuiWindowFlags_Modal)) ImGui::ClosePopupToLevel(context.OpenPopupStack.Size - 1, true);
}

void Feed(ImGuiIO& io, const InputEvent& event)
{
    switch (event.kind) {
    case InputEvent::Kind::Text: io.AddInputCharactersUTF8(event.text); break;
    case InputEvent::Kind::KeyDown: CloseTopPopupOnEscape(event); break;
    case InputEvent::Kind::ButtonDown:
    case InputEvent::Kind::ButtonUp:
        if (event.button < kFedButtons) fed.buttons[event.button] = event.kind == InputEvent::Kind::ButtonDown;
        break;
    case InputEvent::Kind::Wheel: io.MouseWheel += static_cast<float>(event.dy); break;
    default: break;
    }
}

// Where the last frame showed the pointer: a frame given no event shows it
// there again. Read before the SDL back end puts it where SDL last saw it.
PointerPlace PointerShownLast()
{
    const ImVec2 shown = ImGui::GetIO().MousePos;
    return PointerPlace {shown.x > -FLT_MAX && shown.y > -FLT_MAX, true, shown.x, shown.y};
}

// Where the frame sees the pointer and the buttons. Nowhere while the
// pointer is held (hidden, it turns the camera) or has left the window
// without a button held; a click under way is seen through to its release
// where it was made.
void PlacePointer(ImGuiIO& io, const PointerPlace& pointer)
{
    const bool nowhere = !fed.pointerShown && !AnyFedButton();
    for (int button = 0; button < kFedButtons; ++button) io.MouseDown[button] = !nowhere && fed.buttons[button];
    if (!nowhere && pointer.known && (pointer.inWindow || AnyFedButton()))
        io.MousePos = ImVec2(static_cast<float>(pointer.x), static_cast<float>(pointer.y));
    else
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
}

// The back ends' part of a new frame: display size, time, and the system's
// mouse, which the fed pointer then replaces. `at`: the time the frame is
// made for, on the program's clock.
bool BeginBackEndFrame(uint32_t at)
{
    if (openGlUp) ImGui_ImplOpenGL3_NewFrame();
    if (!sdlUp) return false;
    ImGui_ImplSDL2_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    // The interface is laid out and drawn in the back buffer, at the size of
    // the chosen mode, not at the window's size (a minimised window keeps
    // the back end's empty display, so no frame is made).
    int width = 0, height = 0;
    if (io.DisplaySize.x > 0.0f && io.DisplaySize.y > 0.0f && GetBackBufferSize(interfaceWindow, &width, &height)) {
        io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
        io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
    }
    // The interface keeps time by the program's clock, the one input events
    // and frames are timed by, not by the back end's own. Frames made one
    // right after the other fall within one tick of it; Dear ImGui wants
    // time to pass, and never backwards.
    constexpr float kLeastFrameTime = 1.0e-4f;
    if (lastFrameAt != 0 && static_cast<int32_t>(at - lastFrameAt) < 0) at = lastFrameAt;
    io.DeltaTime = lastFrameAt != 0 ? static_cast<float>(at - lastFrameAt) / 1000.0f : 1.0f / 60.0f;
    if (io.DeltaTime < kLeastFrameTime) io.DeltaTime = kLeastFrameTime;
    lastFrameAt = at;
    return true;
}

// A frame that takes input is made for the time of its last event, so that
// the frames that take what was done during one slow frame see it as timed
// when it was done (two clicks made 400 ms apart are no double click, however
// soon after each other their frames come), and the frame after them for
// now.
uint32_t FrameTimeFor(const std::vector<InputEvent>& events)
{
    const uint32_t now = TimeGetTime();
    if (events.empty()) return now;
    const uint32_t made = events.back().time;
    return static_cast<int32_t>(made - now) < 0 ? made : now;
}

}  // namespace

InterfaceHolds WhatTheInterfaceHolds()
{
    InterfaceHolds holds;
    const ImGuiContext* context = ImGui::GetCurrentContext();
    if (!context) return holds;
    holds.typing = context->ActiveId != 0 && context->ActiveId == context->InputTextState.ID;
    for (const ImGuiPopupData& popup : context->OpenPopupStack)
        holds.popup = holds.popup || (popup.Window && popup.Window->Active);
    const ImGuiWindow* modal = ImGui::GetTopMostPopupModal();
    holds.modal = modal ? modal->ID : 0;
    holds.mouse = context->ActiveId != 0 && context->ActiveIdSource == ImGuiInputSource_Mouse;
    return holds;
}

bool InterfaceWindowAt(double x, double y)
{
    const ImGuiContext* context = ImGui::GetCurrentContext();
    return context && PointOverWindow(*context, x, y);
}

std::vector<WindowArea> InterfacePointerAreas()
{
    std::vector<WindowArea> areas;
    const ImGuiContext* context = ImGui::GetCurrentContext();
    if (!context) return areas;
    ImRect area;
    for (const ImGuiWindow* window : context->Windows)
        if (window->RootWindow == window && PointerAreaOf(*context, *window, &area))
            areas.push_back({window->ID, area.Min.x, area.Min.y, area.Max.x, area.Max.y});
    return areas;
}

bool InterfacePointer(double* x, double* y)
{
    if (!ImGui::GetCurrentContext()) return false;
    const PointerPlace shown = PointerShownLast();
    *x = shown.x;
    *y = shown.y;
    return shown.known;
}

bool InterfaceEditKey(int scancode, bool ctrlOrSuper)
{
    if (!ImGui::GetCurrentContext()) return false;
    const ImGuiIO& io = ImGui::GetIO();
    for (int entry = 0; entry < ImGuiKey_COUNT; ++entry) {
        if (io.KeyMap[entry] != scancode) continue;
        const bool letter = entry >= ImGuiKey_A && entry <= ImGuiKey_Z;
        return !letter || ctrlOrSuper;
    }
    return false;
}

std::vector<WindowPlace> InterfaceWindowPlaces()
{
    std::vector<WindowPlace> places;
    const ImGuiContext* context = ImGui::GetCurrentContext();
    if (!context) return places;
    for (const ImGuiWindow* window : context->Windows)
        if (ShownOnItsOwn(*window))
            places.push_back({window->ID, window->Pos.x, window->Pos.y, window->Size.x, window->Size.y});
    return places;
}

bool InterfaceLayoutPending()
{
    const ImGuiContext* context = ImGui::GetCurrentContext();
    if (!context) return false;
    for (const ImGuiWindow* window : context->Windows) {
        if (!window->Active) continue;
        if (window->HiddenFramesCannotSkipItems > 0 || window->HiddenFramesCanSkipItems > 0) return true;
        if (FitsOtherwiseNextFrame(*window)) return true;
    }
    return false;
}


bool ImGuiTakesKeys() { return PlatformBackEndReady(); }

// ---------------------------------------------------------------------------
// Start-up, frames, drawing
// ---------------------------------------------------------------------------
bool InitImGuiBackEnds(Window* window)
{
    if (!window || !ImGui::GetCurrentContext() || !MakeGlContextCurrent(window)) return false;
    sdlUp = ImGui_ImplSDL2_InitForOpenGL(SdlWindowOf(window), GlContextOf(window));
    openGlUp = sdlUp && ImGui_ImplOpenGL3_Init("#version 450");
    interfaceWindow = sdlUp ? window : nullptr;
    fed = Fed {};
    lastFrameAt = 0;
    return sdlUp && openGlUp;
}

void ShutdownImGuiBackEnds()
{
    if (openGlUp) ImGui_ImplOpenGL3_Shutdown();
    if (sdlUp) ImGui_ImplSDL2_Shutdown();
    openGlUp = sdlUp = false;
    interfaceWindow = nullptr;
    fed = Fed {};
}

void NewImGuiFrame(const std::vector<InputEvent>& events, bool pointerShown)
{
    if (!ImGui::GetCurrentContext()) return;
    const PointerPlace shownBefore = PointerShownLast();
    if (!BeginBackEndFrame(FrameTimeFor(events))) return;
    ImGuiIO& io = ImGui::GetIO();
    for (const InputEvent& event : events) Feed(io, event);
    ShowHeldKeys(io, InputAsTaken());
    fed.pointerShown = pointerShown;
    PlacePointer(io, events.empty() ? shownBefore : events.back().Pointer());
}

void NewImGuiFrameAgain()
{
    if (!ImGui::GetCurrentContext()) return;
    const PointerPlace shownBefore = PointerShownLast();
    if (!BeginBackEndFrame(lastFrameAt)) return;
    ImGuiIO& io = ImGui::GetIO();
    ShowHeldKeys(io, InputAsTaken());
    PlacePointer(io, shownBefore);
}

void RenderImGuiDrawData(gpu::Context* context)
{
    ImDrawData* drawData = ImGui::GetDrawData();
    if (!openGlUp || !drawData || !context) return;
    // The back end reads the clip origin the context sets for its target and
    // draws upright either way.
    if (!context->ApplyOutputState()) return;
    ImGui_ImplOpenGL3_RenderDrawData(drawData);
}

void InvalidateImGuiDeviceObjects()
{
    // The OpenGL3 back end of Dear ImGui 1.86 forgets its buffers here but
    // not their sizes, so buffers made anew would never be given storage and
    // every later draw would fail. A fresh back end starts from nothing; it
    // makes its objects at the next frame, as the invalidate alone would.
    if (!openGlUp) return;
    ImGui_ImplOpenGL3_Shutdown();
    openGlUp = ImGui_ImplOpenGL3_Init("#version 450");
}

void* ImGuiTextureOf(const gpu::ShaderResourceView* view)
{
    if (!view) return nullptr;
    return reinterpret_cast<void*>(static_cast<uintptr_t>(view->GlTexture()));
}

int MaxTextureSize()
{
    if (!SDL_GL_GetCurrentContext()) return 16384;
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size > 0 ? size : 16384;
}

}  // namespace platform
