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
// window, and, for a key press, whether the server had the key down before
// (its keymap is reported as the window gets the focus or the pointer). A
// key-down made of a press of a key already down is marked as a repeat,
// which SDL cannot tell when it never saw the first press. An event made of
// no X event of its own (one the program or a test pushes, an input
// method's, a dead key's) counts as made when it was queued, and takes its
// place from SDL.
//
// SDL may queue events from any thread (it calls the stamping there), so
// the stamps are guarded; they are read on the main thread as it drains.
// Platform-internal.
#pragma once

#include <cstdint>

union SDL_Event;

namespace platform {

// From a new main window on (forgets what an earlier one learnt of the
// server's clock and keyboard).
void StartStampingEvents();
void StopStampingEvents();

// The pump drained everything queued so far: what is queued from now on
// until SDL hands over the next X event is made of none.
void NoteEventsDrained();

struct EventStamp {
    uint32_t time = 0;  // when it was made, on TimeGetTime's clock
    // Where the X server had the pointer, in window coordinates; false
    // where only SDL's own record of the pointer tells.
    bool placed = false;
    int x = 0;
    int y = 0;
};

// The stamp of an event drained from SDL's queue. One that no stamp reached
// (queued before stamping began) counts as made now.
EventStamp StampOf(const SDL_Event& event);
// Stamps an event the program builds and hands over itself (the input
// layer's test seam) as made now.
void StampAsMadeNow(SDL_Event& event);

}  // namespace platform
