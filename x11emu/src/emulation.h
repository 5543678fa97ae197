// The X11 emulation layer on Win32: the application object with its event
// queue, the window objects with their backing bitmaps, the GC record, and
// the tables the Xlib calls of the layer share. Every X window is an X11Wnd
// (a child) or an X11FrameWnd (a top-level window) whose address is the
// Window handle the core holds; every GC is the address of an X11GC.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <set>
#include <vector>

class X11Wnd;

// One queued Win32 message (32 bytes on Win64: the window pointer, four
// 32-bit values, padding).
struct QueuedMessage {
    X11Wnd* window;           // the window it is queued for
    uint32_t message_number;  // WM_KEYDOWN, WM_LBUTTONDOWN, ...
    uint32_t wparam;          // virtual key, or the MK_ button and modifier flags
    uint32_t detail;          // key-down: character | 0x10000 with Shift | 0x20000 from the
                              // keypad with Num Lock off; wheel: button 4 or 5; else lparam
    uint32_t position;        // key-down, wheel: pointer screen position (x low, y high); else 0
};

// The application object: the module instance and the event queue in
// arrival order.
class X11App {
public:
    HINSTANCE instance = nullptr;
    std::vector<QueuedMessage> queue;
    // Events the layer makes itself (the selection protocol's), which no
    // mask selects, oldest first.
    std::deque<XEvent> layer_events;
    double last_pump_ms = -1e9;     // when PollMessages last pumped
    double last_present_ms = -1e9;  // when drawing last reached the screen

    // Retrieves and dispatches every pending message of the thread; a
    // WM_QUIT ends the process with status 0. Drawing is left for
    // PresentDrawing.
    void PumpMessages();
    // Brings everything drawn to the screen at once, then pumps.
    void ShowDrawingNow();
    // What the event calls do on every turn of the core's loop: pumps and
    // brings drawing to the screen, each at most at its own rate (every
    // retrieval of messages and every copy to the screen costs a round trip
    // to the window system, far more than a generation).
    void PollMessages();
    // Copies what was drawn since the last time from every window's backing
    // bitmap to the screen.
    void PresentDrawing();
    // Appends one record, translating a key-down into its character.
    void Enqueue(X11Wnd* window, UINT message, WPARAM wparam, LPARAM lparam);
    // A WM_MOUSEWHEEL as one record per whole notch (button 4 or 5).
    void EnqueueWheel(X11Wnd* window, WPARAM wparam, LPARAM lparam);
    // Removes the oldest record whose message number is in `messages`.
    bool TakeMessage(const std::set<uint32_t>& messages, QueuedMessage* record);
    // Queues a SelectionClear when another program has written the Windows
    // clipboard since the core's text went there.
    void NoteClipboardChanges();
    // Writes the bare names matching `pattern`, sorted by byte value, one a line.
    void ListDirectory(FILE* stream, const char* pattern);
};

extern X11App x11_app;

// A window object. The virtual operations keep this slot order:
// destructor, Create, OnDestroy, OnMouseMove, OnPaint, OnSize.
class X11Wnd {
public:
    X11Wnd* parent;            // null for a frame
    HWND hwnd;                 // null until created and after WM_DESTROY
    COLORREF background;       // 0x00BBGGRR
    HDC memory_dc;             // holds the backing bitmap
    HBITMAP backing_bitmap;    // client-area sized 32-bit DIB section in the display's layout
    uint32_t* backing_pixels;  // its rows, top row first, 0x00RRGGBB, `backing_width` a row
    int backing_width, backing_height;  // the client area's size (0 x 0 while it has none)
    HGDIOBJ previous_bitmap;   // selected before backing_bitmap, put back before deleting it
    struct X11GC* current_gc;  // last GC applied to memory_dc; null after a rebuild
    std::set<uint32_t> selected_messages;  // Win32 messages this window wants queued
    bool drawn;                // the backing bitmap holds drawing not yet on the screen
    RECT drawn_area;           // the part of it that holds that drawing
    // Shared-memory puts not yet written: one image at one offset
    // (destination minus source) over the exact union of their rectangles,
    // in window coordinates. Empty when `shared_queued` is false.
    bool shared_queued;
    XImage shared_image;       // a copy of the record: the pixels stay in the segment
    COLORREF shared_colours[2];  // a bitmap's set and clear bits
    int shared_dx, shared_dy;
    bool shared_report;        // a put asked to hear when it has been drawn
    HRGN shared_area;          // made on first use; `scratch_area` is a work region
    HRGN scratch_area;

    explicit X11Wnd(X11Wnd* parent_window);
    virtual ~X11Wnd();
    virtual bool Create(int x, int y, int width, int height);
    virtual void OnDestroy();
    virtual void OnMouseMove();
    virtual void OnPaint(HDC dc);
    virtual void OnSize();

    void RebuildBacking();
    void ReleaseBacking();
    bool IsSelected(UINT message) const;
    void ApplyGC(struct X11GC* gc);
    void FillRect(const RECT& rectangle, COLORREF colour);
    // Notes drawing into the backing bitmap, all of it or a part;
    // PresentDrawing shows it.
    void MarkDrawn();
    void MarkDrawn(const RECT& part);
    // Copies the backing bitmap to the window on the screen.
    void Present();
    // Writes a rectangle of an image (a bitmap in the two colours) into the
    // backing store at (dest_x, dest_y), clipped to both, and marks it drawn.
    void WriteImage(const XImage* image, COLORREF foreground, COLORREF background, int src_x,
                    int src_y, int dest_x, int dest_y, int width, int height);
    // Records a rectangle of a shared-memory image as put; its pixels are
    // read when the window's content is next needed, and then a
    // ShmCompletion is queued if `report`.
    void QueueSharedImage(const XImage* image, COLORREF foreground, COLORREF background, int src_x,
                          int src_y, int dest_x, int dest_y, int width, int height, bool report);
    // Writes the queued shared-memory rectangles into the backing store.
    // Everything that draws into or reads the backing store calls it first.
    void WriteSharedImages();
    // Forgets them unwritten: what they were meant for is covered or gone.
    void DropSharedImages();
    // Queues the ShmCompletion that a put asked for.
    void ReportSharedImages();

    // The part shared by both Creates once the Win32 window exists.
    bool FinishCreate();
};

// A top-level window: the requested size is its client size as far as the
// work area allows (see fit_to_work_area).
class X11FrameWnd : public X11Wnd {
public:
    // The X border the core asked for: a position counted from the right or
    // bottom edge is measured to the outside of it.
    int border_width = 0;
    // The core takes part in the close protocol: a close is queued for it
    // instead of ending the program.
    bool asks_before_closing = false;

    X11FrameWnd();
    ~X11FrameWnd() override;
    bool Create(int x, int y, int width, int height) override;
};

// Cuts a frame's outer rectangle to the work area along each axis where it
// is larger, and puts it inside the work area there.
void fit_to_work_area(RECT* outer, const RECT& work);

// The record behind a GC.
struct X11GC {
    COLORREF foreground = 0;
    COLORREF background = 0;
    int rop = R2_COPYPEN;   // mix mode for lines and outlines
    HFONT font = nullptr;
    HPEN pen = nullptr;     // solid, one pixel, foreground; remade with it
};

extern std::map<HWND, X11Wnd*> window_registry;
extern X11Wnd* key_window;

// One row of the key table: a virtual key and its X key symbols.
struct KeyTableRow {
    uint32_t virtual_key;
    uint32_t key_symbol;
    uint32_t shifted_key_symbol;
};
extern const KeyTableRow key_table[31];

// The layer's own message for an exposure: queued for a window that selected
// ExposureMask when a resize has emptied its backing store, as X exposes a
// resized window.
constexpr uint32_t expose_message = WM_APP + 0x100;

// The layer's own message for a shared-memory image drawn (a ShmCompletion
// event of type shm_completion_type()), queued when a put asked for it.
constexpr uint32_t shm_completion_message = WM_APP + 0x101;
int shm_completion_type();

// The layer's own message for the user closing a frame that takes part in
// the WM_DELETE_WINDOW protocol: a ClientMessage, which no mask selects.
constexpr uint32_t close_message = WM_APP + 0x102;

// The atoms the core asks for by name; the same name always gives the same
// atom. Two are known from the start: the close protocol's.
Atom atom_named(const char* name);

// The stand-in window of the Windows clipboard's programs in the selection
// protocol: no X11Wnd, so no window call may take it for one.
bool is_layer_window(Window w);

// The Win32 messages an X event mask stands for.
std::set<uint32_t> messages_of_mask(long event_mask);

// Registers the window classes, sets the error mode and DISPLAY.
int InitEmulation(HINSTANCE instance);

// The program on top of the layer: WinMain starts the layer, then hands it
// the command line. The program supplies it; its result is the exit status.
int tamso_main(int argc, char** argv);

LRESULT CALLBACK X11WndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK X11FrameWndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// Writes one "Winshim: " line to the debugger output. The sink can be
// redirected so that the lines can be read back.
void winshim_log(const char* line);
extern void (*winshim_log_sink)(const char* line);

// The window object behind a Window or Drawable handle (null for the root).
inline X11Wnd* window_of(XID handle) { return reinterpret_cast<X11Wnd*>(handle); }
inline X11GC* gc_of(GC gc) { return reinterpret_cast<X11GC*>(gc); }

// A fixed-pitch font of face (else fallback, else any monospaced face) with
// cells of width x height and the capital height of the X font of that cell.
HFONT MakeFont(const char* face, const char* fallback, int width, int height, int weight);

// Milliseconds from the high-resolution counter.
double milliseconds_now();

// How long select() sleeps for a time-out, in milliseconds.
unsigned long select_milliseconds(const struct timeval& timeout);

// The fixed host name of gethostname.
extern const char winshim_host_name[];

// random() and srandom() on the C library's generator.
extern "C" long random(void);
extern "C" int srandom(unsigned int seed);
