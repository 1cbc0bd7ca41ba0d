// Synthetic events for tests and scripted runs: they go through SDL's queue,
// so the pump sees them exactly like real ones under any video driver.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

struct Window;

void PushWindowCloseEvent(Window* window);
void PushQuitEvent();
// A key press by Windows virtual-key code ('A', '/' as VK_OEM_2 0xBF, ...);
// `alt` holds Alt down with it. False for a key the event table does not know.
bool PushKeyDownEvent(Window* window, int virtualKey, bool alt);
// The release of a key pressed with PushKeyDownEvent; until then it is held.
bool PushKeyUpEvent(Window* window, int virtualKey);
// The text a key press types (UTF-8), as the system sends it after the key.
void PushTextInputEvent(Window* window, const char* text);
// The window gaining or losing the keyboard focus.
void PushFocusEvent(Window* window, bool gained);
// A mouse move to (x, y) in window coordinates, by (dx, dy) (what an
// exclusive mouse turns the camera by).
void PushMouseMotionEvent(Window* window, int x, int y, int dx = 0, int dy = 0);
// A press (down) or release of a mouse button at (x, y) in window
// coordinates, numbered as DirectInput numbers them: 0 left, 1 right,
// 2 middle, 3 and on the side buttons (SDL's 4 and on), past DirectInput's
// eight too.
void PushMouseButtonEvent(Window* window, int button, bool down, int x, int y);
// A turn of the wheel by `notches`, positive away from the user, wherever
// the pointer is.
void PushMouseWheelEvent(Window* window, int notches);

// Events as SDL hands them over under X11: first the X server's own event,
// which tells when it was made by the server's clock, where the pointer
// was and which keys were down, then what SDL makes of it, which knows only
// what SDL has seen. They drive what the window reads from the server where
// no X server runs. Places are in window coordinates.
//
// A key pressed or let go. SDL makes a key-down of a press with its own
// repeat flag, which it sets only when it saw the key go down before.
bool PushServerKeyEvent(Window* window, int virtualKey, bool down, uint32_t serverTime, bool sdlSawItDown);
// The window gets the keyboard (FocusIn). SDL then reports the focus gained
// and presses, on its own, the modifiers the server has down: push those
// after this, then the keymap.
void PushServerFocusIn(Window* window);
// The keys the server reports down as the window gets the focus or the
// pointer (the keymap after FocusIn or EnterNotify); SDL makes nothing of it.
bool PushServerKeymap(Window* window, const std::vector<int>& virtualKeysDown);
// The server's name of a key, as these events give it (0 for a key the
// window's key table does not know).
unsigned ServerKeycodeOf(int virtualKey);
// A button pressed or let go with the pointer at (x, y); SDL reports it
// where it last saw the pointer, (sdlX, sdlY).
void PushServerButtonEvent(Window* window, int button, bool down, uint32_t serverTime, int x, int y, int sdlX,
                           int sdlY);
// The pointer moved to (x, y). SDL makes a move of it, queued before the X
// event as it does, only while it does not hold the mouse (`sdlMoves`), and
// places it by its own record of the pointer, (sdlX, sdlY), which need not
// be where the server had it.
void PushServerPointerMove(Window* window, uint32_t serverTime, int x, int y, bool sdlMoves, int sdlX, int sdlY);

}  // namespace platform
