// Who takes each key, click, move and turn of the wheel as the user plays,
// seen where the user sees it: keys let go in another window (or held in a
// window since closed) are let go here too, a held mouse turns the camera
// whatever window lies under the hidden pointer, a drag stays with whoever
// took its press up to its release and ends where it was let go, and a key
// that answers a notice or moves the typing on leaves the keys after it to
// whoever takes them then.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <memory>
#include <vector>

#include "graphics/texture.h"
#include "input/input_router.h"
#include "platform/window.h"
#include "platform/window_test_events.h"
#include "scene/scene.h"
#include "support/headless_gpu.h"
#include "support/played_world.h"
#include "support/virtual_keys.h"
#include "ui/console_state.h"
#include "ui/editor_windows.h"
#include "ui/notices.h"
#include "world/object.h"
#include "world/object_part.h"
#include "world/polygons_grid.h"
#include "world/world.h"

namespace {

constexpr int kVkBackspace = 0x08;
constexpr int kVkTab = 0x09;

class RoutedInput : public PlayedWorld {
protected:
    // Frames of 30 ms: the camera turns and the viewer walks by the frame
    // time they measure.
    void SetUp() override
    {
        PlayedWorld::SetUp();
        SetPassTime(30);
        for (int pass = 0; pass < 40 && Scene().timing.FrameTime() == 0.0f; ++pass) Pass();
        ASSERT_GT(Scene().timing.FrameTime(), 0.0f);
    }

    // Two keys typed in a roll, the second down before the first is let go.
    void Roll(int first, int second)
    {
        KeyDown(first);
        KeyDown(second);
        KeyUp(first);
        KeyUp(second);
    }

    double Facing() { return Scene().mainCamera.orientation.m[0]; }
    Vector3 Eye() { return Scene().mainCamera.position; }

    // "Camera Options" shown for a while, so the mouse is free and a click
    // on it is made well after it appeared.
    void ShowCameraOptions()
    {
        Scene().Flag(kFlagCameraOptions) = 1;
        Pass(3);
        Wait(500);
    }
    ImVec2 CameraOption(const char* label)
    {
        CScene& scene = Scene();
        const ImVec2 at = PointOver("Camera Options", {label}, [&scene] { DrawCameraOptionsWindow(scene); });
        EXPECT_NE(at.x, -FLT_MAX) << label;
        return at;
    }
    static ImRect WindowRect(const char* name)
    {
        const ImGuiWindow* window = ImGui::FindWindowByName(name);
        EXPECT_NE(window, nullptr) << name;
        return window ? window->Rect() : ImRect();
    }
};

// Over the ground: walking may start a fall, which goes on by itself.
bool SamePlace(const Vector3& a, const Vector3& b) { return a.x == b.x && a.z == b.z; }

// ---------------------------------------------------------------------------
// Keys held as the focus goes
// ---------------------------------------------------------------------------

// Forward, Shift and Ctrl held as the user switches to another window and
// let go there: back in the program the viewer stands, the mouse is taken
// again and turns the camera, and T gives the selected box the texture in
// hand instead of picking the box's own up. Keys pressed as the focus comes
// back act. (Keys still held as it comes back: held_keys_test.cpp.)
TEST_F(RoutedInput, KeysLetGoInAnotherWindowAreLetGoHere)
{
    CScene& scene = Scene();
    CWorld& world = *scene.world;
    const Vector3 start = Eye();
    KeyDown('W');
    Pass(3);
    ASSERT_FALSE(SamePlace(Eye(), start));
    KeyDown(kVkShift);
    KeyDown(kVkCtrl);
    Pass(2);
    ASSERT_EQ(input_.mouseExclusive, 0);

    Focus(false);
    Pass(2);
    Focus(true);
    const size_t objects = world.objects.size();
    Tap('1');
    Tap('C');
    Pass(2);
    ASSERT_EQ(world.objects.size(), objects + 1);
    const Vector3 back = Eye();
    Pass(4);
    EXPECT_TRUE(SamePlace(Eye(), back));
    EXPECT_EQ(input_.mouseExclusive, 1);
    const double facing = Facing();
    MoveBy(40, 0);
    Pass();
    EXPECT_NE(Facing(), facing);

    CNBObject* box = world.objects.back();
    CTexture* own = box->GetPart(0)->mainMesh->textures[0];
    ASSERT_NE(own, nullptr);
    CTexture* inHand = TextureOtherThan(own);
    ASSERT_NE(inHand, nullptr);
    world.currentTexture = inHand;
    scene.selectedObject = box;
    Tap('T');
    Pass(2);
    EXPECT_EQ(world.currentTexture, inHand);
    EXPECT_EQ(box->GetPart(0)->mainMesh->textures[0], inHand);
}

// A new window holds nothing an earlier one held: a key still down in the
// window that was closed is no key the program holds, nor a modifier of a
// click made in the new one.
TEST(InputRouterWindows, ANewWindowHoldsNoKeyOfTheOldOne)
{
    InputRouter router;
    ProgramInput program;
    program.view = 1;
    program.takesInput = true;
    const auto pump = [] {
        int code = 0;
        platform::PumpMessages(&code);
    };
    auto gpu = std::make_unique<HeadlessGpu>();
    ASSERT_TRUE(gpu->Ready()) << gpu->Failure();
    router.Route(program);
    ASSERT_TRUE(platform::PushKeyDownEvent(gpu->Window(), kVkCtrl, false));
    ASSERT_TRUE(platform::PushKeyDownEvent(gpu->Window(), 'W', false));
    pump();
    router.Route(program);
    EXPECT_EQ(router.ProgramHeldKeys(), (std::vector<InputCode> {'W', 3}));

    gpu.reset();
    gpu = std::make_unique<HeadlessGpu>();
    ASSERT_TRUE(gpu->Ready()) << gpu->Failure();
    platform::PushMouseButtonEvent(gpu->Window(), 0, true, 10, 10);
    pump();
    router.Route(program);
    EXPECT_TRUE(router.ProgramHeldKeys().empty());
    ASSERT_EQ(router.Events().size(), 1u);
    EXPECT_EQ(router.Events()[0].owner, InputOwner::Program);
    EXPECT_FALSE(router.Events()[0].ctrl);
}

// ---------------------------------------------------------------------------
// The held pointer
// ---------------------------------------------------------------------------

// The console leaves the mouse held. With the hidden pointer over it, a
// click still drags the box ahead and a move still turns the camera; the
// console takes neither.
TEST_F(RoutedInput, AHeldMouseActsInTheSceneWhateverWindowIsUnderThePointer)
{
    CScene& scene = Scene();
    const ImVec2 command = OpenConsole();
    ASSERT_EQ(input_.mouseExclusive, 1);
    CNBObject* box = BoxAt(6.0f, 0.0f);
    MoveTo(command);
    Pass();
    Wait(500);
    scene.selectedObject = box;
    Click(command);
    Pass(2);
    EXPECT_EQ(scene.draggedObject, box);

    const double facing = Facing();
    MoveBy(40, 0);
    Pass();
    EXPECT_NE(Facing(), facing);
    EXPECT_EQ(input_.mouseExclusive, 1);
}

// ---------------------------------------------------------------------------
// Drags
// ---------------------------------------------------------------------------

// A slider dragged out of its window goes on to its end and turns nothing
// in the scene the pointer passes over, whatever other buttons a mouse of
// many buttons presses meanwhile; a drag begun in the scene goes on turning
// the camera over a window. A press beside a notice is the notice's, which
// takes every click while it shows: answered with Enter while the button is
// still down, the drag that follows neither turns the view nor moves the box
// ahead.
TEST_F(RoutedInput, ADragStaysWithWhoeverTookItsPress)
{
    CScene& scene = Scene();
    ShowCameraOptions();
    const ImRect window = WindowRect("Camera Options");
    const ImVec2 fov = CameraOption("Camera FOV");
    const double facing = Facing();
    MoveTo(fov);
    Pass();
    Button(0, true, fov);
    Pass();
    // A mouse with more side buttons than DirectInput's eight: those past
    // them are nobody's.
    for (int button = 8; button < 20; ++button) {
        Button(button, true, fov);
        Button(button, false, fov);
    }
    for (int step = 0; step < 4; ++step) {
        MoveBy(static_cast<int>(window.GetWidth() / 2.0f), 0);
        Pass();
    }
    ASSERT_GT(static_cast<float>(fov.x + window.GetWidth() * 2.0f), window.Max.x);
    Button(0, false, ImVec2(fov.x + window.GetWidth() * 2.0f, fov.y));
    Pass(2);
    EXPECT_EQ(scene.options.fieldOfView, 90.0f);
    EXPECT_EQ(Facing(), facing);

    // Pressed in the scene beside the window, then over it.
    Wait(500);
    CNBObject* box = BoxAt(6.0f, 0.0f);
    scene.selectedObject = box;
    const ImVec2 beside(window.Max.x + 40.0f, window.GetCenter().y);
    MoveTo(beside);
    Pass();
    Button(0, true, beside);
    Pass();
    ASSERT_EQ(scene.draggedObject, box);
    MoveBy(-80, 0);
    Pass();
    const double over = Facing();
    MoveBy(-80, 0);
    Pass();
    EXPECT_NE(Facing(), over);
    Button(0, false, ImVec2(beside.x - 160.0f, beside.y));
    Pass(2);

    scene.Flag(kFlagCameraOptions) = 0;
    QueueNotice("Something went wrong", "Vesk");
    Pass(3);
    Wait(500);
    ASSERT_EQ(input_.mouseExclusive, 0);
    const ImVec2 besideNotice(20.0f, 240.0f);
    MoveTo(besideNotice);
    Pass();
    const double facingBefore = Facing();
    const Vector3 placed = box->Center;
    Button(0, true, besideNotice);
    Pass(2);
    Tap(kVkEnter);
    Pass(3);
    ASSERT_EQ(WaitingNotices(), 0u);
    for (int step = 0; step < 3; ++step) {
        MoveBy(40, 10);
        Pass();
    }
    Button(0, false, ImVec2(besideNotice.x + 120.0f, besideNotice.y + 30.0f));
    Pass(2);
    EXPECT_EQ(Facing(), facingBefore);
    EXPECT_EQ(box->Center.x, placed.x);
    EXPECT_EQ(box->Center.z, placed.z);
}

// A drag of a slider and its release read in one pass: the slider ends
// where the pointer was let go, as it does when the frames read them apart.
TEST_F(RoutedInput, ADragAndItsReleaseInOnePassEndWhereTheyWereLetGo)
{
    CScene& scene = Scene();
    ShowCameraOptions();
    const ImVec2 fov = CameraOption("Camera FOV");
    const float before = scene.options.fieldOfView;
    const auto drag = [&](bool releaseApart) {
        MoveTo(fov);
        Pass();
        Button(0, true, fov);
        Pass();
        MoveBy(60, 0);
        if (releaseApart) Pass();
        Button(0, false, ImVec2(fov.x + 60.0f, fov.y));
        Pass(3);
        const float value = scene.options.fieldOfView;
        scene.options.fieldOfView = before;
        Pass();
        Wait(500);
        return value;
    };
    const float apart = drag(true);
    ASSERT_NE(apart, before);
    EXPECT_EQ(drag(false), apart);
}

// ---------------------------------------------------------------------------
// Keys that change who takes the next ones, and keys the interface holds
// ---------------------------------------------------------------------------

// W held while the console's command line takes the typing: each repeat
// types a "w" into the line, and the viewer stands. W pressed once Esc has
// left the line walks.
TEST_F(RoutedInput, AKeyHeldWhileTypingIsTheFieldsAlone)
{
    const ImVec2 command = OpenConsole();
    KeyDown(kVkShift);
    Pass(2);
    Click(command);
    KeyUp(kVkShift);
    Pass(4);
    const Vector3 start = Eye();
    for (int repeat = 0; repeat < 12; ++repeat) {
        KeyDown('W');
        platform::PushTextInputEvent(gpu().Window(), "w");
        Pass();
    }
    KeyUp('W');
    Pass(2);
    EXPECT_TRUE(SamePlace(Eye(), start));
    EXPECT_EQ(std::string(Console.command), "wwwwwwwwwwww");

    Tap(kVkEscape);  // leaves the command line
    Pass(3);
    KeyDown('W');
    Pass(4);
    KeyUp('W');
    Pass();
    EXPECT_FALSE(SamePlace(Eye(), start));
}

// Keys pressed in a roll, read in one pass: "=" right after the Enter that
// answers a notice opens "Create Objects" in the scene; Backspace right
// after the Tab that takes the typing from one slider's entry to the next
// empties the next one, whose text Tab chose whole, and leaves what was
// typed into the first.
TEST_F(RoutedInput, KeysRightAfterOneThatMovesTheKeyboardGoWhereItWent)
{
    CScene& scene = Scene();
    QueueNotice("Something went wrong", "Vesk");
    Pass(3);
    Wait(500);
    Roll(kVkEnter, kVkEquals);
    Pass(4);
    EXPECT_EQ(WaitingNotices(), 0u);
    EXPECT_TRUE(scene.FlagOn(kFlagCreateObjectsDialog));
    scene.Flag(kFlagCreateObjectsDialog) = 0;
    Pass(2);

    ShowCameraOptions();
    KeyDown(kVkCtrl);
    Click(CameraOption("Rotation Step"));
    KeyUp(kVkCtrl);
    Type("20");
    Roll(kVkTab, kVkBackspace);
    Type(".5");
    Tap(kVkEnter);
    Pass(8);
    EXPECT_EQ(scene.options.mouseRotateStep, 20.0f);
    EXPECT_EQ(scene.options.moveFactor, 0.5f);
}

}  // namespace
