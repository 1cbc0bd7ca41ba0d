#include "platform/input/input_log.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/input/event_stamps.h"
#include "platform/input/scan_codes.h"
#include "platform/input/server_queries.h"
#include "platform/window_internal.h"

namespace platform {

namespace {

// Message boxes remembered at once; an older one's time is long past.
constexpr size_t kSilencedSpans = 8;

struct Span {
    uint32_t from = 0;
    uint32_t to = 0;
};

struct InputLog {
    std::deque<InputEvent> pending;
    uint32_t lastSequence = 0;
    uint32_t generation = 0;
    std::vector<Span> silenced;
};

InputLog& Log()
{
    static InputLog log;
    return log;
}

// SDL numbers buttons 1 left, 2 middle, 3 right, 4 and 5 the side buttons;
// DirectInput 0 left, 1 right, 2 middle, then the rest in order, up to its
// eight. A mouse may have more: those are none of DirectInput's.
int DirectInputButton(int sdlButton)
{
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: break;
    }
    return sdlButton >= 4 && sdlButton <= kMouseButtons ? sdlButton - 1 : -1;
}

bool Silenced(uint32_t made)
{
    for (const Span& span : Log().silenced)
        if (made - span.from <= span.to - span.from) return true;  // unsigned: right across the clock's wrap
    return false;
}

// What a message box silences: everything done to the window but letting go.
bool StartsSomething(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL:
    case SDL_TEXTINPUT: return true;
    default: return false;
    }
}

// Fills `record` for an SDL event that is input; false for anything else,
// and for a change to the state a key or button already has. A key that
// goes down silenced, or that the system reports repeating though no press
// of it was seen, is held from before.
bool Describe(const SDL_Event& event, const EventStamp& stamp, bool silenced, InputEvent& record)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const int scancode = event.key.keysym.scancode;
        const bool news = event.type == SDL_KEYDOWN
                              ? NoteKeyDown(scancode, stamp.keycode, silenced || stamp.heldBefore || event.key.repeat != 0)
                              : NoteKeyUp(scancode, stamp.keycode);
        if (!news) return false;
        record.kind = event.type == SDL_KEYDOWN ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
        record.scancode = scancode;
        record.dik = dinput::DikFromScancode(scancode);
        return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const int button = DirectInputButton(event.button.button);
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        if (button < 0 || !NoteButton(button, down)) return false;
        record.kind = down ? InputEvent::Kind::ButtonDown : InputEvent::Kind::ButtonUp;
        record.button = button;
        return true;
    }
    case SDL_MOUSEMOTION:
        record.kind = InputEvent::Kind::Motion;
        record.dx = event.motion.xrel;
        record.dy = event.motion.yrel;
        return true;
    case SDL_MOUSEWHEEL:
        if (event.wheel.y == 0) return false;
        record.kind = InputEvent::Kind::Wheel;
        record.dy = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        return true;
    case SDL_TEXTINPUT:
        record.kind = InputEvent::Kind::Text;
        std::memcpy(record.text, event.text.text, sizeof record.text - 1);  // the last byte stays 0
        return record.text[0] != '\0';
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_LEAVE: record.kind = InputEvent::Kind::PointerLeft; return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            NoteFocus(true);
            record.kind = InputEvent::Kind::FocusGained;
            return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            NoteFocus(false);
            record.kind = InputEvent::Kind::FocusLost;
            return true;
        default: return false;
        }
    default:
        return false;
    }
}

int32_t AddSaturated(int32_t total, int32_t amount)
{
    const int64_t sum = int64_t{total} + amount;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// A move after a move, or a turn of the wheel after a turn the same way,
// joins the one before it: what lies between two other events is their sum,
// made and ending where the last of them did. Turns back and forth stay
// apart: a list scrolled to its end stops there, so notches that meet it
// are not undone by those turned back after them.
bool MergeIntoLast(const InputEvent& record)
{
    std::deque<InputEvent>& pending = Log().pending;
    if (pending.empty()) return false;
    InputEvent& last = pending.back();
    if (last.kind != record.kind) return false;
    if (record.kind != InputEvent::Kind::Motion && record.kind != InputEvent::Kind::Wheel) return false;
    if (record.kind == InputEvent::Kind::Wheel && (last.dy < 0) != (record.dy < 0)) return false;
    const int32_t dx = AddSaturated(last.dx, record.dx);
    const int32_t dy = AddSaturated(last.dy, record.dy);
    last = record;
    last.dx = dx;
    last.dy = dy;
    return true;
}

// Numbers the record, notes what is held with it, and keeps it.
void Keep(InputEvent record, const std::function<void(const InputEvent&)>& recorded)
{
    record.sequence = ++Log().lastSequence;
    record.held = ModifiersHeld();
    record.buttons = ButtonsHeld();
    if (!MergeIntoLast(record)) Log().pending.push_back(record);
    if (recorded) recorded(record);
}

// Keys and buttons let go in another window are never reported to this one:
// they are let go here as the focus goes, so what follows the loss holds
// nothing of before it.
void LetGoOfEverything(InputEvent base, const std::function<void(const InputEvent&)>& recorded)
{
    for (int scancode = 0; scancode < kScancodes; ++scancode) {
        if (HoldOf(scancode) == KeyHold::Up || !NoteKeyUp(scancode, 0)) continue;
        InputEvent release = base;
        release.kind = InputEvent::Kind::KeyUp;
        release.scancode = scancode;
        release.dik = dinput::DikFromScancode(scancode);
        Keep(release, recorded);
    }
    for (int button = 0; button < kMouseButtons; ++button) {
        if (!ButtonHeld(button)) continue;
        NoteButton(button, false);
        InputEvent release = base;
        release.kind = InputEvent::Kind::ButtonUp;
        release.button = button;
        Keep(release, recorded);
    }
}

}  // namespace

void RecordInputEvent(const SDL_Event& event, const EventStamp& stamp, const PointerPlace& pointer,
                      const std::function<void(const InputEvent&)>& recorded)
{
    // What the server reported before this event was made holds for it.
    if (stamp.keymapBefore) TakeServerKeymap(stamp.keymap);
    const bool silenced = StartsSomething(event) && Silenced(stamp.time);
    // A silenced key still goes down: what repeats it afterwards is no press.
    if (silenced && event.type != SDL_KEYDOWN) return;
    InputEvent record;
    record.time = stamp.time;
    record.pointerKnown = pointer.known;
    record.pointerInWindow = pointer.inWindow;
    record.x = pointer.x;
    record.y = pointer.y;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
        LetGoOfEverything(record, recorded);
    if (Describe(event, stamp, silenced, record)) Keep(record, recorded);
}

const std::deque<InputEvent>& PendingInputEvents() { return Log().pending; }

void TakeInputEvents(size_t count)
{
    std::deque<InputEvent>& pending = Log().pending;
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(std::min(count, pending.size())));
}

uint32_t InputLogGeneration() { return Log().generation; }

void NoteMessageBoxAnswered(uint32_t from, uint32_t to)
{
    std::vector<Span>& silenced = Log().silenced;
    if (silenced.size() >= kSilencedSpans) silenced.erase(silenced.begin());
    silenced.push_back({from, to});
    // Asked now, before anything made meanwhile is drained: a key down now
    // was pressed before the box went, however its events are timed.
    ServerKeymap down;
    if (AskServerForKeymap(SdlWindowOf(GetMainWindow()), &down)) TakeServerKeymap(down);
}

void ForgetRecordedInput()
{
    InputLog& log = Log();
    log.pending.clear();
    log.silenced.clear();
    ForgetHeldInput();
    ++log.generation;
}

}  // namespace platform
