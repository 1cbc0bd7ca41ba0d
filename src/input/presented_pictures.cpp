#include "input/presented_pictures.h"

#include <algorithm>
#include <utility>

#include "platform/clock.h"

namespace {

// Pictures are kept this long before the oldest press still to be judged,
// for presses the window hands over late.
constexpr uint32_t kPictureMemoryMs = 10000;
constexpr size_t kMostPictures = 1024;

}  // namespace

const platform::WindowArea* PresentedPictures::Picture::WindowAt(double x, double y) const
{
    for (auto window = windows.rbegin(); window != windows.rend(); ++window)
        if (window->Contains(x, y)) return &*window;
    return nullptr;
}

bool PresentedPictures::Picture::Shows(uint32_t window) const
{
    return std::any_of(windows.begin(), windows.end(), [window](const auto& shown) { return shown.id == window; });
}

void PresentedPictures::NoteInterfaceFrame(uint32_t view, uint64_t dialogs, bool leaving, bool pointerHeld)
{
    layout_.pointerHeld = pointerHeld;
    layoutKnown_ = true;
    layout_.view = view;
    layout_.dialogs = dialogs;
    layout_.modal = platform::WhatTheInterfaceHolds().modal;
    layout_.leaving = leaving;
    layout_.windows = platform::InterfacePointerAreas();
}

void PresentedPictures::NoteFramePresented()
{
    if (!layoutKnown_) return;
    auto picture = std::make_shared<Picture>(layout_);
    picture->presented = platform::TimeGetTime();
    pictures_.push_back(std::move(picture));
    if (pictures_.size() > kMostPictures) pictures_.pop_front();
}

// Keeps the picture each waiting press was made on, and those presented a
// while before (a press may be handed over after later ones were shown).
void PresentedPictures::ForgetOld()
{
    uint32_t oldest = platform::TimeGetTime();
    const auto& pending = platform::PendingInputEvents();
    if (!pending.empty() && static_cast<int32_t>(pending.front().time - oldest) < 0) oldest = pending.front().time;
    const uint32_t keepFrom = oldest - kPictureMemoryMs;
    while (pictures_.size() > 1 && static_cast<int32_t>(pictures_[1]->presented - keepFrom) <= 0) pictures_.pop_front();
}

bool PresentedPictures::LaidOut(uint32_t* view) const
{
    if (layoutKnown_ && view) *view = layout_.view;
    return layoutKnown_;
}

std::shared_ptr<const PresentedPictures::Picture> PresentedPictures::Before(uint32_t time) const
{
    for (auto picture = pictures_.rbegin(); picture != pictures_.rend(); ++picture)
        if (static_cast<int32_t>((*picture)->presented - time) <= 0) return *picture;
    return nullptr;
}

bool PresentedPictures::AimedAtWhatIsGone(const platform::InputEvent& press, uint32_t view, bool pointerHeldNow,
                                          const Picture* runOpener) const
{
    // Nothing was presented yet, or nothing laid out: the program shows what
    // it showed all along.
    if (!layoutKnown_ || pictures_.empty()) return false;
    const std::shared_ptr<const Picture> seen = Before(press.time);
    if (!seen) return true;  // made before anything was shown
    if (seen->view != view || !seen->SameScreenAs(layout_)) return true;
    // Held now, the pointer aims at the world through the crosshair, and the
    // world stays while the screen does; but a press made on a window with
    // the pointer free was aimed at that window. (A press the picture shows
    // held, and now free, was made with Shift freeing the pointer: it aims
    // where the pointer is.)
    const platform::WindowArea* aimed = seen->WindowAt(press.x, press.y);
    if (pointerHeldNow && aimed && !seen->pointerHeld) return true;
    if (pointerHeldNow) aimed = nullptr;
    const platform::WindowArea* there = pointerHeldNow ? nullptr : layout_.WindowAt(press.x, press.y);
    if ((aimed == nullptr) != (there == nullptr) || (aimed && !(*aimed == *there))) return true;
    // A later click of a run does not act on what the first click of it
    // that acted brought up.
    if (!runOpener) return false;
    return !runOpener->SameScreenAs(*seen) || (aimed && !runOpener->Shows(aimed->id));
}
