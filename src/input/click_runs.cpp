#include "input/click_runs.h"

namespace {

// A press this soon after the one before, and this near it, continues a run
// of clicks, however slow the hand: users were seen pressing again up to
// 600 ms later, past the 500 ms within which the scene counts two clicks as
// one. No farther apart than Dear ImGui's double click (its default), in
// pixels.
constexpr uint32_t kClickRunMs = 800;
constexpr double kClickRunReach = 6.0;

}  // namespace

bool ClickRuns::Continues(const platform::InputEvent& press) const
{
    if (!known_ || press.button != button_ || press.time - time_ >= kClickRunMs) return false;
    const double dx = press.x - x_;
    const double dy = press.y - y_;
    return dx * dx + dy * dy <= kClickRunReach * kClickRunReach;
}

const PresentedPictures::Picture* ClickRuns::OpenerFor(const platform::InputEvent& press) const
{
    return Continues(press) ? opener_.get() : nullptr;
}

void ClickRuns::NotePress(const platform::InputEvent& press, bool acted, const PresentedPictures& seen)
{
    if (!Continues(press)) {
        known_ = true;
        button_ = press.button;
        opener_.reset();
    }
    time_ = press.time;
    x_ = press.x;
    y_ = press.y;
    if (!opener_ && acted) opener_ = seen.Before(press.time);
}
