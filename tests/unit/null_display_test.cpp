// The display-less Xlib subset: what the batch runner and the unit tests of
// the core rely on when no server is there.

// GoogleTest comes first: the X headers define None, True and False as
// macros, which GoogleTest uses as names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <string>

#include "batch/null_display.h"

namespace {

// The Xlib macros read the fields of the Display structure directly instead of calling a function,
// so the display has to be filled in with the layout the X headers declare.
TEST(NullDisplay, ScreenIsReadThroughTheStandardAccessors) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    int screen = DefaultScreen(display);
    EXPECT_EQ(screen, 0);
    EXPECT_EQ(ScreenCount(display), 1);
    EXPECT_EQ(DisplayWidth(display, screen), null_display_width);
    EXPECT_EQ(DisplayHeight(display, screen), null_display_height);
    EXPECT_EQ(WhitePixel(display, screen), 0xFFFFFFUL);
    EXPECT_EQ(BlackPixel(display, screen), 0UL);
    EXPECT_EQ(DefaultRootWindow(display), RootWindow(display, screen));
    EXPECT_NE(RootWindow(display, screen), 0UL);
    // DisplayOfScreen follows this back pointer from a Screen to its display.
    EXPECT_EQ(ScreenOfDisplay(display, screen)->display, display);
}

// A resize must leave the position alone, and a move the size and border. With its border of 2 on
// both sides the child first takes 600 x 24 pixels, the bottom strip of its 600 x 400 parent.
TEST(NullDisplay, WindowsRememberTheirGeometry) {
    Display* display = XOpenDisplay("anything");
    Window root = DefaultRootWindow(display);
    Window main = XCreateSimpleWindow(display, root, 0, 0, 600, 400, 2, 0, 0);
    Window child = XCreateSimpleWindow(display, main, 0, 376, 596, 20, 2, 0, 0);
    EXPECT_NE(main, 0UL);
    EXPECT_NE(child, main);
    XResizeWindow(display, child, 300, 20);
    XMoveWindow(display, child, 5, 6);
    XWindowAttributes attributes;
    ASSERT_NE(XGetWindowAttributes(display, child, &attributes), 0);
    EXPECT_EQ(attributes.x, 5);
    EXPECT_EQ(attributes.y, 6);
    EXPECT_EQ(attributes.width, 300);
    EXPECT_EQ(attributes.height, 20);
    EXPECT_EQ(attributes.border_width, 2);
    // An identifier that no window was created with gives status 0, Xlib's sign of failure.
    EXPECT_EQ(XGetWindowAttributes(display, 0xDEAD0000, &attributes), 0);
}

// The length argument limits the text, but a zero byte ends it sooner: "ab\0cd" with length 5
// prints just "ab". An empty string still prints its newline.
TEST(NullDisplay, DrawnTextGoesToStandardErrorOneLineEach) {
    Display* display = XOpenDisplay(nullptr);
    GC gc = XCreateGC(display, DefaultRootWindow(display), 0, nullptr);
    ASSERT_NE(gc, nullptr);
    testing::internal::CaptureStderr();
    XDrawString(display, 2, gc, 2, 13, "Generations:      0", 19);
    XDrawImageString(display, 2, gc, 2, 13, "Load from: xyz", 10);  // only the first 10 bytes
    XDrawString(display, 2, gc, 2, 13, "ab\0cd", 5);
    XDrawString(display, 2, gc, 2, 13, "", 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Generations:      0\nLoad from:\nab\n\n");
}

// With no server a wait could never end, so XMaskEvent leaves the process with status 1.
// EXPECT_EXIT runs it in a child process, so the test program goes on, and looks for "no event" in
// the child's standard error.
TEST(NullDisplay, NoEventIsEverPendingAndWaitingExits) {
    Display* display = XOpenDisplay(nullptr);
    XEvent event;
    event.type = -7;
    EXPECT_EQ(XCheckMaskEvent(display, ~0L, &event), False);
    EXPECT_EQ(event.type, -7);  // untouched
    EXPECT_EQ(XPending(display), 0);
    EXPECT_EXIT(XMaskEvent(display, KeyPressMask, &event), testing::ExitedWithCode(1),
                "no event");
}

// The size in the font's name is the size reported: 8 wide, and 13 from ascent to descent
// together. Font and colour names are accepted here in capitals, and an unknown name gives a null
// font or status 0. Colour components are 16-bit, so full intensity is 65535.
TEST(NullDisplay, FontsAndColoursByName) {
    Display* display = XOpenDisplay(nullptr);
    XFontStruct* font = XLoadQueryFont(display, "8X13bold");
    ASSERT_NE(font, nullptr);
    EXPECT_NE(font->fid, 0UL);
    EXPECT_EQ(font->max_bounds.width, 8);
    EXPECT_EQ(font->ascent + font->descent, 13);
    EXPECT_EQ(XLoadQueryFont(display, "no-such-font"), nullptr);

    XColor screen_def, exact_def;
    ASSERT_EQ(XAllocNamedColor(display, DefaultColormap(display, 0), "WHITE", &screen_def,
                               &exact_def),
              1);
    EXPECT_EQ(screen_def.pixel, WhitePixel(display, 0));
    EXPECT_EQ(screen_def.red, 65535);
    EXPECT_EQ(exact_def.pixel, screen_def.pixel);
    EXPECT_EQ(XAllocNamedColor(display, 0, "orange-ish", &screen_def, &exact_def), 0);
}

// What one keycode must give: result is the number of bytes stored, and text is compared only when
// that is not 0.
struct KeyCase {
    unsigned int keycode;
    KeySym symbol;
    int result;
    char text;
};

// A keycode carries a symbol and a character, and one can stand in for the other: 'l' alone gives
// XK_l, and XK_a alone gives 'a'. When both are given, as XK_3 with '#', both come back. Keypad,
// Return and Shift symbols without a character store no text.
TEST(NullDisplay, LookupStringReadsTheKeyOfTheEvent) {
    const KeyCase cases[] = {
        {null_display_keycode(0, 'l'), XK_l, 1, 'l'},
        {null_display_keycode(XK_a, 0), XK_a, 1, 'a'},
        {null_display_keycode(XK_KP_5, 0), XK_KP_5, 0, 0},
        {null_display_keycode(XK_Return, 0), XK_Return, 0, 0},
        {null_display_keycode(XK_3, '#'), XK_3, 1, '#'},
        {null_display_keycode(XK_Shift_L, 0), XK_Shift_L, 0, 0},
        {0, 0, 0, 0},
    };
    for (const KeyCase& c : cases) {
        XKeyEvent key{};
        key.type = KeyPress;
        key.keycode = c.keycode;
        // The filler shows whether the buffer was written: with a result of 0 the '?' must
        // survive. The symbol is stored even then, so keycode 0 replaces 12345 with 0.
        char buffer[4] = {'?', '?', '?', '?'};
        KeySym symbol = 12345;
        EXPECT_EQ(XLookupString(&key, buffer, sizeof buffer, &symbol, nullptr), c.result)
            << std::hex << c.keycode;
        EXPECT_EQ(symbol, c.symbol) << std::hex << c.keycode;
        if (c.result) EXPECT_EQ(buffer[0], c.text) << std::hex << c.keycode;
        else EXPECT_EQ(buffer[0], '?') << std::hex << c.keycode;
    }
}

// The mask tells which parts the text held; a part missing from it must keep the caller's value.
struct GeometryCase {
    const char* text;
    int mask;
    int x, y;
    unsigned width, height;
};

TEST(NullDisplay, ParseGeometryAsXlibDoes) {
    const int untouched = -999;
    // "-0" yields the value 0 like "+0", and only XNegative or YNegative tells that it counts from
    // the far edge. In "+-3" the minus belongs to the number, so x is -3 without XNegative. A text
    // that goes wrong anywhere, as "640x" or "640x480junk", sets nothing, not even the parts
    // already read.
    const GeometryCase cases[] = {
        {"640x480", WidthValue | HeightValue, untouched, untouched, 640, 480},
        {"=300X200", WidthValue | HeightValue, untouched, untouched, 300, 200},
        {"300x200-0-0", AllValues | XNegative | YNegative, 0, 0, 300, 200},
        {"+10+20", XValue | YValue, 10, 20, 7, 7},
        {"=80x24+5-7", AllValues | YNegative, 5, -7, 80, 24},
        {"640", WidthValue, untouched, untouched, 640, 7},
        {"x50", HeightValue, untouched, untouched, 7, 50},
        {"+-3++4", XValue | YValue, -3, 4, 7, 7},
        {"640x", NoValue, untouched, untouched, 7, 7},
        {"640x480+10", WidthValue | HeightValue | XValue, 10, untouched, 640, 480},
        {"640x480junk", NoValue, untouched, untouched, 7, 7},
        {"abc", NoValue, untouched, untouched, 7, 7},
        {"", NoValue, untouched, untouched, 7, 7},
    };
    for (const GeometryCase& c : cases) {
        int x = untouched, y = untouched;
        // Sizes are unsigned, so they start from 7, which none of the texts contains as a size.
        unsigned width = 7, height = 7;
        EXPECT_EQ(XParseGeometry(c.text, &x, &y, &width, &height), c.mask) << c.text;
        EXPECT_EQ(x, c.x) << c.text;
        EXPECT_EQ(y, c.y) << c.text;
        EXPECT_EQ(width, c.width) << c.text;
        EXPECT_EQ(height, c.height) << c.text;
    }
}

// Format 8 makes nitems a count of bytes: 'a', 'b', 0, 'c' are 4. The zero after the last string
// is stored but not counted, so the comparison takes 5 bytes, with explicit lengths because the
// text has zeros inside.
TEST(NullDisplay, TextPropertyHoldsTheStringsSeparatedByZeros) {
    char first[] = "ab";
    char second[] = "c";
    char* list[] = {first, second};
    XTextProperty property{};
    ASSERT_EQ(XStringListToTextProperty(list, 2, &property), 1);
    EXPECT_EQ(property.format, 8);
    EXPECT_EQ(property.nitems, 4UL);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(property.value), 5), std::string("ab\0c\0", 5));
}

}  // namespace
