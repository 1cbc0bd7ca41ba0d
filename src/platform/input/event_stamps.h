// When and where each input event was made, and whether a key was down
// already. SDL 2 stamps an event as it queues it, which happens when the
// program next drains the system's events: after a slow frame every key,
// click and move of that frame carries the same time, and two clicks 600 ms
// apart look like one double click. Nor does SDL place a click made while it
// holds the mouse where the pointer really was, or know of a key that went
// down while another window had the keyboard. So the window stamps each
// event itself as SDL queues it.
//
// Under X11 the stamp comes from the X event SDL makes it of, which SDL
// hands over beside it: the server's time of the event (brought onto
// TimeGetTime's clock, see server_clock.h), the pointer's place in the
// window, and for a key the server's keycode of it. The keymap the server
// reports as the window gets the focus or the pointer goes with the first
// event queued after it, so that it is taken (held_input.h) where it was
// told; and the modifiers SDL presses on its own as the window gets the
// keyboard (the server had them down) are marked held from before. An event
// made of no X event of its own (one the program or a test pushes, an input
// method's, a dead key's) counts as made when it was queued, and takes its
// place from SDL.
//
// SDL's timestamp field of a stamped event carries the serial number of its
// stamp, not a time: read the stamp.
//
// SDL may queue events from any thread (it calls the stamping there), so
// the stamps are guarded; they are read on the main thread as it drains.
// Platform-internal.
#pragma once

#include <cstdint>

#include "platform/input/held_input.h"

union SDL_Event;

namespace platform {

// From a new main window on (forgets what an earlier one learnt of the
// server's clock and keyboard).
void StartStampingEvents();
void StopStampingEvents();

// The pump drained everything queued so far: what is queued from now on
// until SDL hands over the next X event is made of none, and a keymap the
// server reported after the last event drained is taken now.
void NoteEventsDrained();

struct EventStamp {
    uint32_t time = 0;  // when it was made, on TimeGetTime's clock
    // Where the X server had the pointer, in window coordinates; false
    // where only SDL's own record of the pointer tells.
    bool placed = false;
    int x = 0;
    int y = 0;
    unsigned keycode = 0;     // the server's name of the key it was made of; 0 for none
    bool heldBefore = false;  // a key SDL pressed because the server had it down
    // What the server reported down before this event was queued.
    bool keymapBefore = false;
    ServerKeymap keymap;
};

// The stamp of an event drained from SDL's queue. One that no stamp reached
// (queued before stamping began) counts as made now.
EventStamp StampOf(const SDL_Event& event);
// Stamps an event the program builds and hands over itself (the input
// layer's test seam) as made now.
void StampAsMadeNow(SDL_Event& event);

}  // namespace platform
