#include "platform/input/server_clock.h"

namespace platform {

namespace {

// How fast an estimate goes stale: a millisecond for every this many. Twice
// the drift of the worst pair of clocks it must follow (a millisecond a
// second), so an old estimate never stays below the real offset, and at a
// normal frame rate a fresher event replaces it well before it matters.
constexpr uint32_t kAgingPeriodMs = 500;
// An estimate older than this says nothing any more (and its age would soon
// no longer fit a signed difference).
constexpr uint32_t kForgottenAfterMs = 1u << 30;
// A server time further than this from what the estimate expects is doubted.
constexpr int32_t kStepMs = 1000;
// Server times of one connection never go back; a little slack for events
// the server or an input method hands over again with their first time.
constexpr int32_t kBackwardsSlackMs = 100;

bool Before(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) < 0; }

}  // namespace

uint32_t ServerClock::OffsetAt(uint32_t now) const { return bestOffset_ + (now - bestAt_) / kAgingPeriodMs; }

void ServerClock::Restart(uint32_t offset, uint32_t queuedAt)
{
    known_ = true;
    bestOffset_ = offset;
    bestAt_ = queuedAt;
    doubted_ = false;
}

uint32_t ServerClock::TimeOf(uint32_t made, uint32_t queuedAt)
{
    // 0 is X's "no time" (CurrentTime): events another client sends carry it.
    if (made == 0) return queuedAt;
    const uint32_t offset = queuedAt - made;
    if (!known_ || queuedAt - bestAt_ > kForgottenAfterMs) {
        Restart(offset, queuedAt);
        lastMade_ = made;
        lastTime_ = queuedAt;
        return queuedAt;
    }

    // Later than the estimate allows (the server's clock jumped ahead), or
    // earlier than the event before (it went back): a changed clock or a
    // bogus time. Only a second event that agrees tells them apart.
    const bool ahead = static_cast<int32_t>(offset - bestOffset_) < -kStepMs;
    const bool back = static_cast<int32_t>(made - lastMade_) < -kBackwardsSlackMs;
    if (ahead || back) {
        const int32_t fromDoubted = static_cast<int32_t>(offset - doubtedOffset_);
        const bool confirmed = doubted_ && fromDoubted >= -kStepMs && fromDoubted <= kStepMs;
        if (!confirmed) {
            doubted_ = true;
            doubtedOffset_ = offset;
            return queuedAt;  // kept out of the order: it may be the bogus one
        }
        Restart(Before(doubtedOffset_, offset) ? doubtedOffset_ : offset, queuedAt);
    } else {
        doubted_ = false;
        if (!Before(OffsetAt(queuedAt), offset)) {
            bestOffset_ = offset;
            bestAt_ = queuedAt;
        }
    }

    uint32_t time = made + OffsetAt(queuedAt);
    if (Before(queuedAt, time)) time = queuedAt;
    if (Before(time, lastTime_)) time = lastTime_;
    lastMade_ = made;
    lastTime_ = time;
    return time;
}

}  // namespace platform
