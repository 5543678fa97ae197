// The picture of the life window kept on the client: one bit per pixel, set
// where the pixel is lit (a live cell or the grid), since the window shows
// only those two colours. The cell display paints cells and the grid into it
// and sends only the bands that changed, as a bitmap that the server draws
// with gc_cell (its foreground for set bits, its background for clear ones),
// through shared memory where the X server offers it, else with XPutImage.
// Marks drawn over the cells (the pattern's anchor, the box outline) and
// texts go to the window directly.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <vector>

// Rows of pixels in one band of the change record.
constexpr int image_band_height = 16;
// Tiles of a band in the change record, one bit each.
constexpr int image_band_tiles = 64;

struct LifeImage {
    int width, height;  // the life window's size in pixels; 0 before the first fit
    int stride;         // bytes a row, a multiple of 4
    // Row-major rows of `stride` bytes; pixel x of a row is bit x % 8 of its
    // byte x / 8 (the leftmost pixel in the lowest bit).
    uint8_t* bits;
    // An XYBitmap: over `bits` when sent with XPutImage; in a shared segment
    // when shared, where the bands to send are copied first, so that the
    // server never reads a picture that is being painted.
    XImage* image;
    bool shared;
    XShmSegmentInfo segment;
    int completion_type;  // the event type of the server's ShmCompletion
    bool in_flight;       // a shared send whose completion has not come back
    unsigned long pictures_sent;  // sends that had changes to send
    unsigned long clears;         // times the whole picture went dark (or was made anew)
    // Tiles changed in each band since the last send: bit t for the
    // columns [t << tile_shift, (t + 1) << tile_shift). A tile is at least
    // 64 pixels wide, more in a picture wider than 64 of those, and never
    // splits a box of cells at an aligned origin (whose pixels start at a
    // multiple of their width, at most 16).
    int tile_shift;
    std::vector<uint64_t> band_tiles;
};

extern LifeImage life_image;

// Records a rectangle (clipped) as changed without touching it.
inline void mark_image_changed(int x, int y, int w, int h) {
    LifeImage& li = life_image;
    const int x1 = x + w < li.width ? x + w : li.width, y1 = y + h < li.height ? y + h : li.height;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    if (x >= x1 || y >= y1) return;
    const int first = x >> li.tile_shift, last = (x1 - 1) >> li.tile_shift;
    const uint64_t tiles = (~0ull >> (63 - last)) & (~0ull << first);
    for (int band = y / image_band_height; band <= (y1 - 1) / image_band_height; ++band) li.band_tiles[band] |= tiles;
}

// Makes the image the given size when it is not: a dark picture, all of it
// to be sent.
void fit_life_image(int width, int height);

// Dark everywhere, all of it to be sent.
void clear_life_image();

// Lights or darkens a rectangle, clipped to the image, and records it as
// changed.
void fill_image(int x, int y, int w, int h, bool lit);

// The same without recording: for a caller that records a larger
// rectangle once.
void paint_image(int x, int y, int w, int h, bool lit);


// Sends the changed bands to the life window and forgets them.
void send_image_changes();

// Whether offer_image_changes would send now: through XPutImage always,
// through shared memory once the server has drawn the last picture.
bool image_sendable();

// The same if the server has drawn the last picture sent this way, else
// nothing: the changes stay recorded for a later send. True when sent.
// Through XPutImage it always sends.
bool offer_image_changes();

inline bool inside_image(int x, int y) {
    return static_cast<unsigned>(x) < static_cast<unsigned>(life_image.width) &&
           static_cast<unsigned>(y) < static_cast<unsigned>(life_image.height);
}

inline uint8_t* image_row(int y) { return life_image.bits + static_cast<size_t>(y) * life_image.stride; }

// For a pixel inside the image.
inline bool image_lit(int x, int y) { return image_row(y)[x >> 3] >> (x & 7) & 1; }

inline void set_image_pixel(int x, int y, bool lit) {
    uint8_t& byte = image_row(y)[x >> 3];
    const uint8_t bit = static_cast<uint8_t>(1u << (x & 7));
    byte = lit ? byte | bit : byte & static_cast<uint8_t>(~bit);
}

// Up to 32 pixels of row y from column x on: bit i of `mask` says whether
// pixel x + i is written, bit i of `value` whether it is lit. Clipped to the
// image; nothing is recorded as changed. Byte by byte: the next box to the
// right writes the byte this one shares with it, and a read of exactly the
// byte just stored is served at once.
inline void write_pixels(int x, int y, uint32_t value, uint32_t mask) {
    if (static_cast<unsigned>(y) >= static_cast<unsigned>(life_image.height)) return;
    if (x < 0) {
        if (x <= -32) return;
        value >>= -x;
        mask >>= -x;
        x = 0;
    }
    const int room = life_image.width - x;
    if (room <= 0) return;
    if (room < 32) mask &= (1u << room) - 1;
    uint8_t* at = image_row(y) + (x >> 3);
    uint64_t wide_value = static_cast<uint64_t>(value) << (x & 7);
    for (uint64_t wide_mask = static_cast<uint64_t>(mask) << (x & 7); wide_mask;
         wide_mask >>= 8, wide_value >>= 8, ++at) {
        const uint8_t m = static_cast<uint8_t>(wide_mask);
        if (m) *at = static_cast<uint8_t>((*at & ~m) | (wide_value & m));
    }
}
