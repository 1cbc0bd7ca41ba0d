// Index
//   - Limits
//   - Timing one event
//   - Following the offset
//   - The drift between the clocks
#include "platform/input/server_clock.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform {

namespace {

// ---------------------------------------------------------------------------
// Limits
// ---------------------------------------------------------------------------

// A server time further than this from what the estimate expects is doubted.
constexpr int32_t kStepMs = 1000;
// Server times of one connection never go back; a little slack for events
// the server or an input method hands over again with their first time.
constexpr int64_t kBackwardsSlackMs = 100;
// Events queued this far apart say nothing about each other any more (and
// their difference would soon no longer fit a signed one).
constexpr uint32_t kForgottenAfterMs = 1u << 30;

// The estimate is the smallest offset of the last few seconds with events:
// short enough that clocks drifting apart move it on, long enough that a
// slow frame's events, which all waited, do not.
constexpr uint32_t kRecentSpanMs = 1000;
constexpr size_t kRecentSpans = 4;
// The drift is read from the smallest offsets of the last half hour or so
// of events, once they span a minute.
constexpr uint32_t kHistorySpanMs = 30000;
constexpr size_t kHistorySpans = 64;
constexpr int64_t kDriftBaselineMs = 60000;
// Clocks drifting apart faster than this (ms per ms) are not believed.
constexpr double kMostDrift = 0.002;
// How fast the estimate may rise, per millisecond of events: twice the
// worst drift it must follow (a millisecond a second), so it catches up,
// yet two events a second apart move by two milliseconds at most. A pause
// counts as no more than one span.
constexpr double kRisePerMs = 0.002;

bool Before(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) < 0; }

}  // namespace

// ---------------------------------------------------------------------------
// Timing one event
// ---------------------------------------------------------------------------

uint32_t ServerClock::TimeOf(uint32_t made, uint32_t queuedAt)
{
    if (given_ && queuedAt - lastQueued_ > kForgottenAfterMs) Forget();
    lastQueued_ = queuedAt;
    // 0 is X's "no time" (CurrentTime): events another client sends carry it.
    if (made == 0) return Untimed(queuedAt);

    if (!seen_ || made != seenMade_) {
        seen_ = true;
        seenMade_ = made;
        seenSince_ = queuedAt;
    } else if (queuedAt - seenSince_ > static_cast<uint32_t>(kStepMs)) {
        stood_ = true;
        return Untimed(queuedAt);
    }

    const uint32_t offset = queuedAt - made;
    if (!known_) {
        Restart(made, queuedAt, offset);
        return Timed(made, queuedAt);
    }

    Sample sample;
    sample.at = latestAt_ + static_cast<int32_t>(made - latestMade_);
    sample.offset = static_cast<int32_t>(offset - baseOffset_);
    const double expected = estimate_ + drift_ * static_cast<double>(sample.at - estimateAt_);

    // Later than the estimate allows (the server's clock jumped ahead), or
    // earlier than the event before (it went back): a changed clock or a
    // bogus time. Only the next event, agreeing, tells them apart.
    const bool ahead = sample.offset < expected - kStepMs;
    const bool back = sample.at < latestAt_ - kBackwardsSlackMs;
    if (ahead || back) {
        const int32_t fromDoubted = static_cast<int32_t>(offset - doubtedOffset_);
        const bool confirmed = doubted_ && fromDoubted >= -kStepMs && fromDoubted <= kStepMs;
        if (!confirmed) {
            doubted_ = true;
            doubtedOffset_ = offset;
            return Untimed(queuedAt);
        }
        Restart(made, queuedAt, Before(doubtedOffset_, offset) ? doubtedOffset_ : offset);
    } else if (stood_ && Before(made + baseOffset_ + static_cast<uint32_t>(std::llround(expected)), lastTime_ - kStepMs)) {
        // The server's clock stood still and runs on from where it stopped:
        // it went back by as long as it stood.
        Restart(made, queuedAt, offset);
    } else {
        Follow(sample, made, queuedAt);
    }
    doubted_ = false;
    stood_ = false;
    return Timed(made, queuedAt);
}

uint32_t ServerClock::Timed(uint32_t made, uint32_t queuedAt)
{
    uint32_t time = made + baseOffset_ + static_cast<uint32_t>(std::llround(estimate_));
    if (Before(queuedAt, time)) time = queuedAt;
    return Given(time);
}

uint32_t ServerClock::Untimed(uint32_t queuedAt) { return Given(queuedAt); }

uint32_t ServerClock::Given(uint32_t time)
{
    if (given_ && Before(time, lastTime_)) time = lastTime_;
    given_ = true;
    lastTime_ = time;
    return time;
}

// ---------------------------------------------------------------------------
// Following the offset
// ---------------------------------------------------------------------------

void ServerClock::Restart(uint32_t made, uint32_t queuedAt, uint32_t offset)
{
    known_ = true;
    baseOffset_ = offset;
    latestMade_ = made;
    latestAt_ = 0;
    estimate_ = 0.0;
    estimateAt_ = 0;
    recent_ = Minima {};
    history_ = Minima {};
    Sample sample;
    sample.offset = static_cast<int32_t>(queuedAt - made - offset);
    recent_.Note(sample, queuedAt, kRecentSpanMs, kRecentSpans);
    history_.Note(sample, queuedAt, kHistorySpanMs, kHistorySpans);
}

void ServerClock::Follow(const Sample& sample, uint32_t made, uint32_t queuedAt)
{
    const double expected = estimate_ + drift_ * static_cast<double>(sample.at - estimateAt_);
    double lowest = sample.offset;
    for (const Sample& earlier : recent_.lowest)
        lowest = std::min(lowest, earlier.offset + drift_ * static_cast<double>(sample.at - earlier.at));
    // Down at once, or this event would be timed after it was queued; up
    // gently, as the smaller offsets of older events leave.
    const int64_t span = std::clamp<int64_t>(sample.at - estimateAt_, 0, kRecentSpanMs);
    estimate_ = lowest <= expected ? lowest : std::min(lowest, expected + kRisePerMs * static_cast<double>(span));
    estimateAt_ = sample.at;
    if (sample.at > latestAt_) {
        latestAt_ = sample.at;
        latestMade_ = made;
    }
    recent_.Note(sample, queuedAt, kRecentSpanMs, kRecentSpans);
    if (history_.Note(sample, queuedAt, kHistorySpanMs, kHistorySpans)) drift_ = DriftFromHistory();
}

bool ServerClock::Minima::Note(const Sample& sample, uint32_t queuedAt, uint32_t spanMs, size_t kept)
{
    if (!starts.empty() && static_cast<int32_t>(queuedAt - starts.back()) < static_cast<int32_t>(spanMs)) {
        if (sample.offset < lowest.back().offset) lowest.back() = sample;
        return false;
    }
    starts.push_back(queuedAt);
    lowest.push_back(sample);
    if (starts.size() > kept) {
        starts.pop_front();
        lowest.pop_front();
    }
    return true;
}

// ---------------------------------------------------------------------------
// The drift between the clocks
// ---------------------------------------------------------------------------

// Every offset lies above the line the two clocks really follow, by however
// long its event waited. The line that lies below all of them and closest to
// them on the whole (an edge of their lower hull, the one over their mean
// server time) is the best estimate; an offset that waited long only lies
// further above it and never tilts it. The span just begun, whose smallest
// offset may still come, and offsets spanning less than a minute leave the
// drift as it was.
double ServerClock::DriftFromHistory() const
{
    if (history_.lowest.size() < 3) return drift_;
    std::vector<Sample> points(history_.lowest.begin(), history_.lowest.end() - 1);
    std::sort(points.begin(), points.end(), [](const Sample& a, const Sample& b) {
        return a.at != b.at ? a.at < b.at : a.offset < b.offset;
    });
    if (points.back().at - points.front().at < kDriftBaselineMs) return drift_;

    double meanAt = 0.0;
    for (const Sample& point : points) meanAt += static_cast<double>(point.at - points.front().at);
    meanAt = meanAt / static_cast<double>(points.size()) + static_cast<double>(points.front().at);

    std::vector<Sample> hull;
    for (const Sample& point : points) {
        while (hull.size() >= 2) {
            const Sample& o = hull[hull.size() - 2];
            const Sample& a = hull.back();
            const double turn = static_cast<double>(a.at - o.at) * (point.offset - o.offset) -
                                (a.offset - o.offset) * static_cast<double>(point.at - o.at);
            if (turn > 0.0) break;
            hull.pop_back();
        }
        hull.push_back(point);
    }
    for (size_t edge = 0; edge + 1 < hull.size(); ++edge) {
        const Sample& from = hull[edge];
        const Sample& to = hull[edge + 1];
        if (to.at <= from.at || (static_cast<double>(to.at) < meanAt && edge + 2 < hull.size())) continue;
        const double slope = (to.offset - from.offset) / static_cast<double>(to.at - from.at);
        return std::clamp(slope, -kMostDrift, kMostDrift);
    }
    return drift_;
}

}  // namespace platform
