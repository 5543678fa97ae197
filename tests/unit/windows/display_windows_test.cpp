// Display, windows and backing bitmaps of the emulation layer, read back
// from the real Win32 windows and bitmaps.

#include "layer_fixture.h"

#include <cstring>

namespace {

using DisplayWindowsTest = LayerTest;

// Most of these accessors are Xlib macros that read fields of the Display and Screen records
// directly, so the layer's records must be filled in, not just its functions. The root window and
// the colormap are plain 0 here, so a zero id is no error in these two places.
TEST_F(DisplayWindowsTest, DisplayRecordsAreReadThroughTheStandardAccessors) {
    int screen = DefaultScreen(display);
    EXPECT_EQ(screen, 0);
    EXPECT_EQ(ScreenCount(display), 1);
    EXPECT_EQ(RootWindow(display, screen), 0UL);
    EXPECT_EQ(DisplayWidth(display, screen), GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(DisplayHeight(display, screen), GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(WhitePixel(display, screen), 0xFFFFFFUL);
    EXPECT_EQ(BlackPixel(display, screen), 0UL);
    EXPECT_EQ(DefaultColormap(display, screen), 0UL);
    EXPECT_EQ(ScreenOfDisplay(display, screen)->display, display);
    EXPECT_GT(XDefaultDepth(display, screen), 0);
    EXPECT_STREQ(getenv("DISPLAY"), "Winshim");
}

// The work area is the screen less the taskbar (scripts/test-windows.sh
// gives the desktop one).
TEST_F(DisplayWindowsTest, FrameClientSizeIsTheRequestUnlessTheWorkAreaIsSmaller) {
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    int work_width = work.right - work.left;

    Window fitting = make_frame(10, 20, 300, 200);
    ASSERT_NE(fitting, 0UL);
    RECT client = client_of(fitting);
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 200);
    RECT outer{};
    GetWindowRect(object(fitting)->hwnd, &outer);
    EXPECT_EQ(outer.left, 10);
    EXPECT_EQ(outer.top, 20);

    Window too_wide = make_frame(0, 0, work_width + 500, 100);
    GetWindowRect(object(too_wide)->hwnd, &outer);
    EXPECT_EQ(outer.left, work.left);
    EXPECT_EQ(outer.right, work.right);
    EXPECT_LT(client_of(too_wide).right, work_width);
    EXPECT_EQ(client_of(too_wide).bottom, 100);

    Window too_high = make_frame(0, 0, 100, GetSystemMetrics(SM_CYSCREEN));
    GetWindowRect(object(too_high)->hwnd, &outer);
    EXPECT_EQ(outer.top, work.top);
    EXPECT_EQ(outer.bottom, work.bottom) << "the bottom edge clear of the taskbar";

    // The backing bitmap follows the final client size.
    BITMAP bitmap{};
    GetObject(object(fitting)->backing_bitmap, sizeof bitmap, &bitmap);
    EXPECT_EQ(bitmap.bmWidth, 300);
    EXPECT_EQ(bitmap.bmHeight, 200);
}

TEST(FitToWorkArea, AnAxisLargerThanTheWorkAreaIsCutToItTheOthersKeepTheirPlace) {
    const RECT work{0, 30, 1280, 990};  // a taskbar at the top, another bar below
    const struct {
        const char* what;
        RECT outer, fitted;
    } cases[] = {
        {"fits", {10, 40, 310, 240}, {10, 40, 310, 240}},
        {"fits, partly outside", {1200, 900, 1500, 1100}, {1200, 900, 1500, 1100}},
        {"too high", {0, 0, 400, 1100}, {0, 30, 400, 990}},
        {"too wide", {-20, 100, 1400, 300}, {0, 100, 1280, 300}},
        {"the whole screen and more", {0, 0, 1290, 1051}, {0, 30, 1280, 990}},
    };
    for (const auto& c : cases) {
        RECT outer = c.outer;
        fit_to_work_area(&outer, work);
        EXPECT_TRUE(EqualRect(&outer, &c.fitted)) << c.what << ": " << outer.left << "," << outer.top << " "
                                                  << outer.right << "," << outer.bottom;
    }
}

// The icon is read from the window class, not the window, so frames and children need a class
// each; the names at the end confirm the two.
TEST_F(DisplayWindowsTest, FrameClassCarriesTheApplicationIconAndChildrenNone) {
    Window frame = make_frame(0, 0, 60, 40);
    Window child = make_child(frame, 0, 0, 10, 10);
    HICON icon = reinterpret_cast<HICON>(GetClassLongPtrA(object(frame)->hwnd, GCLP_HICON));
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    // GetIconInfo hands out copies of both bitmaps, which the caller has to delete.
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP picture{};
    GetObject(info.hbmColor, sizeof picture, &picture);
    EXPECT_EQ(picture.bmWidth, GetSystemMetrics(SM_CXICON));
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    EXPECT_EQ(GetClassLongPtrA(object(child)->hwnd, GCLP_HICON), 0);
    char name[32];
    GetClassNameA(object(frame)->hwnd, name, sizeof name);
    EXPECT_STREQ(name, "X11FrameWnd");
    GetClassNameA(object(child)->hwnd, name, sizeof name);
    EXPECT_STREQ(name, "X11Wnd");
}

// The last make_child argument is the background colour, which plays no part in the checks here.
TEST_F(DisplayWindowsTest, ChildSitsInParentClientCoordinatesWithoutBorder) {
    Window frame = make_frame(0, 0, 400, 300);
    Window child = make_child(frame, 30, 40, 100, 50, 0x00FF00);
    ASSERT_NE(child, 0UL);
    X11Wnd* child_object = object(child);
    EXPECT_EQ(child_object->parent, object(frame));
    RECT outer{};
    GetWindowRect(child_object->hwnd, &outer);
    // Screen position of the parent's client corner. Subtracting it from the child's outer corner
    // gives parent coordinates, whatever the width of the frame's own borders and title bar.
    POINT origin{0, 0};
    ClientToScreen(object(frame)->hwnd, &origin);
    EXPECT_EQ(outer.left - origin.x, 30);
    EXPECT_EQ(outer.top - origin.y, 40);
    EXPECT_EQ(outer.right - outer.left, 100);  // no border, whatever was asked
    // A client area as wide as the outer window leaves no room for a border.
    EXPECT_EQ(client_of(child).right, 100);
    EXPECT_EQ(client_of(child).bottom, 50);
    EXPECT_EQ(window_registry.at(child_object->hwnd), child_object);
}

TEST_F(DisplayWindowsTest, BackingShowsTheBackgroundUntilDrawnAndAgainAfterAResize) {
    Window frame = make_frame(0, 0, 200, 200);
    Window child = make_child(frame, 0, 0, 40, 30, 0x0000FF);
    EXPECT_EQ(pixel(child, 0, 0), 0x0000FFu);
    EXPECT_EQ(pixel(child, 39, 29), 0x0000FFu);

    XGCValues values{};
    values.foreground = 0xFFFFFF;
    GC gc = XCreateGC(display, child, GCForeground, &values);
    XFillRectangle(display, child, gc, 0, 0, 40, 30);
    EXPECT_EQ(pixel(child, 5, 5), 0xFFFFFFu);

    XResizeWindow(display, child, 60, 35);
    EXPECT_EQ(client_of(child).right, 60);
    EXPECT_EQ(pixel(child, 5, 5), 0x0000FFu);
    EXPECT_EQ(pixel(child, 59, 34), 0x0000FFu);
    EXPECT_EQ(object(child)->current_gc, nullptr);

    XMoveWindow(display, child, 7, 9);
    XWindowAttributes attributes;
    EXPECT_NE(XGetWindowAttributes(display, child, &attributes), 0) << "success, as Xlib reports it";
    EXPECT_EQ(attributes.width, 60);
    EXPECT_EQ(attributes.height, 35);
    POINT origin{0, 0};
    ClientToScreen(object(frame)->hwnd, &origin);
    EXPECT_EQ(attributes.x - origin.x, 7);
    EXPECT_EQ(attributes.y - origin.y, 9);
}

// As in X, each new child is stacked above the siblings made before it.
TEST_F(DisplayWindowsTest, LaterChildrenAreStackedAboveEarlierOnes) {
    Window frame = make_frame(0, 0, 200, 200);
    Window first = make_child(frame, 0, 0, 100, 20);
    Window second = make_child(frame, 50, 0, 100, 20);
    Window third = make_child(frame, 20, 0, 100, 20);
    // GetTopWindow gives the highest child and GW_HWNDNEXT the one below it, so the chain must run
    // third, second, first.
    HWND top = GetTopWindow(object(frame)->hwnd);
    EXPECT_EQ(top, object(third)->hwnd);
    EXPECT_EQ(GetWindow(top, GW_HWNDNEXT), object(second)->hwnd);
    EXPECT_EQ(GetWindow(object(second)->hwnd, GW_HWNDNEXT), object(first)->hwnd);
}

TEST_F(DisplayWindowsTest, TitleComesFromTheWindowNameProperty) {
    Window frame = make_frame(0, 0, 100, 100);
    char name[] = "Tamso test frame";
    char* list[] = {name};
    XTextProperty property;
    ASSERT_EQ(XStringListToTextProperty(list, 1, &property), 1);
    // The same property serves as window name and icon name; the hints are null and have to be
    // accepted as such.
    XSetWMProperties(display, frame, &property, &property, nullptr, 0, nullptr, nullptr, nullptr);
    char title[64] = {};
    GetWindowTextA(object(frame)->hwnd, title, sizeof title);
    EXPECT_STREQ(title, "Tamso test frame");
}

// The value is one block: "ab" and its zero, "c" and its zero, then a closing zero, six bytes in
// all. nitems counts the strings, 2, and not the bytes.
TEST_F(DisplayWindowsTest, TextPropertyHoldsEachStringWithItsZeroAndOneMore) {
    char first[] = "ab";
    char second[] = "c";
    char* list[] = {first, second};
    XTextProperty property{};
    ASSERT_EQ(XStringListToTextProperty(list, 2, &property), 1);
    // memcmp and not a string comparison, which would stop at the zero after "ab".
    EXPECT_EQ(std::memcmp(property.value, "ab\0c\0\0", 6), 0);
    EXPECT_EQ(property.nitems, 2UL);
    EXPECT_EQ(property.format, 8);
    EXPECT_EQ(property.encoding, 31UL);
}

// Win32 decorations are wider than the X border the core reckons with, so a frame placed at the
// core's x and y would miss the far edge. The gravity hint tells which edges have to be kept: east
// the right one, south the bottom one.
TEST_F(DisplayWindowsTest, SizeHintGravityKeepsTheFramesFarEdgesWhereTheCoreAsked) {
    int screen_width = GetSystemMetrics(SM_CXSCREEN);
    int screen_height = GetSystemMetrics(SM_CYSCREEN);
    // The flags name the edges that must lie on the screen's edge; an unset flag means the left or
    // top edge stays at 30 or 40.
    struct Case {
        int gravity;
        bool flush_right, flush_bottom;
    };
    const Case cases[] = {{NorthWestGravity, false, false}, {NorthEastGravity, true, false},
                          {SouthWestGravity, false, true}, {SouthEastGravity, true, true}};
    for (const Case& c : cases) {
        // What the core computes for "-0" with its 2-pixel border: the
        // window's outer edge on the screen's edge.
        int x = c.flush_right ? screen_width - 300 - 4 : 30;
        int y = c.flush_bottom ? screen_height - 200 - 4 : 40;
        Window frame = make_frame(x, y, 300, 200);
        XSizeHints hints{};
        // PWinGravity marks win_gravity as filled in; without the flag the field carries no
        // meaning.
        hints.flags = USPosition | USSize | PWinGravity;
        hints.x = x;
        hints.y = y;
        hints.width = 300;
        hints.height = 200;
        hints.win_gravity = c.gravity;
        XSetWMProperties(display, frame, nullptr, nullptr, nullptr, 0, &hints, nullptr, nullptr);
        RECT outer{};
        GetWindowRect(object(frame)->hwnd, &outer);
        if (c.flush_right)
            EXPECT_EQ(outer.right, screen_width) << c.gravity;
        else
            EXPECT_EQ(outer.left, 30) << c.gravity;
        if (c.flush_bottom)
            EXPECT_EQ(outer.bottom, screen_height) << c.gravity;
        else
            EXPECT_EQ(outer.top, 40) << c.gravity;
        EXPECT_EQ(client_of(frame).right, 300) << c.gravity;  // moved, not resized
    }
}

// Expected outcome of one text. Where result lacks a flag, the matching field holds the start
// value the test puts in, which shows that the parser left it alone.
struct GeometryCase {
    const char* text;
    int result;
    unsigned width, height;
    int x, y;
};

TEST_F(DisplayWindowsTest, ParseGeometryReadsSizeAndPosition) {
    const int size = WidthValue | HeightValue, position = XValue | YValue;
    // For "-0-0" both offsets are 0, so only the negative flags tell it from "+0+0". "+10" sets x
    // alone and y stays -6; "640" sets the width alone and the height stays 7.
    const GeometryCase cases[] = {
        {"=640x480", size, 640, 480, -5, -6},
        {"640X480", size, 640, 480, -5, -6},
        {"300x200+10+20", size | position, 300, 200, 10, 20},
        {"300x200-0-0", size | position | XNegative | YNegative, 300, 200, 0, 0},
        {"300x200-15+7", size | position | XNegative, 300, 200, -15, 7},
        {"+10-20", position | YNegative, 7, 7, 10, -20},
        {"+10", XValue, 7, 7, 10, -6},
        {"640", WidthValue, 640, 7, -5, -6},
        // Malformed texts write nothing.
        {"640x", 0, 7, 7, -5, -6},
        {"300x200+", 0, 7, 7, -5, -6},
        {"300x200+-5+5", 0, 7, 7, -5, -6},
        {"300x200+5+5junk", 0, 7, 7, -5, -6},
        {"300 x200", 0, 7, 7, -5, -6},
        {"", 0, 7, 7, -5, -6},
    };
    for (const GeometryCase& c : cases) {
        // Set afresh for each case, so that nothing written for an earlier text can pass for a
        // result of this one.
        int x = -5, y = -6;
        unsigned width = 7, height = 7;
        EXPECT_EQ(XParseGeometry(c.text, &x, &y, &width, &height), c.result) << c.text;
        EXPECT_EQ(width, c.width) << c.text;
        EXPECT_EQ(height, c.height) << c.text;
        EXPECT_EQ(x, c.x) << c.text;
        EXPECT_EQ(y, c.y) << c.text;
    }
}

// X bitmap data has the leftmost pixel in the lowest bit, a Win32 bitmap in the highest, so each
// byte is turned round: 0x01 becomes 0x80 and 0x0F becomes 0xF0. 0xA5 reads the same both ways,
// and the byte order within a row stays.
TEST_F(DisplayWindowsTest, BitmapBytesAreMirrored) {
    // 16 pixels wide: two bytes a row, the same row length on both sides.
    const char data[] = {0x01, 0x03, static_cast<char>(0xA5), 0x0F};
    Pixmap pixmap = XCreateBitmapFromData(display, 0, data, 16, 2);
    ASSERT_NE(pixmap, 0UL);
    unsigned char bits[4] = {};
    // The pixmap id is the bitmap handle itself. Two rows of two bytes make the 4 that must be
    // copied.
    ASSERT_EQ(GetBitmapBits(reinterpret_cast<HBITMAP>(pixmap), sizeof bits, bits), 4);
    EXPECT_EQ(bits[0], 0x80);
    EXPECT_EQ(bits[1], 0xC0);
    EXPECT_EQ(bits[2], 0xA5);
    EXPECT_EQ(bits[3], 0xF0);
}

// Each call returns 0 and logs one line. The whole log is compared, so the order counts and any
// further line would fail the test.
TEST_F(DisplayWindowsTest, UnsupportedCallsLogAndCarryOn) {
    Window frame = make_frame(0, 0, 50, 50);
    XSetWindowAttributes attributes{};
    attributes.win_gravity = SouthGravity;
    EXPECT_EQ(XChangeWindowAttributes(display, frame, CWWinGravity, &attributes), 0);
    EXPECT_EQ(XCreatePixmapCursor(display, 0, 0, nullptr, nullptr, 7, 7), 0UL);
    EXPECT_EQ(XDefineCursor(display, frame, 0), 0);
    const std::vector<std::string> expected = {
        "Winshim: XChangeWindowAttributes() does nothing\n",
        "Winshim: XCreatePixmapCursor() does nothing\n",
        "Winshim: XDefineCursor() does nothing\n",
    };
    EXPECT_EQ(captured_log, expected);
}

TEST_F(DisplayWindowsTest, MessagesOfUnregisteredWindowsGoOnlyToTheDefaultProcedure) {
    Window frame = make_frame(0, 0, 50, 50);
    // Size events have to be selected first, or the queue would stay empty for that reason alone.
    XSelectInput(display, frame, StructureNotifyMask);
    HWND hwnd = object(frame)->hwnd;
    window_registry.erase(hwnd);
    // SendMessage returns only after the window procedure has run, so the queue can be checked at
    // once.
    SendMessageA(hwnd, WM_SIZE, 0, MAKELPARAM(50, 50));
    EXPECT_TRUE(x11_app.queue.empty());
    // With the entry back, the same message must queue one event. This shows that the missing
    // entry, and not the message, kept the queue empty before.
    window_registry[hwnd] = object(frame);
    SendMessageA(hwnd, WM_SIZE, 0, MAKELPARAM(50, 50));
    EXPECT_EQ(x11_app.queue.size(), 1u);
}

// Posting WM_CLOSE only queues it; XFlush has to pump the messages for the frame to close and the
// process to end.
TEST_F(DisplayWindowsTest, ClosingTheFrameEndsTheProcessWithStatusZero) {
    // The block runs in a process of its own, so its exit does not end the test run. Status 3
    // marks the case where XFlush came back, and the empty pattern accepts any error output.
    EXPECT_EXIT(
        {
            Window frame = make_frame(0, 0, 80, 60);
            Window child = make_child(frame, 0, 0, 20, 20);
            XMapWindow(display, frame);
            PostMessageA(object(frame)->hwnd, WM_CLOSE, 0, 0);
            XFlush(display);
            // Only reached if pumping did not end the process.
            std::fprintf(stderr, "still running, child %p\n", static_cast<void*>(object(child)));
            std::exit(3);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
