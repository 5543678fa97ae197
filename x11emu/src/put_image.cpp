// Images onto windows: XPutImage writes a rectangle of a client-side image
// straight into the rows of the window's backing store, and only that
// rectangle is copied to the screen with the next drawing shown.

#include "emulation.h"

#include <algorithm>

namespace {

// A pixel value (0x00BBGGRR, a COLORREF) in the backing store's layout
// (0x00RRGGBB). Written as shifts and masks so that the loop below
// compiles to vector code.
inline uint32_t display_pixel(uint32_t value) {
    return (value & 0xFF) << 16 | (value & 0xFF00) | (value >> 16 & 0xFF);
}

}  // namespace

void X11Wnd::WriteImage(const XImage* image, int src_x, int src_y, int dest_x, int dest_y, int width,
                        int height) {
    // The source rectangle is cut to the image and the destination to the
    // backing store, each moving the other with it.
    int x0 = std::max({src_x, 0, src_x - dest_x});
    int y0 = std::max({src_y, 0, src_y - dest_y});
    int x1 = std::min({src_x + width, image->width, src_x - dest_x + backing_width});
    int y1 = std::min({src_y + height, image->height, src_y - dest_y + backing_height});
    if (x0 >= x1 || y0 >= y1) return;
    dest_x += x0 - src_x;
    dest_y += y0 - src_y;
    // GDI may still hold drawing for the bitmap that must land first.
    GdiFlush();
    for (int y = y0; y < y1; ++y) {
        const uint32_t* from = reinterpret_cast<const uint32_t*>(
                                   image->data + static_cast<size_t>(y) * image->bytes_per_line) +
                               x0;
        uint32_t* to = backing_pixels + static_cast<size_t>(dest_y + y - y0) * backing_width + dest_x;
        for (int i = 0; i < x1 - x0; ++i) to[i] = display_pixel(from[i]);
    }
    MarkDrawn(RECT{dest_x, dest_y, dest_x + (x1 - x0), dest_y + (y1 - y0)});
}

extern "C" {

int XPutImage(Display*, Drawable d, GC, XImage* image, int src_x, int src_y, int dest_x, int dest_y,
              unsigned int width, unsigned int height) {
    X11Wnd* window = window_of(d);
    if (!window || !window->backing_pixels || !image || !image->data || image->bits_per_pixel != 32)
        return 0;
    window->WriteImage(image, src_x, src_y, dest_x, dest_y, static_cast<int>(width),
                       static_cast<int>(height));
    return 0;
}

}  // extern "C"
