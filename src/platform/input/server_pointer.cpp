#include "platform/input/server_pointer.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

namespace platform {

bool ServerPointerIn(SDL_Window* window, int* x, int* y)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    // SDL hands out its connection but has no call that asks the server;
    // Xlib, which SDL has loaded, does.
    using QueryPointer = Bool (*)(Display*, ::Window, ::Window*, ::Window*, int*, int*, int*, int*, unsigned int*);
    static const QueryPointer query = [] {
        void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        return xlib ? reinterpret_cast<QueryPointer>(dlsym(xlib, "XQueryPointer")) : nullptr;
    }();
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

}  // namespace platform
