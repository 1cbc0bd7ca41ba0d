#include "ui/interface_frame.h"

#include <imgui.h>

#include <vector>

#include "input/input.h"
#include "platform/imgui_backends.h"

namespace {

// Frames drawn again at most: enough for a dialog opened by a click to
// appear, fit its contents and centre itself; a layout that still moves
// after that moves by itself.
constexpr int kMostFramesAgain = 3;

}  // namespace

bool DrawInterfaceFrame(const InterfaceFrame& frame)
{
    static const std::vector<platform::InputEvent> kNoEvents;
    InputRouter* router = frame.input ? &frame.input->router : nullptr;
    // Where the layout before this one left the windows, and what it held:
    // the last frame's.
    std::vector<platform::WindowPlace> places = platform::InterfaceWindowPlaces();
    platform::InterfaceHolds holds = platform::WhatTheInterfaceHolds();
    platform::NewImGuiFrame(router ? router->InterfaceEvents() : kNoEvents,
                            router ? router->PointerShownToInterface() : true);
    const ImGuiIO& io = ImGui::GetIO();
    if (!io.Fonts->IsBuilt() || io.DisplaySize.x <= 0.0f || io.DisplaySize.y <= 0.0f) return false;

    ImGui::NewFrame();
    uint64_t dialogs = frame.dialogsShown();
    frame.drawWindows();
    // A frame that left its view shows nothing more of it.
    const auto leaving = [&frame] { return frame.leaving && frame.leaving(); };
    // Laid out again only for a real change: a window shown, moved or sized
    // otherwise than by the layout before, or about to be; or an item taken
    // or let go (a slider draws itself as it was before the frame's click,
    // so the frame that lets it go would show it still held).
    const auto moved = [&] {
        return platform::InterfaceLayoutPending() || frame.dialogsShown() != dialogs ||
               platform::InterfaceWindowPlaces() != places || platform::WhatTheInterfaceHolds() != holds;
    };
    for (int again = 0; again < kMostFramesAgain && !leaving() && moved(); ++again) {
        places = platform::InterfaceWindowPlaces();
        holds = platform::WhatTheInterfaceHolds();
        dialogs = frame.dialogsShown();
        ImGui::EndFrame();
        platform::NewImGuiFrameAgain();
        ImGui::NewFrame();
        frame.drawWindows();
    }

    if (router)
        router->NoteInterfaceFrame(frame.view, frame.dialogsShown(), leaving(), frame.input->mouseExclusive != 0);
    ImGui::Render();
    return true;
}
