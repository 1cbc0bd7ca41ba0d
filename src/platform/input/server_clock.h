// The X server stamps each input event with its own millisecond clock; the
// program times everything on TimeGetTime's. ServerClock brings the one onto
// the other from the events themselves: an event is queued after it was
// made, so "queued - made" is the offset between the clocks plus however
// long the event waited, and the smallest such difference among recent
// events is the best estimate. "Recent" counts the seconds in which events
// came, not the seconds that passed: after a pause of any length the
// offset the events before it showed still stands, carried on at the rate
// the two clocks were seen to drift apart, so the events of a slow frame
// after the pause keep their times and the spacing between them.
//
// The estimate falls at once when an event shows a smaller offset (an event
// is never timed after it was queued) and rises only gently, a couple of
// milliseconds for every second of events, so spacing is kept while it
// catches up with clocks that drift apart. A server time that contradicts the
// estimate by more than a second (the server's clock stepped, or one event
// carries a bogus time) is trusted only once the next event agrees with it; a
// server time that stands still while the program's clock runs on is not
// trusted at all.
//
// Platform-internal; pure arithmetic, no clock of its own. Both clocks wrap
// after 2^32 ms and are compared by differences.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace platform {

class ServerClock {
public:
    // When the event the server made at `made` happened on TimeGetTime's
    // clock, given that it was queued at `queuedAt`: never after `queuedAt`
    // unless the event before it was given a later time, and never before
    // the time given to the event before it. An event whose server time is
    // missing (0) or cannot be trusted counts as made when it was queued.
    uint32_t TimeOf(uint32_t made, uint32_t queuedAt);

    // A new connection to the server: nothing learnt so far holds.
    void Forget() { *this = ServerClock {}; }

private:
    // One event's offset, on lines that do not wrap: `at` is its server time
    // counted from the event the estimate started with, `offset` its
    // "queued - made" less that event's.
    struct Sample {
        int64_t at = 0;
        double offset = 0.0;
    };
    // The smallest offset seen in each span of queue time that had events,
    // newest last; spans with no events take no place.
    struct Minima {
        std::deque<uint32_t> starts;  // queue time each span began
        std::deque<Sample> lowest;
        // True when the sample began a new span.
        bool Note(const Sample& sample, uint32_t queuedAt, uint32_t spanMs, size_t kept);
    };

    // The time of an event by the estimate; of one that has none; and the
    // time given, kept in order.
    uint32_t Timed(uint32_t made, uint32_t queuedAt);
    uint32_t Untimed(uint32_t queuedAt);
    uint32_t Given(uint32_t time);
    // Starts the estimate afresh at this event, with `offset` as its offset.
    void Restart(uint32_t made, uint32_t queuedAt, uint32_t offset);
    void Follow(const Sample& sample, uint32_t made, uint32_t queuedAt);
    double DriftFromHistory() const;

    bool known_ = false;
    // Where the lines start, and how far along them the latest event is.
    uint32_t baseOffset_ = 0;
    uint32_t latestMade_ = 0;
    int64_t latestAt_ = 0;
    // The estimate: the offset at server time `estimateAt_`, and how fast it
    // moves with the server's clock (ms per ms).
    double estimate_ = 0.0;
    int64_t estimateAt_ = 0;
    double drift_ = 0.0;
    Minima recent_;   // the last few seconds of events
    Minima history_;  // the last half hour or so, for the drift

    // A server time that disagreed with the estimate, waiting for the next
    // event to confirm the server's clock changed.
    bool doubted_ = false;
    uint32_t doubtedOffset_ = 0;

    // The last server time seen and when it was first queued: a time that
    // stays while the program's clock runs on has stood still.
    bool seen_ = false;
    uint32_t seenMade_ = 0;
    uint32_t seenSince_ = 0;
    bool stood_ = false;

    // The last time given and the queue time of the last event.
    bool given_ = false;
    uint32_t lastTime_ = 0;
    uint32_t lastQueued_ = 0;
};

}  // namespace platform
