// The input object over the DirectInput-shaped layer, driven through the
// layer's fake system: key tables, keys down read after any gap, failed
// reads, the exclusive mouse switch and the focus coming back.
#include <gtest/gtest.h>

#include "support/scan_codes.h"

#include <string>

#include "input/input.h"
#include "platform/clock.h"
#include "platform/input/fake_input.h"
#include "platform/message_box.h"

namespace {

namespace fake = dinput::fake;

using namespace scan_code;

class InputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetMessageBoxesSuppressed(true);
        fake::UseFakeSystem();
        ASSERT_EQ(input.InitInput(nullptr), S_OK);
        input.AcquireDevices();
    }
    void TearDown() override
    {
        input.ReleaseDevices();
        fake::UseSdlSystem();
    }

    // One key alone: press, read, and what the pressed-key table says of it.
    struct KeyReport {
        int pressedCount, pressedCode;
    };
    KeyReport PressAlone(uint8_t key)
    {
        fake::KeyDown(key);
        input.PollKeyboard();
        const KeyReport report {input.PressedKeyCount(), input.PressedKeyCode(0)};
        fake::KeyUp(key);
        input.PollKeyboard();
        return report;
    }

    CInput input;
};

TEST_F(InputTest, InputPressedAndChangedKeyTablesDifferOnlyWhereDesigned)
{
    struct Row {
        uint8_t key;
        int pressedCode, changedCode;
    };
    const Row rows[] = {
        {kEnter, 0, 13},          // a new press, never a held key
        {kLeftShift, 16, 0},      // a held modifier, never a new press with a code
        {kF10, 121, 0},           // never a new press
        {kRightControl, 4, 0},
        {kLeftControl, 3, 3},
    };
    for (const Row& row : rows) {
        const KeyReport report = PressAlone(row.key);
        EXPECT_EQ(report.pressedCount, 1) << "scan code " << int(row.key);
        EXPECT_EQ(report.pressedCode, row.pressedCode) << "scan code " << int(row.key);
        EXPECT_EQ(ChangedKeyCodeOf(row.key), row.changedCode) << "scan code " << int(row.key);
    }
}

// Reads come once per frame, and a frame may take seconds: what happened
// between two reads must all be read, whatever the frame rate.
TEST_F(InputTest, InputEveryKeyPressIsReadOnceHoweverLongBetweenReads)
{
    // Pressed and released between two reads: down in the next, up after.
    const auto reads = [this](int count) {
        std::string seen;
        for (int i = 0; i < count; ++i) {
            input.PollKeyboard();
            seen += input.PressedKeyCount() ? 'd' : '-';
        }
        return seen;
    };
    fake::KeyDown(kW);
    fake::KeyUp(kW);
    EXPECT_EQ(reads(2), "d-");
    ASSERT_EQ(input.PressedKeyCode(0), 0);

    // Twenty quick taps between two reads are twenty presses.
    for (int tap = 0; tap < 20; ++tap) {
        fake::KeyDown(kW);
        fake::KeyUp(kW);
    }
    std::string twenty;
    for (int tap = 0; tap < 20; ++tap) twenty += "d-";
    EXPECT_EQ(reads(41), twenty + "-");

    // Held, with the system's key repeats: down until released.
    fake::KeyDown(kW);
    EXPECT_EQ(reads(1), "d");
    EXPECT_EQ(input.PressedKeyCode(0), 87);
    fake::KeyDown(kW);
    EXPECT_EQ(reads(2), "dd");
    // Released and pressed again between two reads: up, then down again.
    fake::KeyUp(kW);
    fake::KeyDown(kW);
    EXPECT_EQ(reads(3), "-dd");
    fake::KeyUp(kW);
    EXPECT_EQ(reads(1), "-");
}

TEST_F(InputTest, InputFailedKeyboardReadsGiveNoStaleKeys)
{
    fake::KeyDown(kW);
    input.PollKeyboard();
    ASSERT_EQ(input.PressedKeyCode(0), 87);

    // While the window lacks focus every read fails: the last keys are not
    // reported again pass after pass.
    fake::LoseFocus();
    for (int pass = 0; pass < 3; ++pass) {
        EXPECT_EQ(input.PollKeyboard(), S_OK);
        EXPECT_EQ(input.PressedKeyCount(), 0) << "pass " << pass;
    }

    // W was held through the gap: down again once the keyboard is back.
    fake::GainFocus();
    fake::KeyDown(kW);
    input.PollKeyboard();  // re-acquires; that pass is empty
    EXPECT_EQ(input.PressedKeyCount(), 0);
    input.PollKeyboard();
    EXPECT_EQ(input.PressedKeyCode(0), 87);
}

TEST_F(InputTest, InputReacquiringWhileInputStaysLostIsBounded)
{
    fake::LoseFocus();
    fake::ForceAcquireResult(dinput::DIERR_INPUTLOST);
    const int before = fake::AcquireCallCount();
    EXPECT_EQ(input.PollKeyboard(), S_OK);
    const int keyboardAttempts = fake::AcquireCallCount() - before;
    EXPECT_GE(keyboardAttempts, 2);  // input lost is answered by trying again...
    EXPECT_LE(keyboardAttempts, 8);  // ...but not for ever
    EXPECT_EQ(input.KeepMouseAcquired(), dinput::DIERR_INPUTLOST);
    EXPECT_LE(fake::AcquireCallCount() - before - keyboardAttempts, 8);
}

// Switching between a shared and an exclusive mouse makes a new device: it
// holds the pointer at once, before the next pass. Once the focus goes the
// pointer is free; it is held again in the first pass with the focus back.
TEST_F(InputTest, InputAnExclusiveMouseHoldsThePointerWhileTheWindowHasTheFocus)
{
    input.KeepMouseAcquired();
    ASSERT_EQ(input.SetMouseExclusive(1), S_OK);
    EXPECT_TRUE(fake::RelativeMouseMode());

    fake::LoseFocus();
    EXPECT_FALSE(fake::RelativeMouseMode());
    EXPECT_EQ(input.KeepMouseAcquired(), dinput::DIERR_OTHERAPPHASPRIO);  // not to be had back yet
    EXPECT_EQ(input.mouseExclusive, 1);  // still the mode the program asked for
    EXPECT_FALSE(fake::RelativeMouseMode());

    fake::GainFocus();
    EXPECT_EQ(input.KeepMouseAcquired(), S_OK);
    EXPECT_TRUE(fake::RelativeMouseMode());

    ASSERT_EQ(input.SetMouseExclusive(0), S_OK);
    EXPECT_FALSE(fake::RelativeMouseMode());
}

TEST_F(InputTest, InputNothingIsReadBeforeTheDevicesAreAcquired)
{
    CInput fresh;
    ASSERT_EQ(fresh.InitInput(nullptr), S_OK);
    fake::KeyDown(kW);  // a tap before the acquisition is not the device's
    fake::KeyUp(kW);
    fake::KeyDown(kA);
    fresh.PollKeyboard();
    EXPECT_EQ(fresh.KeepMouseAcquired(), S_OK);
    EXPECT_EQ(fresh.PressedKeyCount(), 0);

    EXPECT_EQ(fresh.AcquireDevices(), S_OK);
    fresh.PollKeyboard();
    EXPECT_EQ(fresh.PressedKeyCount(), 1);
    EXPECT_EQ(fresh.PressedKeyCode(0), 65);
}

TEST(InputWithoutDevices, InputSwitchingTheMouseWithoutAMouseFailsAndClearsTheFlag)
{
    CInput input;
    input.mouseExclusive = 1;
    EXPECT_EQ(input.SetMouseExclusive(0), -1);
    EXPECT_EQ(input.mouseExclusive, 0);
    EXPECT_EQ(input.PollKeyboard(), S_OK);
    EXPECT_EQ(input.KeepMouseAcquired(), S_OK);
}

}  // namespace
