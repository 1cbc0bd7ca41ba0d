// The read-only windows over a running scene: "Stats" (live values of the
// scene), "Help - F1" (every action with its key) and "Start Hints" (the
// few keys a newcomer needs on entering a world, and its "Show hints" switch).
//
// Index:
//   - Key lines: an action's label with the name of the key bound to it
//   - The help and hint pages, line by line
//   - "Stats"
//   - "Help - F1"
//   - "Start Hints"
#include <cstdint>
#include <string>

#include <imgui.h>

#include "core/vector3.h"
#include "input/input.h"
#include "platform/text.h"
#include "platform/window.h"
#include "scene/scene.h"
#include "shell/game.h"
#include "shell/settings.h"
#include "sound/sound_buffer.h"
#include "ui/editor_widgets.h"
#include "ui/editor_windows.h"
#include "world/world.h"

namespace {

// ---------------------------------------------------------------------------
// Key lines
// ---------------------------------------------------------------------------

// Binding slots of the actions the pages name (the controls screen's order).
enum ActionSlot : int {
    // The values are binding slot indices passed straight to BoundKeyName, so each must keep the
    // position its action has in the binding table.
    kForward = 0, kBackward, kLeft, kRight, kUp, kDown, kJump, kFlyCamera,
    kMoveFront, kMoveBack, kMoveLeft, kMoveRight, kMoveUp, kMoveDown,
    // kNoneTool falls at 14 and kTool1 at 15, so tools 2 to 9 have no names of their own and the
    // pages reach them as kTool1 + 1 to kTool1 + 8 (16 to 23); kTool10 is pinned at 24 and
    // kCreateNewObject follows at 25.
    kNoneTool, kTool1, kTool10 = 24,
    kCreateNewObject, kDeletePickedObject, kRelativeImpulse, kCentralImpulse, kClearScene, kCreateAndThrow,
    kShadows, kObjectProperties, kSunProperties, kChangeTexture, kPhysicsSimulation,
    kPitchRotate, kRollRotate, kYawRotate, kHelp, kExtendedToolBox, kShowStats, kLineToolBox,
    kExtendedTools, kExtendedTextures, kCameraOptions, kMiscOptions, kSingleObjectMode,
    kShowHideToolBox, kShowHideConsole, kPhysicsActive, kCreateObjects,
};
// Pins two points of this list to the kSlot constants from the included headers: an action added
// to or moved in either list before them stops the build instead of putting wrong key names on
// every later line.
static_assert(int{kCreateObjects} == int{kSlotCreateObjects} && int{kShowHideToolBox} == int{kSlotShowHideToolBox});

// A bullet line: the label, then the name of the key bound to `slot`.
void KeyLine(const CScene& scene, const char* label, int slot)
{
    // Label and key name are joined with no separator, so each label carries its own trailing " -
    // " (or "Ctrl + " for a key used together with Ctrl).
    ImGui::BulletText("%s%s", label, BoundKeyName(scene, slot).c_str());
}

// ---------------------------------------------------------------------------
// The help and hint pages
// ---------------------------------------------------------------------------

enum class LineKind { kText, kKey, kBullet, kNextColumn };

// One line of a page; `slot` is read only for kKey lines and is -1 otherwise, and `text` is empty
// for a column break.
struct PageLine {
    LineKind kind;
    const char* text;
    int slot;
};

// These builders are constexpr, so both pages are fixed arrays made at compile time and DrawPage
// walks them without allocating.
constexpr PageLine Text(const char* text) { return {LineKind::kText, text, -1}; }
constexpr PageLine Key(const char* label, int slot) { return {LineKind::kKey, label, slot}; }
constexpr PageLine Bullet(const char* text) { return {LineKind::kBullet, text, -1}; }
// The single break on each page: the lines before it fill the left column, the lines after it the
// right.
constexpr PageLine kNextColumn{LineKind::kNextColumn, "", -1};

// Two slots appear under more than one label: kChangeTexture as "Get Texture - Ctrl + <key>" and
// "Apply Texture - <key>", and kDeletePickedObject also as "Clear List of Actions - Ctrl + <key>".
// Alt and Enter are fixed keys, so their lines are Bullet lines with no slot.
constexpr PageLine kHelpPage[] = {
    Text("Movements:"),
    Key("Forward - ", kForward), Key("Backward - ", kBackward), Key("Left - ", kLeft), Key("Right - ", kRight),
    Key("Up - ", kUp), Key("Down - ", kDown), Key("Jump - ", kJump), Key("Fly Camera - ", kFlyCamera),
    Bullet("Alt - avoid mouse rotate"),
    Text("Move Selected Object:"),
    Key("Front - ", kMoveFront), Key("Back - ", kMoveBack), Key("Left - ", kMoveLeft), Key("Right - ", kMoveRight),
    Key("Up - ", kMoveUp), Key("Down - ", kMoveDown),
    Text("Rotate Selected Objects with Mouse Wheel:"),
    Key("Pitch - ", kPitchRotate), Key("Roll - ", kRollRotate), Key("Yaw - ", kYawRotate),
    Text("Create/Edit:"),
    Key("Create New Object - ", kCreateNewObject), Key("Create and Throw Object From Camera - ", kCreateAndThrow),
    Key("Create Sets - ", kCreateObjects), Key("Delete picked object - ", kDeletePickedObject),
    Key("Clear Scene - ", kClearScene), Key("Object Properties - ", kObjectProperties),
    Key("Sun Properties - ", kSunProperties), Key("Get Texture - Ctrl + ", kChangeTexture),
    Key("Apply Texture - ", kChangeTexture), Key("Single Object Mode - ", kSingleObjectMode),
    kNextColumn,
    Text("Tool Slot:"),
    Key("None Tool - ", kNoneTool), Key("Tool 1 - ", kTool1), Key("Tool 2 - ", kTool1 + 1),
    Key("Tool 3 - ", kTool1 + 2), Key("Tool 4 - ", kTool1 + 3), Key("Tool 5 - ", kTool1 + 4),
    Key("Tool 6 - ", kTool1 + 5), Key("Tool 7 - ", kTool1 + 6), Key("Tool 8 - ", kTool1 + 7),
    Key("Tool 9 - ", kTool1 + 8), Key("Tool 10 - ", kTool10),
    Text("Physics:"),
    Key("Apply Relative Impulse - ", kRelativeImpulse), Key("Apply Central Impulse - ", kCentralImpulse),
    Key("Disable Physics Simulation - ", kPhysicsSimulation), Key("Turn on/off Physics Active - ", kPhysicsActive),
    Text("Misc:"),
    Key("Enable/Disable Shadows - ", kShadows), Key("Help - ", kHelp), Key("Extended Tools - ", kExtendedToolBox),
    Key("Stats Menu On/Off - ", kShowStats), Key("Line Menu - ", kLineToolBox),
    Key("Extended Tools - ", kExtendedTools), Key("Extended Texture - ", kExtendedTextures),
    Key("Camera/Movement Options - ", kCameraOptions), Key("Misc Options - ", kMiscOptions),
    Key("Show ToolBox - ", kShowHideToolBox), Key("Show Console - ", kShowHideConsole),
    Bullet("Action - Enter"), Bullet("Add to Action - Ctrl + Enter"),
    Key("Clear List of Actions - Ctrl + ", kDeletePickedObject),
};

// A shorter selection for a newcomer, led by the Help key, which the window's closing line also
// names.
constexpr PageLine kHintsPage[] = {
    Key("Help - ", kHelp),
    Text("Movements:"),
    Key("Forward - ", kForward), Key("Backward - ", kBackward), Key("Left - ", kLeft), Key("Right - ", kRight),
    Key("Up - ", kUp), Key("Down - ", kDown), Key("Fly Camera - ", kFlyCamera),
    Text("Rotate Selected Objects with Mouse Wheel:"),
    Key("Pitch - ", kPitchRotate), Key("Roll - ", kRollRotate), Key("Yaw - ", kYawRotate),
    Text("Physics:"),
    Key("Apply Relative Impulse - ", kRelativeImpulse), Key("Apply Central Impulse - ", kCentralImpulse),
    Key("Disable Physics Simulation - ", kPhysicsSimulation), Key("Turn on/off Physics Active - ", kPhysicsActive),
    kNextColumn,
    Text("Create/Edit:"),
    Key("Create New Object - ", kCreateNewObject), Key("Create and Throw Object From Camera - ", kCreateAndThrow),
    Key("Create Sets - ", kCreateObjects), Key("Delete picked object - ", kDeletePickedObject),
    Key("Clear Scene - ", kClearScene), Key("Object Properties - ", kObjectProperties),
    Key("Sun Properties - ", kSunProperties), Key("Change Texture - ", kChangeTexture),
    Key("Single Object Mode - ", kSingleObjectMode),
    Text("Misc:"),
    Key("Extended Tools - ", kExtendedToolBox), Key("Stats Menu On/Off - ", kShowStats),
    Key("Extended Tools - ", kExtendedTools), Key("Extended Texture - ", kExtendedTextures),
    Key("Camera/Movement Options - ", kCameraOptions), Key("Misc Options - ", kMiscOptions),
    Key("Show ToolBox - ", kShowHideToolBox), Key("Show Console - ", kShowHideConsole),
};

// Two bordered columns under a separator; back to one column at the end.
template <size_t N>
void DrawPage(const CScene& scene, const PageLine (&page)[N])
{
    // Two columns with borders; the mode lasts until the Columns(1) at the end.
    ImGui::Columns(2, "", true);
    ImGui::Separator();
    for (const PageLine& line : page) {
        switch (line.kind) {
        case LineKind::kText: ImGui::TextUnformatted(line.text); break;
        case LineKind::kKey: KeyLine(scene, line.text, line.slot); break;
        case LineKind::kBullet: ImGui::BulletText("%s", line.text); break;
        // Only two columns are set up, so a second kNextColumn on a page would wrap back to the
        // first column.
        case LineKind::kNextColumn: ImGui::NextColumn(); break;
        }
    }
    // Back to one column, so whatever the caller draws next (the hint window's Close button and
    // checkbox) spans the window.
    ImGui::Columns(1);
}

// ---------------------------------------------------------------------------
// "Stats"
// ---------------------------------------------------------------------------

struct SoundCounts {
    // Each count is a separate tally, not a share of the total.
    int paused = 0;
    int playing = 0;
    int stopped = 0;
    int total = 0;
};

// Empty entries count only in the total.
SoundCounts CountSounds(const SoundInstanceList& sounds)
{
    SoundCounts counts;
    counts.total = static_cast<int>(sounds.size());
    for (const CSoundBuffer* sound : sounds) {
        if (!sound) continue;
        // The three tests are independent: a paused sound whose Stopped is 0 also counts as
        // playing, and a Stopped other than 0 or 1 counts in neither. For {null, paused with
        // Stopped 0, Stopped 1} the line reads 1/1/1/3.
        if (sound->Paused) ++counts.paused;
        if (sound->Stopped == 0) ++counts.playing;
        if (sound->Stopped == 1) ++counts.stopped;
    }
    return counts;
}

}  // namespace

// Only the hit point is kept for the Stats window; the placement, normal and static flag the pick
// also yields are discarded.
void PickStatsCrossPoint(CScene& scene)
{
    Vector3 placement;
    Vector3 normal;
    int staticFlag = 0;
    // Reset to the origin first, so the window shows the origin unless PickAtCursor writes a
    // point.
    scene.statsCrossPoint = Vector3 {};
    scene.PickAtCursor(scene.statsCrossPoint, placement, normal, staticFlag);
}

void DrawStatsWindow(CScene& scene)
{
    const ScopedFont font("gui");
    // Pinned at the top-left corner; a zero size with ImGuiCond_Always makes Dear ImGui fit the
    // window to its lines every frame, so it grows as status lines are added.
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(0.0f, 0.0f), ImGuiCond_Always);
    // Clicks over the window reach the scene.
    ImGui::Begin("Stats", nullptr, ImGuiWindowFlags_NoInputs);

    // The point PickStatsCrossPoint last stored; nothing is picked here.
    const Vector3& hit = scene.statsCrossPoint;
    ImGui::Text("Cross XYZ: %f,%f,%f", hit.x, hit.y, hit.z);

    int mouseX = 0;
    int mouseY = 0;
    // The mouse line appears only when the platform can give the cursor's position in the client
    // area.
    if (platform::GetCursorClientPosition(&mouseX, &mouseY)) ImGui::Text("Mouse: %d,%d", mouseX, mouseY);

    // The dispatch keeps Shift, Alt, Ctrl and Space held in this order.
    const int spaceHeld = scene.game ? scene.game->passFlags[3] : 0;
    ImGui::Text("Space Active: %d", spaceHeld);
    // Each link is checked, so a scene without a game or input still draws the line, showing 0.
    const int exclusive = scene.game && scene.game->input ? scene.game->input->mouseExclusive : 0;
    ImGui::Text("Mouse Exclusive Mode: %d", exclusive);
    ImGui::Text("Disabled Physics: %d", scene.Flag(kFlagPhysicsPaused));
    // Without a world the line still shows, with 0 objects.
    ImGui::Text("Objects: %d", scene.world ? scene.world->GetObjectCount() : 0);
    const SoundCounts sounds = CountSounds(scene.soundInstances);
    ImGui::Text("Paused/Playing/Stopped/Total Sounds: %d/%d/%d/%d", sounds.paused, sounds.playing, sounds.stopped,
                sounds.total);
    ImGui::Text("FPS: %f", scene.timing.AverageFps());
    ImGui::Text("Physics Active on Creation: %d", scene.Flag(kFlagPhysicsEnable));
    // Status lines are kept as UTF-16 and Dear ImGui takes UTF-8, hence the conversion every
    // frame; TextUnformatted keeps any % in a line literal.
    for (const std::u16string& line : scene.statusLines)
        ImGui::TextUnformatted(platform::Utf16ToUtf8(line).c_str());

    // End is called whatever Begin returned, as Dear ImGui requires for every Begin.
    ImGui::End();
}

// ---------------------------------------------------------------------------
// "Help - F1"
// ---------------------------------------------------------------------------

void DrawHelpWindow(CScene& scene)
{
    // Without a game the help window is not drawn at all this frame.
    if (!scene.game) return;
    const float s = InterfaceScale();
    const ScopedFont font("help");
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f), ImGuiCond_Always);
    // 420 x 530 at scale 1, pinned to the top-left every frame; at a scale of 1.5 it is 630 x 795.
    ImGui::SetNextWindowSize(ImVec2(420.0f * s, 530.0f * s), ImGuiCond_Always);
    // NoInputs lets clicks pass through to the scene, as with Stats.
    ImGui::Begin("Help - F1", nullptr, ImGuiWindowFlags_NoInputs);
    DrawPage(scene, kHelpPage);
    ImGui::End();
}

// ---------------------------------------------------------------------------
// "Start Hints"
// ---------------------------------------------------------------------------

void DrawStartHintsWindow(CScene& scene)
{
    const float s = InterfaceScale();
    // Truncated to whole pixels so the halving below is integer: at scale 1 on a 1920 x 1080
    // screen the window sits at (960 - 350, 540 - 250) = (610, 290).
    const int w = static_cast<int>(700.0f * s);
    const int h = static_cast<int>(500.0f * s);
    const ScopedFont font("gui");
    ImGui::SetNextWindowPos(ImVec2(static_cast<float>(Settings.screenWidth / 2 - w / 2),
                                   static_cast<float>(Settings.screenHeight / 2 - h / 2)),
                            ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(static_cast<float>(w), static_cast<float>(h)), ImGuiCond_Always);
    // Unlike Stats and Help, this window takes input, which its Close button and checkbox need.
    ImGui::Begin("Start Hints");
    DrawPage(scene, kHintsPage);

    // Scaled from the window width, each side truncated and then halved: for w = 700 the button is
    // 126 / 2 = 63 wide and 56 / 2 = 28 high; for w = 875 it is 157 / 2 = 78.5 and 70 / 2 = 35.
    const ImVec2 closeSize(static_cast<float>(static_cast<int>(0.18f * static_cast<float>(w))) / 2.0f,
                           static_cast<float>(static_cast<int>(0.08f * static_cast<float>(w))) / 2.0f);
    // Clears the scene's start-hints flag through the reference Flag returns; Settings.showHints
    // is left as it is.
    if (ImGui::Button("Close", closeSize)) scene.Flag(kFlagStartHints) = 0;
    // Decides only whether later scenes open with the hints; this one keeps them.
    bool showHints = Settings.showHints != 0;
    // Checkbox edits a local bool and returns true only on a click, so Settings.showHints is
    // written, as 0 or 1, only when the user changes it.
    if (ImGui::Checkbox("Show hints", &showHints)) Settings.showHints = showHints ? 1 : 0;
    ImGui::TextUnformatted("Shift - Block camera rotation");
    // The help key is looked up every frame, so a rebinding shows at once.
    ImGui::Text("%s%s%s", "Press ", BoundKeyName(scene, kHelp).c_str(), " to close this window");
    ImGui::End();
}
