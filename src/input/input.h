// Keyboard and mouse through DirectInput, turned into the program's input
// codes. One CInput for the whole run: start-up creates it after the main
// window and initialises it; the main loop reads the keyboard once per pass
// while `active` is set, for the controls screen, which binds the first key
// it finds down, and keeps the mouse acquired, so that an exclusive mouse
// holds the pointer again once the window has the focus back. Who each key
// press, click, move and turn of the wheel is for, and in which order they
// came, is the input router's (input/input_router.h), which CInput holds
// beside its devices and which reads the window's input log, not the devices.
//
// Game controllers are enumerated and configured at initialisation and then
// released, so none is ever read.
#pragma once

#include <cstdint>

#include "input/input_codes.h"
#include "input/input_router.h"
#include "platform/hresult.h"
#include "platform/input/dinput.h"

constexpr int kMaxControllers = 4;

class CInput {
public:
    // Every member zero, then `active` 1 and `axisRange` 32000.
    CInput();
    // The program keeps its one CInput to the end; a CInput that goes away
    // (tests) gives its devices back.
    ~CInput();
    CInput(const CInput&) = delete;
    CInput& operator=(const CInput&) = delete;

    // Creates DirectInput, the keyboard and the mouse (shared, foreground, for
    // `window`; null is accepted), configures and releases the controllers.
    // Nothing is acquired here. A creation failure shows its "Error on ..."
    // message box and returns the error (negative).
    HResult InitInput(dinput::WindowHandle window);
    // Unacquires and releases keyboard, mouse, controllers, then DirectInput.
    void ReleaseDevices();
    // Opens up to four controllers, configures them, and releases them again.
    HResult InitJoysticks();

    // Acquires keyboard, mouse and every open controller. Returns 0.
    HResult AcquireDevices();

    // Once per main-loop pass. PollKeyboard reads which keys are down and
    // returns 0 (after a failed read none is, and the keyboard is acquired
    // again). KeepMouseAcquired acquires the mouse again where it was lost
    // (the focus went) and returns what Acquire answered; 0 without a mouse
    // or before the devices were acquired.
    HResult PollKeyboard();
    HResult KeepMouseAcquired();

    // Keys down in the last keyboard read, walked in scan-code order.
    int PressedKeyCount() const;
    InputCode PressedKeyCode(int index) const;

    // Re-creates the mouse with exclusive (non-zero) or shared (0) foreground
    // access, and acquires it at once, so an exclusive mouse holds the
    // pointer from now on (when it cannot be acquired now, the next
    // KeepMouseAcquired tries again). -1 without a mouse.
    HResult SetMouseExclusive(int exclusive);

    dinput::WindowHandle window = nullptr;
    dinput::DirectInput8* directInput = nullptr;
    dinput::DirectInputDevice8* keyboard = nullptr;
    dinput::DirectInputDevice8* mouse = nullptr;
    dinput::DirectInputDevice8* controllers[kMaxControllers] = {};
    int32_t controllerCount = 0;
    // The main loop reads the devices only while this is set.
    int32_t active = 0;
    int32_t keyboardAcquired = 0;
    int32_t mouseAcquired = 0;
    int32_t controllerAcquired[kMaxControllers] = {};
    int32_t devicesAcquired = 0;
    // Last keyboard read by DirectInput scan code; bit 7 set = down.
    uint8_t keyState[256] = {};
    // Controller axes are set to -axisRange..axisRange.
    int32_t axisRange = 0;
    // 1 while the mouse is held exclusively; callers read it before switching.
    int32_t mouseExclusive = 0;
    // Who each key press, click, move and turn of the wheel is for, pass by pass.
    InputRouter router;
};
