// Each event is stamped with when and where it was made, as the X server
// made it: SDL's own record of the pointer is stale while it holds the
// mouse, and an event that no X event of its own came with (one pushed,
// an input method's, a dead key's) was made when it was queued, not when
// the X event before it was.
#include <gtest/gtest.h>

#include <imgui.h>

#include <cfloat>
#include <string>

#include "scene/scene.h"
#include "support/played_world.h"
#include "support/virtual_keys.h"
#include "ui/console_state.h"
#include "ui/editor_windows.h"

namespace {

class EventStamps : public PlayedWorld {};

// The console leaves the mouse held; SDL last saw the pointer over its
// "Close". Shift goes down, the pointer moves onto the command line (SDL,
// holding the mouse, makes no move of it), the button is clicked and Shift
// let go, all at once. The click lands where it was made: the command line
// takes what is typed next, and the console stays open.
TEST_F(EventStamps, AClickMadeWhileTheMouseWasHeldActsWhereThePointerWas)
{
    CScene& scene = Scene();
    Console = ConsoleText {};
    scene.Flag(kFlagConsole) = 1;
    const auto draw = [&scene] { DrawConsoleWindow(scene); };
    const ImVec2 close = PointOver("Console", {"Close"}, draw);
    const ImVec2 command = PointOver("Console", {"Command"}, draw);
    ASSERT_NE(close.x, -FLT_MAX);
    ASSERT_NE(command.x, -FLT_MAX);
    MoveTo(close);
    Pass(3);
    ASSERT_EQ(input_.mouseExclusive, 1);
    ServerKey(kVkShift, true);
    ServerMove(command, false);
    ServerClick(command, close);
    ServerKey(kVkShift, false);
    Type("cursor");
    Tap(kVkEnter);
    Pass(12);
    EXPECT_TRUE(scene.FlagOn(kFlagConsole));
    EXPECT_EQ(std::string(Console.history), "cursor\n");
    EXPECT_EQ(scene.cursorSpriteShown, 0);
}

// A click the X server made, and 600 ms later one that came with no X
// event of its own: two clicks, no double click that would set the cursor
// point.
TEST_F(EventStamps, AnEventWithoutAServerTimeIsTimedWhenItWasQueued)
{
    CScene& scene = Scene();
    const ImVec2 centre(320.0f, 240.0f);
    ServerClick(centre, centre);
    Pass();
    const Vector3 cursor = scene.cursor3D;
    Wait(600);
    Click(centre);
    Pass(2);
    EXPECT_EQ(scene.cursor3D.x, cursor.x);
    EXPECT_EQ(scene.cursor3D.z, cursor.z);
}

}  // namespace
