// Messages that no box can show: a question takes its negative answer, the
// text reaches the program's fallback, and the program's own notice shows it
// over the frames until the user dismisses it. Long messages reach the box
// and the notice in lines that fit the screen, every character kept. Last,
// real boxes over the main window on an X display, answered with xdotool,
// each whole on the screen: skipped unless scripts/check_message_box.sh runs
// it under Xvfb.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/message_box.h"
#include "platform/text.h"
#include "platform/window.h"
#include "support/editor_window_driver.h"
#include "support/imgui_test_frame.h"
#include "ui/notices.h"

namespace {

std::vector<std::string> received;
void Receive(const std::string& text, const std::string& caption) { received.push_back(caption + ": " + text); }

}  // namespace

TEST(MessageBoxes, ABoxNotShownAnswersNoToAQuestionAndHandsItsTextOver)
{
    received.clear();
    platform::SetMessageBoxFallback(Receive);
    // Suppressed by a test, and without any display (the tests' offscreen
    // driver, or none at all): never blocks, never says yes.
    for (const bool suppressed : {true, false}) {
        platform::SetMessageBoxesSuppressed(suppressed);
        EXPECT_EQ(platform::ShowMessageBox("Replace it?", "Vesk", platform::MB_YESNO), platform::IDNO);
        EXPECT_EQ(platform::ShowMessageBox("Go on?", "Vesk", platform::MB_OKCANCEL), platform::IDCANCEL);
        EXPECT_EQ(platform::ShowMessageBox("Done.", "Vesk", platform::MB_OK), platform::IDOK);
    }
    platform::SetMessageBoxesSuppressed(true);
    platform::SetMessageBoxFallback(nullptr);
    EXPECT_EQ(received.size(), 6u);
    EXPECT_EQ(received.front(), "Vesk: Replace it?");
    EXPECT_EQ(platform::LastMessageBoxText(), "Done.");
}

// Each notice is modal: a click on the window behind it does nothing there.
TEST(MessageBoxes, ANoticeShowsOverTheFramesAloneUntilItsOkAndTheNextFollows)
{
    testing_support::ImGuiTestFrame ui;
    QueueNotice("The world cannot be saved.", "Vesk");
    QueueNotice("Second.", "Vesk");
    int pressedBehind = 0;
    const auto draw = [&pressedBehind] {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::Begin("Screen");
        if (ImGui::Button("Under the notice", ImVec2(600, 400))) ++pressedBehind;
        ImGui::End();
        DrawNotices();
    };
    // On the button behind, far from the centred notice.
    const auto clickBehind = [&] {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2(40.0f, 60.0f);
        for (const bool down : {false, false, true, true, false, false}) {
            io.MouseDown[0] = down;
            ui.Frame(draw);
        }
    };
    ui.Frame(draw);
    ui.Frame(draw);
    EXPECT_TRUE(testing_support::ImGuiTestFrame::WindowShown("###notice"));
    EXPECT_NE(testing_support::FrameText(ui, DrawNotices).find("The world cannot be saved."), std::string::npos);
    clickBehind();
    EXPECT_EQ(pressedBehind, 0);
    // A real click, which would land on the window behind if the notice were not in front.
    testing_support::MouseClick(ui, "###notice", {"OK"}, draw);
    EXPECT_EQ(WaitingNotices(), 1u);
    EXPECT_NE(testing_support::FrameText(ui, DrawNotices).find("Second."), std::string::npos);
    testing_support::MouseClick(ui, "###notice", {"OK"}, draw);
    EXPECT_EQ(WaitingNotices(), 0u);
    ui.Frame(draw);
    EXPECT_FALSE(testing_support::ImGuiTestFrame::WindowShown("###notice"));
    clickBehind();
    EXPECT_EQ(pressedBehind, 1);
}

namespace {

// A world name as long as the file system allows for one, and the message
// that named it when a folder sync was refused: a box 1556 pixels wide.
const std::string kLongName = std::string(228, 'n') + ".vsk";
std::string FolderSyncRefused(const std::string& name)
{
    return "The world " + name +
           " could not be made and saved in the Worlds folder: Read-only file system; the file was written, but the "
           "folder that holds it could not be flushed to disk, so the new file may not survive a restart.";
}

std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines(1);
    for (const char c : text) {
        if (c == '\n')
            lines.emplace_back();
        else
            lines.back().push_back(c);
    }
    return lines;
}

// As wide as a fixed font draws it; the texts here hold no wide characters
// but CJK ideographs.
size_t Columns(const std::string& line)
{
    size_t columns = 0;
    for (const char16_t unit : platform::Utf8ToUtf16(line)) columns += unit >= 0x4E00 && unit <= 0x9FFF ? 2 : 1;
    return columns;
}

// True when `wrapped` is `text` with line breaks put in, each in the place
// of a space or between two characters, and nothing else changed.
bool OnlyBreaksPutIn(const std::string& text, const std::string& wrapped)
{
    size_t i = 0;
    for (const char c : wrapped) {
        if (i < text.size() && c == text[i])
            ++i;
        else if (c != '\n')
            return false;
        else if (i < text.size() && text[i] == ' ')
            ++i;
    }
    return i == text.size();
}

// Every line within the width, every character kept, no UTF-8 sequence cut
// (a cut one reads back as U+FFFD).
void ExpectLinesFit(const std::string& text, const std::string& wrapped)
{
    EXPECT_TRUE(OnlyBreaksPutIn(text, wrapped)) << wrapped;
    for (const std::string& line : LinesOf(wrapped)) {
        EXPECT_LE(Columns(line), platform::kMessageColumns) << line;
        EXPECT_EQ(platform::Utf8ToUtf16(line).find(u'\uFFFD'), std::u16string::npos) << line;
    }
}

}  // namespace

TEST(MessageLines, LongMessagesBreakIntoLinesThatFitAndKeepEveryCharacter)
{
    std::string ideographs, accented;
    for (int i = 0; i < 76; ++i) ideographs += "\u754C";  // 228 bytes, three a character
    for (int i = 0; i < 114; ++i) accented += "\u00E9";   // two a character
    const std::string messages[] = {
        FolderSyncRefused("meadow.vsk"),
        FolderSyncRefused(kLongName),
        FolderSyncRefused(ideographs + ".vsk"),
        FolderSyncRefused(accented + ".vsk"),
        "The world could not be saved as /home/someone/vesk/Worlds/" + kLongName + ": File name too long.",
    };
    for (const std::string& message : messages) ExpectLinesFit(message, platform::WrapText(message));

    // Words that fit a line are never cut: each break takes a space's place.
    std::string joined = platform::WrapText(messages[0]);
    EXPECT_GT(LinesOf(joined).size(), 2u);
    std::replace(joined.begin(), joined.end(), '\n', ' ');
    EXPECT_EQ(joined, messages[0]);
    // A name longer than a line starts its own line and fills whole ones.
    const std::vector<std::string> lines = LinesOf(platform::WrapText(messages[1]));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "The world");
    EXPECT_EQ(lines[1], std::string(platform::kMessageColumns, 'n'));
    EXPECT_EQ(LinesOf(platform::WrapText(messages[2]))[1].size(), platform::kMessageColumns / 2 * 3);

    // A short text, and the lines a text makes itself, stay as they are.
    const std::string about = "Vesk, Version 1.0\nBuild worlds of blocks, light them and walk through them.";
    EXPECT_EQ(platform::WrapText(about), about);
}

// What the box shows and what the notice shows in the window are the same
// lines; the program keeps the message itself.
TEST(MessageLines, TheBoxAndTheNoticeShowTheSameLinesThatFit)
{
    const std::string message = FolderSyncRefused(kLongName);
    std::string shown;
    platform::SetMessageBoxStandIn([&shown](const std::string& text, unsigned) {
        shown = text;
        return platform::IDOK;
    });
    EXPECT_EQ(platform::ShowMessageBox(message, "Vesk", platform::MB_OK | platform::MB_ICONWARNING), platform::IDOK);
    platform::SetMessageBoxStandIn({});
    ExpectLinesFit(message, shown);
    EXPECT_EQ(platform::LastMessageBoxText(), message);

    testing_support::ImGuiTestFrame ui(800.0f, 600.0f);
    QueueNotice(message, "Vesk");
    ui.Frame(DrawNotices);
    EXPECT_NE(testing_support::FrameText(ui, DrawNotices).find(shown), std::string::npos);
    ForgetNotices();
}

namespace {

// Where a box showed, and the screen it showed on.
struct BoxPlace {
    int x = 0, y = 0, width = 0, height = 0;
    int screenWidth = 0, screenHeight = 0;
};

// Once the box titled `caption` shows, its place goes to `place`, a picture
// of the screen to `picture`, and the box gets `key`.
std::thread AnswerBox(const std::string& caption, const std::string& key, const std::string& picture,
                      BoxPlace& place)
{
    return std::thread([=, &place] {
        const std::string find = "xwininfo -name '" + caption + "' 2>/dev/null | awk '/Window id:/{print $4}'";
        const std::string geometry = "awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} "
                                     "/Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'";
        const std::string script = "for i in $(seq 100); do w=$(" + find +
                                   "); [ -n \"$w\" ] && break; sleep 0.1; done; sleep 0.5; import -window root '" +
                                   picture + "'; xwininfo -id \"$w\" | " + geometry + "; xwininfo -root | " +
                                   geometry + "; xdotool windowfocus \"$w\" key " + key + " >&2";
        FILE* output = popen(script.c_str(), "r");
        ASSERT_NE(output, nullptr);
        int rootX = 0, rootY = 0;
        EXPECT_EQ(std::fscanf(output, "%d %d %d %d %d %d %d %d", &place.x, &place.y, &place.width, &place.height,
                              &rootX, &rootY, &place.screenWidth, &place.screenHeight),
                  8);
        EXPECT_EQ(pclose(output), 0);
    });
}

}  // namespace

// Each box, a long one too, lies whole on the screen: check_message_box.sh
// runs this on the screen size it is given, 1280 x 1024 unless told
// otherwise (800 x 600 is worth a run too).
TEST(MessageBoxOnADisplay, RealBoxesShowWholeOverTheMainWindowAndAnswerWithTheirButtons)
{
    const char* pictures = std::getenv("VESK_MESSAGE_BOX_PICTURES");
    if (!pictures) GTEST_SKIP() << "needs an X display: scripts/check_message_box.sh";
    std::string why;
    platform::Window* window = platform::CreateMainWindow("Vesk", nullptr, &why);
    ASSERT_NE(window, nullptr) << why;
    platform::ShowMainWindow(window, true);
    received.clear();
    platform::SetMessageBoxFallback(Receive);
    platform::SetMessageBoxesSuppressed(false);
    struct Case {
        std::string text;
        unsigned kind;
        const char* key;
        int answer;
    };
    const std::string taken = "A world named default.vsk exists already. Please choose another name.";
    const Case cases[] = {{taken, platform::MB_OK | platform::MB_ICONWARNING, "Return", platform::IDOK},
                          {taken, platform::MB_YESNO, "Return", platform::IDYES},
                          {taken, platform::MB_YESNO, "Escape", platform::IDNO},
                          {FolderSyncRefused("meadow.vsk"), platform::MB_OK | platform::MB_ICONWARNING, "Return",
                           platform::IDOK},
                          {FolderSyncRefused(kLongName), platform::MB_OK | platform::MB_ICONWARNING, "Return",
                           platform::IDOK}};
    int number = 0;
    for (const Case& c : cases) {
        const std::string picture = std::string(pictures) + "/message-box-" + std::to_string(++number) + ".png";
        BoxPlace place;
        std::thread answer = AnswerBox("Vesk box check", c.key, picture, place);
        EXPECT_EQ(platform::ShowMessageBox(c.text, "Vesk box check", c.kind), c.answer);
        answer.join();
        EXPECT_GT(place.width, 0) << picture;
        EXPECT_GE(place.x, 0) << picture;
        EXPECT_GE(place.y, 0) << picture;
        EXPECT_LE(place.x + place.width, place.screenWidth) << picture;
        EXPECT_LE(place.y + place.height, place.screenHeight) << picture;
        std::printf("%s: %d x %d at (%d, %d) on %d x %d\n", picture.c_str(), place.width, place.height, place.x,
                    place.y, place.screenWidth, place.screenHeight);
    }
    platform::SetMessageBoxesSuppressed(true);
    platform::SetMessageBoxFallback(nullptr);
    EXPECT_TRUE(received.empty()) << received.front();  // every message was a box
    platform::DestroyMainWindow(window);
}
