/*
 * Asks the X server directly for the pointer's place and for which keys are down, by calling Xlib
 * functions found in the libX11 that SDL already has loaded, on the Display and window SDL reports
 * for the given window. Each query returns false when SDL has no X11 driver, the window is not on
 * X11, or the Xlib function cannot be found. Each function is looked up once and kept in a static.
 * The keymap query first checks for a function set through SetServerKeymapStandIn; while one is
 * set, its answer is used and the server is not asked.
 */
#include "platform/input/server_queries.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <utility>

namespace platform {

namespace {

std::function<ServerKeymap()>& KeymapStandIn()
{
    static std::function<ServerKeymap()> standIn;
    return standIn;
}

#if defined(SDL_VIDEO_DRIVER_X11)
// SDL hands out its connection but has no call that asks the server; Xlib,
// which SDL has loaded, does.
void* XlibCall(const char* name)
{
    // RTLD_NOLOAD only finds a libX11 already in the process and never loads one, so without SDL's
    // copy every lookup gives null.
    static void* const xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    return xlib ? dlsym(xlib, name) : nullptr;
}

bool ConnectionOf(SDL_Window* window, SDL_SysWMinfo* info)
{
    SDL_VERSION(&info->version);
    return window && SDL_GetWindowWMInfo(window, info) && info->subsystem == SDL_SYSWM_X11;
}
#endif

}  // namespace

bool ServerPointerIn(SDL_Window* window, int* x, int* y)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    if (!ConnectionOf(window, &info)) return false;
    using QueryPointer = Bool (*)(Display*, ::Window, ::Window*, ::Window*, int*, int*, int*, int*, unsigned int*);
    // Looked up on the first call only; a null result stays null for the rest of the run.
    static const auto query = reinterpret_cast<QueryPointer>(XlibCall("XQueryPointer"));
    if (!query) return false;
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0;
    unsigned int buttons = 0;
    return query(info.info.x11.display, info.info.x11.window, &root, &child, &rootX, &rootY, x, y, &buttons) != 0;
#else
    (void)window;
    (void)x;
    (void)y;
    return false;
#endif
}

bool AskServerForKeymap(SDL_Window* window, ServerKeymap* down)
{
    // Checked before the window, so the function set for tests answers even with no window or X
    // server.
    if (KeymapStandIn()) {
        *down = KeymapStandIn()();
        return true;
    }
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    if (!ConnectionOf(window, &info)) return false;
    using QueryKeymap = int (*)(Display*, char[32]);
    static const auto query = reinterpret_cast<QueryKeymap>(XlibCall("XQueryKeymap"));
    if (!query) return false;
    char keys[32] = {};
    query(info.info.x11.display, keys);
    down->reset();
    // XQueryKeymap packs one bit per keycode into 32 bytes, lowest bit first: keycode 38 is bit 6
    // of byte 4.
    for (unsigned keycode = 0; keycode < kServerKeycodes; ++keycode)
        (*down)[keycode] = (keys[keycode / 8] >> (keycode % 8)) & 1;
    return true;
#else
    (void)window;
    (void)down;
    return false;
#endif
}

void SetServerKeymapStandIn(std::function<ServerKeymap()> standIn) { KeymapStandIn() = std::move(standIn); }

}  // namespace platform
