#include "platform/presented_picture.h"

#include <SDL.h>

#include <cstdint>

#include "platform/window_internal.h"

namespace platform {

PictureRect FitPicture(int areaWidth, int areaHeight, int pictureWidth, int pictureHeight)
{
    PictureRect rect {0, 0, areaWidth, areaHeight};
    if (areaWidth <= 0 || areaHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0) return rect;
    // Compared as products, so a picture of exactly the area's shape fills it
    // to the last pixel.
    const int64_t byWidth = int64_t {areaWidth} * pictureHeight;
    const int64_t byHeight = int64_t {areaHeight} * pictureWidth;
    if (byWidth <= byHeight) {
        // The area is relatively taller: full width, bars above and below.
        rect.height = static_cast<int>((byWidth + pictureWidth / 2) / pictureWidth);
        rect.y = (areaHeight - rect.height) / 2;
    } else {
        rect.width = static_cast<int>((byHeight + pictureHeight / 2) / pictureHeight);
        rect.x = (areaWidth - rect.width) / 2;
    }
    return rect;
}

bool PresentedPictureRect(Window* window, PictureRect* rect)
{
    SDL_Window* sdl = SdlWindowOf(window);
    int drawableWidth = 0, drawableHeight = 0, width = 0, height = 0;
    if (!sdl || !GetBackBufferSize(window, &width, &height)) return false;
    SDL_GL_GetDrawableSize(sdl, &drawableWidth, &drawableHeight);
    if (drawableWidth <= 0 || drawableHeight <= 0) return false;
    *rect = FitPicture(drawableWidth, drawableHeight, width, height);
    return true;
}

bool WindowPointInBackBuffer(Window* window, double windowX, double windowY, double* x, double* y)
{
    SDL_Window* sdl = SdlWindowOf(window);
    PictureRect picture;
    int windowWidth = 0, windowHeight = 0, drawableWidth = 0, drawableHeight = 0, width = 0, height = 0;
    if (!sdl || !PresentedPictureRect(window, &picture) || !GetBackBufferSize(window, &width, &height)) return false;
    SDL_GetWindowSize(sdl, &windowWidth, &windowHeight);
    SDL_GL_GetDrawableSize(sdl, &drawableWidth, &drawableHeight);
    if (windowWidth <= 0 || windowHeight <= 0 || picture.width <= 0 || picture.height <= 0) return false;
    // Window coordinates to drawable pixels (they differ on a high-density
    // display), then into the picture.
    const double drawableX = windowX * drawableWidth / windowWidth;
    const double drawableY = windowY * drawableHeight / windowHeight;
    *x = (drawableX - picture.x) * width / picture.width;
    *y = (drawableY - picture.y) * height / picture.height;
    return true;
}

}  // namespace platform
