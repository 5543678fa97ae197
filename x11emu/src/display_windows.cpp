// The emulated display and screen, the window objects with their backing
// bitmaps, the two window classes and procedures, and the window calls of
// Xlib.

#include "emulation.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

X11App x11_app;
std::map<HWND, X11Wnd*> window_registry;
X11Wnd* key_window = nullptr;

void (*winshim_log_sink)(const char* line) = [](const char* line) { OutputDebugStringA(line); };

void winshim_log(const char* line) { winshim_log_sink(line); }

namespace {

Display the_display;
Screen the_screen;

const char child_class_name[] = "X11Wnd";
const char frame_class_name[] = "X11FrameWnd";
constexpr int application_icon_id = 100;
constexpr Atom string_atom = 31;  // the predefined atom STRING

bool register_class(const char* name, WNDPROC procedure, HICON icon) {
    WNDCLASSA window_class{};
    window_class.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = x11_app.instance;
    window_class.hIcon = icon;
    window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
    window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    window_class.lpszClassName = name;
    return RegisterClassA(&window_class) != 0;
}

RECT client_rectangle(HWND hwnd) {
    RECT rectangle{};
    GetClientRect(hwnd, &rectangle);
    return rectangle;
}

// SetWindowPos flags shared by the move, resize, raise and lower calls.
constexpr UINT quiet_position = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS | SWP_NOOWNERZORDER;
constexpr UINT quiet_stacking = SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOCOPYBITS |
                                SWP_NOOWNERZORDER;

// The frame was made with its outer top-left at the hinted position. With an
// east or south gravity the hinted position stands for the window's right or
// bottom edge (border included), so the frame moves to keep that edge, the
// way a window manager keeps it under its decoration.
void place_by_gravity(X11FrameWnd* frame, const XSizeHints& hints) {
    int gravity = hints.win_gravity;
    bool east = gravity == NorthEastGravity || gravity == EastGravity || gravity == SouthEastGravity;
    bool south = gravity == SouthWestGravity || gravity == SouthGravity || gravity == SouthEastGravity;
    if (!east && !south) return;
    RECT outer{};
    GetWindowRect(frame->hwnd, &outer);
    int outer_width = outer.right - outer.left, outer_height = outer.bottom - outer.top;
    int left = outer.left, top = outer.top;
    if (east) left = hints.x + hints.width + 2 * frame->border_width - outer_width;
    if (south) top = hints.y + hints.height + 2 * frame->border_width - outer_height;
    MoveWindow(frame->hwnd, left, top, outer_width, outer_height, FALSE);
}

// The screen less the taskbar and the other bars docked at its edges.
RECT work_area() {
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    RECT reported{};
    if (SystemParametersInfoA(SPI_GETWORKAREA, 0, &reported, 0) && !IsRectEmpty(&reported)) area = reported;
    return area;
}

}  // namespace

// A frame larger than the work area along an axis is cut to it there and
// moved into it: a window as large as the screen would leave its bottom,
// where the input line is, under the taskbar. An axis that fits keeps the
// place it was given.
void fit_to_work_area(RECT* outer, const RECT& work) {
    auto fit = [](LONG* low, LONG* high, LONG work_low, LONG work_high) {
        if (*high - *low <= work_high - work_low) return;
        *low = work_low;
        *high = work_high;
    };
    fit(&outer->left, &outer->right, work.left, work.right);
    fit(&outer->top, &outer->bottom, work.top, work.bottom);
}

namespace {

// As X grabs the pointer for the window that takes a button press, that
// window keeps every mouse move until the last button is up, so a drag that
// leaves it and comes back is seen all the way.
void hold_mouse_while_pressed(X11Wnd* window, UINT message, WPARAM wparam) {
    static const std::set<uint32_t> presses = messages_of_mask(ButtonPressMask);
    static const std::set<uint32_t> releases = messages_of_mask(ButtonReleaseMask);
    if (presses.count(message) && window->IsSelected(message)) SetCapture(window->hwnd);
    bool none_held = (wparam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0;
    if (releases.count(message) && none_held && GetCapture() == window->hwnd) ReleaseCapture();
}

// Alt with a key is a command of the program, not the start of the window
// menu (nor a beep for a missing menu letter); Alt+F4 still closes.
bool is_keyboard_menu_message(UINT message, WPARAM wparam) {
    if (message == WM_SYSKEYDOWN) return wparam != VK_F4;
    return message == WM_SYSKEYUP || message == WM_SYSCHAR;
}

}  // namespace

int InitEmulation(HINSTANCE instance) {
    x11_app.instance = instance;
    register_class(child_class_name, X11WndProc, nullptr);
    register_class(frame_class_name, X11FrameWndProc,
                   LoadIconA(instance, MAKEINTRESOURCEA(application_icon_id)));
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    static char display_setting[] = "DISPLAY=Winshim";
    return putenv(display_setting);
}

// ---- window objects --------------------------------------------------------

X11Wnd::X11Wnd(X11Wnd* parent_window)
    : parent(parent_window),
      hwnd(nullptr),
      background(0),
      memory_dc(nullptr),
      backing_bitmap(nullptr),
      backing_pixels(nullptr),
      backing_width(0),
      backing_height(0),
      previous_bitmap(nullptr),
      current_gc(nullptr),
      drawn(false),
      drawn_area{},
      shared_queued(false),
      shared_image{},
      shared_colours{0, 0},
      shared_dx(0),
      shared_dy(0),
      shared_report(false),
      shared_area(nullptr),
      scratch_area(nullptr) {}

X11Wnd::~X11Wnd() {
    if (hwnd) {
        winshim_log("Calling ::DestroyWindow() in X11Wnd::~X11Wnd()");
        DestroyWindow(hwnd);
    }
}

bool X11Wnd::Create(int x, int y, int width, int height) {
    if (hwnd) return false;
    hwnd = CreateWindowExA(0, child_class_name, "", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                           x, y, width, height, parent ? parent->hwnd : nullptr, nullptr,
                           x11_app.instance, nullptr);
    if (!hwnd) return false;
    // As in X, a new window is stacked above its siblings (the platform puts
    // a new child below them).
    SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, quiet_stacking);
    return FinishCreate();
}

bool X11Wnd::FinishCreate() {
    HDC window_dc = GetDC(hwnd);
    memory_dc = CreateCompatibleDC(window_dc);
    ReleaseDC(hwnd, window_dc);
    RebuildBacking();
    window_registry[hwnd] = this;
    return true;
}

X11FrameWnd::X11FrameWnd() : X11Wnd(nullptr) {}

X11FrameWnd::~X11FrameWnd() = default;

bool X11FrameWnd::Create(int x, int y, int width, int height) {
    if (hwnd) return false;
    hwnd = CreateWindowExA(WS_EX_CLIENTEDGE, frame_class_name, "",
                           WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, x11_app.instance,
                           nullptr);
    if (!hwnd) return false;
    FinishCreate();
    RECT outer{}, client{};
    GetWindowRect(hwnd, &outer);
    GetClientRect(hwnd, &client);
    int extra_width = (outer.right - outer.left) - (client.right - client.left);
    int extra_height = (outer.bottom - outer.top) - (client.bottom - client.top);
    RECT outer_place{x, y, x + width + extra_width, y + height + extra_height};
    fit_to_work_area(&outer_place, work_area());
    // The registry entry exists, so the WM_SIZE this sends makes the backing
    // bitmap at the final client size.
    MoveWindow(hwnd, outer_place.left, outer_place.top, outer_place.right - outer_place.left,
               outer_place.bottom - outer_place.top, FALSE);
    return true;
}

// The backing store is a DIB section in the display's own 32-bit layout:
// GDI draws into it as into any bitmap, copying it to the screen converts
// nothing, and images are written straight into its rows.
void X11Wnd::RebuildBacking() {
    DropSharedImages();
    ReleaseBacking();
    RECT client = client_rectangle(hwnd);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    // A window without a client area still gets a bitmap to draw into.
    info.bmiHeader.biWidth = std::max<LONG>(client.right, 1);
    info.bmiHeader.biHeight = -std::max<LONG>(client.bottom, 1);  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    backing_bitmap = CreateDIBSection(memory_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    backing_pixels = backing_bitmap ? static_cast<uint32_t*>(bits) : nullptr;
    backing_width = backing_pixels ? static_cast<int>(client.right) : 0;
    backing_height = backing_pixels ? static_cast<int>(client.bottom) : 0;
    previous_bitmap = SelectObject(memory_dc, backing_bitmap);
    FillRect(client, background);
    current_gc = nullptr;
}

void X11Wnd::ReleaseBacking() {
    if (!memory_dc) return;
    if (previous_bitmap) SelectObject(memory_dc, previous_bitmap);
    if (backing_bitmap) {
        DeleteObject(backing_bitmap);
        backing_bitmap = nullptr;
    }
    backing_pixels = nullptr;
    backing_width = backing_height = 0;
}

void X11Wnd::OnDestroy() {
    window_registry.erase(hwnd);
    DropSharedImages();
    for (HRGN* region : {&shared_area, &scratch_area}) {
        if (*region) DeleteObject(*region);
        *region = nullptr;
    }
    ReleaseBacking();
    DeleteDC(memory_dc);
    parent = nullptr;
    hwnd = nullptr;
    memory_dc = nullptr;
}

void X11Wnd::OnMouseMove() { key_window = this; }

void X11Wnd::OnPaint(HDC dc) {
    WriteSharedImages();
    RECT client = client_rectangle(hwnd);
    BitBlt(dc, 0, 0, client.right, client.bottom, memory_dc, 0, 0, SRCCOPY);
}

void X11Wnd::MarkDrawn() {
    drawn = true;
    drawn_area = client_rectangle(hwnd);
}

void X11Wnd::MarkDrawn(const RECT& part) {
    drawn = true;
    UnionRect(&drawn_area, &drawn_area, &part);
}

// Only the drawn part goes to the screen: after an image band, the band.
void X11Wnd::Present() {
    WriteSharedImages();
    drawn = false;
    RECT client = client_rectangle(hwnd), part{};
    bool any = IntersectRect(&part, &drawn_area, &client);
    drawn_area = RECT{};
    if (!any) return;
    HDC dc = GetDC(hwnd);
    if (!dc) return;
    BitBlt(dc, part.left, part.top, part.right - part.left, part.bottom - part.top, memory_dc, part.left,
           part.top, SRCCOPY);
    ReleaseDC(hwnd, dc);
}

void X11Wnd::OnSize() {
    RebuildBacking();
    InvalidateRect(hwnd, nullptr, FALSE);
    if (IsSelected(expose_message)) x11_app.Enqueue(this, expose_message, 0, 0);
}

// ---- window procedures -----------------------------------------------------

LRESULT CALLBACK X11WndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto found = window_registry.find(hwnd);
    if (found == window_registry.end()) return DefWindowProcA(hwnd, message, wparam, lparam);
    X11Wnd* window = found->second;
    hold_mouse_while_pressed(window, message, wparam);
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        window->OnPaint(dc);
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_DESTROY:
        window->OnDestroy();
        return 0;
    case WM_ERASEBKGND:
        return 1;  // the backing bitmap covers the whole client area
    case WM_SIZE:
        window->OnSize();
        break;
    case WM_MOUSEMOVE:
        window->OnMouseMove();
        break;
    case WM_MOUSEWHEEL:
        // The wheel reaches the focus window, or the window under the
        // pointer, and a child passes it on to its parent; it is the window
        // under the pointer's, once.
        if (key_window && key_window->IsSelected(message))
            x11_app.Enqueue(key_window, message, wparam, lparam);
        return 0;
    default:
        break;
    }
    if (window->IsSelected(message)) x11_app.Enqueue(window, message, wparam, lparam);
    if (is_keyboard_menu_message(message, wparam)) return 0;
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

LRESULT CALLBACK X11FrameWndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto found = window_registry.find(hwnd);
    if (found != window_registry.end()) {
        // The frame stays; the core hears of the close and decides.
        X11FrameWnd* frame = static_cast<X11FrameWnd*>(found->second);
        if (message == WM_CLOSE && frame->asks_before_closing) {
            x11_app.Enqueue(frame, close_message, 0, 0);
            return 0;
        }
        if (message == WM_DESTROY) {
            found->second->OnDestroy();
            PostQuitMessage(0);
        }
        // Key-downs arrive at the frame; they belong to the window under the
        // pointer.
        if (key_window && key_window->IsSelected(message) && message != WM_MOUSEWHEEL)
            x11_app.Enqueue(key_window, message, wparam, lparam);
    }
    return X11WndProc(hwnd, message, wparam, lparam);
}

Atom atom_named(const char* name) {
    // The predefined atoms keep the numbers of the protocol.
    static const std::map<std::string, Atom> predefined{
        {"PRIMARY", XA_PRIMARY}, {"SECONDARY", XA_SECONDARY}, {"ATOM", XA_ATOM},
        {"INTEGER", XA_INTEGER}, {"STRING", XA_STRING}};
    auto known = predefined.find(name);
    if (known != predefined.end()) return known->second;
    static std::map<std::string, Atom> atoms{{"WM_PROTOCOLS", 0x100}, {"WM_DELETE_WINDOW", 0x101}};
    auto found = atoms.emplace(name, 0x100 + atoms.size());
    return found.first->second;
}

// ---- Xlib: display and windows --------------------------------------------

extern "C" {

Display* XOpenDisplay(const char*) {
    the_display = Display{};
    the_screen = Screen{};
    the_display.default_screen = 0;
    the_display.nscreens = 1;
    the_display.screens = &the_screen;
    the_screen.display = &the_display;
    the_screen.root = 0;
    the_screen.width = GetSystemMetrics(SM_CXSCREEN);
    the_screen.height = GetSystemMetrics(SM_CYSCREEN);
    the_screen.cmap = 0;
    the_screen.white_pixel = 0xFFFFFF;
    the_screen.black_pixel = 0;
    return &the_display;
}

int XCloseDisplay(Display*) { return 0; }

int XDefaultDepth(Display*, int) {
    HWND desktop = GetDesktopWindow();
    if (!desktop) return 0;
    HDC dc = GetDC(desktop);
    if (!dc) return 0;
    int depth = GetDeviceCaps(dc, BITSPIXEL);
    ReleaseDC(desktop, dc);
    return depth;
}

int XFree(void* data) {
    std::free(data);
    return 1;
}

// The layer reports no protocol errors, so a handler is never called.
XErrorHandler XSetErrorHandler(XErrorHandler) { return nullptr; }

Window XCreateSimpleWindow(Display*, Window parent, int x, int y, unsigned int width,
                           unsigned int height, unsigned int border_width, unsigned long,
                           unsigned long background) {
    X11Wnd* window;
    if (parent == 0) {
        X11FrameWnd* frame = new X11FrameWnd();
        frame->border_width = static_cast<int>(border_width);
        window = frame;
    } else {
        window = new X11Wnd(window_of(parent));
    }
    window->background = static_cast<COLORREF>(background);
    if (!window->Create(x, y, static_cast<int>(width), static_cast<int>(height))) {
        delete window;
        return 0;
    }
    return reinterpret_cast<Window>(window);
}

int XMapWindow(Display*, Window w) {
    if (X11Wnd* window = window_of(w)) ShowWindow(window->hwnd, SW_SHOW);
    return 0;
}

int XMoveWindow(Display*, Window w, int x, int y) {
    if (X11Wnd* window = window_of(w))
        SetWindowPos(window->hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | quiet_position);
    return 0;
}

int XResizeWindow(Display*, Window w, unsigned int width, unsigned int height) {
    if (X11Wnd* window = window_of(w))
        SetWindowPos(window->hwnd, nullptr, 0, 0, static_cast<int>(width),
                     static_cast<int>(height), SWP_NOMOVE | quiet_position);
    return 0;
}

int XRaiseWindow(Display*, Window w) {
    if (X11Wnd* window = window_of(w))
        SetWindowPos(window->hwnd, HWND_TOP, 0, 0, 0, 0, quiet_stacking);
    return 0;
}

int XLowerWindow(Display*, Window w) {
    if (X11Wnd* window = window_of(w))
        SetWindowPos(window->hwnd, HWND_BOTTOM, 0, 0, 0, 0, quiet_stacking);
    return 0;
}

// Nonzero for a window, as Xlib's call reports success.
Status XGetWindowAttributes(Display* display, Window w, XWindowAttributes* attributes) {
    *attributes = XWindowAttributes{};
    X11Wnd* window = window_of(w);
    if (window) {
        RECT outer{}, client{};
        GetWindowRect(window->hwnd, &outer);
        GetClientRect(window->hwnd, &client);
        attributes->x = outer.left;
        attributes->y = outer.top;
        attributes->width = client.right - client.left;
        attributes->height = client.bottom - client.top;
    }
    attributes->depth = XDefaultDepth(display, 0);
    return window ? 1 : 0;
}

void XSetWMProperties(Display*, Window w, XTextProperty* window_name, XTextProperty*, char**, int,
                      XSizeHints* size_hints, XWMHints*, XClassHint*) {
    X11Wnd* window = window_of(w);
    if (!window) return;
    if (window_name && window_name->value)
        SetWindowTextA(window->hwnd, reinterpret_cast<const char*>(window_name->value));
    if (size_hints && (size_hints->flags & PWinGravity) && !window->parent)
        place_by_gravity(static_cast<X11FrameWnd*>(window), *size_hints);
}

Atom XInternAtom(Display*, const char* atom_name, Bool) { return atom_named(atom_name); }

Status XSetWMProtocols(Display*, Window w, Atom* protocols, int count) {
    X11Wnd* window = window_of(w);
    if (!window || window->parent) return 0;
    bool asks = false;
    for (int i = 0; i < count; ++i)
        if (protocols[i] == atom_named("WM_DELETE_WINDOW")) asks = true;
    static_cast<X11FrameWnd*>(window)->asks_before_closing = asks;
    return 1;
}

Status XStringListToTextProperty(char** list, int count, XTextProperty* text_prop) {
    size_t total = 0;
    for (int i = 0; i < count; ++i) total += std::strlen(list[i]) + 1;
    // Never freed: the text properties live as long as the window names.
    unsigned char* block = static_cast<unsigned char*>(std::malloc(total + 1));
    unsigned char* next = block;
    for (int i = 0; i < count; ++i) {
        size_t size = std::strlen(list[i]) + 1;
        std::memcpy(next, list[i], size);
        next += size;
    }
    *next = 0;
    text_prop->value = block;
    text_prop->encoding = string_atom;
    text_prop->format = 8;
    text_prop->nitems = static_cast<unsigned long>(count);
    return 1;
}

// The X geometry syntax [=][W{xX}H][{+-}X{+-}Y]. Nothing is written unless
// the whole text parses; a position after "-" is counted from the right or
// bottom edge and comes back negative with XNegative or YNegative.
int XParseGeometry(const char* text, int* x, int* y, unsigned int* width, unsigned int* height) {
    if (*text == '=') ++text;
    int mask = NoValue;
    long values[4] = {0, 0, 0, 0};  // width, height, x, y
    // Digits only: no blanks and no second sign.
    auto read = [&text](long* value) {
        if (*text < '0' || *text > '9') return false;
        char* end;
        *value = std::strtol(text, &end, 10);
        text = end;
        return true;
    };
    auto is_sign = [](char c) { return c == '+' || c == '-'; };
    if (*text && !is_sign(*text) && *text != 'x' && *text != 'X') {
        if (!read(&values[0])) return NoValue;
        mask |= WidthValue;
    }
    if (*text == 'x' || *text == 'X') {
        ++text;
        if (!read(&values[1])) return NoValue;
        mask |= HeightValue;
    }
    const int value_bit[2] = {XValue, YValue}, negative_bit[2] = {XNegative, YNegative};
    for (int axis = 0; axis < 2 && is_sign(*text); ++axis) {
        bool negative = *text == '-';
        ++text;
        if (!read(&values[2 + axis])) return NoValue;
        if (negative) {
            values[2 + axis] = -values[2 + axis];
            mask |= negative_bit[axis];
        }
        mask |= value_bit[axis];
    }
    if (*text != 0) return NoValue;
    if (mask & WidthValue) *width = static_cast<unsigned int>(values[0]);
    if (mask & HeightValue) *height = static_cast<unsigned int>(values[1]);
    if (mask & XValue) *x = static_cast<int>(values[2]);
    if (mask & YValue) *y = static_cast<int>(values[3]);
    return mask;
}

int XChangeWindowAttributes(Display*, Window, unsigned long, XSetWindowAttributes*) {
    winshim_log("Winshim: XChangeWindowAttributes() does nothing\n");
    return 0;
}

int XDefineCursor(Display*, Window, Cursor) {
    winshim_log("Winshim: XDefineCursor() does nothing\n");
    return 0;
}

Cursor XCreatePixmapCursor(Display*, Pixmap, Pixmap, XColor*, XColor*, unsigned int, unsigned int) {
    winshim_log("Winshim: XCreatePixmapCursor() does nothing\n");
    return 0;
}

// X bitmaps keep the leftmost pixel of a byte in its lowest bit, the
// platform's monochrome bitmaps in its highest.
Pixmap XCreateBitmapFromData(Display*, Drawable, const char* data, unsigned int width,
                             unsigned int height) {
    size_t size = static_cast<size_t>((width + 7) / 8) * height;
    std::vector<unsigned char> mirrored(size);
    for (size_t i = 0; i < size; ++i) {
        unsigned char byte = static_cast<unsigned char>(data[i]);
        unsigned char reversed = 0;
        for (int bit = 0; bit < 8; ++bit)
            if (byte & (1u << bit)) reversed |= static_cast<unsigned char>(0x80u >> bit);
        mirrored[i] = reversed;
    }
    HBITMAP bitmap = CreateBitmap(static_cast<int>(width), static_cast<int>(height), 1, 1,
                                  mirrored.data());
    return reinterpret_cast<Pixmap>(bitmap);
}

}  // extern "C"
