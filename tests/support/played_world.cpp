#include "support/played_world.h"

#include <gtest/gtest.h>

#include <cfloat>

#include "scene/scene.h"
#include "shell/game.h"
#include "ui/console_state.h"
#include "ui/editor_windows.h"

void PlayedWorld::SetUp()
{
    PlayedProgram::SetUp();
    const BlankSceneParams blank {40.0f, 20.0f, 1, 5.0f, 0, 0};
    ASSERT_TRUE(game_.NewWorld("played", kBlankScene, &blank, nullptr, nullptr)) << Log();
    game_.menuMode = 0;
    Scene().Flag(kFlagStartHints) = 0;
    Pass(2);  // the scene's first frames; the mouse is taken exclusively
}

ImVec2 PlayedWorld::OpenConsole()
{
    CScene& scene = Scene();
    Console = ConsoleText {};
    scene.Flag(kFlagConsole) = 1;
    Pass(3);
    const ImVec2 command = PointOver("Console", {"Command"}, [&scene] { DrawConsoleWindow(scene); });
    EXPECT_NE(command.x, -FLT_MAX);
    return command;
}
