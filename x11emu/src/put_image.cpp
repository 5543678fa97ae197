// Images onto windows. A ZPixmap's pixels are pixel values; an XYBitmap's
// set bits take the GC's foreground, its clear bits the background.
// XPutImage writes a rectangle of an image straight into the rows of the
// window's backing store. XShmPutImage only records the rectangle: as an X
// server reads a shared segment after the client has gone on, the layer
// reads it when the window's content is next needed (the copy to the
// screen, other drawing, a sync, a detach), so a picture put again and
// again between two frames is read once; a put that asks for it is then
// reported drawn with a ShmCompletion event. Either way only the rectangle
// is copied to the screen with the next drawing shown.

#include "emulation.h"

#include <X11/extensions/XShm.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A pixel value (0x00BBGGRR, a COLORREF) in the backing store's layout
// (0x00RRGGBB). Written as shifts and masks so that the loop below
// compiles to vector code.
inline uint32_t display_pixel(uint32_t value) {
    return (value & 0xFF) << 16 | (value & 0xFF00) | (value >> 16 & 0xFF);
}

// A rectangle of an image onto a window, cut to both.
struct ImagePart {
    int src_x, src_y, dest_x, dest_y, width, height;
};

// False when nothing is left. The source rectangle is cut to the image and
// the destination to the backing store, each moving the other with it.
bool clip_image_part(const XImage& image, int backing_width, int backing_height, ImagePart* part) {
    int x0 = std::max({part->src_x, 0, part->src_x - part->dest_x});
    int y0 = std::max({part->src_y, 0, part->src_y - part->dest_y});
    int x1 = std::min({part->src_x + part->width, image.width,
                       part->src_x - part->dest_x + backing_width});
    int y1 = std::min({part->src_y + part->height, image.height,
                       part->src_y - part->dest_y + backing_height});
    if (x0 >= x1 || y0 >= y1) return false;
    *part = ImagePart{x0, y0, part->dest_x + x0 - part->src_x, part->dest_y + y0 - part->src_y,
                      x1 - x0, y1 - y0};
    return true;
}

bool is_bitmap(const XImage* image) { return image->format == XYBitmap && image->bits_per_pixel == 1; }

bool drawable_image(const X11Wnd* window, const XImage* image) {
    return window && window->backing_pixels && image && image->data &&
           (is_bitmap(image) || image->bits_per_pixel == 32);
}

void write_pixel_values(const XImage& image, const ImagePart& part, uint32_t* to_row, int to_stride) {
    for (int row = 0; row < part.height; ++row) {
        const uint32_t* from =
            reinterpret_cast<const uint32_t*>(image.data + static_cast<size_t>(part.src_y + row) *
                                                               image.bytes_per_line) +
            part.src_x;
        uint32_t* to = to_row + static_cast<size_t>(row) * to_stride;
        for (int i = 0; i < part.width; ++i) to[i] = display_pixel(from[i]);
    }
}

// Bits to pixels four at a time: each half of a byte through a table of its
// 16 values, built for the two colours and the bit order.
struct NibblePixels {
    uint32_t of[16][4];
    NibblePixels(uint32_t set, uint32_t clear, bool lowest_first) {
        for (int nibble = 0; nibble < 16; ++nibble)
            for (int k = 0; k < 4; ++k)
                of[nibble][k] = nibble >> (lowest_first ? k : 3 - k) & 1 ? set : clear;
    }
};

void write_bits(const XImage& image, const ImagePart& part, uint32_t set, uint32_t clear,
                uint32_t* to_row, int to_stride) {
    const bool lowest_first = image.bitmap_bit_order == LSBFirst;
    const NibblePixels nibbles(set, clear, lowest_first);
    auto bit = [lowest_first](const uint8_t* row, int x) {
        return row[x >> 3] >> (lowest_first ? x & 7 : 7 - (x & 7)) & 1;
    };
    for (int r = 0; r < part.height; ++r) {
        const uint8_t* from = reinterpret_cast<const uint8_t*>(image.data) +
                              static_cast<size_t>(part.src_y + r) * image.bytes_per_line;
        uint32_t* to = to_row + static_cast<size_t>(r) * to_stride;
        int x = part.src_x;
        const int end = part.src_x + part.width;
        for (; x < end && (x & 7); ++x) *to++ = bit(from, x) ? set : clear;
        for (; x + 8 <= end; x += 8, to += 8) {
            const uint8_t byte = from[x >> 3];
            const int first = lowest_first ? byte & 15 : byte >> 4;
            const int second = lowest_first ? byte >> 4 : byte & 15;
            std::memcpy(to, nibbles.of[first], 16);
            std::memcpy(to + 4, nibbles.of[second], 16);
        }
        for (; x < end; ++x) *to++ = bit(from, x) ? set : clear;
    }
}

// Extension events are numbered from 64 on, past every core event type.
constexpr int shm_event_base = 64;

}  // namespace

void X11Wnd::WriteImage(const XImage* image, COLORREF foreground, COLORREF background, int src_x,
                        int src_y, int dest_x, int dest_y, int width, int height) {
    ImagePart part{src_x, src_y, dest_x, dest_y, width, height};
    if (!clip_image_part(*image, backing_width, backing_height, &part)) return;
    // GDI may still hold drawing for the bitmap that must land first.
    GdiFlush();
    uint32_t* to = backing_pixels + static_cast<size_t>(part.dest_y) * backing_width + part.dest_x;
    if (is_bitmap(image))
        write_bits(*image, part, display_pixel(foreground), display_pixel(background), to,
                   backing_width);
    else
        write_pixel_values(*image, part, to, backing_width);
    MarkDrawn(RECT{part.dest_x, part.dest_y, part.dest_x + part.width, part.dest_y + part.height});
}

void X11Wnd::QueueSharedImage(const XImage* image, COLORREF foreground, COLORREF background,
                              int src_x, int src_y, int dest_x, int dest_y, int width, int height,
                              bool report) {
    ImagePart part{src_x, src_y, dest_x, dest_y, width, height};
    if (clip_image_part(*image, backing_width, backing_height, &part)) {
        int dx = part.dest_x - part.src_x, dy = part.dest_y - part.src_y;
        // One picture at one offset in one pair of colours is kept at a
        // time; another one lands first.
        const XImage& q = shared_image;
        if (shared_queued && (q.data != image->data || q.bytes_per_line != image->bytes_per_line ||
                              q.width != image->width || q.height != image->height ||
                              q.format != image->format || q.bits_per_pixel != image->bits_per_pixel ||
                              q.bitmap_bit_order != image->bitmap_bit_order ||
                              shared_colours[0] != foreground || shared_colours[1] != background ||
                              shared_dx != dx || shared_dy != dy))
            WriteSharedImages();
        if (!shared_area) shared_area = CreateRectRgn(0, 0, 0, 0);
        if (!scratch_area) scratch_area = CreateRectRgn(0, 0, 0, 0);
        RECT rectangle{part.dest_x, part.dest_y, part.dest_x + part.width, part.dest_y + part.height};
        if (shared_area && scratch_area) {
            SetRectRgn(scratch_area, rectangle.left, rectangle.top, rectangle.right, rectangle.bottom);
            CombineRgn(shared_area, shared_area, scratch_area, RGN_OR);
            shared_image = *image;
            shared_colours[0] = foreground;
            shared_colours[1] = background;
            shared_dx = dx;
            shared_dy = dy;
            shared_queued = true;
            MarkDrawn(rectangle);
        } else {
            // Without regions the picture is written at once.
            WriteImage(image, foreground, background, part.src_x, part.src_y, part.dest_x,
                       part.dest_y, part.width, part.height);
        }
    }
    if (report) {
        shared_report = true;
        if (!shared_queued) WriteSharedImages();
    }
}

void X11Wnd::WriteSharedImages() {
    if (shared_queued) {
        shared_queued = false;
        DWORD size = GetRegionData(shared_area, 0, nullptr);
        std::vector<char> buffer(size);
        RGNDATA* data = reinterpret_cast<RGNDATA*>(buffer.data());
        if (size && GetRegionData(shared_area, size, data)) {
            const RECT* rectangles = reinterpret_cast<const RECT*>(data->Buffer);
            for (DWORD i = 0; i < data->rdh.nCount; ++i) {
                const RECT& r = rectangles[i];
                WriteImage(&shared_image, shared_colours[0], shared_colours[1], r.left - shared_dx,
                           r.top - shared_dy, r.left, r.top, r.right - r.left, r.bottom - r.top);
            }
        }
        SetRectRgn(shared_area, 0, 0, 0, 0);
    }
    ReportSharedImages();
}

void X11Wnd::DropSharedImages() {
    shared_queued = false;
    if (shared_area) SetRectRgn(shared_area, 0, 0, 0, 0);
    ReportSharedImages();
}

// Also when the pictures were dropped: the server is done with the segment.
void X11Wnd::ReportSharedImages() {
    if (!shared_report) return;
    shared_report = false;
    x11_app.Enqueue(this, shm_completion_message, 0, 0);
}

int shm_completion_type() { return shm_event_base + ShmCompletion; }

extern "C" {

int XPutImage(Display*, Drawable d, GC gc, XImage* image, int src_x, int src_y, int dest_x, int dest_y,
              unsigned int width, unsigned int height) {
    X11Wnd* window = window_of(d);
    if (!drawable_image(window, image) || !gc) return 0;
    window->WriteSharedImages();
    window->WriteImage(image, gc_of(gc)->foreground, gc_of(gc)->background, src_x, src_y, dest_x,
                       dest_y, static_cast<int>(width), static_cast<int>(height));
    return 0;
}

Bool XShmQueryExtension(Display*) { return True; }

int XShmGetEventBase(Display*) { return shm_event_base; }

// The image's data is left for the caller to set to the attached segment,
// as in X.
XImage* XShmCreateImage(Display* display, Visual* visual, unsigned int depth, int format, char* data,
                        XShmSegmentInfo* shminfo, unsigned int width, unsigned int height) {
    XImage* image = XCreateImage(display, visual, depth, format, 0, data, width, height, 32, 0);
    if (image) image->obdata = reinterpret_cast<char*>(shminfo);
    return image;
}

Bool XShmAttach(Display*, XShmSegmentInfo* shminfo) { return shminfo && shminfo->shmaddr; }

// After a detach the segment may go: whatever still reads from it is
// written first.
Bool XShmDetach(Display*, XShmSegmentInfo*) {
    for (const auto& entry : window_registry) entry.second->WriteSharedImages();
    return True;
}

Bool XShmPutImage(Display*, Drawable d, GC gc, XImage* image, int src_x, int src_y, int dst_x, int dst_y,
                  unsigned int width, unsigned int height, Bool send_event) {
    X11Wnd* window = window_of(d);
    if (!drawable_image(window, image) || !gc) return False;
    window->QueueSharedImage(image, gc_of(gc)->foreground, gc_of(gc)->background, src_x, src_y, dst_x,
                             dst_y, static_cast<int>(width), static_cast<int>(height),
                             send_event != False);
    return True;
}

}  // extern "C"
