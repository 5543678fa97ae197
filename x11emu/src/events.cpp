// Input: Win32 messages that a window selected are queued as they arrive
// (key-downs translated on the spot), and the Xlib event calls hand them out
// oldest first as X events.

#include "emulation.h"

#include <X11/keysym.h>

#include <cstdlib>

namespace {

// Bits of `detail` for a key-down.
constexpr uint32_t character_bits = 0xFF;
constexpr uint32_t shift_flag = 0x10000;
constexpr uint32_t delete_character = 0x7F;
// The key is one of the keypad's ten digit keys with Num Lock off: Windows
// sends them as the navigation keys, told apart from the separate cluster
// only by the extended-key bit the cluster carries.
constexpr uint32_t keypad_flag = 0x20000;
constexpr LPARAM extended_key_bit = LPARAM(1) << 24;

// The keypad's digit keys with Num Lock off, under the symbols X gives them.
struct KeypadRow {
    uint32_t virtual_key;
    uint32_t key_symbol;
};
const KeypadRow keypad_navigation[] = {
    {VK_INSERT, XK_KP_Insert}, {VK_END, XK_KP_End},     {VK_DOWN, XK_KP_Down},
    {VK_NEXT, XK_KP_Next},     {VK_LEFT, XK_KP_Left},   {VK_CLEAR, XK_KP_Begin},
    {VK_RIGHT, XK_KP_Right},   {VK_HOME, XK_KP_Home},   {VK_UP, XK_KP_Up},
    {VK_PRIOR, XK_KP_Prior},
};

const KeypadRow* keypad_row(uint32_t virtual_key) {
    for (const KeypadRow& row : keypad_navigation)
        if (row.virtual_key == virtual_key) return &row;
    return nullptr;
}

constexpr long supported_event_mask = KeyPressMask | ButtonPressMask | ButtonReleaseMask |
                                      PointerMotionMask | Button1MotionMask | Button2MotionMask |
                                      Button3MotionMask | StructureNotifyMask | ExposureMask |
                                      PropertyChangeMask;
// Input is looked for every 8 ms (half a frame: no one sees a key or a click
// wait that long, while each look costs round trips to the window system)
// and drawing shown at most 60 times a second while the core keeps polling;
// waiting (XMaskEvent, select) and XSync show it at once.
constexpr double pump_interval_ms = 8.0;
constexpr double present_interval_ms = 1000.0 / 60;

constexpr long motion_masks = PointerMotionMask | Button1MotionMask | Button2MotionMask |
                              Button3MotionMask;

// Scratch buffers of the key translation, reused by every key-down.
BYTE keyboard_state[256];
WORD translated_characters[8];

int low_signed(uint32_t value) { return static_cast<int16_t>(value & 0xFFFF); }
int high_signed(uint32_t value) { return static_cast<int16_t>(value >> 16); }

KeySym key_symbol_of(const QueuedMessage& record) {
    if (record.detail & keypad_flag) {
        if (const KeypadRow* row = keypad_row(record.wparam)) return row->key_symbol;
    }
    KeySym symbol = 0;
    for (const KeyTableRow& row : key_table) {
        if (row.virtual_key != record.wparam) continue;
        symbol = (record.detail & shift_flag) ? row.shifted_key_symbol : row.key_symbol;
    }
    return symbol;
}

unsigned int button_of(const QueuedMessage& record) {
    switch (record.message_number) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
        return (record.wparam & MK_SHIFT) ? Button3 : Button1;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_RBUTTONUP:
        return Button2;
    default:
        return Button3;
    }
}

unsigned int motion_state_of(uint32_t flags) {
    if (flags & MK_LBUTTON) return (flags & MK_SHIFT) ? Button3Mask : Button1Mask;
    if (flags & MK_RBUTTON) return Button2Mask;
    if (flags & MK_MBUTTON) return Button3Mask;
    return 0;
}

// The pointer's screen position a key-down or a wheel record carries, in
// the client coordinates of its window as it stands now.
POINT client_point_of(const QueuedMessage& record) {
    POINT point{low_signed(record.position), high_signed(record.position)};
    ScreenToClient(record.window->hwnd, &point);
    return point;
}

void fill_event(Display* display, const QueuedMessage& record, XEvent* event) {
    *event = XEvent{};
    X11Wnd* window = record.window;
    Window handle = reinterpret_cast<Window>(window);
    event->xany.display = display;
    event->xany.window = handle;
    switch (record.message_number) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        event->type = KeyPress;
        POINT point = client_point_of(record);
        event->xkey.x = point.x;
        event->xkey.y = point.y;
        event->xkey.keycode = static_cast<unsigned int>(key_symbol_of(record) & 0xFFFF) +
                              (record.detail & character_bits) * 0x10000;
        break;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
        bool up = record.message_number == WM_LBUTTONUP || record.message_number == WM_RBUTTONUP ||
                  record.message_number == WM_MBUTTONUP;
        event->type = up ? ButtonRelease : ButtonPress;
        event->xbutton.x = low_signed(record.detail);
        event->xbutton.y = high_signed(record.detail);
        event->xbutton.button = button_of(record);
        break;
    }
    case WM_MOUSEWHEEL: {
        event->type = ButtonPress;
        POINT point = client_point_of(record);
        event->xbutton.x = point.x;
        event->xbutton.y = point.y;
        event->xbutton.button = record.detail;
        break;
    }
    case WM_MOUSEMOVE:
        // Outside the window while a button holds the mouse (see
        // X11WndProc) the position is negative to the left and above.
        event->type = MotionNotify;
        event->xmotion.x = low_signed(record.detail);
        event->xmotion.y = high_signed(record.detail);
        event->xmotion.state = motion_state_of(record.wparam);
        break;
    case WM_SIZE: {
        event->type = ConfigureNotify;
        RECT outer{}, client{};
        GetWindowRect(window->hwnd, &outer);
        GetClientRect(window->hwnd, &client);
        event->xconfigure.x = outer.left;
        event->xconfigure.y = outer.top;
        event->xconfigure.width = client.right - client.left;
        event->xconfigure.height = client.bottom - client.top;
        break;
    }
    case shm_completion_message:
        event->type = shm_completion_type();
        break;
    case close_message:
        event->type = ClientMessage;
        event->xclient.message_type = atom_named("WM_PROTOCOLS");
        event->xclient.format = 32;
        event->xclient.data.l[0] = static_cast<long>(atom_named("WM_DELETE_WINDOW"));
        break;
    case expose_message: {
        event->type = Expose;
        RECT client{};
        GetClientRect(window->hwnd, &client);
        event->xexpose.width = client.right;
        event->xexpose.height = client.bottom;
        break;
    }
    default:
        break;
    }
}

}  // namespace

const KeyTableRow key_table[31] = {
    {0x30, XK_0, XK_parenright},
    {0x31, XK_1, XK_exclam},
    {0x32, XK_2, XK_quotedbl},
    {0x33, XK_3, XK_sterling},  // the shifted digits of a United Kingdom keyboard
    {0x34, XK_4, XK_dollar},
    {0x35, XK_5, XK_percent},
    {0x36, XK_6, XK_asciicircum},
    {0x37, XK_7, XK_ampersand},
    {0x38, XK_8, XK_asterisk},
    {0x39, XK_9, XK_parenleft},
    {VK_NUMPAD0, XK_KP_0, XK_KP_0},
    {VK_NUMPAD1, XK_KP_1, XK_End},
    {VK_NUMPAD2, XK_KP_2, XK_Down},
    {VK_NUMPAD3, XK_KP_3, XK_Next},
    {VK_NUMPAD4, XK_KP_4, XK_Left},
    {VK_NUMPAD5, XK_KP_5, XK_KP_5},
    {VK_NUMPAD6, XK_KP_6, XK_Right},
    {VK_NUMPAD7, XK_KP_7, XK_Begin},
    {VK_NUMPAD8, XK_KP_8, XK_Up},
    {VK_NUMPAD9, XK_KP_9, XK_Prior},
    {VK_LEFT, XK_Left, XK_Left},
    {VK_RIGHT, XK_Right, XK_Right},
    {VK_UP, XK_Up, XK_Up},
    {VK_DOWN, XK_Down, XK_Down},
    {VK_RETURN, XK_Return, XK_Return},
    {VK_BACK, XK_BackSpace, XK_BackSpace},
    {VK_DELETE, XK_Delete, XK_Delete},
    {VK_TAB, XK_Tab, XK_Tab},
    {VK_ESCAPE, XK_Escape, XK_Escape},
    {VK_HELP, XK_Help, XK_Help},
    {0, 0, 0},
};

std::set<uint32_t> messages_of_mask(long event_mask) {
    std::set<uint32_t> messages;
    // Alt with a key arrives as a system key-down; a quick second press at
    // the same place as a double click (the window classes ask for them).
    if (event_mask & KeyPressMask) messages.insert({WM_KEYDOWN, WM_SYSKEYDOWN});
    if (event_mask & ButtonPressMask)
        messages.insert({WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN, WM_LBUTTONDBLCLK,
                         WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK, WM_MOUSEWHEEL});
    if (event_mask & ButtonReleaseMask) messages.insert({WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP});
    if (event_mask & motion_masks) messages.insert(WM_MOUSEMOVE);
    if (event_mask & StructureNotifyMask) messages.insert(WM_SIZE);
    if (event_mask & ExposureMask) messages.insert(expose_message);
    return messages;
}

bool X11Wnd::IsSelected(UINT message) const { return selected_messages.count(message) != 0; }

void X11App::PumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) ExitProcess(0);
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    last_pump_ms = milliseconds_now();
}

void X11App::PollMessages() {
    double now = milliseconds_now();
    if (now - last_present_ms >= present_interval_ms) PresentDrawing();
    if (now - last_pump_ms >= pump_interval_ms) PumpMessages();
}

// Pumping after the copy lets the platform pass the window's new content on
// to the screen while it finds no message.
void X11App::ShowDrawingNow() {
    PresentDrawing();
    PumpMessages();
}

void X11App::PresentDrawing() {
    for (const auto& entry : window_registry)
        if (entry.second->drawn) entry.second->Present();
    last_present_ms = milliseconds_now();
}

double milliseconds_now() {
    static const double ticks_per_millisecond = [] {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        return static_cast<double>(frequency.QuadPart) / 1000.0;
    }();
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    return static_cast<double>(count.QuadPart) / ticks_per_millisecond;
}

void X11App::Enqueue(X11Wnd* window, UINT message, WPARAM wparam, LPARAM lparam) {
    QueuedMessage record{window, message, static_cast<uint32_t>(wparam), 0, 0};
    if (message == WM_MOUSEWHEEL) {
        EnqueueWheel(window, wparam, lparam);
        return;
    }
    if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) {
        GetKeyboardState(keyboard_state);
        // As X does for Meta, Alt leaves the character alone (Alt with
        // Control is AltGr, which makes characters of its own).
        if (!(keyboard_state[VK_CONTROL] & 0x80)) keyboard_state[VK_MENU] = 0;
        int count = ToAscii(static_cast<UINT>(wparam), 0, keyboard_state, translated_characters, 0);
        unsigned character = translated_characters[0] & 0xFF;
        // Control characters come along as X gives them (Ctrl+A is 0x01,
        // Escape 0x1B); Delete, which the platform does not translate, is 0x7F.
        if (count == 1 && character >= 0x01 && character <= 0x7E) record.detail = character;
        else if (wparam == VK_DELETE) record.detail = delete_character;
        if (GetKeyState(VK_SHIFT) & 0x8000) record.detail += shift_flag;
        if (keypad_row(record.wparam) && !(lparam & extended_key_bit)) record.detail += keypad_flag;
        record.position = GetMessagePos();
    } else {
        record.detail = static_cast<uint32_t>(lparam);
    }
    queue.push_back(record);
}

// As X does, every notch of the wheel is a press of button 4 (turned away
// from the user) or button 5 (toward); a wheel that reports finer steps adds
// them up to whole notches. The message carries the pointer in screen
// coordinates.
void X11App::EnqueueWheel(X11Wnd* window, WPARAM wparam, LPARAM lparam) {
    static int unspent_delta = 0;
    unspent_delta += GET_WHEEL_DELTA_WPARAM(wparam);
    uint32_t position = static_cast<uint32_t>(lparam);
    for (; unspent_delta >= WHEEL_DELTA; unspent_delta -= WHEEL_DELTA)
        queue.push_back({window, WM_MOUSEWHEEL, 0, Button4, position});
    for (; unspent_delta <= -WHEEL_DELTA; unspent_delta += WHEEL_DELTA)
        queue.push_back({window, WM_MOUSEWHEEL, 0, Button5, position});
}

bool X11App::TakeMessage(const std::set<uint32_t>& messages, QueuedMessage* record) {
    for (auto entry = queue.begin(); entry != queue.end(); ++entry) {
        if (messages.count(entry->message_number) == 0) continue;
        *record = *entry;
        queue.erase(entry);
        return true;
    }
    return false;
}

extern "C" {

int XSelectInput(Display*, Window w, long event_mask) {
    if (is_layer_window(w)) return 0;
    if (event_mask & ~supported_event_mask)
        winshim_log("Winshim: XSelectInput() event_mask includes unsupported values\n");
    X11Wnd* window = window_of(w);
    if (!window) return 0;
    window->selected_messages = messages_of_mask(event_mask);
    if ((event_mask & KeyPressMask) && !key_window) key_window = window;
    return 0;
}

Bool XCheckMaskEvent(Display* display, long event_mask, XEvent* event_return) {
    x11_app.PollMessages();
    QueuedMessage record;
    if (x11_app.queue.empty() || !x11_app.TakeMessage(messages_of_mask(event_mask), &record))
        return False;
    fill_event(display, record, event_return);
    return True;
}

// The layer queues the core events its masks select, so a type is looked
// for through the mask that selects it; the ShmCompletions that puts ask for
// and the ClientMessages of the close protocol come unselected. No other
// type ever comes.
Bool XCheckTypedEvent(Display* display, int event_type, XEvent* event_return) {
    if (event_type == shm_completion_type() || event_type == ClientMessage) {
        const std::set<uint32_t> messages{event_type == ClientMessage ? close_message
                                                                      : shm_completion_message};
        x11_app.PollMessages();
        QueuedMessage record;
        if (!x11_app.TakeMessage(messages, &record)) return False;
        fill_event(display, record, event_return);
        return True;
    }
    long mask = 0;
    switch (event_type) {
    case KeyPress: mask = KeyPressMask; break;
    case ButtonPress: mask = ButtonPressMask; break;
    case ButtonRelease: mask = ButtonReleaseMask; break;
    case MotionNotify: mask = PointerMotionMask; break;
    case ConfigureNotify: mask = StructureNotifyMask; break;
    case Expose: mask = ExposureMask; break;
    default: return False;
    }
    return XCheckMaskEvent(display, mask, event_return);
}

// The layer's own events are looked for by type and window; the core asks
// for no other kind this way.
Bool XCheckTypedWindowEvent(Display*, Window w, int event_type, XEvent* event_return) {
    x11_app.PollMessages();
    x11_app.NoteClipboardChanges();
    auto& events = x11_app.layer_events;
    for (auto e = events.begin(); e != events.end(); ++e) {
        if (e->type != event_type || e->xany.window != w) continue;
        *event_return = *e;
        events.erase(e);
        return True;
    }
    return False;
}

// The layer's own events first, then the queued messages as events, oldest
// first; waits for messages until the predicate takes one.
int XIfEvent(Display* display, XEvent* event_return,
             Bool (*predicate)(Display* display, XEvent* event, XPointer arg), XPointer arg) {
    x11_app.ShowDrawingNow();
    for (;;) {
        x11_app.NoteClipboardChanges();
        auto& events = x11_app.layer_events;
        for (auto e = events.begin(); e != events.end(); ++e) {
            XEvent candidate = *e;
            if (!predicate(display, &candidate, arg)) continue;
            *event_return = candidate;
            events.erase(e);
            return 0;
        }
        auto& queue = x11_app.queue;
        for (auto record = queue.begin(); record != queue.end(); ++record) {
            XEvent candidate;
            fill_event(display, *record, &candidate);
            if (!predicate(display, &candidate, arg)) continue;
            *event_return = candidate;
            queue.erase(record);
            return 0;
        }
        // Another program's change of the clipboard sends no message: look
        // again now and then.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        x11_app.PumpMessages();
    }
}

int XMaskEvent(Display* display, long event_mask, XEvent* event_return) {
    x11_app.ShowDrawingNow();
    for (;;) {
        if (XCheckMaskEvent(display, event_mask, event_return)) return 0;
        WaitMessage();
        x11_app.PumpMessages();
    }
}

int XPending(Display*) {
    x11_app.PollMessages();
    return static_cast<int>(x11_app.queue.size());
}

// The core flushes after every drawn generation; like an X server, the layer
// shows the drawing soon (within one frame), not at once.
int XFlush(Display*) {
    x11_app.PollMessages();
    return 0;
}

int XSync(Display*, Bool) {
    x11_app.ShowDrawingNow();
    return 0;
}

int XLookupString(XKeyEvent* event, char* buffer, int, KeySym* keysym_return, XComposeStatus*) {
    KeySym symbol = event->keycode & 0xFFFF;
    char character = static_cast<char>((event->keycode >> 16) & 0xFF);
    *keysym_return = symbol;
    if (buffer) buffer[0] = character;
    return (symbol != 0 || (buffer && character != 0)) ? 1 : 0;
}

}  // extern "C"
