// Images onto windows: XPutImage copies a rectangle of a client-side image
// into the window's backing bitmap, and only that rectangle is copied to
// the screen with the next drawing shown. A ZPixmap's pixels are pixel
// values; an XYBitmap's set bits take the GC's foreground, its clear bits
// the background. (The layer's own copy is already a memory copy: it offers
// no shared-memory transport, see images.cpp.)

#include "emulation.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// A 32-bit DIB whose masks read each pixel as the layer's pixel values do
// (0x00BBGGRR, a COLORREF), so an image goes out without conversion.
struct PixelValueBitmapInfo {
    BITMAPINFOHEADER header;
    DWORD masks[3];  // red, green, blue
};

// A one-bit DIB: bit 0 takes the first colour, bit 1 the second.
struct TwoColourBitmapInfo {
    BITMAPINFOHEADER header;
    RGBQUAD colours[2];
};

RGBQUAD quad_of(COLORREF colour) {
    return RGBQUAD{GetBValue(colour), GetGValue(colour), GetRValue(colour), 0};
}

// The bits of a byte in the opposite order.
struct ReversedBytes {
    uint8_t of[256];
    ReversedBytes() {
        for (int byte = 0; byte < 256; ++byte) {
            uint8_t r = 0;
            for (int i = 0; i < 8; ++i)
                if (byte >> i & 1) r = static_cast<uint8_t>(r | 0x80 >> i);
            of[byte] = r;
        }
    }
};

// Rows y0 .. y0 + h of a bitmap as a DIB wants them: the leftmost pixel in
// the highest bit, rows a multiple of 4 bytes apart. An image in that order
// already is used as it stands; one with the leftmost pixel in the lowest
// bit is turned around into `scratch`.
const char* dib_rows(const XImage* image, int y0, int h, std::vector<uint8_t>& scratch) {
    const char* rows = image->data + static_cast<size_t>(y0) * image->bytes_per_line;
    if (image->bitmap_bit_order == MSBFirst && image->bytes_per_line % 4 == 0) return rows;
    static const ReversedBytes reversed;
    const int line = (image->width + 31) / 32 * 4;
    const int used = (image->width + 7) / 8;
    scratch.assign(static_cast<size_t>(line) * h, 0);
    for (int row = 0; row < h; ++row) {
        const uint8_t* from = reinterpret_cast<const uint8_t*>(rows) + static_cast<size_t>(row) * image->bytes_per_line;
        uint8_t* to = scratch.data() + static_cast<size_t>(row) * line;
        if (image->bitmap_bit_order == MSBFirst)
            std::copy(from, from + used, to);
        else
            for (int i = 0; i < used; ++i) to[i] = reversed.of[from[i]];
    }
    return reinterpret_cast<const char*>(scratch.data());
}

void put_bitmap(X11Wnd* window, const X11GC* gc, const XImage* image, int x0, int y0, int dest_x, int dest_y,
                int w, int h) {
    TwoColourBitmapInfo info{};
    info.header.biSize = sizeof info.header;
    info.header.biWidth = image->width;
    info.header.biHeight = -h;
    info.header.biPlanes = 1;
    info.header.biBitCount = 1;
    info.header.biCompression = BI_RGB;
    info.header.biClrUsed = 2;
    info.colours[0] = quad_of(gc ? gc->background : 0);
    info.colours[1] = quad_of(gc ? gc->foreground : 0);
    static std::vector<uint8_t> scratch;
    const char* rows = dib_rows(image, y0, h, scratch);
    StretchDIBits(window->memory_dc, dest_x, dest_y, w, h, x0, 0, w, h, rows,
                  reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
}

}  // namespace

extern "C" {

int XPutImage(Display*, Drawable d, GC gc, XImage* image, int src_x, int src_y, int dest_x, int dest_y,
              unsigned int width, unsigned int height) {
    X11Wnd* window = window_of(d);
    if (!window || !window->memory_dc || !image || !image->data) return 0;
    const bool bitmap = image->format == XYBitmap && image->bits_per_pixel == 1;
    if (!bitmap && image->bits_per_pixel != 32) return 0;
    // The source rectangle is cut to the image, the destination moving with it.
    int x0 = std::max(src_x, 0), y0 = std::max(src_y, 0);
    int x1 = std::min(src_x + static_cast<int>(width), image->width);
    int y1 = std::min(src_y + static_cast<int>(height), image->height);
    if (x0 >= x1 || y0 >= y1) return 0;
    dest_x += x0 - src_x;
    dest_y += y0 - src_y;
    int w = x1 - x0, h = y1 - y0;

    if (bitmap) {
        put_bitmap(window, gc_of(gc), image, x0, y0, dest_x, dest_y, w, h);
        window->MarkDrawn(RECT{dest_x, dest_y, dest_x + w, dest_y + h});
        return 0;
    }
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
