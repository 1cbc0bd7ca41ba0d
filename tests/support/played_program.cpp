#include "support/played_program.h"

#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <algorithm>
#include <cctype>
#include <cfloat>

#include "graphics/driver.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/input/server_queries.h"
#include "platform/message_box.h"
#include "platform/window.h"
#include "platform/window_test_events.h"
#include "shell/game.h"
#include "support/editor_window_driver.h"
#include "support/shipped_data.h"
#include "ui/notices.h"

namespace {

// Virtual-key codes of Shift, Ctrl and Alt; ServerFocus treats only these three as modifiers that
// SDL presses again when the focus returns.
constexpr int kShift = 0x10;
constexpr int kCtrl = 0x11;
constexpr int kAlt = 0x12;
// How far the X server's clock reads from the program's.
constexpr uint32_t kServerClockAhead = 0x7654321u;

}  // namespace

PlayedProgram::PlayedProgram(int width, int height) : width_(width), height_(height)
{
    screenWidth_ = width;
    screenHeight_ = height;
}

void PlayedProgram::SetUp()
{
    RunningGameTest::SetUp();
    // ++clock_ returns the new value, so with clock_ at 100000 the first read gives 100001 and the
    // next 100002.
    platform::SetClockSource([this] { return ++clock_; });
    // The program asking for the keymap learns of keys pressed while another window had the
    // keyboard, because serverKeys_ is updated even then.
    platform::SetServerKeymapStandIn([this] {
        platform::ServerKeymap down;
        for (const int key : serverKeys_) down.set(platform::ServerKeycodeOf(key));
        return down;
    });
    // What no box may show here is told in the program's window, as in a run.
    platform::SetMessageBoxesSuppressed(true);
    platform::SetMessageBoxFallback(QueueNotice);
    // The textures must be in the test folder before LoadTextures reads them.
    CopyShippedFolder(folder_, "TexturesUI");
    platform::SetClientRect(gpu().Window(), 0, 0, width_, height_);
    ASSERT_EQ(input_.InitInput(gpu().Window()), S_OK);
    game_.input = &input_;
    menu_.driver = Driver;
    menu_.game = &game_;
    menu_.updateChecked = 1;  // no update server here
    menu_.LoadTextures();
    menu_.CreateResources();
    Menu = &menu_;
    Pass(2);  // the front end's first frames
}

void PlayedProgram::TearDown()
{
    game_.UnloadWorld();
    Menu = nullptr;
    menu_.ReleaseResources();
    input_.ReleaseDevices();
    platform::SetMessageBoxStandIn({});
    platform::SetServerKeymapStandIn({});
    platform::SetMessageBoxFallback(nullptr);
    ForgetNotices();
    RunningGameTest::TearDown();
}

void PlayedProgram::Pass(int passes)
{
    for (int pass = 0; pass < passes; ++pass) {
        // What the server kept while a box showed comes first.
        std::vector<std::function<void()>> kept;
        // Swapping first means a hand-over that queues again, because a box shows again, lands in
        // a fresh serverQueue_ and not in the vector being walked.
        kept.swap(serverQueue_);
        for (const auto& handOver : kept) handOver();
        int code = 0;
        platform::PumpMessages(&code);
        input_.PollKeyboard();
        input_.KeepMouseAcquired();
        input_.router.Route(game_.InputOfThisPass());
        // menuMode chooses between a front-end frame and a game step, as the main loop does.
        if (game_.menuMode)
            MenuFrame();
        else
            GameFrame(&game_);
        // With passTime_ at 0 the clock moves only by the frame's own reads.
        Wait(passTime_);
    }
}

void PlayedProgram::KeyDown(int virtualKey) { ASSERT_TRUE(platform::PushKeyDownEvent(gpu().Window(), virtualKey, false)); }

void PlayedProgram::KeyUp(int virtualKey) { ASSERT_TRUE(platform::PushKeyUpEvent(gpu().Window(), virtualKey)); }

void PlayedProgram::Tap(int virtualKey)
{
    KeyDown(virtualKey);
    KeyUp(virtualKey);
}

void PlayedProgram::Type(const char* text)
{
    for (const char* c = text; *c; ++c) {
        const bool capital = std::isupper(static_cast<unsigned char>(*c)) != 0;
        // A letter or digit upper-cased is its own virtual-key code, so 'a' gives 0x41; '.' uses
        // 0xBE, the period key's code.
        const int key = *c == '.' ? 0xBE : std::toupper(static_cast<unsigned char>(*c));
        if (capital) KeyDown(kShift);
        KeyDown(key);
        const char typed[2] = {*c, '\0'};
        // The text event goes between the down and the up, so the program sees the typed character
        // while the key is held.
        platform::PushTextInputEvent(gpu().Window(), typed);
        KeyUp(key);
        if (capital) KeyUp(kShift);
    }
}

void PlayedProgram::MoveTo(const ImVec2& at)
{
    pointer_ = at;
    platform::PushMouseMotionEvent(gpu().Window(), static_cast<int>(at.x), static_cast<int>(at.y));
}

void PlayedProgram::MoveBy(int dx, int dy)
{
    // pointer_ follows the relative move, so the absolute position pushed with dx and dy matches
    // it.
    pointer_ = ImVec2(pointer_.x + static_cast<float>(dx), pointer_.y + static_cast<float>(dy));
    platform::PushMouseMotionEvent(gpu().Window(), static_cast<int>(pointer_.x), static_cast<int>(pointer_.y), dx, dy);
}

void PlayedProgram::Button(int button, bool down, const ImVec2& at)
{
    pointer_ = at;
    platform::PushMouseButtonEvent(gpu().Window(), button, down, static_cast<int>(at.x), static_cast<int>(at.y));
}

void PlayedProgram::Wheel(int notches) { platform::PushMouseWheelEvent(gpu().Window(), notches); }

void PlayedProgram::Focus(bool gained) { platform::PushFocusEvent(gpu().Window(), gained); }

void PlayedProgram::HandOver(std::function<void()> handOver)
{
    // Pass runs what was queued here before it pumps, so these events still come before anything
    // pushed later.
    if (boxShows_)
        serverQueue_.push_back(std::move(handOver));
    else
        handOver();
}

void PlayedProgram::ServerKey(int virtualKey, bool down, const char* typed)
{
    // The stamp uses the server's clock, which reads kServerClockAhead past the program's: with
    // clock_ at 100000 it is 100000 + 0x7654321.
    KeyMadeAt(clock_ + kServerClockAhead, virtualKey, down, typed);
}

// 0 is X's "no time" (CurrentTime).
void PlayedProgram::SentKey(int virtualKey, bool down, const char* typed) { KeyMadeAt(0, virtualKey, down, typed); }

void PlayedProgram::KeyMadeAt(uint32_t made, int virtualKey, bool down, const char* typed)
{
    // The server's record changes even while the window lacks the keyboard, and ServerFocus uses
    // it when the focus returns.
    if (down)
        serverKeys_.insert(virtualKey);
    else
        serverKeys_.erase(virtualKey);
    if (!windowHasKeyboard_) return;
    HandOver([this, virtualKey, down, made, text = std::string(typed)] {
        // A second down with no up in between carries the repeat flag; the first down does not.
        const bool sdlSawItDown = sdlKeys_.count(virtualKey) != 0;
        if (down)
            sdlKeys_.insert(virtualKey);
        else
            sdlKeys_.erase(virtualKey);
        EXPECT_TRUE(platform::PushServerKeyEvent(gpu().Window(), virtualKey, down, made, down && sdlSawItDown));
        if (down && !text.empty()) platform::PushTextInputEvent(gpu().Window(), text.c_str());
    });
}

void PlayedProgram::ServerFocus(bool gained)
{
    windowHasKeyboard_ = gained;
    HandOver([this, gained] {
        if (!gained) {
            // Losing the focus releases every key SDL holds, then clears its record so that no up
            // is sent twice.
            for (const int key : sdlKeys_) KeyUp(key);
            sdlKeys_.clear();
            Focus(false);
            return;
        }
        platform::PushServerFocusIn(gpu().Window());
        Focus(true);
        for (const int key : serverKeys_) {
            const bool modifier = key == kShift || key == kCtrl || key == kAlt;
            // insert reports second true only for a key that is new, so a modifier SDL already
            // holds gets no second down.
            if (modifier && sdlKeys_.insert(key).second) KeyDown(key);
        }
        // Keys SDL still holds that the server released meanwhile are let go; erase returns the
        // next iterator, so the walk goes on.
        for (auto key = sdlKeys_.begin(); key != sdlKeys_.end();) {
            if (serverKeys_.count(*key)) {
                ++key;
                continue;
            }
            KeyUp(*key);
            key = sdlKeys_.erase(key);
        }
        EXPECT_TRUE(platform::PushServerKeymap(gpu().Window(), std::vector<int>(serverKeys_.begin(), serverKeys_.end())));
    });
}

void PlayedProgram::AnswerBoxes(std::function<int()> whileShown)
{
    if (!whileShown) {
        platform::SetMessageBoxStandIn({});
        return;
    }
    platform::SetMessageBoxStandIn([this, whileShown](const std::string&, unsigned) {
        // boxShows_ is true only while whileShown runs, so server events made during it wait in
        // serverQueue_.
        boxShows_ = true;
        const int answer = whileShown();
        boxShows_ = false;
        return answer;
    });
}

void PlayedProgram::ServerClick(const ImVec2& at, const ImVec2& sdlAt, uint32_t madeAgo)
{
    const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
    const int sdlX = static_cast<int>(sdlAt.x), sdlY = static_cast<int>(sdlAt.y);
    // With clock_ at 100000 and madeAgo at 50, the click is stamped 99950 plus the server offset.
    const uint32_t made = clock_ - madeAgo + kServerClockAhead;
    HandOver([=, this] {
        platform::PushServerButtonEvent(gpu().Window(), 0, true, made, x, y, sdlX, sdlY);
        platform::PushServerButtonEvent(gpu().Window(), 0, false, made, x, y, sdlX, sdlY);
    });
}

void PlayedProgram::ServerMove(const ImVec2& at, bool sdlMoves, std::optional<ImVec2> sdlAt)
{
    // While SDL holds the mouse it makes no move, so the pointer it knows stays put.
    if (sdlMoves) pointer_ = at;
    const ImVec2 sdlPlace = sdlAt.value_or(at);
    const uint32_t made = clock_ + kServerClockAhead;
    HandOver([=, this] {
        platform::PushServerPointerMove(gpu().Window(), made, static_cast<int>(at.x), static_cast<int>(at.y), sdlMoves,
                                        static_cast<int>(sdlPlace.x), static_cast<int>(sdlPlace.y));
    });
}

void PlayedProgram::Click(const ImVec2& at)
{
    MoveTo(at);
    Button(0, true, at);
    Button(0, false, at);
}

void PlayedProgram::RepeatedClick(const ImVec2& first, int clicks, uint32_t gap, const ImVec2& handMoved)
{
    // The first click is made as a frame ends, and read at once.
    ImVec2 at = first;
    MoveTo(at);
    // The button push reads the clock once, so the first press is stamped clock_ + 1; later
    // presses count from it.
    uint32_t press = clock_ + 1;
    Button(0, true, at);
    Button(0, false, at);
    for (int click = 1; click < clicks; ++click) {
        // The frames go on until the next press is made.
        press += gap;
        while (static_cast<int32_t>(clock_ + passTime_ + 80 - press) < 0) Pass();
        ASSERT_LT(static_cast<int32_t>(clock_ - press), 0) << "the passes took longer than the gap";
        // The move pushed next reads the clock and is stamped press - 1.
        clock_ = press - 2;
        if (handMoved.x != 0.0f || handMoved.y != 0.0f) {
            at = ImVec2(at.x + handMoved.x, at.y + handMoved.y);
            MoveTo(at);
        }
        // This is set whether or not the hand moved, so every press is stamped exactly press, each
        // gap ms after the one before.
        clock_ = press - 1;
        Button(0, true, at);
        Button(0, false, at);
    }
    // Made as a frame began: it waits for that frame to end before it is read.
    Wait(passTime_ * 9 / 10);
}

std::map<std::string, std::string> PlayedProgram::WorldFiles() const
{
    std::map<std::string, std::string> files;
    std::vector<platform::DirectoryEntry> entries;
    // A missing Worlds folder gives an empty map, and subfolders are skipped.
    if (!platform::ListDirectory(folder_.File("Worlds"), entries)) return files;
    for (const platform::DirectoryEntry& entry : entries)
        if (!entry.isDirectory) files[entry.name] = folder_.Read("Worlds/" + entry.name);
    return files;
}

ImVec2 PlayedProgram::PointOver(const char* windowName, std::initializer_list<testing_support::IdPart> path,
                                const std::function<void()>& draw)
{
    // The scratch interface has the program's size, so the item lands where the program would draw
    // it.
    testing_support::ImGuiTestFrame scratch(static_cast<float>(width_), static_cast<float>(height_));
    scratch.Frame(draw);
    scratch.Frame(draw);  // a window fitted to its contents has its size from its second frame
    return testing_support::PointOverItem(scratch, windowName, path, draw);
}

ImVec2 PlayedProgram::PointOverShown(const char* windowName, std::initializer_list<testing_support::IdPart> path,
                                     const std::function<void()>& draw)
{
    ImVec2 inWindow(-FLT_MAX, -FLT_MAX);
    {
        testing_support::ImGuiTestFrame scratch(static_cast<float>(width_), static_cast<float>(height_));
        scratch.Frame(draw);
        scratch.Frame(draw);
        const ImVec2 at = testing_support::PointOverItem(scratch, windowName, path, draw);
        const ImVec2 window = testing_support::ImGuiTestFrame::WindowPos(windowName);
        // The point is kept relative to the scratch window: an item at (300, 210) in a window at
        // (250, 200) gives (50, 10), and a shown window at (600, 400) places it at (650, 410).
        if (at.x != -FLT_MAX) inWindow = ImVec2(at.x - window.x, at.y - window.y);
    }
    const ImGuiWindow* shown = ImGui::FindWindowByName(windowName);
    if (!shown || inWindow.x == -FLT_MAX) return ImVec2(-FLT_MAX, -FLT_MAX);
    return ImVec2(shown->Pos.x + inWindow.x, shown->Pos.y + inWindow.y);
}
