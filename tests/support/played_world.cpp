/*
 * Sets up a blank 40 x 20 world the test enters straight away, with the menu and start hints off,
 * and gives tests helpers that act on it: opening the console, placing a box relative to the
 * camera, and picking a texture. Each helper reaches the world through Scene(), so SetUp must have
 * run first.
 */
#include "support/played_world.h"

#include <gtest/gtest.h>

#include <cfloat>

#include "scene/scene.h"
#include "shell/game.h"
#include "ui/console_state.h"
#include "ui/editor_windows.h"
#include "world/object.h"
#include "world/world.h"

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

CNBObject* PlayedWorld::BoxAt(float ahead, float aside)
{
    CScene& scene = Scene();
    const double* view = scene.mainCamera.viewMatrix.m;
    const Vector3 eye = scene.mainCamera.position;
    // For each axis, the eye's coordinate plus `ahead` times view[2 + 4 * axis] and `aside` times
    // view[4 * axis]; for y that is view[6] and view[4].
    const auto along = [&](int axis) {
        return eye.*(axis == 0 ? &Vector3::x : axis == 1 ? &Vector3::y : &Vector3::z) +
               ahead * static_cast<float>(view[2 + 4 * axis]) + aside * static_cast<float>(view[4 * axis]);
    };
    // Physics is off only while the box is created, then back on.
    scene.options.physicsActive = 0;
    CNBObject* box = scene.CreateObjectFromBlockType(scene.world->quickBar[0], 1, 1, along(0), along(1), along(2),
                                                     0.0f, 0.0f, 0.0f);
    scene.options.physicsActive = 1;
    scene.world->AssignSectors();
    return box;
}

CTexture* PlayedWorld::TextureOtherThan(const CTexture* texture)
{
    // Null entries are skipped; the first other texture in list order wins.
    for (CTexture* other : Scene().world->textures)
        if (other && other != texture) return other;
    return nullptr;
}
