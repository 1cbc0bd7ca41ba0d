// Where the back buffer's picture is shown in its window. Present draws it
// there and the pointer is mapped back through the same rectangle, so a
// click lands on what is drawn under it, whatever size the window has (a
// full-screen window over a monitor of another shape, a window the system
// resized). Only src/platform/ includes this.
#pragma once

#include "platform/window.h"

namespace platform {

// A rectangle in the window's drawable pixels, y counted from the top.
struct PictureRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// The largest rectangle of the picture's shape that fits the area, centred:
// a picture of another shape leaves black bars beside or above and below it,
// never a stretched picture. An empty area or picture gives the whole area.
PictureRect FitPicture(int areaWidth, int areaHeight, int pictureWidth, int pictureHeight);

// Where the window shows its back buffer now (the drawable size and the back
// buffer size of GetBackBufferSize). False for a window that is gone or has
// no size.
bool PresentedPictureRect(Window* window, PictureRect* rect);

// A position in window coordinates in back-buffer pixels (not rounded). A
// position in a bar maps outside 0..size of the back buffer.
bool WindowPointInBackBuffer(Window* window, double windowX, double windowY, double* x, double* y);

}  // namespace platform
