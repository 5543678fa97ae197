// The picture of the life window kept on the client: one 32-bit pixel value
// per pixel. The cell display paints cells and the grid into it and sends
// only the bands that changed, through shared memory where the X server
// offers it, else with XPutImage. Marks drawn over the cells (the pattern's
// anchor, the box outline) and texts go to the window directly.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <vector>

// Rows of pixels in one band of the change record.
constexpr int image_band_height = 16;

struct LifeImage {
    int width, height;       // the life window's size in pixels; 0 before the first fit
    uint32_t* pixels;        // row-major, `width` values a row
    uint32_t lit, dark;      // pixel values of a live cell and of the background
    XImage* image;           // what is sent; its data is `pixels` unless converted
    bool converts;           // the server's format is not 32-bit native pixels
    bool shared;             // sent with XShmPutImage from `segment`
    XShmSegmentInfo segment;
    // Columns changed in each band since the last send: [left, right),
    // empty when left >= right.
    std::vector<int> band_left, band_right;
};

extern LifeImage life_image;

// Makes the image the given size when it is not: a dark picture, all of it
// to be sent.
void fit_life_image(int width, int height);

// Dark everywhere, all of it to be sent.
void clear_life_image();

// Fills a rectangle with `value`, clipped to the image, and records it as
// changed.
void fill_image(int x, int y, int w, int h, uint32_t value);

// The same without recording: for a caller that records a larger
// rectangle once.
void paint_image(int x, int y, int w, int h, uint32_t value);

// Records a rectangle (clipped) as changed without touching it.
void mark_image_changed(int x, int y, int w, int h);

// Sends the changed bands to the life window and forgets them.
void send_image_changes();

inline bool inside_image(int x, int y) {
    return static_cast<unsigned>(x) < static_cast<unsigned>(life_image.width) &&
           static_cast<unsigned>(y) < static_cast<unsigned>(life_image.height);
}

inline uint32_t& image_pixel(int x, int y) {
    return life_image.pixels[static_cast<size_t>(y) * life_image.width + x];
}
