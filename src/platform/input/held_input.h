// What the user holds at the keyboard and the mouse, and where the pointer
// is: the program's one record of it, kept by the input layer as the
// window's message loop drains the X server's events and as the server
// reports which keys are down (its keymap). Everything that asks "is this
// key down", "which modifiers are held" or "where is the pointer" asks
// here: the input devices, the input router and Dear ImGui's back end.
//
// A key is up, pressed (its press was recorded in the input log and acts),
// or held from before: it went down where the program could not answer it
// (while a message box showed, or while another window had the keyboard),
// or the server reports it down with no press the log saw. A key held from
// before never acts as a press, and its repeats and release are no news; it
// acts only once let go and pressed again. As a modifier it counts like any
// other: Ctrl held through a box is Ctrl for the keys pressed after it.
//
// The server names keys by X keycode, SDL by scancode. Each key event is
// stamped with the keycode it was made of (event_stamps.h), so the state
// learns which keycode is which key; a key the server reports down before
// any event named it is held from before once its first event does.
//
// Two moments are kept apart: what the recorded events leave (now, as the
// log records), and what the events the router has taken leave (the program
// and the interface have not seen the rest yet). Each event carries where
// the pointer was as it was made.
// Main thread only.
#pragma once

#include <bitset>
#include <cstdint>

union SDL_Event;

namespace platform {

struct EventStamp;

constexpr int kScancodes = 512;   // SDL's key numbering
constexpr int kMouseButtons = 8;  // DirectInput's: 0 left, 1 right, 2 middle, then the side buttons
constexpr int kServerKeycodes = 256;

using ServerKeymap = std::bitset<kServerKeycodes>;

struct HeldModifiers {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool super = false;  // a Windows or Command key
    bool space = false;
};

// The pointer in back-buffer pixels; `inWindow` false once it left the
// window (until it moves in again).
struct PointerPlace {
    bool known = false;
    bool inWindow = false;
    double x = 0.0;
    double y = 0.0;
};

// What the events taken from the input log so far leave held.
struct HeldInput {
    std::bitset<kScancodes> keys;  // pressed keys that act, by scancode
    HeldModifiers modifiers;       // also those held from before
    std::bitset<kMouseButtons> buttons;
};
HeldInput InputAsTaken();

// ---------------------------------------------------------------------------
// For the input layer itself (the log records through these)
// ---------------------------------------------------------------------------

enum class KeyHold : uint8_t { Up, Pressed, HeldBefore };
KeyHold HoldOf(int scancode);

// A key going down: true when it is a press to record. `heldBefore`: it was
// down before the program could answer it (pressed while a box showed, or
// reported repeating by SDL though no press was seen). `keycode`: the
// server's name for it, 0 when no X event made it.
bool NoteKeyDown(int scancode, unsigned keycode, bool heldBefore);
// A key let go: true when its press was recorded, so the release is news.
bool NoteKeyUp(int scancode, unsigned keycode);
// The keys the X server has down: any not pressed here is held from before,
// and one held from before that the server has up is up.
void TakeServerKeymap(const ServerKeymap& down);
// One of DirectInput's eight buttons pressed or let go: false when it is
// held so already. Any other number throws (std::out_of_range).
bool NoteButton(int button, bool down);
std::bitset<kMouseButtons> ButtonsHeld();
bool ButtonHeld(int button);
HeldModifiers ModifiersHeld();

// Where the pointer was as the event was made: the X server's place when its
// stamp has one, else SDL's for a move or a click; the pointer leaves the
// window with a leave event. Window coordinates.
void NotePointerOf(const SDL_Event& event, const EventStamp& stamp);
bool PointerInWindowCoordinates(double* x, double* y, bool* inWindow);

void NoteFocus(bool focused);
bool InputFocused();

// A new window: nothing is held, the pointer is nowhere, focus is held.
void ForgetHeldInput();

}  // namespace platform
