// Images onto windows. XPutImage writes a rectangle of a client-side image
// straight into the rows of the window's backing store. XShmPutImage only
// records the rectangle: as an X server reads a shared segment after the
// client has gone on, the layer reads it when the window's content is next
// needed (the copy to the screen, other drawing, a detach), so an image put
// again and again between two frames is read once. Either way only the
// rectangle is copied to the screen with the next drawing shown.

#include "emulation.h"

#include <X11/extensions/XShm.h>

#include <algorithm>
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
    part->dest_x += x0 - part->src_x;
    part->dest_y += y0 - part->src_y;
    *part = ImagePart{x0, y0, part->dest_x, part->dest_y, x1 - x0, y1 - y0};
    return true;
}

bool drawable_image(const X11Wnd* window, const XImage* image) {
    return window && window->backing_pixels && image && image->data && image->bits_per_pixel == 32;
}

}  // namespace

void X11Wnd::WriteImage(const XImage* image, int src_x, int src_y, int dest_x, int dest_y, int width,
                        int height) {
    ImagePart part{src_x, src_y, dest_x, dest_y, width, height};
    if (!clip_image_part(*image, backing_width, backing_height, &part)) return;
    // GDI may still hold drawing for the bitmap that must land first.
    GdiFlush();
    for (int row = 0; row < part.height; ++row) {
        const uint32_t* from =
            reinterpret_cast<const uint32_t*>(image->data + static_cast<size_t>(part.src_y + row) *
                                                                image->bytes_per_line) +
            part.src_x;
        uint32_t* to =
            backing_pixels + static_cast<size_t>(part.dest_y + row) * backing_width + part.dest_x;
        for (int i = 0; i < part.width; ++i) to[i] = display_pixel(from[i]);
    }
    MarkDrawn(RECT{part.dest_x, part.dest_y, part.dest_x + part.width, part.dest_y + part.height});
}

void X11Wnd::QueueSharedImage(const XImage* image, int src_x, int src_y, int dest_x, int dest_y,
                              int width, int height) {
    ImagePart part{src_x, src_y, dest_x, dest_y, width, height};
    if (!clip_image_part(*image, backing_width, backing_height, &part)) return;
    int dx = part.dest_x - part.src_x, dy = part.dest_y - part.src_y;
    // One image at one offset is kept at a time; another one lands first.
    if (shared_queued && (shared_image.data != image->data ||
                          shared_image.bytes_per_line != image->bytes_per_line ||
                          shared_image.width != image->width || shared_image.height != image->height ||
                          shared_dx != dx || shared_dy != dy))
        WriteSharedImages();
    if (!shared_area) shared_area = CreateRectRgn(0, 0, 0, 0);
    if (!scratch_area) scratch_area = CreateRectRgn(0, 0, 0, 0);
    RECT rectangle{part.dest_x, part.dest_y, part.dest_x + part.width, part.dest_y + part.height};
    if (!shared_area || !scratch_area) {
        // Without regions the image is written at once.
        WriteImage(image, part.src_x, part.src_y, part.dest_x, part.dest_y, part.width, part.height);
        return;
    }
    SetRectRgn(scratch_area, rectangle.left, rectangle.top, rectangle.right, rectangle.bottom);
    CombineRgn(shared_area, shared_area, scratch_area, RGN_OR);
    shared_image = *image;
    shared_dx = dx;
    shared_dy = dy;
    shared_queued = true;
    MarkDrawn(rectangle);
}

void X11Wnd::WriteSharedImages() {
    if (!shared_queued) return;
    shared_queued = false;
    DWORD size = GetRegionData(shared_area, 0, nullptr);
    std::vector<char> buffer(size);
    RGNDATA* data = reinterpret_cast<RGNDATA*>(buffer.data());
    if (size && GetRegionData(shared_area, size, data)) {
        const RECT* rectangles = reinterpret_cast<const RECT*>(data->Buffer);
        for (DWORD i = 0; i < data->rdh.nCount; ++i) {
            const RECT& r = rectangles[i];
            WriteImage(&shared_image, r.left - shared_dx, r.top - shared_dy, r.left, r.top,
                       r.right - r.left, r.bottom - r.top);
        }
    }
    SetRectRgn(shared_area, 0, 0, 0, 0);
}

void X11Wnd::DropSharedImages() {
    shared_queued = false;
    if (shared_area) SetRectRgn(shared_area, 0, 0, 0, 0);
}

extern "C" {

int XPutImage(Display*, Drawable d, GC, XImage* image, int src_x, int src_y, int dest_x, int dest_y,
              unsigned int width, unsigned int height) {
    X11Wnd* window = window_of(d);
    if (!drawable_image(window, image)) return 0;
    window->WriteSharedImages();
    window->WriteImage(image, src_x, src_y, dest_x, dest_y, static_cast<int>(width),
                       static_cast<int>(height));
    return 0;
}

Bool XShmQueryExtension(Display*) { return True; }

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

Bool XShmPutImage(Display*, Drawable d, GC, XImage* image, int src_x, int src_y, int dst_x, int dst_y,
                  unsigned int width, unsigned int height, Bool send_event) {
    X11Wnd* window = window_of(d);
    if (!drawable_image(window, image)) return False;
    if (send_event) winshim_log("Winshim: XShmPutImage() completion events are not sent\n");
    window->QueueSharedImage(image, src_x, src_y, dst_x, dst_y, static_cast<int>(width),
                             static_cast<int>(height));
    return True;
}

}  // extern "C"
