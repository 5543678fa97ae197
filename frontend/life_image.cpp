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

LifeImage life_image = {0, 0, 0, nullptr, nullptr, false, {}, 0, false, 0, 0, 0, {}};

namespace {

bool attach_failed;

int note_attach_failure(Display*, XErrorEvent*) {
    attach_failed = true;
    return 0;
}

// The picture's bytes read as the server reads a bitmap's: leftmost pixel
// in the lowest bit of the first byte.
bool picture_order(const XImage* image) {
    return image->bitmap_bit_order == LSBFirst && (image->byte_order == LSBFirst || image->bitmap_unit == 8);
}

// A shared segment the server has attached, or null: a server on another
// machine, or one that may not see this process's memory, refuses the attach
// with a protocol error, which is caught here instead of ending the program.
// A server that reads bitmaps in another order gets them through XPutImage,
// which converts.
XImage* shared_image(Visual* visual, int width, int height, XShmSegmentInfo* segment) {
    if (!XShmQueryExtension(display)) return nullptr;
    XImage* image = XShmCreateImage(display, visual, 1, XYBitmap, nullptr, segment,
                                    static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!image) return nullptr;
    if (!picture_order(image) || image->bytes_per_line % 4 != 0) {
        XDestroyImage(image);
        return nullptr;
    }
    segment->shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600);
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

XImage* plain_image(Visual* visual, int width, int height) {
    const int stride = (width + 31) / 32 * 4;
    char* data = static_cast<char*>(std::calloc(static_cast<size_t>(stride) * height, 1));
    if (!data) return nullptr;
    XImage* image = XCreateImage(display, visual, 1, XYBitmap, 0, data, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), 32, stride);
    if (!image) {
        std::free(data);
        return nullptr;
    }
    // The picture's own order; XPutImage converts to the server's.
    image->byte_order = image->bitmap_bit_order = LSBFirst;
    return image;
}

void release_image() {
    LifeImage& li = life_image;
    if (li.image) {
        if (li.shared) {
            XShmDetach(display, &li.segment);
            XSync(display, False);
            // A report still queued would end the wait for a later picture.
            XEvent report;
            while (XCheckTypedEvent(display, li.completion_type, &report)) {
            }
            shmdt(li.segment.shmaddr);
            li.image->data = nullptr;
            std::free(li.bits);
        }
        XDestroyImage(li.image);  // and `bits` with it when they are its data
    }
    li.image = nullptr;
    li.bits = nullptr;
    li.shared = li.in_flight = false;
}

void forget_changes() { std::fill(life_image.band_tiles.begin(), life_image.band_tiles.end(), 0); }

// Whether the server has drawn the last shared picture asked to report
// back; its report is taken off the queue. Only one is ever awaited: a
// search that finds none flushes the connection, which wakes the server,
// and costs this process far more than the search.
bool server_done() {
    XEvent report;
    if (life_image.in_flight && XCheckTypedEvent(display, life_image.completion_type, &report))
        life_image.in_flight = false;
    return !life_image.in_flight;
}

// Until the server has drawn what it was sent: the round trip brings its
// report back.
void wait_for_server() {
    if (server_done()) return;
    XSync(display, False);
    server_done();
}

// The rows of a rectangle into the shared segment, whole bytes.
void stage(int x, int y, int w, int h) {
    LifeImage& li = life_image;
    const int first = x >> 3, end = (x + w + 7) >> 3;
    for (int row = y; row < y + h; ++row) {
        const size_t at = static_cast<size_t>(row) * li.stride + first;
        std::memcpy(li.image->data + at, li.bits + at, static_cast<size_t>(end - first));
    }
}

void send_rectangle(int x, int y, int w, int h, bool report_back) {
    LifeImage& li = life_image;
    if (li.shared) {
        stage(x, y, w, h);
        XShmPutImage(display, life_window, gc_cell, li.image, x, y, x, y, static_cast<unsigned>(w),
                     static_cast<unsigned>(h), report_back);
        if (report_back) li.in_flight = true;
    } else {
        XPutImage(display, life_window, gc_cell, li.image, x, y, x, y, static_cast<unsigned>(w),
                  static_cast<unsigned>(h));
    }
}

// The changed tiles of a run of bands that all changed alike, a run of
// tiles at a time: a picture that changes all over goes as one request,
// one that changes here and there as the parts that changed. Tiles a
// single unchanged one apart go together, since a request costs the server
// about what a tile of pixels does.
struct TileRun {
    int left, right;  // columns [left, right)
};

template <typename Send>
void for_each_tile_run(uint64_t tiles, Send send) {
    const LifeImage& li = life_image;
    while (tiles) {
        const int first = __builtin_ctzll(tiles);
        int end = first;
        while (end < 64 && ((tiles >> end & 1) || (end + 1 < 64 && (tiles >> (end + 1) & 1)))) ++end;
        tiles &= end >= 64 ? 0 : ~0ull << end;
        send(TileRun{first << li.tile_shift, std::min(end << li.tile_shift, li.width)});
    }
}

// Every changed tile out; the last request asks the server to report when
// it has drawn it, if `report_back`.
void send_bands(bool report_back) {
    LifeImage& li = life_image;
    const int bands = static_cast<int>(li.band_tiles.size());
    bool held = false;  // the last rectangle found is still to be sent
    int last_x = 0, last_y = 0, last_w = 0, last_h = 0;
    for (int band = 0; band < bands;) {
        const uint64_t tiles = li.band_tiles[band];
        if (!tiles) {
            ++band;
            continue;
        }
        int end = band + 1;
        while (end < bands && li.band_tiles[end] == tiles) ++end;
        const int top = band * image_band_height, bottom = std::min(end * image_band_height, li.height);
        for_each_tile_run(tiles, [&](const TileRun& run) {
            if (held) send_rectangle(last_x, last_y, last_w, last_h, false);
            last_x = run.left;
            last_y = top;
            last_w = run.right - run.left;
            last_h = bottom - top;
            held = true;
        });
        band = end;
    }
    if (held) {
        send_rectangle(last_x, last_y, last_w, last_h, report_back);
        ++li.pictures_sent;
    }
    forget_changes();
}

}  // namespace

void fit_life_image(int width, int height) {
    LifeImage& li = life_image;
    if (li.width == width && li.height == height && li.bits) return;
    release_image();
    li.width = width;
    li.height = height;
    Visual* visual = DefaultVisual(display, DefaultScreen(display));
    li.image = shared_image(visual, width, height, &li.segment);
    li.shared = li.image != nullptr;
    if (li.shared) {
        li.stride = li.image->bytes_per_line;
        li.bits = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(li.stride) * height, 1));
        li.completion_type = XShmGetEventBase(display) + ShmCompletion;
    } else {
        li.image = plain_image(visual, width, height);
        if (li.image) {
            li.stride = li.image->bytes_per_line;
            li.bits = reinterpret_cast<uint8_t*>(li.image->data);
        }
    }
    if (!li.bits) {
        // Nothing can be drawn without memory for the picture.
        fprintf(stderr, "life window image: out of memory\n");
        exit(-1);
    }
    size_t bands = static_cast<size_t>((height + image_band_height - 1) / image_band_height);
    li.tile_shift = 6;
    while (image_band_tiles << li.tile_shift < width) ++li.tile_shift;
    li.band_tiles.assign(bands, 0);
    clear_life_image();
}

void clear_life_image() {
    LifeImage& li = life_image;
    std::memset(li.bits, 0, static_cast<size_t>(li.stride) * li.height);
    ++li.clears;
    mark_image_changed(0, 0, li.width, li.height);
}

// Pixels [x0, x1) of one row, whole bytes at once between the ends.
static void paint_span(uint8_t* row, int x0, int x1, bool lit) {
    const uint8_t fill = lit ? 0xFF : 0;
    int first_byte = x0 >> 3, last_byte = (x1 - 1) >> 3;
    uint8_t head = static_cast<uint8_t>(0xFF << (x0 & 7));
    uint8_t tail = static_cast<uint8_t>(0xFF >> (7 - ((x1 - 1) & 7)));
    if (first_byte == last_byte) head &= tail;
    row[first_byte] = static_cast<uint8_t>((row[first_byte] & ~head) | (fill & head));
    if (first_byte == last_byte) return;
    std::memset(row + first_byte + 1, fill, static_cast<size_t>(last_byte - first_byte - 1));
    row[last_byte] = static_cast<uint8_t>((row[last_byte] & ~tail) | (fill & tail));
}

void paint_image(int x, int y, int w, int h, bool lit) {
    LifeImage& li = life_image;
    int x1 = std::min(x + w, li.width), y1 = std::min(y + h, li.height);
    x = std::max(x, 0);
    y = std::max(y, 0);
    for (int row = y; row < y1 && x < x1; ++row) paint_span(image_row(row), x, x1, lit);
}

void fill_image(int x, int y, int w, int h, bool lit) {
    paint_image(x, y, w, h, lit);
    mark_image_changed(x, y, w, h);
}

void send_image_changes() {
    // The shared segment is written only once the server is done with it.
    if (life_image.shared) wait_for_server();
    send_bands(false);
}

bool image_sendable() { return !life_image.shared || server_done(); }

bool offer_image_changes() {
    if (!image_sendable()) return false;
    send_bands(life_image.shared);
    return true;
}
