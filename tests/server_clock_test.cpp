// The X server's event times brought onto the program's clock: a user's
// events, made every few milliseconds and drained frame by frame, keep the
// time they were made through clocks that wrap, a server time of 0 or a
// bogus one, a server clock stepped back or forward, and clocks that drift
// apart for an hour. No time is ever later than its event was queued, and
// none before the event before it.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "platform/input/server_clock.h"

namespace {

using platform::ServerClock;

// A user at work: an event made every `every` ms on the program's clock,
// from `start` for `duration` ms, drained when the next frame begins
// (frames of `frame` ms). `server` gives the X server's time of an event
// made at a local time. Checks each time given and returns how far the
// worst was from when its event was made, leaving out the events `skip`
// names (those the clock may not know the time of).
struct UserAtWork {
    uint32_t start = 0xFFFF0000u;  // the program's clock wraps in the first minute
    uint32_t duration = 60000;
    uint32_t every = 7;
    uint32_t frame = 33;
    std::function<uint32_t(uint32_t)> server;
    std::function<bool(uint32_t)> skip = [](uint32_t) { return false; };
    // An event the server stamps oddly: local time -> server time.
    std::function<bool(uint32_t, uint32_t*)> odd = [](uint32_t, uint32_t*) { return false; };

    uint32_t Worst(ServerClock& clock) const
    {
        uint32_t worst = 0;
        bool any = false;
        uint32_t last = 0;
        for (uint32_t elapsed = 0; elapsed < duration; elapsed += every) {
            const uint32_t made = start + elapsed;
            const uint32_t queued = start + (elapsed / frame + 1) * frame;
            uint32_t stamp = server(made);
            const bool isOdd = odd(made, &stamp);
            const uint32_t time = clock.TimeOf(stamp, queued);
            EXPECT_LE(static_cast<int32_t>(time - queued), 0) << "after it was queued, at " << elapsed;
            if (isOdd) {
                EXPECT_EQ(time, queued) << "a time it cannot know, at " << elapsed;
                continue;
            }
            if (any) {
                EXPECT_GE(static_cast<int32_t>(time - last), 0) << "before the event before, at " << elapsed;
            }
            any = true;
            last = time;
            if (skip(made)) continue;
            const int32_t off = static_cast<int32_t>(time - made);
            const uint32_t error = static_cast<uint32_t>(off < 0 ? -off : off);
            if (error > worst) worst = error;
        }
        return worst;
    }
};

// Both clocks wrap within the run, one event says 0 (X's "no time") and one
// claims to be ten seconds ahead: every other event is timed within a few
// milliseconds, in fast frames and in frames of a second.
TEST(ServerClock, EventsKeepTheirTimeThroughWrapsAndBogusTimes)
{
    for (const uint32_t frame : {33u, 1000u}) {
        UserAtWork run;
        run.frame = frame;
        // The server has been up for more than 24.8 days, and wraps too.
        run.server = [&run](uint32_t local) { return local - run.start + 0xFFFFA000u; };
        run.odd = [&run](uint32_t local, uint32_t* stamp) {
            const uint32_t elapsed = local - run.start;
            if (elapsed == 7 * 1000) *stamp = 0;
            else if (elapsed == 7 * 3000) *stamp += 10000;
            else return false;
            return true;
        };
        // The first frame's events time each other before an event that
        // waited little has shown the offset.
        run.skip = [&run](uint32_t local) { return local - run.start < run.frame; };
        ServerClock clock;
        EXPECT_LE(run.Worst(clock), 10u) << "frames of " << frame << " ms";
    }
}

// The server's clock steps back ten seconds, later forward twenty, and in
// two more runs it drifts from the program's by a millisecond a second, one
// way and the other, for an hour: from the frame after a step on, every
// event is timed within a few milliseconds again.
TEST(ServerClock, EventsKeepTheirTimeThoughTheServerClockStepsOrDrifts)
{
    UserAtWork steps;
    steps.server = [&steps](uint32_t local) {
        const uint32_t elapsed = local - steps.start;
        const uint32_t base = elapsed + 5000000u;
        if (elapsed >= 40000) return base + 10000;
        return elapsed >= 20000 ? base - 10000 : base;
    };
    // The rest of the frame of a step is timed as it was queued: a frame
    // passes before an event that waited little shows the new offset.
    steps.skip = [&steps](uint32_t local) {
        const uint32_t elapsed = local - steps.start;
        const auto justAfter = [&](uint32_t step) { return elapsed >= step && elapsed < step + 2 * steps.frame; };
        return elapsed < steps.frame || justAfter(20000) || justAfter(40000);
    };
    ServerClock clock;
    EXPECT_LE(steps.Worst(clock), 10u);

    for (const int direction : {1, -1}) {
        UserAtWork drift;
        drift.duration = 3600000;
        drift.server = [&drift, direction](uint32_t local) {
            const uint32_t elapsed = local - drift.start;
            return 777u + elapsed + static_cast<uint32_t>(direction * static_cast<int32_t>(elapsed / 1000));
        };
        drift.skip = [&drift](uint32_t local) { return local - drift.start < drift.frame; };
        ServerClock drifting;
        EXPECT_LE(drift.Worst(drifting), 10u) << "drifting " << direction;
    }
}

}  // namespace
