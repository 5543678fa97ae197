// The Xlib subset the explorer's core is written against: the display and
// screen records (read through the standard accessor macros), the event
// records, graphics-context values, colours, fonts, window attributes, and
// the calls. Member names and order follow Xlib's public records, so code
// written for the real library compiles unchanged against this file.
#pragma once

#include <stddef.h>

#include <X11/X.h>

#define XlibSpecificationRelease 6

typedef int Bool;
typedef int Status;
typedef char* XPointer;

#define True 1
#define False 0

#define QueuedAlready 0
#define QueuedAfterReading 1
#define QueuedAfterFlush 2

struct _XDisplay;
struct _XGC;
struct _XExtData;

// A graphics context is an opaque handle; the implementation decides what it
// points at.
typedef struct _XGC* GC;

typedef struct _XExtData XExtData;

// A visual: only its identity is ever used.
typedef struct {
    XExtData* ext_data;
    VisualID visualid;
    int c_class;
    unsigned long red_mask, green_mask, blue_mask;
    int bits_per_rgb;
    int map_entries;
} Visual;

typedef struct {
    int depth;
    int nvisuals;
    Visual* visuals;
} Depth;

// One screen of a display, in Xlib's public member order.
typedef struct {
    XExtData* ext_data;
    struct _XDisplay* display;  // the display this screen belongs to
    Window root;
    int width, height;    // in pixels
    int mwidth, mheight;  // in millimetres
    int ndepths;
    Depth* depths;
    int root_depth;
    Visual* root_visual;
    GC default_gc;
    Colormap cmap;
    unsigned long white_pixel;
    unsigned long black_pixel;
    int max_maps, min_maps;
    int backing_store;
    Bool save_unders;
    long root_input_mask;
} Screen;

typedef struct {
    int depth;
    int bits_per_pixel;
    int scanline_pad;
} ScreenFormat;

// The display record: the members before `screens` are those of Xlib's
// public view of the connection, so that the accessor macros below read
// the same members as with the real library.
typedef struct _XDisplay {
    XExtData* ext_data;
    void* private1;
    int fd;  // connection number
    int private2;
    int proto_major_version;
    int proto_minor_version;
    char* vendor;
    XID private3;
    XID private4;
    XID private5;
    int private6;
    XID (*resource_alloc)(struct _XDisplay*);
    int byte_order;
    int bitmap_unit;
    int bitmap_pad;
    int bitmap_bit_order;
    int nformats;
    ScreenFormat* pixmap_format;
    int private8;
    int release;
    void *private9, *private10;
    int qlen;  // events queued
    unsigned long last_request_read;
    unsigned long request;
    XPointer private11;
    XPointer private12;
    XPointer private13;
    XPointer private14;
    unsigned max_request_size;
    void* db;
    int (*private15)(struct _XDisplay*);
    char* display_name;
    int default_screen;
    int nscreens;
    Screen* screens;
    unsigned long motion_buffer;
    unsigned long private16;
    int min_keycode;
    int max_keycode;
    XPointer private17;
    XPointer private18;
    int private19;
    char* xdefaults;
} Display;

#define ConnectionNumber(dpy) ((dpy)->fd)
#define ScreenCount(dpy) ((dpy)->nscreens)
#define DefaultScreen(dpy) ((dpy)->default_screen)
#define ScreenOfDisplay(dpy, scr) (&((dpy)->screens[scr]))
#define DefaultScreenOfDisplay(dpy) ScreenOfDisplay(dpy, DefaultScreen(dpy))
#define RootWindow(dpy, scr) (ScreenOfDisplay(dpy, scr)->root)
#define DefaultRootWindow(dpy) (ScreenOfDisplay(dpy, DefaultScreen(dpy))->root)
#define DefaultVisual(dpy, scr) (ScreenOfDisplay(dpy, scr)->root_visual)
#define DefaultGC(dpy, scr) (ScreenOfDisplay(dpy, scr)->default_gc)
#define BlackPixel(dpy, scr) (ScreenOfDisplay(dpy, scr)->black_pixel)
#define WhitePixel(dpy, scr) (ScreenOfDisplay(dpy, scr)->white_pixel)
#define DisplayWidth(dpy, scr) (ScreenOfDisplay(dpy, scr)->width)
#define DisplayHeight(dpy, scr) (ScreenOfDisplay(dpy, scr)->height)
#define DisplayWidthMM(dpy, scr) (ScreenOfDisplay(dpy, scr)->mwidth)
#define DisplayHeightMM(dpy, scr) (ScreenOfDisplay(dpy, scr)->mheight)
#define DisplayPlanes(dpy, scr) (ScreenOfDisplay(dpy, scr)->root_depth)
#define DefaultDepth(dpy, scr) (ScreenOfDisplay(dpy, scr)->root_depth)
#define DefaultColormap(dpy, scr) (ScreenOfDisplay(dpy, scr)->cmap)
#define DisplayString(dpy) ((dpy)->display_name)
#define QLength(dpy) ((dpy)->qlen)

#define RootWindowOfScreen(s) ((s)->root)
#define BlackPixelOfScreen(s) ((s)->black_pixel)
#define WhitePixelOfScreen(s) ((s)->white_pixel)
#define DefaultColormapOfScreen(s) ((s)->cmap)
#define WidthOfScreen(s) ((s)->width)
#define HeightOfScreen(s) ((s)->height)
#define DefaultDepthOfScreen(s) ((s)->root_depth)
#define DisplayOfScreen(s) ((s)->display)

// Graphics-context values (XCreateGC), in Xlib's member order.
typedef struct {
    int function;  // GXcopy, GXinvert, ...
    unsigned long plane_mask;
    unsigned long foreground;
    unsigned long background;
    int line_width;
    int line_style;
    int cap_style;
    int join_style;
    int fill_style;
    int fill_rule;
    int arc_mode;
    Pixmap tile;
    Pixmap stipple;
    int ts_x_origin;
    int ts_y_origin;
    Font font;
    int subwindow_mode;
    Bool graphics_exposures;
    int clip_x_origin;
    int clip_y_origin;
    Pixmap clip_mask;
    int dash_offset;
    char dashes;
} XGCValues;

// A colour: pixel value plus 16-bit intensities.
typedef struct {
    unsigned long pixel;
    unsigned short red, green, blue;
    char flags;  // DoRed | DoGreen | DoBlue
    char pad;
} XColor;

#define DoRed (1 << 0)
#define DoGreen (1 << 1)
#define DoBlue (1 << 2)

// Metrics of one character.
typedef struct {
    short lbearing;
    short rbearing;
    short width;
    short ascent;
    short descent;
    unsigned short attributes;
} XCharStruct;

typedef struct {
    Atom name;
    unsigned long card32;
} XFontProp;

// A loaded font; the core reads `fid`.
typedef struct {
    XExtData* ext_data;
    Font fid;
    unsigned direction;
    unsigned min_char_or_byte2;
    unsigned max_char_or_byte2;
    unsigned min_byte1;
    unsigned max_byte1;
    Bool all_chars_exist;
    unsigned default_char;
    int n_properties;
    XFontProp* properties;
    XCharStruct min_bounds;
    XCharStruct max_bounds;
    XCharStruct* per_char;
    int ascent;
    int descent;
} XFontStruct;

// What XGetWindowAttributes reports.
typedef struct {
    int x, y;
    int width, height;
    int border_width;
    int depth;
    Visual* visual;
    Window root;
    int c_class;
    int bit_gravity;
    int win_gravity;
    int backing_store;
    unsigned long backing_planes;
    unsigned long backing_pixel;
    Bool save_under;
    Colormap colormap;
    Bool map_installed;
    int map_state;
    long all_event_masks;
    long your_event_mask;
    long do_not_propagate_mask;
    Bool override_redirect;
    Screen* screen;
} XWindowAttributes;

// What XChangeWindowAttributes sets (selected by the CW bits).
typedef struct {
    Pixmap background_pixmap;
    unsigned long background_pixel;
    Pixmap border_pixmap;
    unsigned long border_pixel;
    int bit_gravity;
    int win_gravity;
    int backing_store;
    unsigned long backing_planes;
    unsigned long backing_pixel;
    Bool save_under;
    long event_mask;
    long do_not_propagate_mask;
    Bool override_redirect;
    Colormap colormap;
    Cursor cursor;
} XSetWindowAttributes;

typedef struct {
    short x, y;
} XPoint;

typedef struct {
    short x, y;
    unsigned short width, height;
} XRectangle;

// Event records. Every one starts with the same five members (type,
// serial, send_event, display, window), which XAnyEvent names.
typedef struct {
    int type;
    unsigned long serial;
    Bool send_event;
    Display* display;
    Window window;
} XAnyEvent;

typedef struct {
    int type;
    unsigned long serial;
    Bool send_event;
    Display* display;
    Window window;
    Window root;
    Window subwindow;
    Time time;
    int x, y;            // in the event window
    int x_root, y_root;  // on the root window
    unsigned int state;  // modifier and button masks
    unsigned int keycode;
    Bool same_screen;
} XKeyEvent;
typedef XKeyEvent XKeyPressedEvent;
typedef XKeyEvent XKeyReleasedEvent;

typedef struct {
    int type;
    unsigned long serial;
    Bool send_event;
    Display* display;
    Window window;
    Window root;
    Window subwindow;
    Time time;
    int x, y;
    int x_root, y_root;
    unsigned int state;
    unsigned int button;  // Button1 ... Button5
    Bool same_screen;
} XButtonEvent;
typedef XButtonEvent XButtonPressedEvent;
typedef XButtonEvent XButtonReleasedEvent;

typedef struct {
    int type;
    unsigned long serial;
    Bool send_event;
    Display* display;
    Window window;
    Window root;
    Window subwindow;
    Time time;
    int x, y;
    int x_root, y_root;
    unsigned int state;  // buttons held during the motion
    char is_hint;
    Bool same_screen;
} XMotionEvent;
typedef XMotionEvent XPointerMovedEvent;

typedef struct {
    int type;
    unsigned long serial;
    Bool send_event;
    Display* display;
    Window window;
    int x, y;
    int width, height;
    int count;  // further Expose events of this window that follow
} XExposeEvent;

typedef struct {
    int type;
    unsigned long serial;
    Bool send_event;
    Display* display;
    Window event;  // the window the event was selected on
    Window window;  // the window that changed
    int x, y;
    int width, height;
    int border_width;
    Window above;
    Bool override_redirect;
} XConfigureEvent;

// A message from another client; the window manager's close request is one
// (message_type WM_PROTOCOLS, data.l[0] WM_DELETE_WINDOW).
typedef struct {
    int type;
    unsigned long serial;
    Bool send_event;
    Display* display;
    Window window;
    Atom message_type;
    int format;
    union {
        char b[20];
        short s[10];
        long l[5];
    } data;
} XClientMessageEvent;

// The selection protocol's events, and a property's change.
typedef struct {
    int type;
    unsigned long serial;
    Bool send_event;
    Display* display;
    Window window;
    Atom atom;
    Time time;
    int state;  // PropertyNewValue or PropertyDelete
} XPropertyEvent;

typedef struct {
    int type;
    unsigned long serial;
    Bool send_event;
    Display* display;
    Window window;  // the owner that lost the selection
    Atom selection;
    Time time;
} XSelectionClearEvent;

typedef struct {
    int type;
    unsigned long serial;
    Bool send_event;
    Display* display;
    Window owner;
    Window requestor;
    Atom selection;
    Atom target;
    Atom property;
    Time time;
} XSelectionRequestEvent;

typedef struct {
    int type;
    unsigned long serial;
    Bool send_event;
    Display* display;
    Window requestor;
    Atom selection;
    Atom target;
    Atom property;  // None when the conversion was refused
    Time time;
} XSelectionEvent;

// Any event. The padding fixes the union's size at Xlib's 24 longs.
typedef union _XEvent {
    int type;
    XAnyEvent xany;
    XKeyEvent xkey;
    XButtonEvent xbutton;
    XMotionEvent xmotion;
    XExposeEvent xexpose;
    XConfigureEvent xconfigure;
    XPropertyEvent xproperty;
    XSelectionClearEvent xselectionclear;
    XSelectionRequestEvent xselectionrequest;
    XSelectionEvent xselection;
    XClientMessageEvent xclient;
    long pad[24];
} XEvent;

// A client-side image, in Xlib's public member order. The subset's images
// are ZPixmaps of 32 bits a pixel, each pixel value as a GC foreground has
// it, in the client's byte order, or XYBitmaps of depth 1 drawn in a GC's
// foreground and background; `data` belongs to the image (XDestroyImage
// frees it). The functions of real Xlib's `f` member are plain calls here.
typedef struct _XImage {
    int width, height;
    int xoffset;
    int format;  // ZPixmap or XYBitmap
    char* data;
    int byte_order;
    int bitmap_unit;
    int bitmap_bit_order;
    int bitmap_pad;
    int depth;
    int bytes_per_line;
    int bits_per_pixel;
    unsigned long red_mask, green_mask, blue_mask;
    XPointer obdata;
} XImage;

// A protocol error as an error handler receives it.
typedef struct {
    int type;
    Display* display;
    XID resourceid;
    unsigned long serial;
    unsigned char error_code;
    unsigned char request_code;
    unsigned char minor_code;
} XErrorEvent;

typedef int (*XErrorHandler)(Display* display, XErrorEvent* event);

#ifdef __cplusplus
extern "C" {
#endif

// Display.
Display* XOpenDisplay(const char* display_name);
int XCloseDisplay(Display* display);
int XDefaultDepth(Display* display, int screen_number);
int XFlush(Display* display);
int XSync(Display* display, Bool discard);
int XFree(void* data);
XErrorHandler XSetErrorHandler(XErrorHandler handler);
long XMaxRequestSize(Display* display);
long XExtendedMaxRequestSize(Display* display);

// Windows.
Window XCreateSimpleWindow(Display* display, Window parent, int x, int y, unsigned int width,
                           unsigned int height, unsigned int border_width, unsigned long border,
                           unsigned long background);
int XMapWindow(Display* display, Window w);
int XMoveWindow(Display* display, Window w, int x, int y);
int XResizeWindow(Display* display, Window w, unsigned int width, unsigned int height);
int XRaiseWindow(Display* display, Window w);
int XLowerWindow(Display* display, Window w);
Status XGetWindowAttributes(Display* display, Window w, XWindowAttributes* window_attributes_return);
int XChangeWindowAttributes(Display* display, Window w, unsigned long valuemask,
                            XSetWindowAttributes* attributes);
int XDefineCursor(Display* display, Window w, Cursor cursor);
Cursor XCreatePixmapCursor(Display* display, Pixmap source, Pixmap mask, XColor* foreground_color,
                           XColor* background_color, unsigned int x, unsigned int y);
Pixmap XCreateBitmapFromData(Display* display, Drawable d, const char* data, unsigned int width,
                             unsigned int height);

// Graphics contexts, colours and fonts.
GC XCreateGC(Display* display, Drawable d, unsigned long valuemask, XGCValues* values);
int XSetFont(Display* display, GC gc, Font font);
Status XAllocNamedColor(Display* display, Colormap colormap, const char* color_name,
                        XColor* screen_def_return, XColor* exact_def_return);
XFontStruct* XLoadQueryFont(Display* display, const char* name);

// Drawing.
int XDrawLine(Display* display, Drawable d, GC gc, int x1, int y1, int x2, int y2);
int XDrawPoint(Display* display, Drawable d, GC gc, int x, int y);
int XDrawPoints(Display* display, Drawable d, GC gc, XPoint* points, int npoints, int mode);
int XDrawRectangle(Display* display, Drawable d, GC gc, int x, int y, unsigned int width,
                   unsigned int height);
int XDrawString(Display* display, Drawable d, GC gc, int x, int y, const char* string, int length);
int XDrawImageString(Display* display, Drawable d, GC gc, int x, int y, const char* string,
                     int length);
int XFillRectangle(Display* display, Drawable d, GC gc, int x, int y, unsigned int width,
                   unsigned int height);
int XFillRectangles(Display* display, Drawable d, GC gc, XRectangle* rectangles, int nrectangles);
int XClearWindow(Display* display, Window w);

// Images.
XImage* XCreateImage(Display* display, Visual* visual, unsigned int depth, int format, int offset,
                     char* data, unsigned int width, unsigned int height, int bitmap_pad,
                     int bytes_per_line);
int XPutImage(Display* display, Drawable d, GC gc, XImage* image, int src_x, int src_y, int dest_x,
              int dest_y, unsigned int width, unsigned int height);

// Events.
int XSelectInput(Display* display, Window w, long event_mask);
Bool XCheckMaskEvent(Display* display, long event_mask, XEvent* event_return);
Bool XCheckTypedEvent(Display* display, int event_type, XEvent* event_return);

// Atoms by name: the same name always gives the same atom.
Atom XInternAtom(Display* display, const char* atom_name, Bool only_if_exists);
// The window-manager protocols the window takes part in; WM_DELETE_WINDOW
// turns a close into a ClientMessage.
Status XSetWMProtocols(Display* display, Window w, Atom* protocols, int count);
int XMaskEvent(Display* display, long event_mask, XEvent* event_return);
int XPending(Display* display);
Bool XCheckTypedWindowEvent(Display* display, Window w, int event_type, XEvent* event_return);
int XIfEvent(Display* display, XEvent* event_return,
             Bool (*predicate)(Display* display, XEvent* event, XPointer arg), XPointer arg);
Status XSendEvent(Display* display, Window w, Bool propagate, long event_mask, XEvent* event_send);

// Properties and selections.
int XChangeProperty(Display* display, Window w, Atom property, Atom type, int format, int mode,
                    const unsigned char* data, int nelements);
int XDeleteProperty(Display* display, Window w, Atom property);
int XGetWindowProperty(Display* display, Window w, Atom property, long long_offset,
                       long long_length, Bool delete_property, Atom req_type,
                       Atom* actual_type_return, int* actual_format_return,
                       unsigned long* nitems_return, unsigned long* bytes_after_return,
                       unsigned char** prop_return);
int XSetSelectionOwner(Display* display, Atom selection, Window owner, Time time);
Window XGetSelectionOwner(Display* display, Atom selection);
int XConvertSelection(Display* display, Atom selection, Atom target, Atom property,
                      Window requestor, Time time);

#ifdef __cplusplus
}
#endif
