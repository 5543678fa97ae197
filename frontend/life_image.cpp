// The client-side picture of the life window and the sending of its changed
// bands.
#include "frontend/life_image.h"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/screen.h"

LifeImage life_image = {0, 0, nullptr, 0, 0, nullptr, false, false, {}, {}, {}};

namespace {

bool attach_failed;

int note_attach_failure(Display*, XErrorEvent*) {
    attach_failed = true;
    return 0;
}

int client_byte_order() {
    const uint16_t one = 1;
    unsigned char first;
    std::memcpy(&first, &one, 1);
    return first ? LSBFirst : MSBFirst;
}

// Pixels can be written straight into the image's data.
bool native_format(const XImage* image) {
    return image->bits_per_pixel == 32 && image->byte_order == client_byte_order() &&
           image->bytes_per_line == image->width * 4;
}

// A shared segment the server has attached, or null: a server on another
// machine, or one that may not see this process's memory, refuses the attach
// with a protocol error, which is caught here instead of ending the program.
XImage* shared_image(Visual* visual, int depth, int width, int height, XShmSegmentInfo* segment) {
    if (!XShmQueryExtension(display)) return nullptr;
    XImage* image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr,
                                    segment, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!image) return nullptr;
    if (!native_format(image)) {
        XDestroyImage(image);
        return nullptr;
    }
    segment->shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * height,
                            IPC_CREAT | 0600);
    if (segment->shmid < 0) {
        XDestroyImage(image);
        return nullptr;
    }
    void* address = shmat(segment->shmid, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(segment->shmid, IPC_RMID, nullptr);
        XDestroyImage(image);
        return nullptr;
    }
    segment->shmaddr = image->data = static_cast<char*>(address);
    segment->readOnly = False;
    attach_failed = false;
    XSync(display, False);
    XErrorHandler previous = XSetErrorHandler(note_attach_failure);
    Bool attached = XShmAttach(display, segment);
    XSync(display, False);
    XSetErrorHandler(previous);
    // Marked for removal now, the segment goes away with the last detach,
    // even if the program is killed.
    shmctl(segment->shmid, IPC_RMID, nullptr);
    if (!attached || attach_failed) {
        shmdt(address);
        image->data = nullptr;
        XDestroyImage(image);
        return nullptr;
    }
    return image;
}

XImage* plain_image(Visual* visual, int depth, int width, int height) {
    // 4 bytes a pixel covers every depth up to 32 bits.
    char* data = static_cast<char*>(std::calloc(static_cast<size_t>(width) * height, 4));
    if (!data) return nullptr;
    XImage* image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, data,
                                 static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (!image) std::free(data);
    return image;
}

void release_image() {
    LifeImage& li = life_image;
    if (li.image) {
        if (li.shared) {
            XShmDetach(display, &li.segment);
            XSync(display, False);
            shmdt(li.segment.shmaddr);
            li.image->data = nullptr;
        }
        XDestroyImage(li.image);
    }
    if (li.converts || !li.image) std::free(li.pixels);
    li.image = nullptr;
    li.pixels = nullptr;
    li.shared = li.converts = false;
}

void forget_changes() {
    std::fill(life_image.band_left.begin(), life_image.band_left.end(), life_image.width);
    std::fill(life_image.band_right.begin(), life_image.band_right.end(), 0);
}

// Copies a rectangle of the picture into the image in the server's format.
void convert(int x, int y, int w, int h) {
    for (int row = y; row < y + h; ++row)
        for (int column = x; column < x + w; ++column)
            XPutPixel(life_image.image, column, row, image_pixel(column, row));
}

void send_rectangle(int x, int y, int w, int h) {
    LifeImage& li = life_image;
    if (!li.image) return;
    if (li.converts) convert(x, y, w, h);
    if (li.shared)
        XShmPutImage(display, life_window, gc_erase, li.image, x, y, x, y, static_cast<unsigned>(w),
                     static_cast<unsigned>(h), False);
    else
        XPutImage(display, life_window, gc_erase, li.image, x, y, x, y, static_cast<unsigned>(w),
                  static_cast<unsigned>(h));
}

}  // namespace

void fit_life_image(int width, int height) {
    LifeImage& li = life_image;
    if (li.width == width && li.height == height && li.pixels) return;
    release_image();
    int screen = DefaultScreen(display);
    li.lit = WhitePixel(display, screen);
    li.dark = BlackPixel(display, screen);
    li.width = width;
    li.height = height;
    Visual* visual = DefaultVisual(display, screen);
    int depth = DefaultDepth(display, screen);
    li.image = shared_image(visual, depth, width, height, &li.segment);
    li.shared = li.image != nullptr;
    if (!li.image) li.image = plain_image(visual, depth, width, height);
    li.converts = li.image && !native_format(li.image);
    if (li.image && !li.converts)
        li.pixels = reinterpret_cast<uint32_t*>(li.image->data);
    else
        li.pixels = static_cast<uint32_t*>(std::malloc(static_cast<size_t>(width) * height * 4));
    if (!li.pixels) {
        // Nothing can be drawn without memory for the picture.
        fprintf(stderr, "life window image: out of memory\n");
        exit(-1);
    }
    size_t bands = static_cast<size_t>((height + image_band_height - 1) / image_band_height);
    li.band_left.assign(bands, width);
    li.band_right.assign(bands, 0);
    clear_life_image();
}

void clear_life_image() {
    LifeImage& li = life_image;
    std::fill(li.pixels, li.pixels + static_cast<size_t>(li.width) * li.height, li.dark);
    mark_image_changed(0, 0, li.width, li.height);
}

void mark_image_changed(int x, int y, int w, int h) {
    LifeImage& li = life_image;
    int x1 = std::min(x + w, li.width), y1 = std::min(y + h, li.height);
    x = std::max(x, 0);
    y = std::max(y, 0);
    if (x >= x1 || y >= y1) return;
    for (int band = y / image_band_height; band <= (y1 - 1) / image_band_height; ++band) {
        li.band_left[band] = std::min(li.band_left[band], x);
        li.band_right[band] = std::max(li.band_right[band], x1);
    }
}

void paint_image(int x, int y, int w, int h, uint32_t value) {
    LifeImage& li = life_image;
    int x1 = std::min(x + w, li.width), y1 = std::min(y + h, li.height);
    x = std::max(x, 0);
    y = std::max(y, 0);
    for (int row = y; row < y1 && x < x1; ++row)
        std::fill(&image_pixel(x, row), &image_pixel(x, row) + (x1 - x), value);
}

void fill_image(int x, int y, int w, int h, uint32_t value) {
    paint_image(x, y, w, h, value);
    mark_image_changed(x, y, w, h);
}

// Neighbouring changed bands go out as one rectangle while that sends at
// most a third more pixels than sending them apart, so a picture that
// changes all over costs a few requests, not one a band.
void send_image_changes() {
    LifeImage& li = life_image;
    int bands = static_cast<int>(li.band_left.size());
    int band = 0;
    while (band < bands) {
        if (li.band_left[band] >= li.band_right[band]) {
            ++band;
            continue;
        }
        int left = li.band_left[band], right = li.band_right[band];
        long changed_area = right - left;
        int end = band + 1;
        while (end < bands && li.band_left[end] < li.band_right[end]) {
            int l = std::min(left, li.band_left[end]), r = std::max(right, li.band_right[end]);
            long merged = changed_area + (li.band_right[end] - li.band_left[end]);
            if (3L * (r - l) * (end + 1 - band) > 4L * merged) break;
            left = l;
            right = r;
            changed_area = merged;
            ++end;
        }
        int top = band * image_band_height;
        int bottom = std::min(end * image_band_height, li.height);
        send_rectangle(left, top, right - left, bottom - top);
        band = end;
    }
    forget_changes();
}
