// Images onto windows: XPutImage copies a rectangle of a client-side image
// into the window's backing bitmap, and only that rectangle is copied to
// the screen with the next drawing shown. (The layer's own copy is already
// a memory copy: it offers no shared-memory transport, see images.cpp.)

#include "emulation.h"

#include <algorithm>

namespace {

// A 32-bit DIB whose masks read each pixel as the layer's pixel values do
// (0x00BBGGRR, a COLORREF), so an image goes out without conversion.
struct PixelValueBitmapInfo {
    BITMAPINFOHEADER header;
    DWORD masks[3];  // red, green, blue
};

}  // namespace

extern "C" {

int XPutImage(Display*, Drawable d, GC, XImage* image, int src_x, int src_y, int dest_x, int dest_y,
              unsigned int width, unsigned int height) {
    X11Wnd* window = window_of(d);
    if (!window || !window->memory_dc || !image || !image->data || image->bits_per_pixel != 32)
        return 0;
    // The source rectangle is cut to the image, the destination moving with it.
    int x0 = std::max(src_x, 0), y0 = std::max(src_y, 0);
    int x1 = std::min(src_x + static_cast<int>(width), image->width);
    int y1 = std::min(src_y + static_cast<int>(height), image->height);
    if (x0 >= x1 || y0 >= y1) return 0;
    dest_x += x0 - src_x;
    dest_y += y0 - src_y;
    int w = x1 - x0, h = y1 - y0;

    PixelValueBitmapInfo info{};
    info.header.biSize = sizeof info.header;
    info.header.biWidth = image->bytes_per_line / 4;
    info.header.biHeight = -h;  // top-down: the first row in memory is the top one
    info.header.biPlanes = 1;
    info.header.biBitCount = 32;
    info.header.biCompression = BI_BITFIELDS;
    info.masks[0] = 0x0000FF;
    info.masks[1] = 0x00FF00;
    info.masks[2] = 0xFF0000;
    const char* rows = image->data + static_cast<size_t>(y0) * image->bytes_per_line;
    StretchDIBits(window->memory_dc, dest_x, dest_y, w, h, x0, 0, w, h, rows,
                  reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
    window->MarkDrawn(RECT{dest_x, dest_y, dest_x + w, dest_y + h});
    return 0;
}

}  // extern "C"
