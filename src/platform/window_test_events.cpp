// Index
//   - Events as SDL queues them
//   - Events as SDL hands them over under X11
#include "platform/window_test_events.h"

#include <SDL.h>
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/extensions/XInput2.h>
#endif

#include "platform/window_internal.h"

namespace platform {

namespace {

// Goes through SdlWindowOf, so a null or destroyed window yields ID 0 instead of touching a freed
// record; every event below then carries window ID 0.
uint32_t WindowIdOf(Window* window)
{
    SDL_Window* sdl = SdlWindowOf(window);
    return sdl ? SDL_GetWindowID(sdl) : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Events as SDL queues them
// ---------------------------------------------------------------------------

void PushWindowCloseEvent(Window* window)
{
    // HandleEvent turns any close window event into WM_CLOSE for the main window without looking
    // at its window ID.
    SDL_Event event {};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    event.window.windowID = WindowIdOf(window);
    SDL_PushEvent(&event);
}

// The pump sends WM_CLOSE for this too; it does not end the pump, which only PostQuitMessage does.
void PushQuitEvent()
{
    SDL_Event event {};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
}

namespace {

// A key going down or up as SDL queues it; false for a key the window's key
// table does not know.
bool KeyEvent(Window* window, int virtualKey, bool down, SDL_Event* event)
{
    // SDLK_UNKNOWN comes back for any code outside letters, digits, F1–F12 and the key table, e.g.
    // 0x7C (F13).
    const SDL_Keycode key = KeyOfVirtualKey(virtualKey);
    if (key == SDLK_UNKNOWN) return false;
    *event = SDL_Event {};
    event->type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event->key.windowID = WindowIdOf(window);
    event->key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event->key.keysym.sym = key;
    // The scancode is derived from the key through SDL's current keyboard layout.
    event->key.keysym.scancode = SDL_GetScancodeFromKey(key);
    return true;
}

}  // namespace

bool PushKeyDownEvent(Window* window, int virtualKey, bool alt)
{
    SDL_Event event;
    if (!KeyEvent(window, virtualKey, true, &event)) return false;
    // KMOD_LALT is enough for IsAboutAccelerator's KMOD_ALT test: virtual key 0xBF with alt maps
    // to SDLK_SLASH and reaches the procedure as WM_COMMAND with kAboutCommand, never as
    // WM_KEYDOWN.
    event.key.keysym.mod = alt ? KMOD_LALT : KMOD_NONE;
    // SDL_PushEvent returns 1 when queued, 0 when a filter dropped the event and a negative value
    // on error.
    return SDL_PushEvent(&event) == 1;
}

bool PushKeyUpEvent(Window* window, int virtualKey)
{
    SDL_Event event;
    return KeyEvent(window, virtualKey, false, &event) && SDL_PushEvent(&event) == 1;
}

void PushTextInputEvent(Window* window, const char* text)
{
    SDL_Event event {};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = WindowIdOf(window);
    // A null text becomes an empty one; SDL_strlcpy cuts longer text to the fixed buffer and
    // always ends it with a terminator.
    SDL_strlcpy(event.text.text, text ? text : "", sizeof event.text.text);
    SDL_PushEvent(&event);
}

void PushMouseButtonEvent(Window* window, int button, bool down, int x, int y)
{
    SDL_Event event {};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = WindowIdOf(window);
    // Buttons 0, 1 and 2 are left, right and middle; any other n becomes SDL button n + 1, so 3 is
    // SDL_BUTTON_X1 (4).
    event.button.button = static_cast<Uint8>(button == 0   ? SDL_BUTTON_LEFT
                                             : button == 1 ? SDL_BUTTON_RIGHT
                                             : button == 2 ? SDL_BUTTON_MIDDLE
                                                           : button + 1);
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    SDL_PushEvent(&event);
}

void PushMouseWheelEvent(Window* window, int notches)
{
    SDL_Event event {};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = WindowIdOf(window);
    // Whole notches go in y only; x stays 0 from the zeroed event.
    event.wheel.y = notches;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&event);
}

void PushFocusEvent(Window* window, bool gained)
{
    SDL_Event event {};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = WindowIdOf(window);
    event.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&event);
}

void PushMouseMotionEvent(Window* window, int x, int y, int dx, int dy)
{
    SDL_Event event {};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = WindowIdOf(window);
    event.motion.x = x;
    event.motion.y = y;
    event.motion.xrel = dx;
    event.motion.yrel = dy;
    SDL_PushEvent(&event);
}

// ---------------------------------------------------------------------------
// Events as SDL hands them over under X11
// ---------------------------------------------------------------------------

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// The server numbers keys its own way; these events need only give each key
// one number, at 8 and above as a server's are.
unsigned ServerKeycodeOfScancode(SDL_Scancode scancode) { return static_cast<unsigned>(scancode) + 8; }

// Hands the X event over as SDL does: the window's stamping reads it as it
// is queued, and nothing else keeps it.
void HandOver(const XEvent& event)
{
    // The message is local to this call, so only what reads the event while SDL_PushEvent runs (an
    // event watch or filter) sees the X event.
    SDL_SysWMmsg message {};
    SDL_VERSION(&message.version);
    message.subsystem = SDL_SYSWM_X11;
    message.msg.x11.event = event;
    SDL_Event wrapped {};
    wrapped.type = SDL_SYSWMEVENT;
    wrapped.syswm.msg = &message;
    SDL_PushEvent(&wrapped);
}

}  // namespace

bool PushServerKeyEvent(Window* window, int virtualKey, bool down, uint32_t serverTime, bool sdlSawItDown)
{
    SDL_Event made;
    if (!KeyEvent(window, virtualKey, down, &made)) return false;
    // Marked as a repeat only for a key-down that SDL already saw held.
    made.key.repeat = down && sdlSawItDown ? 1 : 0;
    XEvent event {};
    event.xkey.type = down ? KeyPress : KeyRelease;
    event.xkey.time = serverTime;
    // A scancode of 4 (the A key) becomes server keycode 12.
    event.xkey.keycode = ServerKeycodeOfScancode(made.key.keysym.scancode);
    event.xkey.same_screen = False;  // a key says nothing of the pointer here
    // The X event goes in before the SDL key event, so the stamping has seen the server time by
    // the time the pump drains the SDL event.
    HandOver(event);
    return SDL_PushEvent(&made) == 1;
}

unsigned ServerKeycodeOf(int virtualKey)
{
    const SDL_Keycode key = KeyOfVirtualKey(virtualKey);
    // 0 marks a key the table does not know; PushServerKeymap refuses it.
    return key == SDLK_UNKNOWN ? 0 : ServerKeycodeOfScancode(SDL_GetScancodeFromKey(key));
}

void PushServerFocusIn(Window*)
{
    XEvent event {};
    event.xfocus.type = FocusIn;
    HandOver(event);
}

bool PushServerKeymap(Window*, const std::vector<int>& virtualKeysDown)
{
    XEvent event {};
    event.xkeymap.type = KeymapNotify;
    for (const int virtualKey : virtualKeysDown) {
        const unsigned keycode = ServerKeycodeOf(virtualKey);
        // The keymap holds 256 bits, one per keycode; on the first unusable code nothing is handed
        // over and the bits set so far are dropped.
        if (keycode == 0 || keycode >= 256) return false;
        // Byte keycode / 8, bit keycode % 8: keycode 12 sets bit 4 of byte 1.
        event.xkeymap.key_vector[keycode / 8] = static_cast<char>(event.xkeymap.key_vector[keycode / 8] | (1 << (keycode % 8)));
    }
    HandOver(event);
    return true;
}

void PushServerButtonEvent(Window* window, int button, bool down, uint32_t serverTime, int x, int y, int sdlX,
                           int sdlY)
{
    XEvent event {};
    event.xbutton.type = down ? ButtonPress : ButtonRelease;
    event.xbutton.time = serverTime;
    event.xbutton.x = x;
    event.xbutton.y = y;
    // Unlike PushMouseButtonEvent, any button past 1 becomes Button2 here.
    event.xbutton.button = button == 0 ? Button1 : button == 1 ? Button3 : Button2;
    event.xbutton.same_screen = True;
    HandOver(event);
    // The SDL event follows the X one and carries SDL's own coordinates, which may differ from the
    // server's x and y.
    PushMouseButtonEvent(window, button, down, sdlX, sdlY);
}

void PushServerPointerMove(Window* window, uint32_t serverTime, int x, int y, bool sdlMoves, int sdlX, int sdlY)
{
    // Here the SDL motion, when there is one, is queued before the X motion, the reverse of the
    // button order.
    if (sdlMoves) PushMouseMotionEvent(window, sdlX, sdlY);
    XIDeviceEvent move {};
    move.type = GenericEvent;
    move.evtype = XI_Motion;
    move.time = serverTime;
    move.event_x = x;
    move.event_y = y;
    XEvent event {};
    event.xcookie.type = GenericEvent;
    event.xcookie.evtype = XI_Motion;
    // XInput2 motion arrives as a GenericEvent cookie whose data points at the device event; both
    // carry XI_Motion, and the device event lives only for this call.
    event.xcookie.data = &move;
    HandOver(event);
}
#endif

}  // namespace platform
