// Index
//   - One pass
//   - Who takes an event
//   - Where a pass stops
//   - Who took the presses
//   - What a press was aimed at
#include "input/input_router.h"

#include <algorithm>
#include <bitset>
#include <utility>

#include "platform/input/scan_codes.h"

namespace {

using platform::InputEvent;
using Kind = platform::InputEvent::Kind;

bool IsModifier(uint8_t dik)
{
    switch (dik) {
    case kDikLeftControl: case kDikRightControl: case kDikLeftShift: case kDikRightShift:
    case kDikLeftAlt: case kDikRightAlt: case kDikLeftWindows: case kDikRightWindows: return true;
    default: return false;
    }
}

bool IsKey(Kind kind) { return kind == Kind::KeyDown || kind == Kind::KeyUp; }
bool IsButton(Kind kind) { return kind == Kind::ButtonDown || kind == Kind::ButtonUp; }

// The way the wheel turned: 1 away from the user, -1 towards.
int WayOf(const InputEvent& turn) { return turn.dy < 0 ? -1 : 1; }

// Whether the interface's last frame saw the pointer where the event was made.
bool InterfaceSawPointerAt(const InputEvent& event)
{
    double x = 0.0, y = 0.0;
    return event.pointerKnown && platform::InterfacePointer(&x, &y) &&
           static_cast<float>(event.x) == static_cast<float>(x) && static_cast<float>(event.y) == static_cast<float>(y);
}

// What the interface was given so far in one pass: Dear ImGui 1.86 sees one
// state of each key and button per frame, at one pointer position, and the
// frame's typed text before its keys. An event it could not see as it
// happened after these waits for the next pass.
struct InterfaceFrameSoFar {
    bool typed = false;          // keys or text the interface took
    bool editKeyPressed = false;
    bool editKeyChanged[512] = {};
    bool pointerMoved = false;
    bool buttonHeld = false;     // a button the interface saw go down is still down
    int wheelTurned = 0;         // the way the wheel was turned (WayOf), 0 not at all
    bool anything = false;

    bool MustWait(const RoutedEvent& routed) const
    {
        if (!anything) return false;  // every pass takes at least one event
        const InputEvent& event = routed.event;
        const bool interfaces = routed.owner == InputOwner::Interface;
        switch (event.kind) {
        case Kind::Text: return interfaces && editKeyPressed;
        case Kind::KeyDown:
        case Kind::KeyUp:
            if (!interfaces) return false;
            if (IsModifier(event.dik)) return editKeyPressed;
            return editKeyChanged[event.scancode & 511];
        case Kind::ButtonDown:
        case Kind::ButtonUp:
            // A click has a frame of its own, after what was typed before it
            // and after the last move of a drag.
            return typed || (pointerMoved && buttonHeld);
        case Kind::Motion:
        case Kind::PointerLeft: return wheelTurned != 0;  // the wheel scrolls where it was turned
        // Dear ImGui adds up a frame's turns, so a turn back would undo one
        // that the list's end had stopped: it waits for a frame of its own.
        case Kind::Wheel: return wheelTurned != 0 && wheelTurned != WayOf(event);
        default: return false;
        }
    }

    void Note(const RoutedEvent& routed, bool editKey)
    {
        anything = true;
        const InputEvent& event = routed.event;
        const bool interfaces = routed.owner == InputOwner::Interface;
        switch (event.kind) {
        case Kind::Text: typed = typed || interfaces; break;
        case Kind::KeyDown:
        case Kind::KeyUp:
            if (!interfaces) break;
            typed = true;
            if (editKey) {
                editKeyChanged[event.scancode & 511] = true;
                if (event.kind == Kind::KeyDown) editKeyPressed = true;
            }
            break;
        case Kind::ButtonDown: buttonHeld = true; break;
        case Kind::Motion:
        case Kind::PointerLeft: pointerMoved = true; break;
        case Kind::Wheel: wheelTurned = WayOf(event); break;
        default: break;
        }
    }
};

}  // namespace

// ---------------------------------------------------------------------------
// One pass
// ---------------------------------------------------------------------------
void InputRouter::Route(const ProgramInput& program)
{
    events_.clear();
    interfaceEvents_.clear();
    pictures_.ForgetOld();
    if (platform::InputLogGeneration() != logGeneration_) {
        // A new window: nothing the old one held is held here.
        logGeneration_ = platform::InputLogGeneration();
        ForgetPresses();
    }
    // The interface's last frame speaks for what is shown only when it was
    // drawn for it: the front end's text field, still active as a world it
    // made opens, holds nothing of that world.
    uint32_t laidOutFor = 0;
    interfaceCounts_ = !pictures_.LaidOut(&laidOutFor) || laidOutFor == program.view;
    holds_ = interfaceCounts_ ? platform::WhatTheInterfaceHolds() : platform::InterfaceHolds {};
    pointerShown_ = !(program.takesInput && program.pointerHeld);

    InterfaceFrameSoFar frame;
    // A drag the interface follows may have begun passes ago: its release
    // still waits for the frame that shows its last move.
    for (const bool fed : buttonFed_) frame.buttonHeld = frame.buttonHeld || fed;
    size_t taken = 0;
    for (const InputEvent& event : platform::PendingInputEvents()) {
        RoutedEvent routed = Decide(event, program);
        const bool fed = FedToInterface(routed);
        if (fed && frame.MustWait(routed)) break;
        // Dear ImGui finds what a click is on from where the frame before
        // saw the pointer (an item that lets others overlap it is hovered
        // only from its second frame under the pointer): a click the
        // interface takes waits for a frame that has shown the pointer
        // where the click was made.
        if (fed && routed.owner == InputOwner::Interface && event.kind == Kind::ButtonDown && event.pointerKnown &&
            !InterfaceSawPointerAt(event)) {
            InputEvent move = event;
            move.kind = Kind::Motion;
            move.button = -1;
            interfaceEvents_.push_back(move);
            break;
        }
        Follow(routed, fed);
        events_.push_back(routed);
        ++taken;
        if (fed) {
            interfaceEvents_.push_back(event);
            frame.Note(routed, IsKey(event.kind) && platform::InterfaceEditKey(event.scancode,
                                                                                routed.ctrl || event.held.super));
        }
        if (MayChangeOwners(routed, program, fed)) break;
    }
    platform::TakeInputEvents(taken);
}

// ---------------------------------------------------------------------------
// Who takes an event
// ---------------------------------------------------------------------------
RoutedEvent InputRouter::Decide(const InputEvent& event, const ProgramInput& program) const
{
    RoutedEvent routed;
    routed.event = event;
    routed.pointerHeld = program.takesInput && program.pointerHeld;
    // Keys are the program's unless a text field or a popup takes them, also
    // in the front end, where nothing acts on them: a key held there as a
    // world opens is held in the world.
    const bool keysToInterface = holds_.typing || holds_.popup;
    switch (event.kind) {
    case Kind::KeyDown:
        routed.owner = keysToInterface ? InputOwner::Interface : InputOwner::Program;
        routed.code = ChangedKeyCodeOf(event.dik);
        break;
    case Kind::KeyUp: {
        // A release goes where its press went.
        const int key = event.scancode;
        routed.owner = key >= 0 && key < kKeys && keyOwner_[key].routed ? keyOwner_[key].owner
                       : keysToInterface                                 ? InputOwner::Interface
                                                                         : InputOwner::Program;
        break;
    }
    case Kind::Text: routed.owner = keysToInterface ? InputOwner::Interface : InputOwner::Program; break;
    case Kind::ButtonDown:
        routed.code = kMouseButton0 + event.button;
        routed.owner = AimedAtWhatIsGone(event, program) ? InputOwner::Nobody : PointerOwner(event, program);
        break;
    case Kind::ButtonUp:
        routed.code = kMouseButton0 + event.button;
        routed.owner = event.button >= 0 && event.button < kButtons && buttonOwner_[event.button].routed
                           ? buttonOwner_[event.button].owner
                           : PointerOwner(event, program);
        break;
    case Kind::Motion:
        // The moves of a drag follow the press that began it.
        routed.owner = PointerOwner(event, program);
        for (int button = 0; button < kButtons; ++button) {
            const PressOwner& press = buttonOwner_[button];
            if (event.buttons.test(static_cast<size_t>(button)) && press.routed && press.owner != InputOwner::Nobody)
                routed.owner = press.owner;
        }
        break;
    case Kind::Wheel: routed.owner = PointerOwner(event, program); break;
    case Kind::PointerLeft: routed.owner = InputOwner::Interface; break;
    case Kind::FocusLost:
    case Kind::FocusGained: routed.owner = program.takesInput ? InputOwner::Program : InputOwner::Interface; break;
    }
    return routed;
}

// A click, a turn of the wheel or a move: the interface's where the pointer
// was over one of its windows (or a popup or a held item has the mouse),
// the program's elsewhere and whenever it held the pointer.
InputOwner InputRouter::PointerOwner(const InputEvent& event, const ProgramInput& program) const
{
    if (!program.takesInput) return InputOwner::Interface;
    if (program.pointerHeld) return InputOwner::Program;
    if (holds_.modal != 0 || holds_.mouse) return InputOwner::Interface;
    const bool over = interfaceCounts_ && event.pointerKnown && event.pointerInWindow &&
                      platform::InterfaceWindowAt(event.x, event.y);
    return over ? InputOwner::Interface : InputOwner::Program;
}

// The interface sees every key and what is typed (it keeps the modifiers),
// the pointer while it is free, the clicks made with it then (and the
// release of each click it saw), the turns of the wheel it takes, and the
// focus coming and going.
bool InputRouter::FedToInterface(const RoutedEvent& routed) const
{
    const InputEvent& event = routed.event;
    switch (event.kind) {
    case Kind::KeyDown:
    case Kind::KeyUp:
    case Kind::Text: return routed.owner != InputOwner::Nobody;
    case Kind::ButtonDown: return routed.owner != InputOwner::Nobody && !routed.pointerHeld;
    case Kind::ButtonUp: return event.button >= 0 && event.button < kButtons && buttonFed_[event.button];
    case Kind::Motion:
    case Kind::PointerLeft: return !routed.pointerHeld;
    case Kind::Wheel: return routed.owner == InputOwner::Interface;
    case Kind::FocusLost:
    case Kind::FocusGained: return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Where a pass stops: after an event whose effect may change who takes the
// next ones, whoever took it.
// ---------------------------------------------------------------------------
bool InputRouter::MayChangeOwners(const RoutedEvent& routed, const ProgramInput& program, bool fed) const
{
    const InputEvent& event = routed.event;
    // A click the interface saw may open, close or move a window, start or
    // end typing, or hold an item; and it sees a press and its release only
    // in frames of their own.
    if (IsButton(event.kind) && fed) return true;
    if (routed.owner == InputOwner::Nobody) return false;
    // What the program does with an event, or because of one (Shift frees
    // the mouse whoever takes it), only the program knows.
    if (program.mayChangeOwners && program.mayChangeOwners(routed)) return true;
    if (routed.owner != InputOwner::Interface || event.kind != Kind::KeyDown) return false;
    if (holds_.popup) return true;  // any key may answer it
    return holds_.typing && (event.dik == kDikEnter || event.dik == kDikNumpadEnter || event.dik == kDikEscape ||
                             event.dik == kDikTab);
}

// ---------------------------------------------------------------------------
// Who took the presses: what is held is the input layer's, as each event
// carries it and as the events taken leave it.
// ---------------------------------------------------------------------------
void InputRouter::Follow(RoutedEvent& routed, bool fed)
{
    const InputEvent& event = routed.event;
    switch (event.kind) {
    case Kind::KeyDown:
    case Kind::KeyUp:
        if (event.scancode >= 0 && event.scancode < kKeys)
            keyOwner_[event.scancode] = PressOwner {event.kind == Kind::KeyDown, routed.owner};
        break;
    case Kind::ButtonDown:
    case Kind::ButtonUp:
        if (event.button >= 0 && event.button < kButtons) {
            const bool down = event.kind == Kind::ButtonDown;
            buttonOwner_[event.button] = PressOwner {down, routed.owner};
            buttonFed_[event.button] = down && fed;
        }
        if (event.kind == Kind::ButtonDown) runs_.NotePress(event, routed.owner != InputOwner::Nobody, pictures_);
        break;
    default: break;
    }
    routed.leftButton = event.buttons.test(0);
    routed.ctrl = event.held.ctrl;
    routed.shift = event.held.shift;
    routed.alt = event.held.alt;
    routed.space = event.held.space;
}

void InputRouter::ForgetPresses()
{
    std::fill(std::begin(keyOwner_), std::end(keyOwner_), PressOwner {});
    std::fill(std::begin(buttonOwner_), std::end(buttonOwner_), PressOwner {});
    std::fill(std::begin(buttonFed_), std::end(buttonFed_), false);
}

std::vector<InputCode> InputRouter::ProgramHeldKeys() const
{
    const std::bitset<platform::kScancodes> down = platform::InputAsTaken().keys;
    std::vector<std::pair<uint8_t, InputCode>> held;
    for (int key = 0; key < kKeys; ++key) {
        if (!down.test(static_cast<size_t>(key))) continue;
        if (!keyOwner_[key].routed || keyOwner_[key].owner != InputOwner::Program) continue;
        const uint8_t dik = dinput::DikFromScancode(key);
        const InputCode code = PressedKeyCodeOf(dik);
        if (code != 0) held.emplace_back(dik, code);
    }
    std::sort(held.begin(), held.end());
    held.erase(std::unique(held.begin(), held.end()), held.end());
    std::vector<InputCode> codes;
    for (const auto& key : held) codes.push_back(key.second);
    return codes;
}

bool InputRouter::ShiftHeld() const { return platform::InputAsTaken().modifiers.shift; }

// ---------------------------------------------------------------------------
// What a press was aimed at
// ---------------------------------------------------------------------------
bool InputRouter::AimedAtWhatIsGone(const InputEvent& press, const ProgramInput& program) const
{
    return pictures_.AimedAtWhatIsGone(press, program.view, program.takesInput && program.pointerHeld,
                                       runs_.OpenerFor(press));
}
