// The generator windows: a changed shape setting previews at once and
// "Generate" turns the preview into objects; typed slider values are
// clamped; the Perlin tab's "ReGenerate" always draws a new noise table;
// "Close" removes every preview; "Iterations" counts whole runs; the counts
// a run will make and made, against what the settings asked for.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "generation/noise.h"
#include "scene/scene.h"
#include "shell/settings.h"
#include "support/editor_window_driver.h"
#include "support/generator_scene.h"
#include "support/imgui_test_frame.h"
#include "support/imgui_typing.h"
#include "support/temp_directory.h"
#include "support/world_objects.h"
#include "ui/editor_windows.h"
#include "world/block_type.h"
#include "world/object.h"
#include "world/world.h"

using testing_support::FocusForTyping;
using testing_support::ImGuiTestFrame;
using testing_support::EndTyping;
using testing_support::TypeAndFrame;

namespace {

constexpr const char* kGenerate = "Generate Objects";
constexpr const char* kAuto = "Auto Scene Geenrator";

// A scene with an empty world, its physics and a cube as the current block
// type, with both generator windows open.
class GeneratorWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        Settings.screenWidth = 1280;
        Settings.screenHeight = 720;
        scene_ = std::make_unique<CScene>();
        scene_->world = new CWorld;
        scene_->InitPhysicsWorld();
        MakeCubeType(cube_, u"cube");
        scene_->world->currentBlockType = &cube_;
        scene_->Flag(kFlagGenerateObjects) = 1;
        scene_->Flag(kFlagAutoSceneGenerator) = 1;
        scene_->Flag(kFlagToolBox) = 0;
        draw_ = [this] {
            if (scene_->FlagOn(kFlagAutoSceneGenerator)) DrawAutoSceneGeneratorWindow(*scene_);
            if (scene_->FlagOn(kFlagGenerateObjects)) DrawGenerateObjectsWindow(*scene_);
        };
        ui_.Frame(draw_);
    }

    void TearDown() override
    {
        scene_.reset();
        Settings = saved_;
        ResetNoiseTable();
    }

    void Click(std::initializer_list<testing_support::IdPart> path) { ui_.ClickAndFrame(kGenerate, path, draw_); }

    // Selects a tab of "Generate Objects"; it shows from the next frame.
    void OpenTab(const char* tab)
    {
        Click({"MyTabBar", tab});
        ui_.Frame(draw_);
    }

    // Types a value into a slider of a tab, as Ctrl+click and typing do.
    void TypeInto(const char* tab, const char* slider, const char* text)
    {
        FocusForTyping(ui_, kGenerate, {"MyTabBar", tab, slider}, draw_);
        TypeAndFrame(ui_, text, draw_);
        EndTyping(ui_, draw_);
    }

    TempDirectory folder_;
    ScopedStartDirectory start_{folder_.Path()};
    ImGuiTestFrame ui_;
    std::function<void()> draw_;
    std::unique_ptr<CScene> scene_;
    BlockType cube_;
    const StartupSetup saved_ = Settings;
};

}  // namespace

TEST_F(GeneratorWindows, ShapeChangePreviewsAtOnceAndGenerateCreates)
{
    ASSERT_TRUE(ImGuiTestFrame::WindowShown(kGenerate));
    Click({"MyTabBar", "Direct Line", "Physics Enable"});  // stored only
    EXPECT_FALSE(scene_->FlagOn(kFlagPhysicsEnable));
    EXPECT_FALSE(scene_->FlagOn(kFlagGeneratorPreview));
    EXPECT_TRUE(scene_->previewObjects.empty());
    Click({"MyTabBar", "Direct Line", "Physics Enable"});

    Click({"MyTabBar", "Direct Line", "Dynamic Orientation"});
    EXPECT_TRUE(scene_->FlagOn(kFlagGeneratorPreview));
    EXPECT_EQ(scene_->previewObjects.size(), 1u);  // one place, one level
    EXPECT_TRUE(scene_->world->objects.empty());

    Click({"MyTabBar", "Direct Line", "Generate"});
    EXPECT_FALSE(scene_->FlagOn(kFlagGeneratorPreview));
    EXPECT_TRUE(scene_->previewObjects.empty());
    EXPECT_EQ(scene_->world->objects.size(), 1u);
}

TEST_F(GeneratorWindows, TypedSliderValuesAreClampedToTheSliderRange)
{
    TypeInto("Direct Line", "Length Object Num", "100000");
    EXPECT_EQ(scene_->generator.lineLengthCount, 100.0f);
    EXPECT_TRUE(scene_->FlagOn(kFlagGeneratorPreview));
    EXPECT_EQ(scene_->previewObjects.size(), 100u);

    OpenTab("Circle");
    TypeInto("Circle", "Radius", "-7");
    EXPECT_FLOAT_EQ(scene_->generator.circleRadius, 0.2f);
    EXPECT_EQ(scene_->lastGeneratorType, kGenerateCircle);

    FocusForTyping(ui_, kAuto, {"Iterations"}, draw_);
    TypeAndFrame(ui_, "500", draw_);
    EXPECT_EQ(scene_->generator.autoSceneIterations, 10.0f);
}

TEST_F(GeneratorWindows, PerlinRegenerateAlwaysDrawsANewNoiseTable)
{
    ResetNoiseTable();
    const std::vector<int32_t> before(NoiseTable(), NoiseTable() + kNoiseTableSize);
    scene_->generator.perlinTextureSizeX = 4.0f;
    scene_->generator.perlinTextureSizeY = 3.0f;
    scene_->positionObject = NewBoxObject(Vector3{});
    ASSERT_FALSE(scene_->FlagOn(kFlagRandomizeNoise));

    OpenTab("Perlin");
    Click({"MyTabBar", "Perlin", "ReGenerate"});
    const std::vector<int32_t> after(NoiseTable(), NoiseTable() + kNoiseTableSize);
    EXPECT_NE(after, before);
    EXPECT_FALSE(scene_->FlagOn(kFlagRandomizeNoise));  // the switch is left as it was
    EXPECT_FALSE(scene_->previewPositions.empty());

    Click({"MyTabBar", "Perlin", "Create"});
    EXPECT_TRUE(scene_->FlagOn(kFlagToolBox));
    EXPECT_TRUE(scene_->previewPositions.empty());
    EXPECT_FALSE(scene_->world->objects.empty());
}

TEST_F(GeneratorWindows, CloseRemovesEveryPreviewAndGivesTheToolBoxBack)
{
    Click({"MyTabBar", "Direct Line", "Dynamic Orientation"});
    ASSERT_FALSE(scene_->previewObjects.empty());
    scene_->previewPositions.push_back(Vector3{1.0f, 2.0f, 3.0f});
    Click({"Close"});
    EXPECT_TRUE(scene_->previewObjects.empty());
    EXPECT_TRUE(scene_->previewPositions.empty());
    EXPECT_FALSE(scene_->FlagOn(kFlagGenerateObjects));
    EXPECT_FALSE(scene_->FlagOn(kFlagToolBox));

    ui_.ClickAndFrame(kAuto, {"Close"}, draw_);
    EXPECT_FALSE(scene_->FlagOn(kFlagAutoSceneGenerator));
    EXPECT_TRUE(scene_->FlagOn(kFlagToolBox));
}

// The counts under "Generate" and "Create" on a scene with a ground and
// sectors: what the settings ask for, what one run makes (at most 100,000),
// and what it made, with a log line when the limit cut a run short.
namespace {

::testing::AssertionResult Shows(const std::string& text, const char* part)
{
    if (text.find(part) != std::string::npos) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << part << "\" is not in:\n" << text;
}

class GeneratorWindowCounts : public ::testing::Test {
protected:
    void SetUp() override { ui_.Frame(draw_); }
    std::string Text() { return testing_support::FrameText(ui_, draw_); }
    void Click(std::initializer_list<testing_support::IdPart> path) { ui_.ClickAndFrame(kGenerate, path, draw_); }
    size_t ObjectsMade() const { return g_.world->objects.size() - 1; }  // the ground aside

    GeneratorScene g_;
    BlockType* cube_ = g_.UseBlockType(u"Cube");
    CNBObject* ground_ = g_.AddGround(100.0f, 2.0f);
    ObjectGeneratorSettings& s_ = g_.scene.generator;
    ImGuiTestFrame ui_;
    std::function<void()> draw_ = [this] { DrawGenerateObjectsWindow(g_.scene); };
};

}  // namespace

TEST_F(GeneratorWindowCounts, ADirectLineOfMoreThanOneRunMakesSaysSoBeforeAndAfterGenerate)
{
    EXPECT_TRUE(Shows(Text(), "At most 100,000 objects per Generate."));
    s_.lineLengthCount = 3.0f;
    Click({"MyTabBar", "Direct Line", "Dynamic Orientation"});
    EXPECT_TRUE(Shows(Text(), "Makes 3 objects (at most 100,000 per Generate)."));

    // 100 x 100 places, 25 high.
    s_.lineLengthCount = s_.lineWidthCount = 100.0f;
    s_.lineHeight = 25.0f;
    Click({"MyTabBar", "Direct Line", "Dynamic Orientation"});
    ASSERT_EQ(g_.scene.previewObjects.size(), 100000u);
    EXPECT_TRUE(Shows(Text(), "Makes 100,000 of 250,000, the most per Generate."));

    Click({"MyTabBar", "Direct Line", "Generate"});
    EXPECT_EQ(ObjectsMade(), 100000u);
    const std::string text = Text();
    EXPECT_TRUE(Shows(text, "Made 100,000 of 250,000, the most per Generate."));
    EXPECT_FALSE(Shows(text, "Makes"));
    EXPECT_TRUE(Shows(g_.folder.Read("game.log"),
                      "Generator: made 100000 of the 250000 objects asked for; one run makes at most 100000"));
}

TEST_F(GeneratorWindowCounts, ATallPerlinFieldTellsItsPositionsAndWhatCreateMade)
{
    // Whole-number noise coordinates: the field is flat at the cursor's
    // height, 1000.25, and every cell a column from the ground (2 high) up.
    // A column holds 2.5, 3.5 .. 999.5: 998 positions, 4,087,808 in 64 x 64 cells.
    g_.scene.cursor3D = Vector3{-30.0f, 1000.25f, -30.0f};
    s_.perlinTextureSizeX = s_.perlinTextureSizeY = 64.0f;
    s_.perlinScale = 1.0f;
    s_.perlinHeight = 100.0f;  // the ground is looked for 1000 below
    Click({"MyTabBar", "Perlin"});
    ui_.Frame(draw_);
    Click({"MyTabBar", "Perlin", "3D Noise"});
    ASSERT_EQ(g_.scene.previewPositions.size(), 100000u);
    EXPECT_TRUE(Shows(Text(), "Makes 100,000 of 4,087,808, the most per Create."));

    Click({"MyTabBar", "Perlin", "Create"});
    EXPECT_EQ(ObjectsMade(), 100000u);
    EXPECT_TRUE(Shows(Text(), "Made 100,000 of 4,087,808, the most per Create."));
    EXPECT_TRUE(Shows(g_.folder.Read("game.log"), "Generator: made 100000 of the 4087808 objects"));
}

TEST(AutoSceneRunCount, WholeRunsWithinTheSliderRange)
{
    EXPECT_EQ(AutoSceneRunCount(0.99f), 0);
    EXPECT_EQ(AutoSceneRunCount(std::numeric_limits<float>::infinity()), 10);
    EXPECT_EQ(AutoSceneRunCount(std::nanf("")), 0);
}
