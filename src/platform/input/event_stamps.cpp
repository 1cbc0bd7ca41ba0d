// Index
//   - The stamp table
//   - What an X event tells
//   - The SDL events made of each X event
//   - Stamping as SDL queues
#include "platform/input/event_stamps.h"

#include <SDL.h>
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/extensions/XInput2.h>
#endif

#include <array>
#include <cmath>
#include <mutex>
#include <vector>

#include "platform/clock.h"
#include "platform/input/held_input.h"
#include "platform/input/server_clock.h"

namespace platform {

namespace {

// ---------------------------------------------------------------------------
// The stamp table
// ---------------------------------------------------------------------------

// SDL's timestamp field of a stamped event carries no time but the serial
// number of its stamp, marked by this bit; the stamp is kept by serial.
// SDL's queue holds fewer events than the table, so a serial's place is
// free again long before it comes round.
constexpr uint32_t kCarriesSerial = 0x80000000u;
constexpr uint32_t kKeptStamps = 65536;
// Keymaps the server reported and no drained event has handed over yet:
// a few at most (one per focus change or entry of the pointer).
constexpr uint32_t kKeptKeymaps = 16;

// ---------------------------------------------------------------------------
// What an X event tells
// ---------------------------------------------------------------------------

struct ServerEvent {
    enum class Kind {
        Other,          // nothing the stamps need
        KeyDown,
        KeyUp,
        ButtonDown,
        ButtonUp,
        Crossing,       // the pointer entered or left the window
        PointerMove,    // XInput 2's move: SDL queues its own move before it
        RawMove,        // a held mouse's move: the same, with no place
        KeyboardBack,   // the window gets the keyboard (FocusIn)
        Keymap,         // the keys down, as the window gets the focus or the pointer
    };
    Kind kind = Kind::Other;
    bool timed = false;
    uint32_t time = 0;  // the server's clock
    bool placed = false;
    int x = 0;
    int y = 0;
    unsigned keycode = 0;
    ServerKeymap keymap;
};

#if defined(SDL_VIDEO_DRIVER_X11)
// Another client's event (send_event) carries whatever time it was given.
void TimeFrom(ServerEvent& told, bool sent, Time time)
{
    told.timed = !sent;
    told.time = static_cast<uint32_t>(time);
}

void PlaceFrom(ServerEvent& told, bool sameScreen, double x, double y)
{
    told.placed = sameScreen;
    told.x = static_cast<int>(std::floor(x));
    told.y = static_cast<int>(std::floor(y));
}

ServerEvent Read(const XEvent& event)
{
    ServerEvent told;
    switch (event.type) {
    case KeyPress:
    case KeyRelease:
        told.kind = event.type == KeyPress ? ServerEvent::Kind::KeyDown : ServerEvent::Kind::KeyUp;
        TimeFrom(told, event.xkey.send_event, event.xkey.time);
        PlaceFrom(told, event.xkey.same_screen, event.xkey.x, event.xkey.y);
        told.keycode = event.xkey.keycode;
        break;
    case ButtonPress:
    case ButtonRelease:
        told.kind = event.type == ButtonPress ? ServerEvent::Kind::ButtonDown : ServerEvent::Kind::ButtonUp;
        TimeFrom(told, event.xbutton.send_event, event.xbutton.time);
        PlaceFrom(told, event.xbutton.same_screen, event.xbutton.x, event.xbutton.y);
        break;
    case EnterNotify:
    case LeaveNotify:
        told.kind = ServerEvent::Kind::Crossing;
        TimeFrom(told, event.xcrossing.send_event, event.xcrossing.time);
        PlaceFrom(told, event.xcrossing.same_screen, event.xcrossing.x, event.xcrossing.y);
        break;
    case FocusIn: told.kind = ServerEvent::Kind::KeyboardBack; break;
    case KeymapNotify:
        told.kind = ServerEvent::Kind::Keymap;
        // The first byte stands for keycodes 0 to 7, which no key has.
        for (unsigned keycode = 8; keycode < 256; ++keycode)
            told.keymap[keycode] = (event.xkeymap.key_vector[keycode / 8] >> (keycode % 8)) & 1;
        break;
    case GenericEvent: {
        // Its data is there only while SDL hands the event over, which is now.
        const XGenericEventCookie& cookie = event.xcookie;
        if (!cookie.data) break;
        if (cookie.evtype == XI_RawMotion) {
            const auto* raw = static_cast<const XIRawEvent*>(cookie.data);
            told.kind = ServerEvent::Kind::RawMove;
            TimeFrom(told, raw->send_event, raw->time);
        } else if (cookie.evtype == XI_Motion) {
            const auto* move = static_cast<const XIDeviceEvent*>(cookie.data);
            told.kind = ServerEvent::Kind::PointerMove;
            TimeFrom(told, move->send_event, move->time);
            PlaceFrom(told, true, move->event_x, move->event_y);
        }
        break;
    }
    default: break;
    }
    return told;
}
#endif

// ---------------------------------------------------------------------------
// The SDL events made of each X event
// ---------------------------------------------------------------------------

// The kinds of SDL event that X events are made into, as bits.
enum : uint32_t {
    kNone = 0,
    kKeyDown = 1u << 0,
    kKeyUp = 1u << 1,
    kText = 1u << 2,
    kButton = 1u << 3,
    kWheel = 1u << 4,
    kMove = 1u << 5,
    kCrossing = 1u << 6,
};

uint32_t KindOf(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN: return kKeyDown;
    case SDL_KEYUP: return kKeyUp;
    case SDL_TEXTINPUT: return kText;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return kButton;
    case SDL_MOUSEWHEEL: return kWheel;
    case SDL_MOUSEMOTION: return kMove;
    case SDL_WINDOWEVENT:
        return event.window.event == SDL_WINDOWEVENT_ENTER || event.window.event == SDL_WINDOWEVENT_LEAVE ? kCrossing
                                                                                                         : kNone;
    default: return kNone;
    }
}

struct Stamp {
    uint32_t time = 0;
    bool placed = false;
    int x = 0;
    int y = 0;
    uint16_t keycode = 0;
    bool heldBefore = false;
    uint8_t keymapBefore = 0;  // 1 + its place among the kept keymaps; 0 for none
};

struct Stamps {
    std::mutex lock;  // SDL stamps on whichever thread queues
    bool on = false;
    ServerClock clock;
    uint32_t nextSerial = 0;
    std::array<Stamp, kKeptStamps> table {};

    // What SDL makes of the X event it handed over last follows it: the
    // kinds still to come (each once; text only after its key), with that
    // event's stamp. Any other input event ends it. As the window gets the
    // keyboard SDL presses, on its own, the modifiers the server has down:
    // any number of keys, each held from before.
    uint32_t runKinds = kNone;
    Stamp run;
    bool runOfFocus = false;

    // XInput 2 moves come the other way round: SDL queues its move, then
    // hands over the X event. A held mouse's raw move tells the time; the
    // pointer's move after it, the place.
    std::vector<uint32_t> movesAwaitingTime;
    std::vector<uint32_t> movesAwaitingPlace;

    // The server's keymaps, each handed over with the first SDL event
    // queued after it (or once everything queued is drained), so that it
    // holds from where it was told.
    std::array<ServerKeymap, kKeptKeymaps> keymaps {};
    uint32_t keymapsTold = 0;
    bool keymapWaiting = false;
};

Stamps& State()
{
    static Stamps stamps;
    return stamps;
}

Stamp& Entry(Stamps& stamps, uint32_t serial) { return stamps.table[serial % kKeptStamps]; }

// Serials count within the bits the timestamp field leaves them. A keymap
// still waiting is handed over with this event.
uint32_t NewSerial(Stamps& stamps, Stamp stamp, SDL_Event& event)
{
    const uint32_t serial = stamps.nextSerial;
    stamps.nextSerial = (serial + 1) & ~kCarriesSerial;
    if (stamps.keymapWaiting) {
        stamp.keymapBefore = static_cast<uint8_t>(1 + (stamps.keymapsTold - 1) % kKeptKeymaps);
        stamps.keymapWaiting = false;
    }
    Entry(stamps, serial) = stamp;
    event.common.timestamp = kCarriesSerial | serial;
    return serial;
}

// A serial noted as awaiting may have been drained, and its place in the
// table taken again, long ago.
bool Recent(const Stamps& stamps, uint32_t serial)
{
    return ((stamps.nextSerial - serial) & ~kCarriesSerial) < kKeptStamps / 2;
}

void NoteServerEvent(Stamps& stamps, const ServerEvent& told, uint32_t now)
{
    Stamp stamp;
    stamp.time = told.timed ? stamps.clock.TimeOf(told.time, now) : now;
    stamp.placed = told.placed;
    stamp.x = told.x;
    stamp.y = told.y;
    stamps.runKinds = kNone;
    stamps.runOfFocus = false;
    stamps.run = stamp;
    using Kind = ServerEvent::Kind;
    switch (told.kind) {
    case Kind::KeyDown:
        stamps.runKinds = kKeyDown;
        stamps.run.keycode = static_cast<uint16_t>(told.keycode % kServerKeycodes);
        break;
    case Kind::KeyUp:
        stamps.runKinds = kKeyUp;
        stamps.run.keycode = static_cast<uint16_t>(told.keycode % kServerKeycodes);
        break;
    case Kind::ButtonDown: stamps.runKinds = kButton | kWheel; break;
    case Kind::ButtonUp: stamps.runKinds = kButton; break;
    case Kind::Crossing: stamps.runKinds = kCrossing | kMove; break;
    case Kind::KeyboardBack:
        stamps.runKinds = kKeyDown | kKeyUp;
        stamps.runOfFocus = true;
        break;
    case Kind::Keymap:
        stamps.keymaps[stamps.keymapsTold++ % kKeptKeymaps] = told.keymap;
        stamps.keymapWaiting = true;
        break;
    case Kind::RawMove:
        for (const uint32_t serial : stamps.movesAwaitingTime)
            if (Recent(stamps, serial)) Entry(stamps, serial).time = stamp.time;
        stamps.movesAwaitingPlace.swap(stamps.movesAwaitingTime);
        stamps.movesAwaitingTime.clear();
        break;
    case Kind::PointerMove:
        for (const uint32_t serial : stamps.movesAwaitingTime)
            if (Recent(stamps, serial)) Entry(stamps, serial) = stamp;
        for (const uint32_t serial : stamps.movesAwaitingPlace) {
            if (!Recent(stamps, serial)) continue;
            Entry(stamps, serial).placed = true;
            Entry(stamps, serial).x = stamp.x;
            Entry(stamps, serial).y = stamp.y;
        }
        stamps.movesAwaitingTime.clear();
        stamps.movesAwaitingPlace.clear();
        break;
    case Kind::Other: break;
    }
}

void StampSdlEvent(Stamps& stamps, SDL_Event& event, uint32_t now)
{
    const uint32_t kind = KindOf(event);
    Stamp stamp;
    stamp.time = now;
    bool awaits = false;
    if (kind != kNone && (stamps.runKinds & kind)) {
        stamp = stamps.run;
        if (stamps.runOfFocus) {
            // SDL's own key-ups here are keys let go while another window had the keyboard.
            stamp.heldBefore = kind == kKeyDown;
        } else {
            stamps.runKinds &= kind == kButton || kind == kWheel ? ~(kButton | kWheel) : ~kind;
            if (kind == kKeyDown) stamps.runKinds |= kText;
        }
    } else if (kind != kNone) {
        // A move may be made of an X event still to come, which then tells
        // when and where; until it does, SDL's place stands.
        stamps.runKinds = kNone;
        awaits = kind == kMove;
    }
    const uint32_t serial = NewSerial(stamps, stamp, event);
    if (awaits) stamps.movesAwaitingTime.push_back(serial);
}

// ---------------------------------------------------------------------------
// Stamping as SDL queues
// ---------------------------------------------------------------------------

// Called by SDL for every event it is about to queue, on the thread that
// queues it: the main thread as it drains the system's events, any thread
// that pushes one.
int StampEvent(void*, SDL_Event* event)
{
    Stamps& stamps = State();
    const uint32_t now = TimeGetTime();
    const std::lock_guard<std::mutex> guard(stamps.lock);
    if (event->type == SDL_SYSWMEVENT) {
#if defined(SDL_VIDEO_DRIVER_X11)
        const SDL_SysWMmsg* message = event->syswm.msg;
        if (message && message->subsystem == SDL_SYSWM_X11) NoteServerEvent(stamps, Read(message->msg.x11.event), now);
#endif
        return 0;  // read here; nothing else wants them queued
    }
    StampSdlEvent(stamps, *event, now);
    return 1;
}

}  // namespace

void StartStampingEvents()
{
    Stamps& stamps = State();
    {
        const std::lock_guard<std::mutex> guard(stamps.lock);
        stamps.on = true;
        stamps.clock.Forget();
        stamps.runKinds = kNone;
        stamps.runOfFocus = false;
        stamps.movesAwaitingTime.clear();
        stamps.movesAwaitingPlace.clear();
        stamps.keymapWaiting = false;
    }
    // SDL holds a lock of its own while it calls the filter: set it with
    // ours released.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    SDL_SetEventFilter(StampEvent, nullptr);
}

void StopStampingEvents()
{
    Stamps& stamps = State();
    {
        const std::lock_guard<std::mutex> guard(stamps.lock);
        if (!stamps.on) return;
        stamps.on = false;
    }
    SDL_SetEventFilter(nullptr, nullptr);
    SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
}

void NoteEventsDrained()
{
    Stamps& stamps = State();
    bool keymapWaiting = false;
    ServerKeymap keymap;
    {
        const std::lock_guard<std::mutex> guard(stamps.lock);
        stamps.runKinds = kNone;
        stamps.runOfFocus = false;
        keymapWaiting = stamps.keymapWaiting;
        keymap = stamps.keymaps[(stamps.keymapsTold - 1) % kKeptKeymaps];
        stamps.keymapWaiting = false;
    }
    // Told after everything drained so far.
    if (keymapWaiting) TakeServerKeymap(keymap);
}

EventStamp StampOf(const SDL_Event& event)
{
    const uint32_t timestamp = event.common.timestamp;
    EventStamp told;
    if (!(timestamp & kCarriesSerial)) {
        told.time = TimeGetTime();
        return told;
    }
    Stamps& stamps = State();
    const std::lock_guard<std::mutex> guard(stamps.lock);
    const Stamp& stamp = Entry(stamps, timestamp & ~kCarriesSerial);
    told.time = stamp.time;
    told.placed = stamp.placed;
    told.x = stamp.x;
    told.y = stamp.y;
    told.keycode = stamp.keycode;
    told.heldBefore = stamp.heldBefore;
    told.keymapBefore = stamp.keymapBefore != 0;
    if (told.keymapBefore) told.keymap = stamps.keymaps[stamp.keymapBefore - 1u];
    return told;
}

void StampAsMadeNow(SDL_Event& event)
{
    Stamps& stamps = State();
    const uint32_t now = TimeGetTime();
    const std::lock_guard<std::mutex> guard(stamps.lock);
    NewSerial(stamps, Stamp {now, false, 0, 0}, event);
}

}  // namespace platform
