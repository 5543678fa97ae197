// The event queue: messages delivered to the real window procedures, taken
// back out as X events.

#include "layer_fixture.h"

#include <X11/keysym.h>

#include <array>
#include <vector>

namespace {

// The tests feed Windows messages to the frame and its two children and check which X events come
// out. Most send a message through the real window procedure, which files it in x11_app.queue if
// the window selected it; a few push a record into the queue directly. The take helper then draws
// the event out by mask, and for keys XLookupString turns it into a symbol and a character. The
// global key_window, which follows the pointer, decides where key presses at the frame go, so the
// order of selections, pointer moves and keys matters.
class EventsTest : public LayerTest {
protected:
    Window frame = 0;
    Window left = 0;
    Window right = 0;

    void SetUp() override {
        LayerTest::SetUp();
        frame = make_frame(0, 0, 300, 200);
        left = make_child(frame, 0, 0, 100, 100);
        right = make_child(frame, 150, 0, 100, 100);
        // Global, so it is reset for every test. The first window to select key presses can then
        // claim it.
        key_window = nullptr;
    }

    // SendMessageA returns once the window procedure has run, so the queue can be checked on the
    // next line without a message loop.
    static void send(Window w, UINT message, WPARAM wparam, LPARAM lparam) {
        SendMessageA(object(w)->hwnd, message, wparam, lparam);
    }

    // A key-down record as the queue holds it, for the key-table cases.
    void queue_key(Window w, uint32_t virtual_key, uint32_t detail) {
        // This goes around the window procedure, so neither a selection nor a key window is
        // needed, and the detail reaches the key table exactly as given.
        x11_app.queue.push_back(QueuedMessage{object(w), WM_KEYDOWN, virtual_key, detail, 0});
    }

    // Takes the oldest event the mask matches and removes it from the queue. If there is none, the
    // type stays -1 and the caller's own type check fails as well.
    XEvent take(long mask) {
        XEvent event;
        event.type = -1;
        EXPECT_EQ(XCheckMaskEvent(display, mask, &event), True);
        return event;
    }
};

TEST_F(EventsTest, QueueKeepsArrivalOrderAcrossWindowsAndSkipsWhatDoesNotMatch) {
    XSelectInput(display, left, ButtonPressMask | PointerMotionMask);
    XSelectInput(display, right, ButtonPressMask);
    send(left, WM_MOUSEMOVE, 0, MAKELPARAM(1, 2));
    send(right, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 4));
    send(left, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 6));
    ASSERT_EQ(x11_app.queue.size(), 3u);

    // The motion at the head of the queue doesn't match the mask, so the press on the right window
    // behind it comes out first.
    XEvent first = take(ButtonPressMask);
    EXPECT_EQ(first.type, ButtonPress);
    EXPECT_EQ(first.xbutton.window, right);
    EXPECT_EQ(first.xbutton.display, display);
    EXPECT_EQ(first.xbutton.x, 3);
    EXPECT_EQ(first.xbutton.y, 4);
    EXPECT_EQ(first.xbutton.button, 1u);
    XEvent second = take(ButtonPressMask);
    EXPECT_EQ(second.xbutton.window, left);
    // The right mouse button is button 2 here, and the middle one is 3.
    EXPECT_EQ(second.xbutton.button, 2u);
    XEvent untouched;
    // A value no event has. When nothing matches, the caller's event must be left alone.
    untouched.type = -9;
    EXPECT_EQ(XCheckMaskEvent(display, ButtonPressMask, &untouched), False);
    EXPECT_EQ(untouched.type, -9);

    XEvent motion = take(PointerMotionMask);  // kept its place while skipped
    EXPECT_EQ(motion.type, MotionNotify);
    EXPECT_EQ(motion.xmotion.x, 1);
    EXPECT_EQ(motion.xmotion.y, 2);
    EXPECT_TRUE(x11_app.queue.empty());
}

struct ButtonCase {
    UINT message;
    WPARAM flags;
    int type;
    unsigned button;
};

TEST_F(EventsTest, ButtonsLeftRightMiddleAndShiftLeft) {
    const ButtonCase cases[] = {
        {WM_LBUTTONDOWN, MK_LBUTTON, ButtonPress, 1},
        {WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, ButtonPress, 3},
        {WM_RBUTTONDOWN, MK_RBUTTON, ButtonPress, 2},
        {WM_MBUTTONDOWN, MK_MBUTTON, ButtonPress, 3},
        {WM_LBUTTONUP, 0, ButtonRelease, 1},
        {WM_RBUTTONUP, 0, ButtonRelease, 2},
        {WM_MBUTTONUP, 0, ButtonRelease, 3},
        // A quick second press at the same place is a press like any other.
        {WM_LBUTTONDBLCLK, MK_LBUTTON, ButtonPress, 1},
        {WM_LBUTTONDBLCLK, MK_LBUTTON | MK_SHIFT, ButtonPress, 3},
        {WM_RBUTTONDBLCLK, MK_RBUTTON, ButtonPress, 2},
        {WM_MBUTTONDBLCLK, MK_MBUTTON, ButtonPress, 3},
    };
    XSelectInput(display, left, ButtonPressMask | ButtonReleaseMask);
    for (const ButtonCase& c : cases) {
        send(left, c.message, c.flags, MAKELPARAM(-3, 7));
        XEvent event = take(ButtonPressMask | ButtonReleaseMask);
        EXPECT_EQ(event.type, c.type) << c.message;
        EXPECT_EQ(event.xbutton.button, c.button) << c.message;
        // Signed: left of the window while the mouse is held there.
        EXPECT_EQ(event.xbutton.x, -3) << c.message;
        EXPECT_EQ(event.xbutton.y, 7) << c.message;
        EXPECT_EQ(event.xbutton.state, 0u) << c.message;
    }
}

TEST_F(EventsTest, MotionStateFollowsTheButtonsHeld) {
    const std::pair<WPARAM, unsigned> cases[] = {
        {0, 0u},
        {MK_LBUTTON, Button1Mask},
        {MK_LBUTTON | MK_SHIFT, Button3Mask},
        {MK_RBUTTON, Button2Mask},
        {MK_MBUTTON, Button3Mask},
        {MK_SHIFT, 0u},
    };
    // Any motion bit selects every pointer motion.
    XSelectInput(display, left, Button1MotionMask);
    for (const auto& c : cases) {
        send(left, WM_MOUSEMOVE, c.first, MAKELPARAM(8, 9));
        XEvent event = take(Button3MotionMask);
        EXPECT_EQ(event.type, MotionNotify);
        // Shift turns a held left button into button 3, as it does for presses, while shift alone
        // sets nothing.
        EXPECT_EQ(event.xmotion.state, c.second) << c.first;
    }
}

// As X grabs the pointer while a button is down, a window keeps the mouse
// from a press until the last button is up, and hears of every move, with
// a position outside it where the pointer left it.
TEST_F(EventsTest, APressHoldsTheMouseForItsWindowUntilTheLastButtonIsUp) {
    XSelectInput(display, left, ButtonPressMask | PointerMotionMask);
    ReleaseCapture();
    send(left, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    EXPECT_EQ(GetCapture(), object(left)->hwnd);
    send(left, WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, MAKELPARAM(10, 10));
    send(left, WM_LBUTTONUP, MK_RBUTTON, MAKELPARAM(10, 10));
    EXPECT_EQ(GetCapture(), object(left)->hwnd) << "the right button is still down";
    send(left, WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(-5, 130));
    send(left, WM_RBUTTONUP, 0, MAKELPARAM(-5, 130));
    EXPECT_EQ(GetCapture(), nullptr);

    take(ButtonPressMask);
    take(ButtonPressMask);
    XEvent moved = take(PointerMotionMask);
    EXPECT_EQ(moved.xmotion.x, -5);
    EXPECT_EQ(moved.xmotion.y, 130);
}

struct KeyCase {
    uint32_t virtual_key;
    bool shift;
    KeySym symbol;
};

TEST_F(EventsTest, KeyTableGivesKeypadAndShiftedSymbols) {
    // A symbol of 0 means the table has no entry, as for letters, function keys and the plain Home
    // key. Shift changes most keypad digits into navigation keys but leaves 0 and 5 as digits.
    const KeyCase cases[] = {
        {VK_NUMPAD0, false, XK_KP_0}, {VK_NUMPAD0, true, XK_KP_0},
        {VK_NUMPAD1, false, XK_KP_1}, {VK_NUMPAD1, true, XK_End},
        {VK_NUMPAD2, true, XK_Down},  {VK_NUMPAD3, true, XK_Next},
        {VK_NUMPAD4, true, XK_Left},  {VK_NUMPAD5, true, XK_KP_5},
        {VK_NUMPAD6, true, XK_Right}, {VK_NUMPAD7, true, XK_Begin},
        {VK_NUMPAD8, true, XK_Up},    {VK_NUMPAD9, false, XK_KP_9},
        {VK_NUMPAD9, true, XK_Prior}, {'3', false, XK_3},
        {'3', true, XK_sterling},     {'0', true, XK_parenright},
        {VK_ESCAPE, false, XK_Escape}, {VK_DELETE, true, XK_Delete},
        {VK_HOME, false, 0},          {VK_PRIOR, false, 0},
        {VK_INSERT, false, 0},        {VK_F1, false, 0},
        {'A', false, 0},              {VK_HELP, false, XK_Help},
    };
    for (const KeyCase& c : cases) {
        // Bit 16 of the detail says that shift was down. The low bits, which would carry a
        // character, stay empty, so text[0] is 0 for every case.
        queue_key(left, c.virtual_key, c.shift ? 0x10000 : 0);
        XEvent event = take(KeyPressMask);
        EXPECT_EQ(event.type, KeyPress);
        // Not a symbol any case expects, so it shows if the lookup leaves the variable unwritten.
        // The same trick is used in the later key tests.
        KeySym symbol = 99;
        char text[2] = {'?', '?'};
        // The result is 1 if there is a symbol, even with no character, and 0 if there is neither.
        EXPECT_EQ(XLookupString(&event.xkey, text, 2, &symbol, nullptr), c.symbol ? 1 : 0)
            << c.virtual_key;
        EXPECT_EQ(symbol, c.symbol) << c.virtual_key << (c.shift ? " shifted" : "");
        EXPECT_EQ(text[0], 0) << c.virtual_key;
        EXPECT_EQ(text[1], '?');  // no terminator is written
    }
}

TEST_F(EventsTest, LookupStringPacksSymbolAndCharacter) {
    XKeyEvent key{};
    // The keycode packs two things: the symbol in the low 16 bits and the character above them,
    // 0x61 being a.
    key.keycode = 0x610000;  // character a, no symbol
    KeySym symbol;
    char text[1];
    EXPECT_EQ(XLookupString(&key, text, 1, &symbol, nullptr), 1);
    EXPECT_EQ(symbol, 0UL);
    EXPECT_EQ(text[0], 'a');
    // The character can't be delivered without a buffer and there is no symbol, so the result is
    // 0. With a symbol, as for Return below, it is 1 even without a buffer.
    EXPECT_EQ(XLookupString(&key, nullptr, 0, &symbol, nullptr), 0);  // no buffer: symbol only
    key.keycode = XK_Return;
    EXPECT_EQ(XLookupString(&key, nullptr, 0, &symbol, nullptr), 1);
    EXPECT_EQ(symbol, static_cast<KeySym>(XK_Return));
}

// Keys arrive at the frame but belong to key_window. The frame's procedure translates them when
// they arrive, using the keyboard state of that moment, and stores the character and shift in the
// detail.
TEST_F(EventsTest, KeyDownsAtTheFrameGoToTheKeyWindowTranslated) {
    XSelectInput(display, left, KeyPressMask);
    XSelectInput(display, right, KeyPressMask);
    EXPECT_EQ(key_window, object(left));  // the first to select key presses
    send(right, WM_MOUSEMOVE, 0, 0);      // the keyboard follows the pointer
    EXPECT_EQ(key_window, object(right));

    BYTE state[256] = {};
    // All keys up, so the translation doesn't depend on what is held on the machine running the
    // test.
    SetKeyboardState(state);
    send(frame, WM_KEYDOWN, 'A', 0);
    // The high bit of an entry marks the key as down. Shift is set both as the general key and as
    // the left one, as a real keyboard would have it.
    state[VK_SHIFT] = 0x80;
    state[VK_LSHIFT] = 0x80;
    SetKeyboardState(state);
    send(frame, WM_KEYDOWN, '3', 0);
    // Keys up again, or shift would still be held for whatever is translated next.
    SetKeyboardState(std::array<BYTE, 256>{}.data());
    ASSERT_EQ(x11_app.queue.size(), 2u);
    EXPECT_EQ(x11_app.queue[0].window, object(right));
    EXPECT_EQ(x11_app.queue[0].detail, static_cast<uint32_t>('a'));
    // The shift bit is stored with the record, so it is still known when the event is taken out
    // after shift was released.
    EXPECT_EQ(x11_app.queue[1].detail & 0x10000u, 0x10000u);

    XEvent a = take(KeyPressMask);
    EXPECT_EQ(a.xkey.window, right);
    KeySym symbol;
    char text[1];
    EXPECT_EQ(XLookupString(&a.xkey, text, 1, &symbol, nullptr), 1);
    EXPECT_EQ(symbol, 0UL);
    EXPECT_EQ(text[0], 'a');
    XEvent three = take(KeyPressMask);
    XLookupString(&three.xkey, text, 1, &symbol, nullptr);
    // Symbol and character have separate sources: the key table always gives the pound sign for
    // shifted 3, while the character is what the active layout types.
    EXPECT_EQ(symbol, static_cast<KeySym>(XK_sterling));
    EXPECT_EQ(text[0], '#');  // the character comes from the keyboard layout
}

TEST_F(EventsTest, KeypadWithNumLockOffGivesTheKeypadSymbolsTheClusterKeepsItsOwn) {
    // Windows sends the keypad's digit keys with Num Lock off as the
    // navigation keys; only the extended-key bit marks the separate cluster.
    const LPARAM extended = LPARAM(1) << 24;
    // The same virtual key appears with and without the extended bit: Left gives XK_KP_Left from
    // the keypad and XK_Left from the cluster, while Home from the cluster has no symbol.
    const struct {
        uint32_t virtual_key;
        LPARAM lparam;
        KeySym symbol;
    } cases[] = {
        {VK_HOME, 0, XK_KP_Home},   {VK_UP, 0, XK_KP_Up},         {VK_PRIOR, 0, XK_KP_Prior},
        {VK_LEFT, 0, XK_KP_Left},   {VK_CLEAR, 0, XK_KP_Begin},   {VK_RIGHT, 0, XK_KP_Right},
        {VK_END, 0, XK_KP_End},     {VK_DOWN, 0, XK_KP_Down},     {VK_NEXT, 0, XK_KP_Next},
        {VK_INSERT, 0, XK_KP_Insert},
        {VK_LEFT, extended, XK_Left}, {VK_UP, extended, XK_Up},   {VK_HOME, extended, 0},
        {VK_INSERT, extended, 0},     {VK_NUMPAD7, 0, XK_KP_7},
    };
    XSelectInput(display, left, KeyPressMask);
    SetKeyboardState(std::array<BYTE, 256>{}.data());
    for (const auto& c : cases) {
        send(frame, WM_KEYDOWN, c.virtual_key, c.lparam);
        XEvent event = take(KeyPressMask);
        KeySym symbol = 99;
        char text[1];
        XLookupString(&event.xkey, text, 1, &symbol, nullptr);
        EXPECT_EQ(symbol, c.symbol) << c.virtual_key << (c.lparam ? " extended" : "");
    }
}

TEST_F(EventsTest, KeysOverAWindowWithoutKeyPressMaskAreQueuedForNobody) {
    XSelectInput(display, left, KeyPressMask);
    XSelectInput(display, right, ExposureMask);
    // The pointer makes the right window the target for keys. Return is then dropped and does not
    // fall back to the left window, which did select key presses.
    send(right, WM_MOUSEMOVE, 0, 0);
    send(frame, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_TRUE(x11_app.queue.empty());

    XSelectInput(display, frame, KeyPressMask);  // unless the frame takes them itself
    send(frame, WM_KEYDOWN, VK_RETURN, 0);
    ASSERT_EQ(x11_app.queue.size(), 1u);
    EXPECT_EQ(x11_app.queue[0].window, object(frame));
}

TEST_F(EventsTest, KeyPositionIsConvertedToTheWindowsClientCoordinates) {
    POINT origin{0, 0};
    ClientToScreen(object(right)->hwnd, &origin);
    // The record holds the position in screen coordinates, x in the low and y in the high 16 bits.
    // The point lies 12 and 34 pixels inside the window's client area, so these are the numbers
    // the event must show.
    uint32_t position = static_cast<uint32_t>(MAKELONG(origin.x + 12, origin.y + 34));
    x11_app.queue.push_back(QueuedMessage{object(right), WM_KEYDOWN, 'Q', 0, position});
    XEvent event = take(KeyPressMask);
    EXPECT_EQ(event.xkey.x, 12);
    EXPECT_EQ(event.xkey.y, 34);
}

// The wheel arrives at the frame in screen coordinates; the window under the
// pointer gets a press of button 4 or 5 per notch, at its own coordinates,
// as from X. Finer steps add up to notches.
TEST_F(EventsTest, WheelNotchesAreButtonsFourAndFiveAtTheKeyWindow) {
    XSelectInput(display, left, ButtonPressMask);
    XSelectInput(display, right, ButtonPressMask);
    send(right, WM_MOUSEMOVE, 0, 0);
    POINT origin{0, 0};
    ClientToScreen(object(right)->hwnd, &origin);
    LPARAM at = MAKELPARAM(origin.x + 21, origin.y + 43);
    const struct {
        int delta;
        std::vector<unsigned> buttons;
    } cases[] = {
        {WHEEL_DELTA, {Button4}},
        {-WHEEL_DELTA, {Button5}},
        {3 * WHEEL_DELTA, {Button4, Button4, Button4}},
        {WHEEL_DELTA / 2, {}},
        {WHEEL_DELTA / 2, {Button4}},  // with the half notch before
        {-2 * WHEEL_DELTA, {Button5, Button5}},
    };
    bool at_frame = true;
    for (const auto& c : cases) {
        // Delivered to the frame (the focus window) or to the child under
        // the pointer, which would pass it on to the frame.
        send(at_frame ? frame : right, WM_MOUSEWHEEL,
             MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(c.delta))), at);
        at_frame = !at_frame;
        for (unsigned button : c.buttons) {
            XEvent event = take(ButtonPressMask);
            EXPECT_EQ(event.type, ButtonPress) << c.delta;
            EXPECT_EQ(event.xbutton.window, right) << c.delta;
            EXPECT_EQ(event.xbutton.button, button) << c.delta;
            EXPECT_EQ(event.xbutton.x, 21) << c.delta;
            EXPECT_EQ(event.xbutton.y, 43) << c.delta;
        }
        EXPECT_TRUE(x11_app.queue.empty()) << c.delta;
    }
}

// A window that selected only ExposureMask hears of nothing but the resizes
// that empty its backing store, as X exposes a resized window.
TEST_F(EventsTest, SelectionIsReplacedAndExposureComesOnlyWithAResize) {
    XSelectInput(display, left, ButtonPressMask);
    // A new selection replaces the old one and doesn't add to it, so the press and the motion
    // below are no longer queued.
    XSelectInput(display, left, ExposureMask);
    send(left, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    send(left, WM_MOUSEMOVE, 0, 0);
    EXPECT_TRUE(x11_app.queue.empty());
    XEvent event;
    // Selecting exposure doesn't produce an event by itself; one comes with the resize below.
    EXPECT_EQ(XCheckMaskEvent(display, ExposureMask, &event), False);
    XResizeWindow(display, left, 70, 40);
    ASSERT_EQ(XCheckMaskEvent(display, ExposureMask, &event), True);
    EXPECT_EQ(event.type, Expose);
    EXPECT_EQ(event.xexpose.window, left);
    EXPECT_EQ(event.xexpose.width, 70);
    EXPECT_EQ(event.xexpose.height, 40);
    // No further exposures follow: the one event covers the whole new size of 70 by 40, so a
    // client can redraw everything on it.
    EXPECT_EQ(event.xexpose.count, 0);
    EXPECT_TRUE(x11_app.queue.empty());
    EXPECT_TRUE(captured_log.empty());

    XSelectInput(display, left, KeyPressMask | EnterWindowMask);
    ASSERT_EQ(captured_log.size(), 1u);
    EXPECT_EQ(captured_log[0], "Winshim: XSelectInput() event_mask includes unsupported values\n");
    // The unsupported bit is logged and dropped while the rest of the mask still works. Key
    // presses need both messages because Windows sends WM_SYSKEYDOWN for keys pressed with Alt.
    EXPECT_EQ(object(left)->selected_messages, (std::set<uint32_t>{WM_KEYDOWN, WM_SYSKEYDOWN}));
}

TEST_F(EventsTest, FrameAsKeyWindowQueuesItsMessagesTwice) {
    XSelectInput(display, frame, ButtonPressMask);
    send(frame, WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(key_window, object(frame));
    send(frame, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 3));
    // One press gives two records, both for the frame, when the frame is the key window too. The
    // move before it isn't among them because motion was not selected.
    ASSERT_EQ(x11_app.queue.size(), 2u);
    EXPECT_EQ(x11_app.queue[0].window, object(frame));
    EXPECT_EQ(x11_app.queue[1].window, object(frame));
}

TEST_F(EventsTest, FirstFrameMotionAfterAChildGoesToTheChildInFrameCoordinates) {
    XSelectInput(display, left, PointerMotionMask);
    send(left, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    // The frame didn't select motion, but this first move after one in the child is queued for the
    // child. The position stays (120, 50) as the frame saw it, which is outside the child's 100 by
    // 100.
    send(frame, WM_MOUSEMOVE, 0, MAKELPARAM(120, 50));
    EXPECT_EQ(key_window, object(frame));
    // By now the frame is the key window, so this move reaches nobody and the queue stays at two
    // records.
    send(frame, WM_MOUSEMOVE, 0, MAKELPARAM(121, 50));
    ASSERT_EQ(x11_app.queue.size(), 2u);
    XEvent first = take(PointerMotionMask);
    XEvent second = take(PointerMotionMask);
    EXPECT_EQ(second.xmotion.window, left);
    EXPECT_EQ(second.xmotion.x, 120);
    EXPECT_EQ(first.xmotion.x, 5);
}

TEST_F(EventsTest, ResizeOfTheFrameIsAConfigureNotifyWithTheNewClientSize) {
    XSelectInput(display, frame, StructureNotifyMask);
    // The event combines two measures: the position is that of the outer window, as passed here,
    // but the size is that of the client area.
    MoveWindow(object(frame)->hwnd, 5, 6, 400, 300, FALSE);
    XEvent event = take(StructureNotifyMask);
    EXPECT_EQ(event.type, ConfigureNotify);
    EXPECT_EQ(event.xconfigure.event, frame);
    EXPECT_EQ(event.xconfigure.x, 5);
    EXPECT_EQ(event.xconfigure.y, 6);
    RECT client = client_of(frame);
    EXPECT_EQ(event.xconfigure.width, client.right);
    EXPECT_EQ(event.xconfigure.height, client.bottom);
    EXPECT_LT(event.xconfigure.width, 400);  // the decoration is not part of it
}

}  // namespace

namespace {

struct TypedKeyCase {
    const char* what;
    UINT message;
    uint32_t virtual_key;
    std::vector<int> held;  // virtual keys down at the time
    KeySym symbol;
    // What XLookupString must put in the buffer. Zero means the key has a symbol but types
    // nothing.
    char character;
};

// Key-downs through the frame's procedure, translated with the keyboard
// state held: the characters X gives, control characters and Alt included.
TEST_F(EventsTest, KeysGiveTheirCharactersAsXDoes) {
    // Ctrl+A gives 0x01, the letter's code 0x41 less 0x40. Alt leaves the letter as typed, with
    // shift still deciding its case, and arrives as WM_SYSKEYDOWN.
    const TypedKeyCase cases[] = {
        {"Ctrl+A", WM_KEYDOWN, 'A', {VK_CONTROL, VK_LCONTROL}, 0, 0x01},
        {"Escape", WM_KEYDOWN, VK_ESCAPE, {}, XK_Escape, 0x1B},
        {"Delete", WM_KEYDOWN, VK_DELETE, {}, XK_Delete, 0x7F},
        {"Return", WM_KEYDOWN, VK_RETURN, {}, XK_Return, 0x0D},
        {"Alt+L", WM_SYSKEYDOWN, 'L', {VK_MENU, VK_LMENU}, 0, 'l'},
        {"Alt+Shift+L", WM_SYSKEYDOWN, 'L', {VK_MENU, VK_LMENU, VK_SHIFT, VK_LSHIFT}, 0, 'L'},
        {"Help", WM_KEYDOWN, VK_HELP, {}, XK_Help, 0},
    };
    XSelectInput(display, left, KeyPressMask);
    for (const TypedKeyCase& c : cases) {
        std::array<BYTE, 256> state{};
        for (int key : c.held) state[key] = 0x80;
        SetKeyboardState(state.data());
        send(frame, c.message, c.virtual_key, 0);
        // Before the checks, because a failing ASSERT_EQ leaves the test at once and would keep
        // the keys held.
        SetKeyboardState(std::array<BYTE, 256>{}.data());
        ASSERT_EQ(x11_app.queue.size(), 1u) << c.what;
        XEvent event = take(KeyPressMask);
        EXPECT_EQ(event.type, KeyPress) << c.what;
        KeySym symbol = 99;
        char text[1] = {'?'};
        // Even where the symbol is 0, as for Ctrl+A, the character in the buffer makes the result
        // 1.
        EXPECT_EQ(XLookupString(&event.xkey, text, 1, &symbol, nullptr), 1) << c.what;
        EXPECT_EQ(symbol, c.symbol) << c.what;
        EXPECT_EQ(text[0], c.character) << c.what;
    }
}

// Alt with a key is the program's: the window menu is not entered, so the
// next key still arrives.
TEST_F(EventsTest, AltKeysDoNotOpenTheWindowMenu) {
    XSelectInput(display, left, KeyPressMask);
    // A result of 0 means the frame dealt with the message itself. DefWindowProc would start the
    // menu on Alt, and the menu would then swallow the next key.
    EXPECT_EQ(SendMessageA(object(frame)->hwnd, WM_SYSKEYDOWN, 'L', 0), 0);
    EXPECT_EQ(SendMessageA(object(frame)->hwnd, WM_SYSKEYUP, VK_MENU, 0), 0);
    EXPECT_EQ(SendMessageA(object(frame)->hwnd, WM_SYSCHAR, 'l', 0), 0);
    // Just the key-down is queued; the release and the WM_SYSCHAR add no record.
    EXPECT_EQ(x11_app.queue.size(), 1u);
}

}  // namespace
