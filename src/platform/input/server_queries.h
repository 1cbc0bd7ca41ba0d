// What the X server is asked directly, past SDL: where the pointer is and
// which keys are down right now. SDL follows a held mouse by its relative
// motion alone and caches the pointer's place until such motion comes; a
// pointer put somewhere (a tablet, xdotool) sends none, so only the server
// knows where it is. And only the server knows which keys went down while
// the program was answering nothing but a message box: their events wait,
// unread, until the box is gone.
// Platform-internal; main thread.
#pragma once

#include <functional>

#include "platform/input/held_input.h"

struct SDL_Window;

namespace platform {

// The pointer in `window`'s coordinates; false without an X server to ask.
bool ServerPointerIn(SDL_Window* window, int* x, int* y);

// The keys the server has down, by keycode; false without an X server to ask.
bool AskServerForKeymap(SDL_Window* window, ServerKeymap* down);

// Tests stand in for the server's keyboard (an empty function: ask the
// server again).
void SetServerKeymapStandIn(std::function<ServerKeymap()> standIn);

}  // namespace platform
