// How the main loop's passes make up a frame, in the program played through
// its whole input path (see support/played_program.h): a frame whose windows
// stand still is laid out once, and what the user did during a slow frame
// has all acted by the end of the next one, whose scene runs once.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <string>

#include "scene/scene.h"
#include "shell/game.h"
#include "support/played_program.h"
#include "support/virtual_keys.h"
#include "ui/console_state.h"
#include "ui/editor_dialogs.h"
#include "ui/editor_windows.h"

namespace {

class FramePasses : public PlayedProgram {
protected:
    FramePasses() : PlayedProgram(1280, 720) {}

    void SetUp() override
    {
        PlayedProgram::SetUp();
        const BlankSceneParams blank {40.0f, 20.0f, 1, 5.0f, 0, 0};
        ASSERT_TRUE(game_.NewWorld("passes", kBlankScene, &blank, nullptr, nullptr)) << Log();
        game_.menuMode = 0;
        Scene().Flag(kFlagStartHints) = 0;
        Pass(2);
    }

    CScene& Scene() { return *game_.scene; }

    // Passes until one runs the scene's frame (its clock moves on with each);
    // the number of passes that took.
    int PassesToTheNextSceneFrame()
    {
        const uint32_t sceneClock = Scene().timing.sceneClock;
        int passes = 0;
        while (passes < 200 && Scene().timing.sceneClock == sceneClock) {
            Pass();
            ++passes;
        }
        EXPECT_NE(Scene().timing.sceneClock, sceneClock) << "no scene frame in " << passes << " passes";
        return passes;
    }

    // Dear ImGui counts the frames it begins: one per layout.
    static int Layouts() { return ImGui::GetFrameCount(); }

    // The last frame drew a slider as held (in the colour of one being
    // dragged).
    static bool DrewASliderHeld()
    {
        const ImDrawData* drawn = ImGui::GetDrawData();
        const ImU32 held = ImGui::GetColorU32(ImGuiCol_FrameBgActive);
        for (int list = 0; drawn && list < drawn->CmdListsCount; ++list)
            for (const ImDrawVert& vertex : drawn->CmdLists[list]->VtxBuffer)
                if (vertex.col == held) return true;
        return false;
    }
};

}  // namespace

// Windows that stand still are laid out once per frame, "Stats" (which fits
// itself to its lines every frame) among them; one that appears is laid out
// again until it stands.
TEST_F(FramePasses, AFrameWhoseWindowsStandStillIsLaidOutOnce)
{
    CScene& scene = Scene();
    SetPassTime(16);
    for (const int flag : {kFlagStats, kFlagConsole, kFlagMiscOptions, kFlagToolBox, kFlagExtToolBox})
        scene.Flag(flag) = 1;
    Pass(4);
    int before = Layouts();
    Pass(5);
    EXPECT_EQ(Layouts() - before, 5);

    scene.Flag(kFlagHelpWindow) = 1;
    before = Layouts();
    Pass();
    EXPECT_GT(Layouts() - before, 1);
    before = Layouts();
    Pass(3);
    EXPECT_EQ(Layouts() - before, 3);
}

// In a world of one frame a second, a jump and clicks on two check boxes,
// then thirty capitals typed as ten commands into the console, each burst
// made during one frame: the next frame shows them all done.
TEST_F(FramePasses, ABurstMadeDuringASlowFrameHasActedByTheNextSceneFrame)
{
    CScene& scene = Scene();
    SetPassTime(1000);
    scene.Flag(kFlagMiscOptions) = 1;
    Pass(3);
    const auto options = [&scene] { DrawMiscOptionsWindow(scene); };
    const ImVec2 massScale = PointOverShown("Misc Options", {"Mass Scale"}, options);
    const ImVec2 moveStatic = PointOverShown("Misc Options", {"Move Static Objects"}, options);
    ASSERT_NE(massScale.x, -FLT_MAX);
    ASSERT_NE(moveStatic.x, -FLT_MAX);
    const uint8_t mass = scene.Flag(kFlagImpulseTimesMass);
    const uint8_t moves = scene.Flag(kFlagStaticMeshNotDragged);
    ASSERT_EQ(scene.mainCamera.jumping, 0);
    Tap(kVkSpace);  // a jump, asked for in the first of the passes
    Click(massScale);
    Click(massScale);
    Click(moveStatic);
    EXPECT_GT(PassesToTheNextSceneFrame(), 1);
    EXPECT_EQ(scene.Flag(kFlagImpulseTimesMass), mass);
    EXPECT_NE(scene.Flag(kFlagStaticMeshNotDragged), moves);
    EXPECT_EQ(scene.mainCamera.jumping, 1);

    // The console keeps the mouse: Shift frees it for the click on its field.
    scene.Flag(kFlagMiscOptions) = 0;
    scene.Flag(kFlagConsole) = 1;
    Console = ConsoleText {};
    KeyDown(kVkShift);
    Pass(2);
    Click(PointOver("Console", {"Command"}, [&scene] { DrawConsoleWindow(scene); }));
    KeyUp(kVkShift);
    Pass(4);
    std::string commands;
    for (int command = 0; command < 10; ++command) {
        const char typed[4] = {static_cast<char>('A' + command), static_cast<char>('K' + command),
                               static_cast<char>('P' + command), '\0'};
        Type(typed);
        Tap(kVkEnter);
        commands += std::string(typed) + "\n";
    }
    PassesToTheNextSceneFrame();
    EXPECT_EQ(std::string(Console.history), commands);
}

// Two clicks on a window's title bar made during one slow frame, taken in
// passes that come right after each other: Dear ImGui sees them as timed
// when they were made, so only two made quickly are a double click, which
// folds the window.
TEST_F(FramePasses, ClicksTakenInOneFrameAreTimedAsTheyWereMade)
{
    CScene& scene = Scene();
    SetPassTime(1000);
    scene.Flag(kFlagConsole) = 1;
    scene.Flag(kFlagMiscOptions) = 1;  // frees the mouse
    Pass(3);
    const ImGuiWindow* console = ImGui::FindWindowByName("Console");
    ASSERT_NE(console, nullptr);
    const ImVec2 titleBar(console->Pos.x + 200.0f, console->Pos.y + 6.0f);
    const auto twoClicks = [&](uint32_t apart) {
        Click(titleBar);
        Wait(apart);
        Click(titleBar);
        PassesToTheNextSceneFrame();
        Pass(2);
    };
    twoClicks(400);
    EXPECT_FALSE(console->Collapsed);
    Wait(1000);
    twoClicks(100);
    EXPECT_TRUE(console->Collapsed);
}

// At a third of a frame a second, the landscape dialog's "World Size"
// dragged from its middle past one end and on past the other, and let go,
// within 1.2 s of one frame: the next frame shows it let go at its largest
// value.
TEST_F(FramePasses, ASliderDraggedAndLetGoInOneSlowFrameShowsItsEndByTheNextSceneFrame)
{
    CScene& scene = Scene();
    SetPassTime(2900);
    DialogValues.landscapeWorldSize = 100.0f;
    DialogValues.landscapeMaxHeight = 10.0f;
    scene.Flag(kFlagLandscapeSceneDialog) = 1;
    Pass(3);
    const auto dialog = [&scene] { DrawLandscapeSceneDialog(scene); };
    const ImVec2 worldSize = PointOverShown(kLandscapeSceneDialogName, {"World Size"}, dialog);
    ASSERT_NE(worldSize.x, -FLT_MAX);
    const ImVec2 largest(worldSize.x + 600.0f, worldSize.y);
    const ImVec2 smallest(worldSize.x - 600.0f, worldSize.y);

    // Held over a frame, it shows held.
    MoveTo(worldSize);
    Button(0, true, worldSize);
    PassesToTheNextSceneFrame();
    ASSERT_TRUE(DrewASliderHeld());
    Button(0, false, worldSize);
    PassesToTheNextSceneFrame();
    PassesToTheNextSceneFrame();

    Wait(30);
    Button(0, true, worldSize);
    for (int step = 1; step <= 20; ++step) {
        Wait(25);
        MoveTo(ImVec2(worldSize.x - 30.0f * static_cast<float>(step), worldSize.y));
    }
    for (int step = 1; step <= 40; ++step) {
        Wait(25);
        MoveTo(ImVec2(smallest.x + 30.0f * static_cast<float>(step), worldSize.y));
    }
    ASSERT_EQ(largest.x, smallest.x + 1200.0f);
    Wait(30);
    Button(0, false, largest);
    PassesToTheNextSceneFrame();
    EXPECT_EQ(DialogValues.landscapeWorldSize, 512.0f);
    EXPECT_FALSE(DrewASliderHeld());
}
