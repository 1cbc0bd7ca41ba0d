// Index
//   - The state
//   - Keys and the server's keymap
//   - Buttons, modifiers, focus
//   - The pointer
//   - As the taken events leave it
#include "platform/input/held_input.h"

#include <SDL.h>

#include <algorithm>

#include "platform/input/event_stamps.h"
#include "platform/input/input_log.h"
#include "platform/window_internal.h"

namespace platform {

namespace {

// ---------------------------------------------------------------------------
// The state
// ---------------------------------------------------------------------------

struct Held {
    KeyHold keys[kScancodes] = {};
    // The key each X keycode names, as the key events made of them told
    // (0: none seen yet), and the keycodes the server reported down before
    // any event named them.
    uint16_t scancodeOf[kServerKeycodes] = {};
    ServerKeymap unnamedHeld;
    std::bitset<kMouseButtons> buttons;
    bool focused = true;  // the window starts with the focus (offscreen windows never get it)
    // The pointer in window coordinates.
    bool pointerKnown = false;
    bool pointerLeft = false;
    double pointerX = 0.0;
    double pointerY = 0.0;
};

Held& State()
{
    static Held held;
    return held;
}

bool IsScancode(int scancode) { return scancode > 0 && scancode < kScancodes; }

// The modifier each key is, if any.
using ModifierFlag = bool HeldModifiers::*;
ModifierFlag ModifierOf(int scancode)
{
    switch (scancode) {
    case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_RCTRL: return &HeldModifiers::ctrl;
    case SDL_SCANCODE_LSHIFT: case SDL_SCANCODE_RSHIFT: return &HeldModifiers::shift;
    case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT: return &HeldModifiers::alt;
    case SDL_SCANCODE_LGUI: case SDL_SCANCODE_RGUI: return &HeldModifiers::super;
    case SDL_SCANCODE_SPACE: return &HeldModifiers::space;
    default: return nullptr;
    }
}

constexpr int kModifierKeys[] = {SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT,
                                 SDL_SCANCODE_LALT,  SDL_SCANCODE_RALT,  SDL_SCANCODE_LGUI,   SDL_SCANCODE_RGUI,
                                 SDL_SCANCODE_SPACE};

// ---------------------------------------------------------------------------
// Keys and the server's keymap
// ---------------------------------------------------------------------------

// A key event made of the server's key event `keycode`: the two name the
// same key, and a key the server reported down before is named now.
// True when the server had reported this key down before any event named it.
bool NameKey(int scancode, unsigned keycode)
{
    Held& held = State();
    if (keycode == 0 || keycode >= kServerKeycodes) return false;
    held.scancodeOf[keycode] = static_cast<uint16_t>(scancode);
    const bool reported = held.unnamedHeld[keycode];
    held.unnamedHeld[keycode] = false;
    return reported;
}

}  // namespace

KeyHold HoldOf(int scancode) { return IsScancode(scancode) ? State().keys[scancode] : KeyHold::Up; }

bool NoteKeyDown(int scancode, unsigned keycode, bool heldBefore)
{
    if (!IsScancode(scancode)) return false;
    heldBefore = NameKey(scancode, keycode) || heldBefore;
    KeyHold& key = State().keys[scancode];
    if (key != KeyHold::Up) return false;  // a repeat
    key = heldBefore ? KeyHold::HeldBefore : KeyHold::Pressed;
    return key == KeyHold::Pressed;
}

bool NoteKeyUp(int scancode, unsigned keycode)
{
    if (!IsScancode(scancode)) return false;
    NameKey(scancode, keycode);
    KeyHold& key = State().keys[scancode];
    const bool pressed = key == KeyHold::Pressed;
    key = KeyHold::Up;
    return pressed;
}

void TakeServerKeymap(const ServerKeymap& down)
{
    Held& held = State();
    // The first eight keycodes name no key.
    for (unsigned keycode = 8; keycode < kServerKeycodes; ++keycode) {
        const int scancode = held.scancodeOf[keycode];
        if (scancode == 0) {
            held.unnamedHeld[keycode] = down[keycode];
            continue;
        }
        KeyHold& key = held.keys[scancode];
        if (down[keycode] && key == KeyHold::Up) key = KeyHold::HeldBefore;
        // A key pressed here and up at the server: its release is on its way.
        if (!down[keycode] && key == KeyHold::HeldBefore) key = KeyHold::Up;
    }
}

// ---------------------------------------------------------------------------
// Buttons, modifiers, focus
// ---------------------------------------------------------------------------

bool NoteButton(int button, bool down)
{
    // Checked: a button past the eight is a caller's mistake, never a write
    // beside the table.
    std::bitset<kMouseButtons>& buttons = State().buttons;
    if (buttons.test(static_cast<size_t>(button)) == down) return false;
    buttons.set(static_cast<size_t>(button), down);
    return true;
}

std::bitset<kMouseButtons> ButtonsHeld() { return State().buttons; }

bool ButtonHeld(int button) { return button >= 0 && button < kMouseButtons && State().buttons.test(static_cast<size_t>(button)); }

HeldModifiers ModifiersHeld()
{
    HeldModifiers held;
    for (const int scancode : kModifierKeys)
        if (State().keys[scancode] != KeyHold::Up) held.*ModifierOf(scancode) = true;
    return held;
}

void NoteFocus(bool focused) { State().focused = focused; }

bool InputFocused() { return State().focused; }

// ---------------------------------------------------------------------------
// The pointer
// ---------------------------------------------------------------------------

namespace {

void PlacePointer(double x, double y)
{
    Held& held = State();
    SDL_Window* window = SdlWindowOf(GetMainWindow());
    if (!window) return;
    held.pointerKnown = true;
    held.pointerX = x;
    held.pointerY = y;
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    if (x >= 0 && y >= 0 && x < width && y < height) held.pointerLeft = false;
}

}  // namespace

void NotePointerOf(const SDL_Event& event, const EventStamp& stamp)
{
    // Where the X server had the pointer, which SDL does not know for a
    // click made while it held the mouse.
    if (stamp.placed) PlacePointer(stamp.x, stamp.y);
    switch (event.type) {
    case SDL_MOUSEMOTION:
        if (!stamp.placed) PlacePointer(event.motion.x, event.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (!stamp.placed) PlacePointer(event.button.x, event.button.y);
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_LEAVE) State().pointerLeft = true;
        break;
    default: break;
    }
}

bool PointerInWindowCoordinates(double* x, double* y, bool* inWindow)
{
    const Held& held = State();
    if (!held.pointerKnown) return false;
    *x = held.pointerX;
    *y = held.pointerY;
    if (inWindow) *inWindow = !held.pointerLeft;
    return true;
}

// ---------------------------------------------------------------------------
// As the taken events leave it: the state now, with the changes of the
// events still waiting undone, latest first. A key is recorded going down
// only from up and up only from pressed, a button likewise, so each undoes
// to one state.
// ---------------------------------------------------------------------------

HeldInput InputAsTaken()
{
    const Held& held = State();
    HeldInput input;
    for (int scancode = 0; scancode < kScancodes; ++scancode)
        input.keys[static_cast<size_t>(scancode)] = held.keys[scancode] == KeyHold::Pressed;
    input.buttons = held.buttons;
    const auto& pending = PendingInputEvents();
    for (auto event = pending.rbegin(); event != pending.rend(); ++event) {
        switch (event->kind) {
        case InputEvent::Kind::KeyDown:
        case InputEvent::Kind::KeyUp:
            if (IsScancode(event->scancode))
                input.keys[static_cast<size_t>(event->scancode)] = event->kind == InputEvent::Kind::KeyUp;
            break;
        case InputEvent::Kind::ButtonDown:
        case InputEvent::Kind::ButtonUp:
            if (event->button >= 0 && event->button < kMouseButtons)
                input.buttons[static_cast<size_t>(event->button)] = event->kind == InputEvent::Kind::ButtonUp;
            break;
        default: break;
        }
    }
    for (const int scancode : kModifierKeys)
        if (input.keys[static_cast<size_t>(scancode)] || held.keys[scancode] == KeyHold::HeldBefore)
            input.modifiers.*ModifierOf(scancode) = true;
    return input;
}

void ForgetHeldInput() { State() = Held {}; }

}  // namespace platform
