// Each event is stamped with when and where it was made, as the X server
// made it: SDL's own record of the pointer, by which it places clicks and
// the moves it queues ahead of their X events, is stale while it holds the
// mouse, and an event that no X event of its own came with (one pushed, an
// input method's, a dead key's) was made when it was queued, not when the
// X event before it was.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <string>

#include "scene/scene.h"
#include "support/played_world.h"
#include "support/virtual_keys.h"
#include "ui/console_state.h"
#include "ui/editor_windows.h"
#include "world/block_type.h"
#include "world/world.h"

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

// The Blocks window frees the mouse; SDL's record of the pointer has it
// over the scene below the window. The pointer goes onto the list, and SDL
// queues its move, placed by that record, before the X event that tells
// where the pointer went. A notch of the wheel turned there scrolls the
// list and leaves the block in hand as it was; the next, turned after the
// pointer went back over the scene, turns the block.
TEST_F(EventStamps, AMoveSdlQueuesBeforeItsServerEventLandsWhereTheServerHadThePointer)
{
    CScene& scene = Scene();
    BlockType* type = scene.world->quickBar[0];
    scene.world->currentBlockType = type;
    scene.Flag(kFlagBlocksWindow) = 1;
    Pass(3);
    const ImGuiWindow* blocks = ImGui::FindWindowByName("Blocks");
    ASSERT_NE(blocks, nullptr);
    ASSERT_EQ(input_.mouseExclusive, 0);
    const ImVec2 list(blocks->Pos.x + blocks->Size.x * 0.5f, blocks->Pos.y + blocks->Size.y * 0.5f);
    const ImVec2 below(list.x, blocks->Pos.y + blocks->Size.y + 30.0f);
    const float yaw = type->yaw;
    MoveTo(below);
    Pass(2);

    ServerMove(list, true, below);
    Wheel(-1);
    Pass(3);
    EXPECT_GT(blocks->Scroll.y, 0.0f);
    EXPECT_EQ(type->yaw, yaw);

    const float scrolled = blocks->Scroll.y;
    ServerMove(below, true, list);
    Wheel(-1);
    Pass(3);
    EXPECT_EQ(blocks->Scroll.y, scrolled);
    EXPECT_EQ(type->yaw, yaw - scene.options.mouseRotateStep);
}

// The user has left the world alone for five minutes; then, within one
// slow frame, clicks on it twice, 600 ms apart. The clicks keep the time
// they were made and stay two clicks: no double click sets the cursor
// point.
TEST_F(EventStamps, TwoClicksInASlowFrameAfterAPauseStayTwoClicks)
{
    CScene& scene = Scene();
    const ImVec2 centre(320.0f, 240.0f);
    for (int frame = 0; frame < 5; ++frame) {
        ServerMove(centre, false);
        Pass();
    }
    const Vector3 cursor = scene.cursor3D;
    Wait(5 * 60000);
    ServerClick(centre, centre, 900);
    ServerClick(centre, centre, 300);
    Pass(3);
    EXPECT_EQ(scene.cursor3D.x, cursor.x);
    EXPECT_EQ(scene.cursor3D.z, cursor.z);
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
