// Window-manager hints, text properties, geometry parsing and key lookup of
// the Xlib subset.
#pragma once

#include <X11/Xlib.h>

// An opaque set of rectangles. Declared although the core uses none, so
// that a name of the core that collides with it fails here as it does
// against the real headers.
typedef struct _XRegion* Region;

// XParseGeometry result bits.
#define NoValue 0x0000
#define XValue 0x0001
#define YValue 0x0002
#define WidthValue 0x0004
#define HeightValue 0x0008
#define AllValues 0x000F
#define XNegative 0x0010
#define YNegative 0x0020

// Size hints and their flag bits.
typedef struct {
    long flags;  // USPosition, USSize, PPosition, PSize, ...
    int x, y;
    int width, height;
    int min_width, min_height;
    int max_width, max_height;
    int width_inc, height_inc;
    struct {
        int x;  // numerator
        int y;  // denominator
    } min_aspect, max_aspect;
    int base_width, base_height;
    int win_gravity;
} XSizeHints;

#define USPosition (1L << 0)
#define USSize (1L << 1)
#define PPosition (1L << 2)
#define PSize (1L << 3)
#define PMinSize (1L << 4)
#define PMaxSize (1L << 5)
#define PResizeInc (1L << 6)
#define PAspect (1L << 7)
#define PBaseSize (1L << 8)
#define PWinGravity (1L << 9)

// Window-manager hints and their flag bits.
typedef struct {
    long flags;  // InputHint, StateHint, IconPixmapHint, ...
    Bool input;
    int initial_state;  // NormalState, IconicState, ...
    Pixmap icon_pixmap;
    Window icon_window;
    int icon_x, icon_y;
    Pixmap icon_mask;
    XID window_group;
} XWMHints;

#define InputHint (1L << 0)
#define StateHint (1L << 1)
#define IconPixmapHint (1L << 2)
#define IconWindowHint (1L << 3)
#define IconPositionHint (1L << 4)
#define IconMaskHint (1L << 5)
#define WindowGroupHint (1L << 6)
#define XUrgencyHint (1L << 8)

#define WithdrawnState 0
#define NormalState 1
#define IconicState 3

typedef struct {
    char* res_name;
    char* res_class;
} XClassHint;

// A text property: `nitems` items of `format` bits each at `value`.
typedef struct {
    unsigned char* value;
    Atom encoding;
    int format;
    unsigned long nitems;
} XTextProperty;

typedef struct {
    XPointer compose_ptr;
    int chars_matched;
} XComposeStatus;

#ifdef __cplusplus
extern "C" {
#endif

int XParseGeometry(const char* parsestring, int* x_return, int* y_return,
                   unsigned int* width_return, unsigned int* height_return);
Status XStringListToTextProperty(char** list, int count, XTextProperty* text_prop_return);
void XSetWMProperties(Display* display, Window w, XTextProperty* window_name,
                      XTextProperty* icon_name, char** argv, int argc, XSizeHints* normal_hints,
                      XWMHints* wm_hints, XClassHint* class_hints);
int XLookupString(XKeyEvent* event_struct, char* buffer_return, int bytes_buffer,
                  KeySym* keysym_return, XComposeStatus* status_in_out);

#ifdef __cplusplus
}
#endif

// Image access: macros over the image's functions in real Xlib, calls here.
#ifdef __cplusplus
extern "C" {
#endif
int XDestroyImage(XImage* image);
int XPutPixel(XImage* image, int x, int y, unsigned long pixel);
#ifdef __cplusplus
}
#endif
