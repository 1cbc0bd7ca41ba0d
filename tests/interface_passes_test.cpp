// How the main loop's passes make up a frame, in the program played through
// its whole input path (see support/played_program.h): a frame whose windows
// stand still is laid out once.
#include <gtest/gtest.h>

#include <imgui.h>

#include <cfloat>
#include <string>

#include "scene/scene.h"
#include "shell/game.h"
#include "support/played_program.h"
#include "support/virtual_keys.h"
#include "ui/console_state.h"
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

    // Dear ImGui counts the frames it begins: one per layout.
    static int Layouts() { return ImGui::GetFrameCount(); }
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
