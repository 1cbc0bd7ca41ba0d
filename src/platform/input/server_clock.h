// The X server stamps each input event with its own millisecond clock; the
// program times everything on TimeGetTime's. ServerClock brings the one onto
// the other from the events themselves: an event is queued after it was
// made, so "queued - made" is the offset between the clocks plus however
// long the event waited, and the smallest such difference is the best
// estimate. Only recent events speak for the offset: an estimate counts a
// millisecond worse for every half second since the event that gave it, so
// it follows clocks that drift apart, and a newer event that waited less
// takes over. A server time that contradicts the estimate by more than a
// second (the server's clock stepped, or one event carries a bogus time) is
// trusted only once a second event agrees with it.
//
// Platform-internal; pure arithmetic, no clock of its own. Both clocks wrap
// after 2^32 ms and are compared by differences.
#pragma once

#include <cstdint>

namespace platform {

class ServerClock {
public:
    // When the event the server made at `made` happened on TimeGetTime's
    // clock, given that it was queued at `queuedAt`: never after `queuedAt`
    // and never before the time given to the trusted event before it. An
    // event whose server time is missing (0) or cannot be trusted yet counts
    // as made when it was queued.
    uint32_t TimeOf(uint32_t made, uint32_t queuedAt);

    // A new connection to the server: nothing learnt so far holds.
    void Forget() { *this = ServerClock {}; }

private:
    // The estimate as it stands at `now`: the best offset seen, aged.
    uint32_t OffsetAt(uint32_t now) const;
    void Restart(uint32_t offset, uint32_t queuedAt);

    bool known_ = false;
    uint32_t bestOffset_ = 0;  // the smallest "queued - made" seen, unaged
    uint32_t bestAt_ = 0;      // when it was seen (queue time)
    uint32_t lastMade_ = 0;    // the server time of the last trusted event
    uint32_t lastTime_ = 0;    // and the time it was given
    // A server time that disagreed with the estimate, waiting for a second
    // event to confirm the server's clock changed.
    bool doubted_ = false;
    uint32_t doubtedOffset_ = 0;
};

}  // namespace platform
