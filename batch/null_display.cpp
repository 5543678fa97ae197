// The Xlib subset without a display. One static display with one screen;
// every resource is a fresh identifier that stays valid until the process
// ends; window geometry is remembered so that XGetWindowAttributes reports
// what was asked for; nothing is ever drawn, and no event ever arrives.

#include "batch/null_display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XShm.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <strings.h>

// What a GC handle points at here: the values it was made with (nothing
// reads them back, but a GC must be a distinct, valid address).
struct _XGC {
    XGCValues values;
};

namespace {

Display the_display;
Screen the_screen;

constexpr Window root_window = 1;

struct WindowRecord {
    Window parent;
    int x, y;
    unsigned width, height;
    unsigned border_width;
    bool mapped;
};

// Handed-out resources live here until exit, so that they stay reachable.
std::map<Window, WindowRecord> windows;
std::deque<_XGC> gcs;
std::deque<XFontStruct> fonts;
std::deque<std::string> text_blocks;
XID next_id = 2;

struct NamedColor {
    const char* name;
    unsigned long pixel;  // 0xRRGGBB, as a true-colour visual has it
};

const NamedColor color_table[] = {
    {"black", 0x000000}, {"blue", 0x0000FF},  {"brown", 0xA52A2A},  {"green", 0x00FF00},
    {"purple", 0xA020F0}, {"red", 0xFF0000}, {"white", 0xFFFFFF}, {"yellow", 0xFFFF00},
};

struct NamedFont {
    const char* name;
    short width, ascent, descent;
};

const NamedFont font_table[] = {
    {"8x13", 8, 11, 2},
    {"8x13bold", 8, 11, 2},
    {"9x15", 9, 12, 3},
    {"9x15bold", 9, 12, 3},
    {"fixed", 6, 11, 2},
};

WindowRecord* find_window(Window w) {
    auto found = windows.find(w);
    return found == windows.end() ? nullptr : &found->second;
}

// The text a key symbol types when the event carries no character: the
// Latin-1 printables type themselves.
unsigned char text_of_keysym(KeySym symbol) {
    return symbol >= 0x20 && symbol <= 0x7E ? static_cast<unsigned char>(symbol) : 0;
}

// Reads an optionally signed decimal number at *text, advancing past it.
// Returns false when no digit follows the sign.
bool read_integer(const char** text, int* value) {
    const char* p = *text;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    long result = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        if (result < 100000000) result = result * 10 + (*p - '0');
        ++p;
    }
    *value = static_cast<int>(negative ? -result : result);
    *text = p;
    return true;
}

// One offset of a geometry: a sign, then a number that may carry its own
// sign. A leading '-' means the offset is measured from the far edge.
bool read_offset(const char** text, int* value, bool* from_far_edge) {
    const char* p = *text;
    if (*p != '+' && *p != '-') return false;
    *from_far_edge = *p == '-';
    ++p;
    int number = 0;
    if (!read_integer(&p, &number)) return false;
    *value = *from_far_edge ? -number : number;
    *text = p;
    return true;
}

}  // namespace

extern "C" {

Display* XOpenDisplay(const char*) {
    the_display = Display{};
    the_screen = Screen{};
    the_display.fd = -1;
    the_display.display_name = const_cast<char*>("null");
    the_display.default_screen = 0;
    the_display.nscreens = 1;
    the_display.screens = &the_screen;
    the_screen.display = &the_display;
    the_screen.root = root_window;
    the_screen.width = null_display_width;
    the_screen.height = null_display_height;
    the_screen.root_depth = 24;
    the_screen.cmap = 0;
    the_screen.white_pixel = 0xFFFFFF;
    the_screen.black_pixel = 0;
    return &the_display;
}

int XCloseDisplay(Display*) { return 0; }
int XDefaultDepth(Display*, int) { return 24; }
int XFlush(Display*) { return 0; }
int XSync(Display*, Bool) { return 0; }
int XFree(void*) { return 1; }  // everything handed out lives until exit

Window XCreateSimpleWindow(Display*, Window parent, int x, int y, unsigned int width,
                           unsigned int height, unsigned int border_width, unsigned long,
                           unsigned long) {
    Window w = next_id++;
    windows[w] = WindowRecord{parent, x, y, width, height, border_width, false};
    return w;
}

int XMapWindow(Display*, Window w) {
    if (WindowRecord* record = find_window(w)) record->mapped = true;
    return 0;
}

int XMoveWindow(Display*, Window w, int x, int y) {
    if (WindowRecord* record = find_window(w)) {
        record->x = x;
        record->y = y;
    }
    return 0;
}

int XResizeWindow(Display*, Window w, unsigned int width, unsigned int height) {
    if (WindowRecord* record = find_window(w)) {
        record->width = width;
        record->height = height;
    }
    return 0;
}

int XRaiseWindow(Display*, Window) { return 0; }
int XLowerWindow(Display*, Window) { return 0; }

Status XGetWindowAttributes(Display*, Window w, XWindowAttributes* attributes) {
    *attributes = XWindowAttributes{};
    attributes->root = root_window;
    attributes->depth = 24;
    attributes->screen = &the_screen;
    attributes->c_class = InputOutput;
    if (w == root_window) {
        attributes->width = the_screen.width;
        attributes->height = the_screen.height;
        attributes->map_state = IsViewable;
        return 1;
    }
    const WindowRecord* record = find_window(w);
    if (!record) return 0;
    attributes->x = record->x;
    attributes->y = record->y;
    attributes->width = static_cast<int>(record->width);
    attributes->height = static_cast<int>(record->height);
    attributes->border_width = static_cast<int>(record->border_width);
    attributes->map_state = record->mapped ? IsViewable : IsUnmapped;
    return 1;
}

int XChangeWindowAttributes(Display*, Window, unsigned long, XSetWindowAttributes*) { return 0; }
int XDefineCursor(Display*, Window, Cursor) { return 0; }

Cursor XCreatePixmapCursor(Display*, Pixmap, Pixmap, XColor*, XColor*, unsigned int,
                           unsigned int) {
    return next_id++;
}

Pixmap XCreateBitmapFromData(Display*, Drawable, const char*, unsigned int, unsigned int) {
    return next_id++;
}

GC XCreateGC(Display*, Drawable, unsigned long valuemask, XGCValues* values) {
    _XGC gc{};
    gc.values.function = GXcopy;
    gc.values.plane_mask = ~0UL;
    gc.values.background = 1;
    if (values) {
        if (valuemask & GCFunction) gc.values.function = values->function;
        if (valuemask & GCPlaneMask) gc.values.plane_mask = values->plane_mask;
        if (valuemask & GCForeground) gc.values.foreground = values->foreground;
        if (valuemask & GCBackground) gc.values.background = values->background;
        if (valuemask & GCFont) gc.values.font = values->font;
    }
    gcs.push_back(gc);
    return &gcs.back();
}

int XSetFont(Display*, GC gc, Font font) {
    if (gc) gc->values.font = font;
    return 0;
}

Status XAllocNamedColor(Display*, Colormap, const char* color_name, XColor* screen_def,
                        XColor* exact_def) {
    for (const NamedColor& color : color_table) {
        if (strcasecmp(color.name, color_name) != 0) continue;
        XColor result{};
        result.pixel = color.pixel;
        result.red = static_cast<unsigned short>(((color.pixel >> 16) & 0xFF) * 0x101);
        result.green = static_cast<unsigned short>(((color.pixel >> 8) & 0xFF) * 0x101);
        result.blue = static_cast<unsigned short>((color.pixel & 0xFF) * 0x101);
        result.flags = DoRed | DoGreen | DoBlue;
        if (screen_def) *screen_def = result;
        if (exact_def) *exact_def = result;
        return 1;
    }
    return 0;
}

XFontStruct* XLoadQueryFont(Display*, const char* name) {
    for (const NamedFont& known : font_table) {
        if (strcasecmp(known.name, name) != 0) continue;
        XFontStruct font{};
        font.fid = next_id++;
        font.min_char_or_byte2 = 0x20;
        font.max_char_or_byte2 = 0xFF;
        font.all_chars_exist = True;
        font.ascent = known.ascent;
        font.descent = known.descent;
        XCharStruct cell{0, known.width, known.width, known.ascent, known.descent, 0};
        font.min_bounds = cell;
        font.max_bounds = cell;
        fonts.push_back(font);
        return &fonts.back();
    }
    return nullptr;
}

int XDrawLine(Display*, Drawable, GC, int, int, int, int) { return 0; }
int XDrawPoint(Display*, Drawable, GC, int, int) { return 0; }
int XDrawPoints(Display*, Drawable, GC, XPoint*, int, int) { return 0; }
int XDrawRectangle(Display*, Drawable, GC, int, int, unsigned int, unsigned int) { return 0; }
int XFillRectangle(Display*, Drawable, GC, int, int, unsigned int, unsigned int) { return 0; }
int XFillRectangles(Display*, Drawable, GC, XRectangle*, int) { return 0; }
int XClearWindow(Display*, Window) { return 0; }
int XPutImage(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned int, unsigned int) { return 0; }

// No server to share memory with: the core then sends with XPutImage.
Bool XShmQueryExtension(Display*) { return False; }
int XShmGetEventBase(Display*) { return -1; }
XImage* XShmCreateImage(Display*, Visual*, unsigned int, int, char*, XShmSegmentInfo*, unsigned int,
                        unsigned int) {
    return nullptr;
}
Bool XShmAttach(Display*, XShmSegmentInfo*) { return False; }
Bool XShmDetach(Display*, XShmSegmentInfo*) { return False; }
Bool XShmPutImage(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned int, unsigned int,
                  Bool) {
    return False;
}

XErrorHandler XSetErrorHandler(XErrorHandler) { return nullptr; }

// Texts are the only output a display-less run has: each one drawn becomes
// a line on standard error, cut at a zero byte as a C string would be.
int XDrawString(Display*, Drawable, GC, int, int, const char* string, int length) {
    size_t n = 0;
    while (string && static_cast<int>(n) < length && string[n] != '\0') ++n;
    std::fwrite(string, 1, n, stderr);
    std::fputc('\n', stderr);
    return 0;
}

int XDrawImageString(Display* display, Drawable d, GC gc, int x, int y, const char* string,
                     int length) {
    return XDrawString(display, d, gc, x, y, string, length);
}

int XSelectInput(Display*, Window, long) { return 0; }
Bool XCheckMaskEvent(Display*, long, XEvent*) { return False; }
Bool XCheckTypedEvent(Display*, int, XEvent*) { return False; }
int XPending(Display*) { return 0; }

// Waiting for an event that can never come would hang the caller for good.
int XMaskEvent(Display*, long, XEvent*) {
    std::fputs("XMaskEvent: no display, so no event will ever arrive\n", stderr);
    std::exit(1);
}

int XIfEvent(Display*, XEvent*, Bool (*)(Display*, XEvent*, XPointer), XPointer) {
    std::fputs("XIfEvent: no display, so no event will ever arrive\n", stderr);
    std::exit(1);
}

Bool XCheckTypedWindowEvent(Display*, Window, int, XEvent*) { return False; }
Status XSendEvent(Display*, Window, Bool, long, XEvent*) { return 0; }

// No display, so no other program to exchange text with: nothing owns a
// selection and no window holds a property.

int XChangeProperty(Display*, Window, Atom, Atom, int, int, const unsigned char*, int) { return 0; }
int XDeleteProperty(Display*, Window, Atom) { return 0; }

int XGetWindowProperty(Display*, Window, Atom, long, long, Bool, Atom, Atom* actual_type_return,
                       int* actual_format_return, unsigned long* nitems_return,
                       unsigned long* bytes_after_return, unsigned char** prop_return) {
    *actual_type_return = None;
    *actual_format_return = 0;
    *nitems_return = 0;
    *bytes_after_return = 0;
    *prop_return = nullptr;
    return Success;
}

long XMaxRequestSize(Display*) { return 65535; }
long XExtendedMaxRequestSize(Display*) { return 0; }
int XSetSelectionOwner(Display*, Atom, Window, Time) { return 0; }
Window XGetSelectionOwner(Display*, Atom) { return None; }
int XConvertSelection(Display*, Atom, Atom, Atom, Window, Time) { return 0; }

int XParseGeometry(const char* text, int* x_return, int* y_return, unsigned int* width_return,
                   unsigned int* height_return) {
    if (!text || *text == '\0') return NoValue;
    const char* p = text;
    if (*p == '=') ++p;
    int mask = NoValue;
    int width = 0, height = 0, x = 0, y = 0;
    if (*p != '+' && *p != '-' && *p != 'x' && *p != 'X' && *p != '\0') {
        if (!read_integer(&p, &width)) return NoValue;
        mask |= WidthValue;
    }
    if (*p == 'x' || *p == 'X') {
        ++p;
        if (!read_integer(&p, &height)) return NoValue;
        mask |= HeightValue;
    }
    if (*p == '+' || *p == '-') {
        bool x_negative = false;
        if (!read_offset(&p, &x, &x_negative)) return NoValue;
        mask |= x_negative ? XValue | XNegative : XValue;
        if (*p == '+' || *p == '-') {
            bool y_negative = false;
            if (!read_offset(&p, &y, &y_negative)) return NoValue;
            mask |= y_negative ? YValue | YNegative : YValue;
        }
    }
    if (*p != '\0') return NoValue;
    if (mask & XValue) *x_return = x;
    if (mask & YValue) *y_return = y;
    if (mask & WidthValue) *width_return = static_cast<unsigned int>(width);
    if (mask & HeightValue) *height_return = static_cast<unsigned int>(height);
    return mask;
}

Status XStringListToTextProperty(char** list, int count, XTextProperty* text_prop) {
    std::string block;
    for (int i = 0; i < count; ++i) {
        block += list[i] ? list[i] : "";
        block += '\0';
    }
    // The items are separated by zero bytes; the last one ends in the
    // string's own terminator, which nitems does not count.
    unsigned long length = block.empty() ? 0 : block.size() - 1;
    if (block.empty()) block += '\0';
    text_blocks.push_back(block);
    text_prop->value = reinterpret_cast<unsigned char*>(&text_blocks.back()[0]);
    text_prop->encoding = 31;  // the predefined atom STRING
    text_prop->format = 8;
    text_prop->nitems = length;
    return 1;
}

void XSetWMProperties(Display*, Window, XTextProperty*, XTextProperty*, char**, int,
                      XSizeHints*, XWMHints*, XClassHint*) {}

// No window manager ever sends anything, so any atom will do as long as one
// name keeps its own.
Atom XInternAtom(Display*, const char* atom_name, Bool) {
    static std::map<std::string, Atom> atoms;
    auto found = atoms.emplace(atom_name, 100 + atoms.size());
    return found.first->second;
}

Status XSetWMProtocols(Display*, Window, Atom*, int) { return 1; }

int XLookupString(XKeyEvent* event, char* buffer, int bytes_buffer, KeySym* keysym_return,
                  XComposeStatus*) {
    KeySym symbol = event->keycode & 0xFFFF;
    unsigned char text = static_cast<unsigned char>((event->keycode >> 16) & 0xFF);
    if (text == 0) text = text_of_keysym(symbol);
    if (symbol == 0 && text >= 0x20 && text <= 0x7E) symbol = text;
    if (keysym_return) *keysym_return = symbol;
    if (text == 0 || !buffer || bytes_buffer < 1) return 0;
    buffer[0] = static_cast<char>(text);
    return 1;
}

}  // extern "C"
