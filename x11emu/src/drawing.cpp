// Graphics contexts, named colours, named fonts, and the drawing calls: all
// drawing goes into a window's backing bitmap, which is marked drawn so that
// the next copy to the screen (PresentDrawing) takes it along.

#include "emulation.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

struct ColorRow {
    const char* name;
    COLORREF pixel;  // 0x00BBGGRR
    unsigned short red, green, blue;
};

const ColorRow color_table[] = {
    {"black", 0x000000, 0, 0, 0},
    {"blue", 0xFF0000, 0, 0, 65535},
    {"brown", 0x2070A0, 40960, 28672, 8192},
    {"green", 0x00FF00, 0, 65535, 0},
    {"purple", 0xFF00FF, 65535, 0, 65535},
    {"red", 0x0000FF, 65535, 0, 0},
    {"white", 0xFFFFFF, 65535, 65535, 65535},
    {"yellow", 0x00FFFF, 65535, 65535, 0},
};

struct FontRow {
    const char* x_name;
    const char* face;
    const char* fallback_face;
    int width, height, weight;
};

const FontRow font_table[] = {
    {"8x13", "Lucida Console", "Courier New", 8, 13, 400},
    {"8x13bold", "Lucida Console", "Courier New", 8, 13, 700},
    {"9x15", "Lucida Console", "Courier New", 9, 15, 400},
    {"9x15bold", "Lucida Console", "Courier New", 9, 15, 700},
};

constexpr unsigned long supported_gc_values = GCFunction | GCPlaneMask | GCForeground | GCBackground;

int CALLBACK count_font(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM count) {
    ++*reinterpret_cast<int*>(count);
    return 1;
}

bool FontExists(const char* face) {
    HWND desktop = GetDesktopWindow();
    if (!desktop) return false;
    HDC dc = GetDC(desktop);
    if (!dc) return false;
    int count = 0;
    EnumFontsA(dc, face, count_font, reinterpret_cast<LPARAM>(&count));
    ReleaseDC(desktop, dc);
    return count > 0;
}


void set_foreground(X11GC* gc, COLORREF colour) {
    gc->foreground = colour;
    if (gc->pen) DeleteObject(gc->pen);
    gc->pen = CreatePen(PS_SOLID, 0, colour);
}

// The window a drawing call draws into, with the GC applied and the images
// put before it written; null when the drawable is the root or a window
// whose Win32 window is gone.
X11Wnd* prepare(Drawable d, GC gc) {
    X11Wnd* window = window_of(d);
    if (!window || !window->memory_dc) return nullptr;
    window->WriteSharedImages();
    window->ApplyGC(gc_of(gc));
    return window;
}

// Points are plain pixels in the foreground colour whatever the GC's
// raster operation (some GDI implementations mix SetPixel with it).
void set_pixels(HDC dc, const POINT* points, size_t count) {
    COLORREF colour = GetTextColor(dc);
    int mix = SetROP2(dc, R2_COPYPEN);
    for (size_t i = 0; i < count; ++i) SetPixel(dc, points[i].x, points[i].y, colour);
    SetROP2(dc, mix);
}

void invalidate(X11Wnd* window) { window->MarkDrawn(); }

RECT rectangle_of(int x, int y, unsigned width, unsigned height) {
    return RECT{x, y, x + static_cast<int>(width), y + static_cast<int>(height)};
}

}  // namespace

// The height of capital letters of a font, in pixels.
static int cap_height(HFONT font) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, font);
    int height = 0;
    OUTLINETEXTMETRICA outline;
    outline.otmSize = sizeof outline;
    if (GetOutlineTextMetricsA(dc, sizeof outline, &outline) && outline.otmsCapEmHeight > 0) {
        height = static_cast<int>(outline.otmsCapEmHeight);
    } else {
        TEXTMETRICA metrics;
        if (GetTextMetricsA(dc, &metrics)) height = metrics.tmAscent - metrics.tmInternalLeading;
    }
    SelectObject(dc, previous);
    DeleteDC(dc);
    return height;
}

// Fixed pitch, so that a missing face falls back on another monospaced one,
// and sized so that capital letters are as tall as in the X font of the same
// cell (9 pixels in a 13-pixel cell, 10 in a 15-pixel one).
HFONT MakeFont(const char* face, const char* fallback, int width, int height, int weight) {
    const char* used = FontExists(face) ? face : fallback;
    const int wanted_cap = height * 9 / 13;
    HFONT best = nullptr;
    int best_miss = 0;
    for (int em = height - 3; em <= height + 8; ++em) {
        HFONT font = CreateFontA(-em, width, 0, 0, weight, FALSE, FALSE, FALSE, ANSI_CHARSET,
                                 OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY,
                                 FIXED_PITCH | FF_MODERN, used);
        if (!font) continue;
        int miss = std::abs(cap_height(font) - wanted_cap);
        if (!best || miss < best_miss) {
            if (best) DeleteObject(best);
            best = font;
            best_miss = miss;
        } else {
            DeleteObject(font);
        }
        if (best_miss == 0) break;
    }
    return best;
}

void X11Wnd::ApplyGC(X11GC* gc) {
    if (gc == current_gc) return;
    // y of a text is its baseline, as in X.
    SetTextAlign(memory_dc, TA_BASELINE);
    SetTextColor(memory_dc, gc->foreground);
    SetBkMode(memory_dc, TRANSPARENT);
    SetBkColor(memory_dc, gc->background);
    SetROP2(memory_dc, gc->rop);
    SelectObject(memory_dc, GetStockObject(NULL_BRUSH));
    if (gc->font) SelectObject(memory_dc, gc->font);
    if (gc->pen) SelectObject(memory_dc, gc->pen);
    current_gc = gc;
}

// An opaque text output of no characters fills with the background colour
// without needing a brush.
void X11Wnd::FillRect(const RECT& rectangle, COLORREF colour) {
    COLORREF saved = SetBkColor(memory_dc, colour);
    ExtTextOutA(memory_dc, 0, 0, ETO_OPAQUE, &rectangle, nullptr, 0, nullptr);
    SetBkColor(memory_dc, saved);
}

extern "C" {

GC XCreateGC(Display*, Drawable, unsigned long valuemask, XGCValues* values) {
    if (valuemask & ~supported_gc_values)
        winshim_log("Winshim: XCreateGC() valuemask includes unsupported values\n");
    X11GC* gc = new X11GC();  // lives until the process ends
    if (valuemask & GCForeground) set_foreground(gc, static_cast<COLORREF>(values->foreground));
    if (valuemask & GCBackground) gc->background = static_cast<COLORREF>(values->background);
    if (valuemask & GCFunction) {
        if (values->function == GXcopy) gc->rop = R2_COPYPEN;
        else if (values->function == GXinvert) gc->rop = R2_XORPEN;
        else winshim_log("Winshim: XCreateGC() GCFunction not recognized\n");
    }
    if (valuemask & GCPlaneMask) winshim_log("Winshim: XCreateGC() GCPlaneMask ignored\n");
    return reinterpret_cast<GC>(gc);
}

int XSetFont(Display*, GC gc, Font font) {
    gc_of(gc)->font = reinterpret_cast<HFONT>(font);
    return 0;
}

Status XAllocNamedColor(Display*, Colormap, const char* color_name, XColor* screen_def,
                        XColor* exact_def) {
    *screen_def = XColor{};
    bool found = false;
    for (const ColorRow& row : color_table) {
        if (strcasecmp(row.name, color_name) != 0) continue;
        screen_def->pixel = row.pixel;
        screen_def->red = row.red;
        screen_def->green = row.green;
        screen_def->blue = row.blue;
        found = true;
        break;
    }
    if (!found) winshim_log("Winshim: XAllocNamedColor() color_name not recognized\n");
    if (exact_def && exact_def != screen_def) *exact_def = *screen_def;
    return 1;
}

XFontStruct* XLoadQueryFont(Display*, const char* name) {
    for (const FontRow& row : font_table) {
        if (strcasecmp(row.x_name, name) != 0) continue;
        HFONT font = MakeFont(row.face, row.fallback_face, row.width, row.height, row.weight);
        if (!font) continue;
        XFontStruct* result = static_cast<XFontStruct*>(std::calloc(1, sizeof(XFontStruct)));
        result->fid = reinterpret_cast<Font>(font);
        return result;
    }
    winshim_log("Winshim: XLoadQueryFont() font not found\n");
    return nullptr;
}

int XDrawLine(Display*, Drawable d, GC gc, int x1, int y1, int x2, int y2) {
    if (X11Wnd* window = prepare(d, gc)) {
        MoveToEx(window->memory_dc, x1, y1, nullptr);
        LineTo(window->memory_dc, x2, y2);
        // LineTo stops short of its end point, where X lines end on it: one
        // more step draws exactly that pixel, once, with the same mix.
        LineTo(window->memory_dc, x2 + 1, y2);
        invalidate(window);
    }
    return 0;
}

int XDrawPoint(Display*, Drawable d, GC gc, int x, int y) {
    if (X11Wnd* window = prepare(d, gc)) {
        POINT point{x, y};
        set_pixels(window->memory_dc, &point, 1);
        invalidate(window);
    }
    return 0;
}

// The whole array is converted once, then drawn in one loop.
int XDrawPoints(Display*, Drawable d, GC gc, XPoint* points, int npoints, int) {
    X11Wnd* window = prepare(d, gc);
    if (!window || npoints <= 0) return 0;
    std::vector<POINT> converted(static_cast<size_t>(npoints));
    for (int i = 0; i < npoints; ++i) converted[i] = POINT{points[i].x, points[i].y};
    set_pixels(window->memory_dc, converted.data(), converted.size());
    invalidate(window);
    return 0;
}

int XDrawRectangle(Display*, Drawable d, GC gc, int x, int y, unsigned int width,
                   unsigned int height) {
    if (X11Wnd* window = prepare(d, gc)) {
        Rectangle(window->memory_dc, x, y, x + static_cast<int>(width), y + static_cast<int>(height));
        invalidate(window);
    }
    return 0;
}

int XDrawString(Display*, Drawable d, GC gc, int x, int y, const char* string, int length) {
    if (X11Wnd* window = prepare(d, gc)) {
        int n = 0;
        while (n < length && string[n] != '\0') ++n;
        TextOutA(window->memory_dc, x, y, string, n);
        invalidate(window);
    }
    return 0;
}

// As XDrawString, with the text cells first filled in the GC's background.
int XDrawImageString(Display*, Drawable d, GC gc, int x, int y, const char* string, int length) {
    if (X11Wnd* window = prepare(d, gc)) {
        int n = 0;
        while (n < length && string[n] != '\0') ++n;
        SetBkMode(window->memory_dc, OPAQUE);
        TextOutA(window->memory_dc, x, y, string, n);
        SetBkMode(window->memory_dc, TRANSPARENT);
        invalidate(window);
    }
    return 0;
}

int XFillRectangle(Display*, Drawable d, GC gc, int x, int y, unsigned int width,
                   unsigned int height) {
    if (X11Wnd* window = prepare(d, gc)) {
        window->FillRect(rectangle_of(x, y, width, height), GetTextColor(window->memory_dc));
        invalidate(window);
    }
    return 0;
}

int XFillRectangles(Display*, Drawable d, GC gc, XRectangle* rectangles, int nrectangles) {
    X11Wnd* window = prepare(d, gc);
    if (!window || nrectangles <= 0) return 0;
    std::vector<RECT> converted(static_cast<size_t>(nrectangles));
    for (int i = 0; i < nrectangles; ++i) {
        const XRectangle& r = rectangles[i];
        converted[i] = rectangle_of(r.x, r.y, r.width, r.height);
    }
    COLORREF colour = GetTextColor(window->memory_dc);
    for (const RECT& rectangle : converted) window->FillRect(rectangle, colour);
    invalidate(window);
    return 0;
}

int XClearWindow(Display*, Window w) {
    X11Wnd* window = window_of(w);
    if (!window || !window->memory_dc) return 0;
    // Images put before are covered anyway.
    window->DropSharedImages();
    RECT client{};
    GetClientRect(window->hwnd, &client);
    window->FillRect(client, window->background);
    invalidate(window);
    return 0;
}

}  // extern "C"
