// The whole program, headless, driven through its front end as a user would.
//
//   cd build/vesk && ../bench/program_bench startup
//   cd build/vesk && ../bench/program_bench landscape [size] [height]
//
// Each run starts WinMain in a start directory of its own (links to the
// shipped data of the current directory, an empty "Worlds" folder, default
// settings) under the offscreen video and dummy audio drivers. Buttons are
// pressed through Dear ImGui's item activation and keys through synthetic
// SDL events, as the end-to-end tests do.
//
// startup: seconds from the process start (VESK_BENCH_LAUNCHED_NS, the
// launcher's CLOCK_REALTIME in nanoseconds, else the kernel's start time of
// the process) to the end of the first front-end frame; then the program is
// closed.
//
// landscape (default 512 cells, height 64): "Continue", "New World", the cube
// landscape, "Continue" (Create); the time to the end of the first scene
// frame; the designed save of that world again (SaveCurrentWorld) beside a
// plain fwrite + fflush + fsync of the same bytes in a process of its own
// (best of two each), with the peak resident size after the saves; "Quit to Menu" until the
// front end is back; the world opened again from the worlds list to its first
// frame; then the window closed with the world open, until WinMain returns.
// Leaving and quitting each begin with the scene frame in which the request
// is handled; the length of the scene frame before is printed beneath them.
// Resident and peak resident sizes are printed after each step, and the
// resident size in the front end after leaving beside the one before Create.
//
//   cd build/vesk && ../bench/program_bench passes [size] [height]
//
// passes: the same landscape, created and entered; then, in that world of
// about one frame a second: the interface layouts of each frame with every
// editor window open; the scene frame with "Stats" open against closed
// (medians of interleaved frames); and three bursts, each made during one
// scene frame (20 clicks on the console's "List of Commands" with every
// editor window open, 20 turns of the wheel up and 20 down over the list of
// "Blocks" at its top, ten commands of three capitals typed into the
// console): whether each has acted by the end of
// the next scene frame (every event taken, and what each must leave: the
// list of commands opened and closed 20 times, the list of blocks scrolled
// where the notches take it in turn, every command in the console's
// history), and what each pass before that scene frame, which lays out the
// interface only, costs.
//
//   cd build/vesk && ../bench/program_bench cycles [count] [landscape size]
//
// cycles (default 20, landscape 272): worlds made and left in turns of a blank
// world, a cube landscape and a tube scene, as a user works through them: in
// each, an object placed and three thrown, eight editor windows opened, a
// direct line of 200 objects generated; saved; left to the front end; opened
// again from the worlds list; saved again and left. The resident size in the
// front end is printed after each cycle, and the last against the first.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/window.h"
#include "platform/window_test_events.h"
#include "program_session.h"
#include "scene/scene.h"
#include "shell/game.h"
#include "shell/settings.h"
#include "shell/start_directory.h"
#include "shell/win_main.h"
#include "platform/input/input_log.h"
#include "ui/console_state.h"
#include "ui/menu.h"
#include "generation/generator_settings.h"
#include "world/world.h"

namespace {

namespace fs = std::filesystem;
using namespace bench_session;

constexpr int kKeyEscape = 0x1B;

// Seconds since the process was started: from the launcher's clock when it
// passed one, else from the kernel's start time (10 ms steps).
double SecondsSinceLaunch()
{
    if (const char* launched = std::getenv("VESK_BENCH_LAUNCHED_NS")) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        const double nowNs = now.tv_sec * 1e9 + now.tv_nsec;
        return (nowNs - std::strtod(launched, nullptr)) / 1e9;
    }
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Field 22 (start time in clock ticks since boot) counts from the ")" that ends field 2.
    std::size_t at = text.rfind(')');
    for (int field = 2; field < 22 && at != std::string::npos; ++field) at = text.find(' ', at + 1);
    const double ticks = at == std::string::npos ? 0.0 : std::strtod(text.c_str() + at + 1, nullptr);
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return now.tv_sec + now.tv_nsec / 1e9 - ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// fwrite + fflush + fsync of `bytes` into `path`, in seconds.
double PlainWrite(const std::vector<char>& bytes, const std::string& path)
{
    const Clock::time_point start = Clock::now();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return -1.0;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fflush(file);
    fsync(fileno(file));
    std::fclose(file);
    return SecondsSince(start);
}

std::vector<char> ReadFile(const std::string& path)
{
    std::error_code failed;
    const auto size = fs::file_size(path, failed);
    std::vector<char> bytes;
    FILE* file = failed ? nullptr : std::fopen(path.c_str(), "rb");
    if (!file) return bytes;
    bytes.resize(size);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    return bytes;
}

// ---------------------------------------------------------------------------
// The passes of slow frames
// ---------------------------------------------------------------------------

double Median(std::vector<double> values)
{
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// Driven from the main-loop pass hook once the world shows its first frame.
// Each call looks back at the pass that just ended: whether it ran the scene
// (the scene clock moves on once per scene frame), how long it took, how
// many interface layouts it made.
class FramePassesProbe {
public:
    // True once everything is measured and printed.
    bool Pass(platform::Window* window)
    {
        CScene& scene = *Game->scene;
        const Clock::time_point now = Clock::now();
        const double seconds = std::chrono::duration<double>(now - passStart_).count();
        const int layouts = ImGui::GetFrameCount() - frameCount_;
        const bool sceneRan = scene.timing.sceneClock != sceneClock_;
        passStart_ = now;
        frameCount_ = ImGui::GetFrameCount();
        sceneClock_ = scene.timing.sceneClock;
        // Each opening or closing of the list of commands, pass by pass.
        const bool commandsShown = scene.FlagOn(kFlagConsoleCommands);
        if (commandsShown != commandsShown_) ++commandsToggled_;
        commandsShown_ = commandsShown;
        if (!started_) {
            started_ = true;
            return false;
        }
        if (!sceneRan) {
            ++burstPasses_;
            burstLayouts_ += layouts;
            interfacePasses_.push_back(seconds);
            return false;
        }
        ++sceneFrames_;
        switch (stage_) {
        case kOpenEveryWindow:
            scene.Flag(kFlagStartHints) = 0;
            for (const int flag : kEditorWindows) scene.Flag(flag) = 1;
            return Next(kCountLayouts);
        case kCountLayouts:
            // Every window settles: "Object Properties" fits itself to
            // sliders as wide as a part of it, and grows for a while.
            if (sceneFrames_ <= 40) return false;
            layouts_.push_back(layouts);
            if (layouts_.size() < 6) return false;
            ReportLayouts();
            for (const int flag : kEditorWindows) scene.Flag(flag) = 0;
            return Next(kStatsCost);
        case kStatsCost:
            // Stats closed and open in turns, two frames each: the first
            // shows the change and is not counted; each frame with Stats is
            // compared with the one without just before it, so that a
            // machine slowing down or speeding up on the way counts little.
            if (sceneFrames_ % 2 == 0) {
                if (statsShown_ && !withoutStats_.empty()) statsRatios_.push_back(seconds / withoutStats_.back());
                (statsShown_ ? withStats_ : withoutStats_).push_back(seconds);
                statsShown_ = !statsShown_;
                scene.Flag(kFlagStats) = statsShown_ ? 1 : 0;
            }
            if (sceneFrames_ < 48) return false;
            ReportStatsCost();
            // The clicks land on whichever window lies on top: each pass
            // lays them all out.
            for (const int flag : kEditorWindows) scene.Flag(flag) = 1;
            return Next(kClicks);
        case kClicks:
            // The console in front of the other windows, in the picture the
            // clicks are made on.
            if (sceneFrames_ == 1) ImGui::FocusWindow(ImGui::FindWindowByName("Console"));
            if (sceneFrames_ == 2) {
                // At one spot, on "List of Commands", which opens its list
                // clear of the button and closes it again.
                const ImVec2 at = ListOfCommandsButton();
                commandsToggled_ = 0;
                for (int click = 0; click < 20; ++click) {
                    const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
                    platform::PushMouseMotionEvent(window, x, y);
                    platform::PushMouseButtonEvent(window, 0, true, x, y);
                    platform::PushMouseButtonEvent(window, 0, false, x, y);
                }
                return BurstMade();
            }
            if (sceneFrames_ < 4) return false;
            ReportBurst("20 clicks on a window, every editor window open", commandsToggled_ == 20,
                        "the list of commands opened or closed " + std::to_string(commandsToggled_) + " times of 20");
            for (const int flag : kEditorWindows) scene.Flag(flag) = 0;
            scene.Flag(kFlagConsoleCommands) = 0;
            scene.Flag(kFlagBlocksWindow) = 1;  // frees the mouse
            return Next(kWheel);
        case kWheel:
            if (sceneFrames_ == 2) {
                // Over the list of blocks at its top, the wheel turned
                // twenty notches up, which the list cannot go, then twenty
                // down.
                const ImGuiWindow* blocks = ImGui::FindWindowByName("Blocks");
                const int x = blocks ? static_cast<int>(blocks->Pos.x + blocks->Size.x / 2) : 200;
                const int y = blocks ? static_cast<int>(blocks->Pos.y + blocks->Size.y / 2) : 300;
                notches_.assign(20, 1);
                notches_.resize(40, -1);
                scrollBefore_ = blocks ? blocks->Scroll.y : 0.0f;
                platform::PushMouseMotionEvent(window, x, y);
                for (const int notch : notches_) platform::PushMouseWheelEvent(window, notch);
                return BurstMade();
            }
            if (sceneFrames_ < 4) return false;
            {
                const ImGuiWindow* blocks = ImGui::FindWindowByName("Blocks");
                const float scrolled = blocks ? blocks->Scroll.y : -1.0f;
                const float expected = ScrolledBy(blocks, scrollBefore_, notches_);
                char effect[96];
                std::snprintf(effect, sizeof effect, "the list scrolled to %.1f of %.1f px, the notches take it to %.1f",
                              scrolled, blocks ? blocks->ScrollMax.y : 0.0f, expected);
                ReportBurst("40 wheel notches over a window, 20 up and 20 down", blocks && scrolled == expected, effect);
            }
            for (const int flag : kEditorWindows) scene.Flag(flag) = 0;
            scene.Flag(kFlagConsole) = 1;
            Console = ConsoleText {};
            return Next(kTyping);
        case kTyping:
            if (sceneFrames_ == 3) {
                // The command line takes the keyboard as if reached by the
                // keyboard (a press from the mouse only focuses a field).
                Press("Console", {"Command"});
                GImGui->NavInputSource = ImGuiInputSource_Keyboard;
            }
            if (sceneFrames_ == 5) {
                // Names no command has, which the console only writes down.
                constexpr int kShift = 0x10;
                constexpr int kEnter = 0x0D;
                for (int command = 0; command < 10; ++command) {
                    for (const char letter : {'A', 'K', 'P'}) {
                        const char typed[2] = {static_cast<char>(letter + command), '\0'};
                        typed_ += typed;
                        platform::PushKeyDownEvent(window, kShift, false);
                        platform::PushKeyDownEvent(window, typed[0], false);
                        platform::PushTextInputEvent(window, typed);
                        platform::PushKeyUpEvent(window, typed[0]);
                        platform::PushKeyUpEvent(window, kShift);
                    }
                    platform::PushKeyDownEvent(window, kEnter, false);
                    platform::PushKeyUpEvent(window, kEnter);
                    typed_ += "\n";
                }
                return BurstMade();
            }
            if (sceneFrames_ < 7) return false;
            ReportBurst("30 capitals typed into the console", typed_ == Console.history && Console.command[0] == '\0',
                        "the console's history holds " + std::to_string(CommandsIn(Console.history)) +
                            " of the 10 commands typed");
            ReportInterfacePasses();
            scene.Flag(kFlagConsole) = 0;
            return true;
        }
        return false;
    }

private:
    enum Stage { kOpenEveryWindow, kCountLayouts, kStatsCost, kClicks, kWheel, kTyping };
    static constexpr int kEditorWindows[] = {
        kFlagHelpWindow,    kFlagBlocksWindow,     kFlagTexturesWindow,     kFlagCameraOptions,  kFlagMiscOptions,
        kFlagToolBox,       kFlagConsole,          kFlagConsoleCommands,    kFlagGenerateObjects, kFlagAutoSceneGenerator,
        kFlagExtToolBox,    kFlagStats,            kFlagObjectProperties,   kFlagSunProperties,  kFlagLineToolBox,
    };

    bool Next(Stage stage)
    {
        stage_ = stage;
        sceneFrames_ = 0;
        return false;
    }
    // The burst is made during the scene frame about to run: the passes
    // after it, up to the next scene frame, are counted from here.
    bool BurstMade()
    {
        burstPasses_ = 0;
        burstLayouts_ = 0;
        interfacePasses_.clear();
        return false;
    }

    void ReportLayouts() const
    {
        const int most = *std::max_element(layouts_.begin(), layouts_.end());
        std::printf("row  interface layouts per scene frame, every editor window open: %d most over %zu frames\n", most,
                    layouts_.size());
        std::fflush(stdout);
    }
    void ReportStatsCost() const
    {
        std::printf("row  scene frame with Stats open: %+.1f %% (median of %zu pairs), %.3f s against %.3f s\n",
                    (Median(statsRatios_) - 1.0) * 100.0, statsRatios_.size(), Median(withStats_),
                    Median(withoutStats_));
        std::fflush(stdout);
    }
    // Where the console's last item, "List of Commands", lay in its last
    // frame: Dear ImGui keeps the place of the last item a window laid out.
    static ImVec2 ListOfCommandsButton()
    {
        const ImGuiWindow* console = ImGui::FindWindowByName("Console");
        if (!console) return ImVec2(0.0f, 0.0f);
        const ImGuiWindowTempData& laidOut = console->DC;
        return ImVec2(laidOut.CursorPosPrevLine.x - 100.0f, laidOut.CursorPosPrevLine.y + laidOut.PrevLineSize.y / 2);
    }
    // Where a window's scroll ends after the notches from `scroll`, each
    // turned in order and stopped by the list's ends, as Dear ImGui 1.86
    // steps a notch.
    static float ScrolledBy(const ImGuiWindow* window, float scroll, const std::vector<int>& notches)
    {
        if (!window) return 0.0f;
        const float step = ImFloor(ImMin(5.0f * window->CalcFontSize(), window->InnerRect.GetHeight() * 0.67f));
        // Every frame floors the scroll, so a list at its end stands at the
        // whole pixel before it.
        for (const int notch : notches) scroll = ImFloor(ImClamp(scroll - notch * step, 0.0f, window->ScrollMax.y));
        return scroll;
    }
    static int CommandsIn(const char* history)
    {
        return static_cast<int>(std::count(history, history + std::strlen(history), '\n'));
    }

    // `effect`: the burst left what it must; `what` says what it left.
    void ReportBurst(const char* burst, bool effect, const std::string& what)
    {
        // Everything recorded was taken before the scene frame ran.
        const bool acted = effect && platform::PendingInputEvents().empty();
        std::printf("row  burst of %s: acted by the next scene frame %s (%s), %d passes laid out the interface only "
                    "(%d layouts)\n",
                    burst, acted ? "yes" : "no", what.c_str(), burstPasses_, burstLayouts_);
        std::fflush(stdout);
        allInterfacePasses_.insert(allInterfacePasses_.end(), interfacePasses_.begin(), interfacePasses_.end());
    }
    // The median, the ninth decile (a shared machine stalls a few passes
    // now and then) and the longest.
    void ReportInterfacePasses() const
    {
        std::vector<double> passes = allInterfacePasses_;
        std::sort(passes.begin(), passes.end());
        const auto at = [&passes](double part) {
            return passes.empty() ? 0.0 : passes[static_cast<size_t>(part * static_cast<double>(passes.size() - 1))];
        };
        const ImGuiIO& io = ImGui::GetIO();
        std::printf("row  interface-only pass at %.0f x %.0f: median %.2f ms, 90th percentile %.2f ms, most %.2f ms "
                    "over %zu passes\n",
                    io.DisplaySize.x, io.DisplaySize.y, at(0.5) * 1000.0, at(0.9) * 1000.0, at(1.0) * 1000.0,
                    passes.size());
        std::fflush(stdout);
    }

    Stage stage_ = kOpenEveryWindow;
    bool started_ = false;
    Clock::time_point passStart_ = Clock::now();
    int frameCount_ = 0;
    uint32_t sceneClock_ = 0;
    int sceneFrames_ = 0;
    int burstPasses_ = 0;
    int burstLayouts_ = 0;
    std::vector<int> layouts_;
    bool statsShown_ = false;
    std::vector<double> withStats_, withoutStats_, statsRatios_;
    std::string typed_;
    bool commandsShown_ = false;
    int commandsToggled_ = 0;
    float scrollBefore_ = 0.0f;
    std::vector<int> notches_;
    std::vector<double> interfacePasses_, allInterfacePasses_;
};

// ---------------------------------------------------------------------------
// Front-end steps the runs share, pass by pass within a step
// ---------------------------------------------------------------------------

// "Continue" on the main menu; true once the worlds list shows.
bool ContinueFromMainMenu(int stepPass)
{
    if (stepPass == 3) Press("GM", {"Continue"});
    return stepPass == 5;
}

// "New World" in the worlds list. On the third pass: the name the new-world
// screen proposes, or "" with `failure` set when it did not open.
std::string NewWorldScreen(int stepPass, std::string* failure)
{
    if (stepPass == 1) Press("GM", {"New World"});
    if (stepPass != 3) return {};
    if (!Menu || Menu->screenState != 8) *failure = "New World did not open the new-world screen";
    return *failure == "" ? Menu->proposedWorldName : std::string();
}

// Back to the worlds list, `worldName` chosen, "Continue": true on the pass
// that presses it; `failure` set when the world is not listed.
bool OpenFromWorldsList(int stepPass, const std::string& worldName, std::string* failure)
{
    if (stepPass == 2 && Menu->screenState == 8) Press("SM", {"Back"});
    if (stepPass == 4) {
        const auto found = std::find(Game->worldNames.begin(), Game->worldNames.end(), worldName);
        if (Menu->screenState != 1 || found == Game->worldNames.end()) {
            *failure = "the new world is not in the worlds list";
            return false;
        }
        Menu->selectedWorld = static_cast<int32_t>(found - Game->worldNames.begin());
    }
    if (stepPass != 5) return false;
    Press("GM", {"Continue"});
    return true;
}

// The main menu's "Continue", the worlds list's "New World", the new-world
// screen's "Continue", for a run whose steps begin kMainMenu, kWorldsList,
// kNewWorld, kCreating: the run's ChooseWorld sets up the new world, its
// Creating is called just before the press.
template <typename Run>
void TowardsANewWorld(Run& run)
{
    if (run.step == Run::kMainMenu) {
        if (ContinueFromMainMenu(run.stepPass)) run.Go(Run::kWorldsList);
    } else if (run.step == Run::kWorldsList) {
        std::string failed;
        run.worldName = NewWorldScreen(run.stepPass, &failed);
        if (!failed.empty()) {
            run.Fail(failed);
        } else if (run.stepPass == 3) {
            run.ChooseWorld();
            run.Go(Run::kNewWorld);
        }
    } else if (run.step == Run::kNewWorld && run.stepPass == 2) {
        run.Creating();
        Press("SM", {"Continue"});
        run.Go(Run::kCreating);
    }
}

// ---------------------------------------------------------------------------
// The landscape run
// ---------------------------------------------------------------------------

struct LandscapeRun {
    enum Step { kMainMenu, kWorldsList, kNewWorld, kCreating, kFirstFrame, kPasses, kLeave, kLeaving, kReopen,
                kReopening, kReopenedFrame, kQuit, kDone };
    int size = 512;
    int height = 64;
    std::string startDirectory;
    // Measure the passes of slow frames in the world, instead of saving,
    // leaving and reopening it.
    bool passes = false;
    FramePassesProbe probe;

    Step step = kMainMenu;
    int stepPass = 0;
    Clock::time_point mark;
    std::string failure;
    std::string worldName;
    long frontEndMb = 0;  // resident in the front end just before Create

    void Go(Step next)
    {
        step = next;
        stepPass = 0;
    }
    void Fail(const std::string& why)
    {
        if (failure.empty()) failure = why;
        Go(kQuit);
    }
    void ChooseWorld()
    {
        Menu->sceneType = kLandscapeScene;
        Menu->landscapeParams.worldSize = size;
        Menu->landscapeParams.maxHeight = height;
    }
    void Creating()
    {
        frontEndMb = ResidentMegabytes();
        mark = Clock::now();
    }
    // Once the world is entered, on to `next`; a few passes without it fail.
    void AwaitWorld(Step next, const char* failure)
    {
        if (InScene()) Go(next);
        else if (stepPass > 5) Fail(failure);
    }
    static void Report(const char* what, double seconds)
    {
        std::printf("%-34s %8.2f s   resident %6ld MB   peak %6ld MB\n", what, seconds, ResidentMegabytes(),
                    PeakMegabytes());
        std::fflush(stdout);
    }

    // The best of two of each, taken in turns: the disk is shared too. The
    // plain write runs in a process of its own (this program started again
    // in its "plain-write" mode, not a fork, whose copy-on-write would slow
    // every later step), so its copy of the bytes is not counted in the
    // program's peak resident size, which is printed after the designed saves.
    void SaveBesidePlainWrite()
    {
        const std::string path = (fs::path(startDirectory) / "Worlds" / worldName).string();
        const std::string self = fs::read_symlink("/proc/self/exe").string();
        const std::string command = "'" + self + "' plain-write '" + path + "' '" + path + ".plain'";
        double designed = 1e30, plain = 1e30, megabytes = 0.0;
        long savedPeak = 0;
        for (int run = 0; run < 2; ++run) {
            const Clock::time_point start = Clock::now();
            Game->scene->SaveCurrentWorld(path.c_str());
            designed = std::min(designed, SecondsSince(start));
            savedPeak = PeakMegabytes();
            double seconds = -1.0;
            if (FILE* helper = popen(command.c_str(), "r")) {
                if (std::fscanf(helper, "%lf %lf", &seconds, &megabytes) != 2) seconds = -1.0;
                pclose(helper);
            }
            std::remove((path + ".plain").c_str());
            if (seconds >= 0) plain = std::min(plain, seconds);
        }
        std::printf("%-34s %8.2f s   plain fwrite + fsync %.2f s (%.1f MB): %.2fx   peak %6ld MB\n",
                    "designed save of the world", designed, plain, megabytes, plain < 1e30 ? designed / plain : 0.0,
                    savedPeak);
        std::fflush(stdout);
    }

    // The length of the pass before this one, and the one before the leave
    // or quit began: the scene frame every leave and quit starts with (the
    // request is handled in the frame it was made in, or ends the loop after
    // it), printed beside them.
    Clock::time_point passStart = Clock::now();
    double lastPassSeconds = 0.0;
    double frameBeforeSeconds = 0.0;
    static void ReportFrameBefore(double seconds)
    {
        std::printf("%-34s %8.2f s\n", "  of which a scene frame (about)", seconds);
        std::fflush(stdout);
    }

    void Pass(int)
    {
        const Clock::time_point now = Clock::now();
        lastPassSeconds = std::chrono::duration<double>(now - passStart).count();
        passStart = now;
        ++stepPass;
        platform::Window* window = platform::GetMainWindow();
        if (stepPass > 20000 && step < kQuit) Fail("a step did not finish");
        switch (step) {
        case kMainMenu:
        case kWorldsList:
        case kNewWorld: return TowardsANewWorld(*this);
        case kCreating: return AwaitWorld(kFirstFrame, "Create did not enter the world");
        case kFirstFrame:
            // The pass after the one that entered the world has drawn its first frame.
            Report("Create to the first frame", SecondsSince(mark));
            if (passes) return Go(kPasses);
            if (worldName.size() < 4 || worldName.compare(worldName.size() - 4, 4, ".vsk") != 0) worldName += ".vsk";
            SaveBesidePlainWrite();
            return Go(kLeave);
        case kPasses:
            if (probe.Pass(window)) Go(kQuit);
            return;
        case kLeave:
            if (stepPass == 1) platform::PushKeyDownEvent(window, kKeyEscape, false);
            if (stepPass == 2) platform::PushKeyUpEvent(window, kKeyEscape);
            if (stepPass == 5) {
                mark = Clock::now();
                frameBeforeSeconds = lastPassSeconds;
                Press("GM##SceneMenu", {"Quit to Menu"});
                Go(kLeaving);
            }
            return;
        case kLeaving:
            if (Game->menuMode == 1 && !Game->scene) {
                Report("leaving the world", SecondsSince(mark));
                ReportFrameBefore(frameBeforeSeconds);
                std::printf("%-34s %8ld MB resident   before entering %ld MB (%+ld MB)\n", "front end after leaving",
                            ResidentMegabytes(), frontEndMb, ResidentMegabytes() - frontEndMb);
                std::fflush(stdout);
                Go(kReopen);
            } else if (stepPass > 10) {
                Fail("Quit to Menu did not return to the front end");
            }
            return;
        case kReopen: {
            mark = Clock::now();
            std::string failed;
            if (OpenFromWorldsList(stepPass, worldName, &failed)) Go(kReopening);
            if (!failed.empty()) Fail(failed);
            return;
        }
        case kReopening: return AwaitWorld(kReopenedFrame, "Continue in the worlds list did not open the world");
        case kReopenedFrame:
            Report("reopening to the first frame", SecondsSince(mark));
            return Go(kQuit);
        case kQuit:
            mark = Clock::now();
            frameBeforeSeconds = lastPassSeconds;
            platform::PushWindowCloseEvent(window);
            return Go(kDone);
        case kDone:
            return;
        }
    }
};

// ---------------------------------------------------------------------------
// The cycles run
// ---------------------------------------------------------------------------

struct CyclesRun {
    enum Step { kMainMenu, kWorldsList, kNewWorld, kCreating, kWorking, kSaveAndLeave, kLeaving, kSettling,
                kReopen, kReopening, kQuit, kDone };
    int cycles = 20;
    int landscapeSize = 272;

    Step step = kMainMenu;
    int stepPass = 0;
    int cycle = 0;
    bool reopened = false;  // the second visit of this cycle's world
    std::string worldName;
    std::string failure;
    std::vector<long> frontEndKb;  // resident in the front end after each cycle

    void Go(Step next)
    {
        step = next;
        stepPass = 0;
    }
    void Fail(const std::string& why)
    {
        if (failure.empty()) failure = why + " (cycle " + std::to_string(cycle + 1) + ")";
        Go(kQuit);
    }
    // Blank, landscape and tube in turns, under a name the list shows.
    struct Kind {
        int scene;
        const char* name;
    };
    static constexpr Kind kKinds[] = {{kBlankScene, "blank"}, {kLandscapeScene, "landscape"}, {kTubeScene, "tube"}};
    const Kind& KindOfCycle() const { return kKinds[cycle % 3]; }
    void ChooseWorld()
    {
        if (worldName.size() < 4 || worldName.compare(worldName.size() - 4, 4, ".vsk") != 0) worldName += ".vsk";
        Menu->sceneType = KindOfCycle().scene;
        Menu->landscapeParams.worldSize = landscapeSize;
    }
    void Creating() {}
    static void Key(platform::Window* window, int key)
    {
        platform::PushKeyDownEvent(window, key, false);
        platform::PushKeyUpEvent(window, key);
    }

    void Pass(int)
    {
        platform::Window* window = platform::GetMainWindow();
        if (++stepPass > 20000 && step < kQuit) Fail("a step did not finish");
        switch (step) {
        case kCreating:
        case kReopening:
            if (InScene()) Go(step == kCreating ? kWorking : kSaveAndLeave);
            else if (stepPass > 5) Fail("the world did not open");
            return;
        case kMainMenu:
        case kWorldsList:
        case kNewWorld: return TowardsANewWorld(*this);
        case kWorking: return Work(window);
        case kSaveAndLeave:
            if (stepPass == 2) Key(window, kKeyEscape);
            if (stepPass == 4) Press("GM##SceneMenu", {"Save"});
            if (stepPass == 6) Key(window, kKeyEscape);
            if (stepPass == 8) Press("GM##SceneMenu", {"Quit to Menu"});
            if (stepPass > 8) Go(kLeaving);
            return;
        case kLeaving:
            if (Game->menuMode == 1 && !Game->scene) Go(kSettling);
            else if (stepPass > 10) Fail("Quit to Menu did not return to the front end");
            return;
        case kSettling:
            // A few front-end frames first: the front end gives a left
            // world's pages back once it is drawn again.
            if (stepPass < 10) return;
            if (!reopened) return Go(kReopen);
            frontEndKb.push_back(bench_memory::ResidentKilobytes());
            std::printf("cycle %2d %-9s front end resident %7.1f MB   heap %5ld MB in use, %5ld MB free\n", cycle + 1,
                        KindOfCycle().name, frontEndKb.back() / 1024.0, HeapMegabytes(), FreeHeapMegabytes());
            std::fflush(stdout);
            reopened = false;
            if (++cycle >= cycles) return Go(kQuit);
            return Go(kWorldsList);
        case kReopen: {
            std::string failed;
            reopened = OpenFromWorldsList(stepPass, worldName, &failed);
            if (reopened) Go(kReopening);
            if (!failed.empty()) Fail(failed);
            return;
        }
        case kQuit:
            platform::PushWindowCloseEvent(window);
            return Go(kDone);
        case kDone: return;
        }
    }

    // Tool 1, an object placed and three thrown, eight editor windows, a
    // generated line.
    void Work(platform::Window* window)
    {
        CScene& scene = *Game->scene;
        static constexpr int kEightWindows[] = {kFlagHelpWindow,      kFlagBlocksWindow,    kFlagTexturesWindow,
                                                kFlagCameraOptions,   kFlagMiscOptions,     kFlagToolBox,
                                                kFlagGenerateObjects, kFlagObjectProperties};
        if (stepPass == 2) Key(window, '1');
        if (stepPass == 5) {
            if (!scene.world->currentBlockType) return Fail("key 1 did not choose a block type");
            scene.PlaceObjectAtCursor();
        }
        if (stepPass == 6 || stepPass == 8 || stepPass == 10) Key(window, 'G');
        if (stepPass == 12) {
            scene.Flag(kFlagStartHints) = 0;
            for (const int flag : kEightWindows) scene.Flag(flag) = 1;
        }
        if (stepPass == 16) {
            scene.generator.lineLengthCount = 10.0f;
            scene.generator.lineWidthCount = 10.0f;
            scene.generator.lineHeight = 2.0f;
            scene.GenerateObjects(kGenerateDirectLine, kGeneratorPreview);
        }
        if (stepPass == 18) scene.GenerateObjects(kGenerateDirectLine, kGeneratorCreate);
        if (stepPass == 24) {
            for (const int flag : kEightWindows) scene.Flag(flag) = 0;
            Go(kSaveAndLeave);
        }
    }
};

int RunCycles(int cycles, int landscapeSize)
{
    CyclesRun run;
    run.cycles = cycles;
    run.landscapeSize = landscapeSize;
    std::printf("%d cycles, cube landscape %d\n", cycles, landscapeSize);
    SetMainLoopPassHook([&run](int pass) { run.Pass(pass); });
    const int exitCode = WinMain(1);
    SetMainLoopPassHook(nullptr);
    if (exitCode != 0 || !run.failure.empty() || run.step != CyclesRun::kDone || run.frontEndKb.empty()) {
        std::fprintf(stderr, "the run failed: %s (exit code %d)\n", run.failure.c_str(), exitCode);
        return 1;
    }
    const double first = run.frontEndKb.front() / 1024.0, last = run.frontEndKb.back() / 1024.0;
    std::printf("row  front end resident after %zu cycles: %.1f MB against %.1f MB after the first (%+.1f MB)\n",
                run.frontEndKb.size(), last, first, last - first);
    return 0;
}

int RunStartup()
{
    double firstFrame = -1.0;
    SetMainLoopPassHook([&](int pass) {
        if (pass != 1) return;
        firstFrame = SecondsSinceLaunch();
        platform::PushWindowCloseEvent(platform::GetMainWindow());
    });
    const int exitCode = WinMain(1);
    SetMainLoopPassHook(nullptr);
    if (exitCode != 0 || firstFrame < 0) {
        std::fprintf(stderr, "the program did not start (exit code %d)\n", exitCode);
        return 1;
    }
    std::printf("start to the first front-end frame %.3f s\n", firstFrame);
    return 0;
}

int RunLandscape(int size, int height, const std::string& startDirectory, bool passes)
{
    LandscapeRun run;
    run.size = size;
    run.height = height;
    run.startDirectory = startDirectory;
    run.passes = passes;
    std::printf("cube landscape %d, height %d\n", size, height);
    SetMainLoopPassHook([&run](int pass) { run.Pass(pass); });
    const int exitCode = WinMain(1);
    SetMainLoopPassHook(nullptr);
    if (run.step == LandscapeRun::kDone) {
        LandscapeRun::Report("quitting with the world open", SecondsSince(run.mark));
        LandscapeRun::ReportFrameBefore(run.frameBeforeSeconds);
    }
    if (exitCode != 0 || !run.failure.empty() || run.step != LandscapeRun::kDone) {
        std::fprintf(stderr, "the run failed: %s (exit code %d)\n", run.failure.c_str(), exitCode);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "startup";
    if (mode == "plain-write" && argc == 4) {
        // The baseline of the designed save: "<seconds> <MB>" of copying argv[2] to argv[3].
        const std::vector<char> bytes = ReadFile(argv[2]);
        std::printf("%.6f %.3f\n", PlainWrite(bytes, argv[3]), bytes.size() / 1048576.0);
        return 0;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    if (!fs::exists("Shaders/default.fx") || !fs::exists("TexturesUI")) {
        std::fprintf(stderr, "run from a start directory with the shipped data (build/vesk)\n");
        return 1;
    }
    const std::string folder = MakeStartDirectory("vesk-program-bench");
    if (folder.empty()) return 1;
    platform::SetMessageBoxesSuppressed(true);
    ResetStartupSetup();
    SetStartDirectory(folder);

    int result = 1;
    if (mode == "startup") {
        result = RunStartup();
    } else if (mode == "landscape" || mode == "passes") {
        const int size = argc > 2 ? std::atoi(argv[2]) : 512;
        const int height = argc > 3 ? std::atoi(argv[3]) : 64;
        result = RunLandscape(size, height, folder, mode == "passes");
    } else if (mode == "cycles") {
        result = RunCycles(argc > 2 ? std::atoi(argv[2]) : 20, argc > 3 ? std::atoi(argv[3]) : 272);
    } else {
        std::fprintf(stderr, "usage: program_bench startup | landscape [size] [height] | passes [size] [height] | "
                             "cycles [count] [landscape size]\n");
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return result;
}
