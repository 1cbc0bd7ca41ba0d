// The one record of what the user did at the keyboard and the mouse, in the
// order it happened: every key, button, motion, wheel, text and focus event
// the message loop drains, numbered, with the time it was made and where the
// pointer was at that moment. The input devices (dinput.h) follow the events
// as they are recorded; the input router (src/input/input_router.h) takes
// them from here, oldest first, and decides who each one is for.
//
// Nothing waiting here is ever dropped for lack of room: a run of moves (or
// of wheel turns one way) with nothing between them is kept as one event,
// so a slow frame under a fast mouse leaves a few events, not thousands.
// The window records (RecordInputEvent is platform-internal); the router
// reads. Main thread only.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>

#include "platform/input/held_input.h"

union SDL_Event;

namespace platform {

struct InputEvent {
    enum class Kind : uint8_t {
        KeyDown,
        KeyUp,
        ButtonDown,
        ButtonUp,
        Motion,
        Wheel,
        Text,
        PointerLeft,  // the pointer went out of the window
        FocusLost,    // after the release of every key and button still held
        FocusGained,
    };
    Kind kind = Kind::Motion;
    uint32_t sequence = 0;  // 1, 2, 3... over every event of the run (a merged run keeps its last)
    uint32_t time = 0;      // when it was made, on TimeGetTime's clock (event_stamps.h)
    int scancode = 0;       // a key's SDL scancode
    uint8_t dik = 0;        // and its DirectInput scan code (0 for a key DirectInput has none for)
    int button = -1;        // DirectInput's numbering: 0 left, 1 right, 2 middle
    int32_t dx = 0;         // motion; the wheel's notches in dy, positive away from the user
    int32_t dy = 0;
    char text[32] = {};     // typed text, UTF-8
    // The pointer when it happened, in back-buffer pixels, also while an
    // exclusive mouse hides it (see event_stamps.h).
    bool pointerKnown = false;
    bool pointerInWindow = false;
    double x = 0.0;
    double y = 0.0;
    // Held as it happened, after its own change: the modifiers (those held
    // from before too) and the buttons.
    HeldModifiers held;
    std::bitset<kMouseButtons> buttons;

    PointerPlace Pointer() const { return PointerPlace {pointerKnown, pointerInWindow, x, y}; }
};

// Records one SDL event the window drained, with its stamp (event_stamps.h)
// and where the pointer was (back-buffer pixels), and hands each event
// recorded of it to `recorded`: none for what is no input, nor for keys
// that are no news (the system's repeats of a key held down, and every
// event of a key held from before, see held_input.h); for a focus lost,
// the release of each key and button still held, then the loss. An event
// merged into the run of moves or turns before it is handed over alone.
void RecordInputEvent(const SDL_Event& event, const EventStamp& stamp, const PointerPlace& pointer,
                      const std::function<void(const InputEvent&)>& recorded);

// The events recorded and not taken yet, oldest first; TakeInputEvents
// removes the first `count` of them.
const std::deque<InputEvent>& PendingInputEvents();
void TakeInputEvents(std::size_t count);

// Grows by one whenever the log forgets everything (a new window), so a
// reader of it knows that what it followed is gone.
uint32_t InputLogGeneration();

// A message box showed from `from` to `to` (on TimeGetTime's clock) and
// was answered. The program answered nothing but the box meanwhile: what
// the user did to the window in that time is not recorded when it is
// drained afterwards. A release still is, so nothing pressed before stays
// held; a key pressed meanwhile is held from before. And every key the X
// server has down as the box goes is held from before, whatever the times
// its events carry say.
void NoteMessageBoxAnswered(uint32_t from, uint32_t to);

// Forgets every event and what they held, as a new window that has seen
// nothing; focus counts as held. Numbering goes on, so no sequence number
// ever names two events.
void ForgetRecordedInput();

}  // namespace platform
