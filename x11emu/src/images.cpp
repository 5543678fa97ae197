// Client-side images of the Xlib subset, with no window system in them:
// the Windows layer and the display-less subset both build on these. An
// image is a ZPixmap of 32 bits a pixel in the client's byte order, whatever
// depth is asked for, so a pixel is one unsigned long's low 32 bits; or an
// XYBitmap of depth 1, one bit a pixel in rows padded to `bitmap_pad` bits.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" {

XImage* XCreateImage(Display*, Visual*, unsigned int depth, int format, int offset, char* data,
                     unsigned int width, unsigned int height, int bitmap_pad, int bytes_per_line) {
    const bool bitmap = format == XYBitmap;
    if ((format != ZPixmap && !bitmap) || (bitmap && depth != 1) || offset != 0 || width == 0 || height == 0)
        return nullptr;
    const int pad = bitmap_pad ? bitmap_pad : 32;
    const int bits_per_pixel = bitmap ? 1 : 32;
    const int least_bytes_per_line = (static_cast<int>(width) * bits_per_pixel + pad - 1) / pad * pad / 8;
    if (bytes_per_line != 0 && bytes_per_line < least_bytes_per_line) return nullptr;
    XImage* image = static_cast<XImage*>(std::calloc(1, sizeof(XImage)));
    if (!image) return nullptr;
    const uint16_t one = 1;
    unsigned char first;
    std::memcpy(&first, &one, 1);
    image->width = static_cast<int>(width);
    image->height = static_cast<int>(height);
    image->format = format;
    image->data = data;
    image->byte_order = image->bitmap_bit_order = first ? LSBFirst : MSBFirst;
    image->bitmap_unit = image->bitmap_pad = pad;
    image->depth = static_cast<int>(depth);
    image->bits_per_pixel = bits_per_pixel;
    image->bytes_per_line = bytes_per_line ? bytes_per_line : least_bytes_per_line;
    if (!bitmap) {
        image->red_mask = 0xFF0000;
        image->green_mask = 0x00FF00;
        image->blue_mask = 0x0000FF;
    }
    return image;
}

int XDestroyImage(XImage* image) {
    if (!image) return 0;
    std::free(image->data);
    std::free(image);
    return 1;
}

int XPutPixel(XImage* image, int x, int y, unsigned long pixel) {
    if (x < 0 || y < 0 || x >= image->width || y >= image->height) return 0;
    uint32_t value = static_cast<uint32_t>(pixel);
    std::memcpy(image->data + static_cast<size_t>(y) * image->bytes_per_line + 4 * x, &value, 4);
    return 1;
}

}  // extern "C"
