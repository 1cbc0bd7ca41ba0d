// The X server's event times brought onto the program's clock: a user's
// events, made every 7 ms and drained frame by frame, keep the time they
// were made through clocks that wrap, a server time of 0 or a bogus one, a
// server clock stepped back or forward, and clocks that drift apart for an
// hour. No time is ever later than its event was queued, and none before
// the trusted event before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>

#include "platform/input/server_clock.h"

namespace {

struct Scenario {
    const char* name;
    uint32_t frame;     // the events of a frame are drained as the next begins
    uint32_t duration;
    // The server's time of an event made `elapsed` ms into the run; false
    // for one the clock cannot know the time of, which must count as queued.
    std::function<bool(uint32_t elapsed, uint32_t* server)> stamp;
    // Events whose time is not checked: those of the first frame, before an
    // event that waited little has shown the offset, and the like after a step.
    std::function<bool(uint32_t elapsed)> settling;
};

// The worst distance between an event's time and when it was made.
uint32_t WorstError(const Scenario& run)
{
    const uint32_t start = 0xFFFF0000u;  // the program's clock wraps in the first minute
    platform::ServerClock clock;
    uint32_t worst = 0, last = 0;
    bool any = false;
    for (uint32_t elapsed = 0; elapsed < run.duration; elapsed += 7) {
        const uint32_t made = start + elapsed;
        const uint32_t queued = start + (elapsed / run.frame + 1) * run.frame;
        uint32_t server = 0;
        const bool knowable = run.stamp(elapsed, &server);
        const uint32_t time = clock.TimeOf(server, queued);
        EXPECT_LE(static_cast<int32_t>(time - queued), 0) << run.name << ": after it was queued, at " << elapsed;
        if (!knowable) {
            EXPECT_EQ(time, queued) << run.name << ": a time it cannot know, at " << elapsed;
            continue;
        }
        EXPECT_TRUE(!any || static_cast<int32_t>(time - last) >= 0) << run.name << ": out of order at " << elapsed;
        any = true;
        last = time;
        if (run.settling(elapsed)) continue;
        const int32_t off = static_cast<int32_t>(time - made);
        worst = std::max(worst, static_cast<uint32_t>(off < 0 ? -off : off));
    }
    return worst;
}

bool FirstFrame(uint32_t elapsed, uint32_t frame) { return elapsed < frame; }

TEST(ServerClock, EventsKeepTheirTimeThroughWrapsBogusTimesStepsAndDrift)
{
    // The server has been up for more than 24.8 days, and its clock wraps too.
    const auto server = [](uint32_t elapsed) { return elapsed + 0xFFFFA000u; };
    // One event says 0 (X's "no time"), one claims to be ten seconds ahead.
    const auto oddTimes = [server](uint32_t elapsed, uint32_t* stamp) {
        *stamp = elapsed == 7000 ? 0 : elapsed == 21000 ? server(elapsed) + 10000 : server(elapsed);
        return elapsed != 7000 && elapsed != 21000;
    };
    // Back ten seconds at 20 s, forward twenty at 40 s.
    const auto steps = [](uint32_t elapsed, uint32_t* stamp) {
        *stamp = elapsed + 5000000u + (elapsed >= 40000 ? 10000 : elapsed >= 20000 ? -10000 : 0);
        return true;
    };
    const auto afterSteps = [](uint32_t elapsed) {
        return FirstFrame(elapsed, 33) || (elapsed >= 20000 && elapsed < 20066) || (elapsed >= 40000 && elapsed < 40066);
    };
    // A millisecond a second apart, one way and the other.
    const auto drift = [](int direction) {
        return [direction](uint32_t elapsed, uint32_t* stamp) {
            *stamp = 777u + elapsed + static_cast<uint32_t>(direction * static_cast<int32_t>(elapsed / 1000));
            return true;
        };
    };
    const Scenario scenarios[] = {
        {"odd times, fast frames", 33, 60000, oddTimes, [](uint32_t e) { return FirstFrame(e, 33); }},
        {"odd times, frames of a second", 1000, 60000, oddTimes, [](uint32_t e) { return FirstFrame(e, 1000); }},
        {"steps", 33, 60000, steps, afterSteps},
        {"drifting ahead", 33, 3600000, drift(1), [](uint32_t e) { return FirstFrame(e, 33); }},
        {"drifting behind", 33, 3600000, drift(-1), [](uint32_t e) { return FirstFrame(e, 33); }},
    };
    for (const Scenario& run : scenarios) EXPECT_LE(WorstError(run), 10u) << run.name;
}

}  // namespace
