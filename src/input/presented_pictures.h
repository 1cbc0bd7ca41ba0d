// What the user saw when they pressed: the interface frames laid out and
// presented, each kept with the time it was presented, and the rule that
// decides whether a press still finds what it was aimed at.
//
// A press acts on what lay under it in the picture the user saw as they made
// it, the last one presented before the press's own time: a window (by its
// id and where it stood) or, where no window covered the point, the world.
// The press is taken when that is still there, in the same place, in the
// screen the press is handled in, however many frames later; when it is
// gone, moved or covered, or the screen changed (another view, a dialog or
// a modal box opened or closed), the press is nobody's. A later click of a
// run of clicks (click_runs.h) is nobody's too when it would land on a
// screen, a dialog or a window the run's first acting click brought up.
// Main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/imgui_backends.h"
#include "platform/input/input_log.h"

class PresentedPictures {
public:
    // What a laid-out frame shows, and when it was presented.
    struct Picture {
        uint32_t presented = 0;
        uint32_t view = 0;
        uint64_t dialogs = 0;
        uint32_t modal = 0;
        bool leaving = false;
        bool pointerHeld = false;
        std::vector<platform::WindowArea> windows;  // back to front

        bool SameScreenAs(const Picture& other) const
        {
            return view == other.view && dialogs == other.dialogs && modal == other.modal && !leaving &&
                   !other.leaving;
        }
        // The front-most window at the point; null for the world.
        const platform::WindowArea* WindowAt(double x, double y) const;
        bool Shows(uint32_t window) const;
    };

    // An interface frame was drawn for `view` and laid out, with `dialogs`
    // (a number equal for frames that show the same screen and dialogs)
    // and its windows where they now stand. `leaving`: it asked for another
    // view, so nothing it shows stays. `pointerHeld`: the program held the
    // pointer as it was drawn, so the pointer aimed at no window.
    void NoteInterfaceFrame(uint32_t view, uint64_t dialogs, bool leaving, bool pointerHeld);
    // The last frame laid out was presented (whatever the present answered):
    // what it shows is seen from now on.
    void NoteFramePresented();

    // Forgets the pictures no press still waiting can have been made on.
    void ForgetOld();

    // The view the last frame laid out was drawn for; false before any.
    bool LaidOut(uint32_t* view) const;
    // The picture presented last at `time` or before; null when none was.
    std::shared_ptr<const Picture> Before(uint32_t time) const;

    // Whether the press finds what it was aimed at gone, handled in `view`
    // with the pointer held by the program or not. `runOpener`: the picture
    // the first acting click of the run the press continues was made on,
    // null when it continues none.
    bool AimedAtWhatIsGone(const platform::InputEvent& press, uint32_t view, bool pointerHeldNow,
                           const Picture* runOpener) const;

private:
    // The last frame laid out, and the pictures presented (oldest first,
    // back to the one the oldest waiting press was made on).
    bool layoutKnown_ = false;
    Picture layout_;
    std::deque<std::shared_ptr<const Picture>> pictures_;
};
