// The X server's event times brought onto the program's clock. A user's
// events, made every 7 ms and drained frame by frame, keep the time they
// were made, and two events close together keep the time between them,
// through clocks that wrap, a server time of 0, bogus ones, one handed over
// again, a server clock that steps or stands still, clocks that drift apart
// for an hour, slow frames and pauses of minutes. No event is ever timed
// after it was queued or before the event before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/input/server_clock.h"

namespace {

// What the server's time of an event tells.
enum class Told {
    When,     // when it was made: its time is checked
    Nothing,  // nothing (0, or bogus): it must count as made when queued
    Unsure,   // something the clock cannot yet know to be wrong: only its order is checked
};

struct ServerStamp {
    uint32_t time;
    Told told = Told::When;
};

struct Scenario {
    const char* name;
    uint32_t frame;  // the events of a frame are drained as the next begins
    uint32_t duration;
    std::vector<std::pair<uint32_t, uint32_t>> pauses;  // spans with no events
    // The server's stamp of an event made `elapsed` ms into the run.
    std::function<ServerStamp(uint32_t elapsed)> stamp;
    // Events whose time is not checked, only their order: those of the first
    // frame, before an event that waited little has shown the offset, and
    // the like after a step.
    std::function<bool(uint32_t elapsed)> settling;
};

struct Outcome {
    uint32_t worstError = 0;    // between an event's time and when it was made
    // Between the time from one event to another made within a second of it
    // and how far apart they were made.
    uint32_t worstSpacing = 0;
    uint32_t checked = 0;
};

int32_t Signed(uint32_t difference) { return static_cast<int32_t>(difference); }
uint32_t Distance(int32_t difference) { return static_cast<uint32_t>(difference < 0 ? -difference : difference); }

Outcome Play(const Scenario& run)
{
    const uint32_t start = 0xFFFF0000u;  // the program's clock wraps in the first minute
    platform::ServerClock clock;
    Outcome outcome;
    int failures = 0;
    const auto fail = [&](const std::string& what, uint32_t elapsed) {
        if (++failures <= 5) ADD_FAILURE() << run.name << ": " << what << ", made at " << elapsed << " ms";
    };
    bool anyBefore = false, nothingInBurst = false;
    uint32_t lastTime = 0, lastQueued = 0;
    // The errors of the checked events made in the last second, the smallest
    // and the largest first: two of them differ by as much as their spacing
    // was changed.
    std::deque<std::pair<uint32_t, int32_t>> smallest, largest;
    for (uint32_t elapsed = 0; elapsed < run.duration; elapsed += 7) {
        const auto paused = std::find_if(run.pauses.begin(), run.pauses.end(), [elapsed](const auto& pause) {
            return elapsed >= pause.first && elapsed < pause.second;
        });
        if (paused != run.pauses.end()) continue;
        const uint32_t made = start + elapsed;
        const uint32_t queued = start + (elapsed / run.frame + 1) * run.frame;
        const ServerStamp stamp = run.stamp(elapsed);
        const uint32_t time = clock.TimeOf(stamp.time, queued);

        if (Signed(time - queued) > 0) fail("timed after it was queued", elapsed);
        if (anyBefore && Signed(time - lastTime) < 0) fail("timed before the event before it", elapsed);
        if (queued != lastQueued) nothingInBurst = false;
        anyBefore = true;
        lastTime = time;
        lastQueued = queued;
        if (stamp.told == Told::Nothing) {
            if (time != queued) fail("a time it cannot know, not counted as queued", elapsed);
            nothingInBurst = true;
            continue;
        }
        // Queued with one that counts as made when queued: never before it.
        if (stamp.told == Told::Unsure || nothingInBurst || run.settling(elapsed)) continue;

        ++outcome.checked;
        const int32_t error = Signed(time - made);
        outcome.worstError = std::max(outcome.worstError, Distance(error));
        for (auto* kept : {&smallest, &largest}) {
            while (!kept->empty() && elapsed - kept->front().first > 1000) kept->pop_front();
            if (!kept->empty()) outcome.worstSpacing = std::max(outcome.worstSpacing, Distance(error - kept->front().second));
        }
        while (!smallest.empty() && smallest.back().second >= error) smallest.pop_back();
        while (!largest.empty() && largest.back().second <= error) largest.pop_back();
        smallest.emplace_back(elapsed, error);
        largest.emplace_back(elapsed, error);
    }
    return outcome;
}

bool FirstFrame(uint32_t elapsed, uint32_t frame) { return elapsed < frame; }
std::function<bool(uint32_t)> FirstFrameOf(uint32_t frame)
{
    return [frame](uint32_t elapsed) { return FirstFrame(elapsed, frame); };
}

// Every event of the run kept its time and its spacing to the events made
// within a second of it, to a few milliseconds.
void ExpectTimesKept(const Scenario& run, uint32_t fewestChecked)
{
    const Outcome outcome = Play(run);
    EXPECT_GT(outcome.checked, fewestChecked) << run.name;
    EXPECT_LE(outcome.worstError, 10u) << run.name;
    EXPECT_LE(outcome.worstSpacing, 5u) << run.name;
}

constexpr uint32_t kMinute = 60000;

// A server up for more than 24.8 days, whose clock wraps too.
uint32_t Server(uint32_t elapsed) { return elapsed + 0xFFFFA000u; }

TEST(ServerClock, EventsKeepTheirTimesAndSpacingThroughOddTimesStepsAndAStandingClock)
{
    // One event says 0 (X's "no time"); two, far apart, claim to be ten
    // seconds ahead; one is handed over again with the time of the event
    // 49 ms before it. Most come early in their frame, with events after
    // them; the second bogus one comes last, so the next frame's events
    // show whether it was believed.
    const auto oddTimes = [](uint32_t frame) {
        const uint32_t lastOfItsFrame = ((35000 / frame + 1) * frame - 1) / 7 * 7;
        return [lastOfItsFrame](uint32_t elapsed) -> ServerStamp {
            if (elapsed == 7000) return {0, Told::Nothing};
            if (elapsed == 21000 || elapsed == lastOfItsFrame) return {Server(elapsed) + 10000, Told::Nothing};
            if (elapsed == 49000) return {Server(elapsed - 49), Told::Unsure};
            return {Server(elapsed)};
        };
    };
    // Back ten seconds at 20 s, forward twenty at 40 s.
    const auto steps = [](uint32_t elapsed) -> ServerStamp {
        return {elapsed + 5000000u + (elapsed >= 40000 ? 10000 : elapsed >= 20000 ? -10000 : 0)};
    };
    const auto afterSteps = [](uint32_t frame) {
        return [frame](uint32_t elapsed) {
            return FirstFrame(elapsed, frame) || (elapsed >= 20000 && elapsed < 20000 + 2 * frame) ||
                   (elapsed >= 40000 && elapsed < 40000 + 2 * frame);
        };
    };
    // The server's clock stands still from 30 s to 50 s, then runs on from
    // where it stopped. For a second it may just be a burst of events made
    // at once.
    const auto standing = [](uint32_t frame) {
        return [frame](uint32_t elapsed) -> ServerStamp {
            if (elapsed < 30000) return {Server(elapsed)};
            if (elapsed < 50000) return {Server(30000), elapsed < 31000 + frame ? Told::Unsure : Told::Nothing};
            return {Server(elapsed - 20000)};
        };
    };
    const auto afterStanding = [](uint32_t frame) {
        return [frame](uint32_t elapsed) {
            return FirstFrame(elapsed, frame) || (elapsed >= 50000 && elapsed < 50000 + 2 * frame);
        };
    };
    const Scenario scenarios[] = {
        {"odd times, fast frames", 33, kMinute, {}, oddTimes(33), FirstFrameOf(33)},
        {"odd times, frames of a second", 1000, kMinute, {}, oddTimes(1000), FirstFrameOf(1000)},
        {"steps, fast frames", 33, kMinute, {}, steps, afterSteps(33)},
        {"steps, frames of a second", 1000, kMinute, {}, steps, afterSteps(1000)},
        {"a clock standing still, fast frames", 33, kMinute, {}, standing(33), afterStanding(33)},
        {"a clock standing still, frames of a second", 1000, kMinute, {}, standing(1000), afterStanding(1000)},
    };
    for (const Scenario& run : scenarios) ExpectTimesKept(run, 5000);
}

TEST(ServerClock, ClocksDriftingApartAreFollowedForAnHourThroughSlowFramesAndPauses)
{
    // A millisecond a second apart, one way and the other.
    const auto drift = [](int direction) {
        return [direction](uint32_t elapsed) -> ServerStamp {
            return {777u + elapsed + static_cast<uint32_t>(direction * static_cast<int32_t>(elapsed / 1000))};
        };
    };
    // Minutes with no events at all, after ten minutes of play and later.
    const std::vector<std::pair<uint32_t, uint32_t>> pauses = {{10 * kMinute, 15 * kMinute},
                                                               {30 * kMinute, 40 * kMinute}};
    const Scenario scenarios[] = {
        {"drifting ahead, fast frames", 33, 60 * kMinute, {}, drift(1), FirstFrameOf(33)},
        {"drifting behind, fast frames", 33, 60 * kMinute, {}, drift(-1), FirstFrameOf(33)},
        {"drifting ahead, frames of a second, pauses", 1000, 60 * kMinute, pauses, drift(1), FirstFrameOf(1000)},
        {"drifting behind, frames of a second, pauses", 1000, 60 * kMinute, pauses, drift(-1), FirstFrameOf(1000)},
    };
    for (const Scenario& run : scenarios) ExpectTimesKept(run, 100000);
}

// A world of one frame a second. The user moves the mouse for a minute,
// then leaves it alone for a minute, five or ten; then, within one frame,
// presses a key and clicks twice, 600 ms apart. Each event is timed when
// it was made, so the two clicks stay two clicks and the key is judged
// against the picture the user saw.
TEST(ServerClock, AfterAPauseASlowFramesEventsKeepTheirTimesAndSpacing)
{
    for (const uint32_t pause : {kMinute, 5 * kMinute, 10 * kMinute}) {
        SCOPED_TRACE(std::to_string(pause / 1000) + " s without events");
        const uint32_t start = 0xFFFFC000u;  // the program's clock wraps as the user moves
        const uint32_t serverAhead = 0x80001234u;
        platform::ServerClock clock;
        const auto queuedAfter = [start](uint32_t elapsed) { return start + (elapsed / 1000 + 1) * 1000; };
        for (uint32_t elapsed = 0; elapsed < kMinute; elapsed += 7)
            clock.TimeOf(start + elapsed + serverAhead, queuedAfter(elapsed));

        const uint32_t frame = kMinute + pause;
        const uint32_t made[] = {frame + 100, frame + 180, frame + 240, frame + 780, frame + 840};  // key, two clicks
        uint32_t times[5];
        for (int event = 0; event < 5; ++event) {
            times[event] = clock.TimeOf(start + made[event] + serverAhead, queuedAfter(frame));
            EXPECT_LE(Distance(Signed(times[event] - (start + made[event]))), 3u) << "event " << event;
        }
        EXPECT_NEAR(static_cast<double>(Signed(times[3] - times[1])), 600.0, 3.0) << "between the presses";
        EXPECT_NEAR(static_cast<double>(Signed(times[4] - times[2])), 600.0, 3.0) << "between the releases";
    }
}

}  // namespace
