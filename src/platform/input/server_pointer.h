// Where the X server has the pointer right now, asked of the server itself.
// SDL follows a held mouse by its relative motion alone and caches the
// pointer's place until such motion comes; a pointer put somewhere (a
// tablet, xdotool) sends none, so only the server knows where it is.
// Platform-internal; main thread.
#pragma once

struct SDL_Window;

namespace platform {

// The pointer in `window`'s coordinates; false without an X server to ask.
bool ServerPointerIn(SDL_Window* window, int* x, int* y);

}  // namespace platform
