// Runs of clicks: the presses of one button at one spot, each close in time
// and place to the one before (a double or triple click, or a slow hand
// clicking again), and the picture the first press of the run that acted
// was made on, so that a later press of the run does not act on what that
// one brought up under the pointer (presented_pictures.h). What a click
// toggles in a screen that stays (a combo, a header, a check box, a button
// that opens a window elsewhere) takes every click of a run.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "input/presented_pictures.h"
#include "platform/input/input_log.h"

class ClickRuns {
public:
    // Whether the press continues the run of the presses before it.
    bool Continues(const platform::InputEvent& press) const;
    // The picture the run's first acting press was made on, when `press`
    // continues the run; null otherwise.
    const PresentedPictures::Picture* OpenerFor(const platform::InputEvent& press) const;
    // A press was routed: it continues the run or begins one. `acted`: it
    // was taken (by the interface or the program), made on `seen`.
    void NotePress(const platform::InputEvent& press, bool acted, const PresentedPictures& seen);

private:
    // The last press's button, time and place.
    bool known_ = false;
    int button_ = 0;
    uint32_t time_ = 0;
    double x_ = 0.0;
    double y_ = 0.0;
    std::shared_ptr<const PresentedPictures::Picture> opener_;
};
