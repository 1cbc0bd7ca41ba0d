// The program played as a user plays it, through its whole input path: SDL
// events pushed onto the window's queue, drained by the message pump into
// the input log, routed, and handled by the front end's frames or the
// scene's game steps, pass by pass as the main loop runs them. Events pushed
// between two passes arrive in one pump, as everything done during one slow
// frame does. Window and back buffer have the same size, so a point in the
// window is the same point in the picture.
//
// The clock is the test's: it moves on by a millisecond each time it is
// read, and by what Wait says; every event is stamped with it as it is
// pushed, so "450 ms later" means what it says however long the machine takes.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "input/input.h"
#include "support/imgui_test_frame.h"
#include "support/running_game.h"
#include "ui/menu.h"

class CScene;

class PlayedProgram : public RunningGameTest {
protected:
    PlayedProgram(int width = 1280, int height = 720);
    void SetUp() override;
    void TearDown() override;

    // Main-loop passes: the pump drains what was pushed, the devices are read,
    // the router takes its events, one front-end frame or game step runs.
    void Pass(int passes = 1);
    // The user waits: the clock moves on.
    void Wait(uint32_t milliseconds) { clock_ += milliseconds; }
    // Each pass takes this long from now on (0: only the time the frame
    // reads the clock): 100 is a frame rate of 10.
    void SetPassTime(uint32_t milliseconds) { passTime_ = milliseconds; }
    bool InWorld() const { return game_.menuMode == 0 && game_.scene; }

    // Events, in the order pushed (virtual-key codes as WM_KEYDOWN carries them).
    void KeyDown(int virtualKey);
    void KeyUp(int virtualKey);
    void Tap(int virtualKey);
    // Digits, letters and '.', each key with the text it types; capitals
    // with Shift held around the key.
    void Type(const char* text);
    void MoveTo(const ImVec2& at);
    // A move by (dx, dy) from where the last move went: what turns the
    // camera while the mouse is held.
    void MoveBy(int dx, int dy);
    void Button(int button, bool down, const ImVec2& at);
    void Click(const ImVec2& at);  // a move there, a press and a release
    // Clicks at one spot as a slow hand makes them (xdotool's "click
    // --repeat n --delay gap"): each click a press and its release at once,
    // each `gap` ms after the one before, the frames running on meanwhile;
    // each `handMoved` away from the one before.
    void RepeatedClick(const ImVec2& at, int clicks, uint32_t gap, const ImVec2& handMoved = ImVec2(0.0f, 0.0f));
    void DoubleClick(const ImVec2& at, uint32_t gap, const ImVec2& handMoved = ImVec2(0.0f, 0.0f))
    {
        RepeatedClick(at, 2, gap, handMoved);
    }
    void Wheel(int notches);  // positive away from the user
    void Focus(bool gained);

    // Events as an X server makes them and SDL hands them over (see
    // platform/window_test_events.h), made now by the server's clock, which
    // reads far from the program's. The server knows which keys are down,
    // and tells the program when it asks. What it makes while a box shows
    // (AnswerBoxes) waits in its queue until the program reads it again,
    // after the box. A key-down SDL makes of a press carries SDL's repeat
    // flag, set when SDL saw the key go down before; `typed` is the text
    // SDL makes of it.
    void ServerKey(int virtualKey, bool down, const char* typed = "");
    // The same key sent by another client (an on-screen keyboard, xdotool
    // with a window given), as the server hands it over: with no time.
    void SentKey(int virtualKey, bool down, const char* typed = "");
    // The window loses or gets back the keyboard. Keys go down and up
    // meanwhile (ServerKey) in another window: the server knows, the
    // program is told nothing. As the focus goes SDL lets go of the keys it
    // had down; as it comes back SDL presses the modifiers the server has
    // down, and the server tells which keys are down.
    void ServerFocus(bool gained);
    // A click made at `at`, which SDL places where it last saw the pointer;
    // made `madeAgo` ms before it is queued (a slow frame's click waits for
    // the frame to end).
    void ServerClick(const ImVec2& at, const ImVec2& sdlAt, uint32_t madeAgo = 0);
    // The pointer moved to `at`; SDL makes no move of it while it holds
    // the mouse, and otherwise one placed by its own record of the pointer,
    // `sdlAt` (where the pointer went unless given).
    void ServerMove(const ImVec2& at, bool sdlMoves, std::optional<ImVec2> sdlAt = std::nullopt);

    // Message boxes stand in as shown until `whileShown` returns its answer
    // (the user's wait and what they do meanwhile); empty: none do.
    void AnswerBoxes(std::function<int()> whileShown);

    // Where the item at `path` of the window `draw` makes lies on the screen,
    // found in a scratch interface of the same size, font and style.
    ImVec2 PointOver(const char* windowName, std::initializer_list<testing_support::IdPart> path,
                     const std::function<void()>& draw);
    // The same item where the program's last frame placed its window (a
    // popup placed where it was opened, say).
    ImVec2 PointOverShown(const char* windowName, std::initializer_list<testing_support::IdPart> path,
                          const std::function<void()>& draw);

    // Every file of the Worlds folder with its bytes.
    std::map<std::string, std::string> WorldFiles() const;

    CInput input_;
    CMenu menu_;
    uint32_t clock_ = 100000;

private:
    // What the server makes is handed to SDL now, or once a box is gone.
    void HandOver(std::function<void()> handOver);
    void KeyMadeAt(uint32_t serverTime, int virtualKey, bool down, const char* typed);

    ImVec2 pointer_ {0.0f, 0.0f};
    std::set<int> serverKeys_;  // down at the server
    std::set<int> sdlKeys_;     // down as SDL knows it
    bool windowHasKeyboard_ = true;
    bool boxShows_ = false;
    std::vector<std::function<void()>> serverQueue_;
    uint32_t passTime_ = 0;
    int width_;
    int height_;
};
