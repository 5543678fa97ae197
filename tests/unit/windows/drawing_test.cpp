// GCs, colours, fonts and drawing, read back from the backing bitmaps.

#include "layer_fixture.h"

#include <X11/extensions/XShm.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// The tests draw through the Xlib calls and compare the pixels that result with COLORREF values.
// SetUp puts a black 100 by 60 child in a frame. A test then makes GCs with make_gc, draws, and
// reads back with pixel for chosen spots and count_pixels for the total, so a stray pixel shows as
// well as a missing one. Several tests also read state shared with the layer: captured_log for its
// messages, and the window and GC records for what drawing left in them. The later tests put
// ordinary and shared-memory images, where the order of puts, other drawing, sync and detach
// decides the result.
class DrawingTest : public LayerTest {
protected:
    Window frame = 0;
    // The size given in SetUp, 100 by 60, is repeated as a literal in count_pixels and in the
    // erasing fills, so these change together.
    Window window = 0;

    void SetUp() override {
        LayerTest::SetUp();
        frame = make_frame(0, 0, 120, 80);
        window = make_child(frame, 0, 0, 100, 60, 0x000000);
    }

    // The mask decides which of the values count. The function is filled in even when GCFunction
    // is absent, so a caller that wants an inverting GC has to name that bit as well.
    GC make_gc(unsigned long mask, int function, unsigned long foreground) {
        XGCValues values{};
        values.function = function;
        values.foreground = foreground;
        values.background = 0;
        return XCreateGC(display, window, mask, &values);
    }

    // Compares whole COLORREF values over the entire child window. Paired with checks of single
    // pixels it proves a shape exactly: the expected pixels are set and the total leaves no room
    // for others.
    int count_pixels(COLORREF colour) {
        int count = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 100; ++x) count += pixel(window, x, y) == colour;
        return count;
    }
};

constexpr COLORREF white = 0xFFFFFF;
// A COLORREF holds red in its lowest byte and blue in its third, so red is 0x0000FF and blue is
// 0xFF0000, the reverse of the usual RGB notation.
constexpr COLORREF red = 0x0000FF;

struct LineCase {
    int x1, y1, x2, y2;
    std::vector<POINT> pixels;  // every pixel the line sets
};

// Lines include both end points, as X draws them, in either direction; a
// line of no length is its one point.
TEST_F(DrawingTest, LinesIncludeBothEndPoints) {
    // One line each way along a row, one down a column, one at 45 degrees and one of no length.
    // The line from (3, 2) to (0, 2) has the same kind of pixel list as a rightward one, so the
    // direction must not cost an end point.
    const LineCase cases[] = {
        {0, 0, 3, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {3, 2, 0, 2, {{0, 2}, {1, 2}, {2, 2}, {3, 2}}},
        {5, 1, 5, 3, {{5, 1}, {5, 2}, {5, 3}}},
        {2, 4, 4, 6, {{2, 4}, {3, 5}, {4, 6}}},
        {7, 7, 7, 7, {{7, 7}}},
    };
    GC gc = make_gc(GCForeground, GXcopy, white);
    GC black_gc = make_gc(GCForeground, GXcopy, 0);
    for (const LineCase& c : cases) {
        // Back to black, or the pixels of the case before would be counted in this one.
        XFillRectangle(display, window, black_gc, 0, 0, 100, 60);
        XDrawLine(display, window, gc, c.x1, c.y1, c.x2, c.y2);
        for (const POINT& p : c.pixels)
            EXPECT_EQ(pixel(window, p.x, p.y), white) << c.x1 << "," << c.y1 << " " << p.x << "," << p.y;
        // The loop above finds missing pixels and this finds extra ones: the line from (0, 0) to
        // (3, 0) must leave exactly 4.
        EXPECT_EQ(count_pixels(white), static_cast<int>(c.pixels.size())) << c.x1 << "," << c.y1;
    }
    // The end pixel of an inverting line is inverted once, like the rest.
    GC invert = make_gc(GCFunction | GCForeground | GCBackground, GXinvert, white);
    XFillRectangle(display, window, black_gc, 0, 0, 100, 60);
    XDrawLine(display, window, invert, 0, 9, 4, 9);
    // Inversion is an exclusive or, so an end pixel touched twice by one line would be black again
    // here.
    EXPECT_EQ(pixel(window, 4, 9), white);
    XDrawLine(display, window, invert, 0, 9, 4, 9);
    // The second pass undoes the first on all five pixels, columns 0 to 4, which holds only if
    // both passes touch the same ones.
    EXPECT_EQ(count_pixels(white), 0);
}

// Exclusive or with white flips all 24 colour bits, so the same line drawn again gives back
// whatever was beneath it, with no need to know what that was.
TEST_F(DrawingTest, InvertingLineDrawnTwiceRestoresWhilePointsPaintWhite) {
    GC red_gc = make_gc(GCForeground, GXcopy, red);
    XFillRectangle(display, window, red_gc, 0, 0, 10, 10);
    GC invert = make_gc(GCFunction | GCForeground | GCBackground, GXinvert, white);
    // The line runs over columns 0 to 20 while the red square ends at column 9, so one stroke is
    // tested on red at column 3 and on black at column 15.
    XDrawLine(display, window, invert, 0, 5, 20, 5);
    // 0x0000FF ^ 0xFFFFFF is 0xFFFF00.
    EXPECT_EQ(pixel(window, 3, 5), red ^ white);  // red inverted
    EXPECT_EQ(pixel(window, 15, 5), white);        // black inverted
    XDrawLine(display, window, invert, 0, 5, 20, 5);
    EXPECT_EQ(pixel(window, 3, 5), red);
    EXPECT_EQ(pixel(window, 15, 5), 0u);

    XDrawRectangle(display, window, invert, 0, 0, 4, 4);
    // The corner belongs to two sides of the outline. If both sides inverted it, it would be red
    // again already after this first outline.
    EXPECT_EQ(pixel(window, 0, 0), red ^ white);
    XDrawRectangle(display, window, invert, 0, 0, 4, 4);
    EXPECT_EQ(pixel(window, 0, 0), red);

    // Points, fills and text ignore the raster operation.
    XDrawPoint(display, window, invert, 2, 2);
    // White, not the 0xFFFF00 that inverting the red beneath would give.
    EXPECT_EQ(pixel(window, 2, 2), white);
    XDrawPoint(display, window, invert, 2, 2);
    // Had the second point been inverted, white would have turned to black.
    EXPECT_EQ(pixel(window, 2, 2), white);
    XFillRectangle(display, window, invert, 30, 30, 2, 2);
    XFillRectangle(display, window, invert, 30, 30, 2, 2);
    // Two inverting fills would cancel out and leave black, so white shows that the foreground was
    // painted plainly both times.
    EXPECT_EQ(pixel(window, 30, 30), white);
}

struct RectangleCase {
    unsigned width, height;
    int expected_pixels;
};

TEST_F(DrawingTest, FilledRectangleCoversWidthTimesHeight) {
    // A rectangle without width or without height paints nothing at all, not even a line one pixel
    // thick.
    const RectangleCase cases[] = {{0, 5, 0}, {5, 0, 0}, {1, 1, 1}, {3, 4, 12}};
    GC gc = make_gc(GCForeground, GXcopy, white);
    GC erase = make_gc(GCForeground, GXcopy, 0);
    for (const RectangleCase& c : cases) {
        XFillRectangle(display, window, erase, 0, 0, 100, 60);
        XFillRectangle(display, window, gc, 10, 10, c.width, c.height);
        EXPECT_EQ(count_pixels(white), c.expected_pixels) << c.width << "x" << c.height;
    }
    XFillRectangle(display, window, erase, 0, 0, 100, 60);
    XRectangle rectangles[] = {{1, 1, 2, 2}, {50, 40, 3, 1}, {90, 50, 0, 4}};
    XFillRectangles(display, window, gc, rectangles, 3);
    // 2 x 2 and 3 x 1 pixels, and none from the rectangle of width 0, make 7.
    EXPECT_EQ(count_pixels(white), 7);
    // The last column of the second rectangle, which starts at 50 and is 3 wide.
    EXPECT_EQ(pixel(window, 52, 40), white);
}

// The outline lies on the border of the same square a fill of that size would cover: from 5, with
// size 10, it takes columns and rows 5 to 14 and leaves 15 alone.
TEST_F(DrawingTest, RectangleOutlineCoversTheSquareOfItsSize) {
    GC gc = make_gc(GCForeground, GXcopy, white);
    XDrawRectangle(display, window, gc, 5, 5, 10, 10);
    EXPECT_EQ(pixel(window, 5, 5), white);
    EXPECT_EQ(pixel(window, 14, 14), white);
    EXPECT_EQ(pixel(window, 14, 5), white);
    EXPECT_EQ(pixel(window, 15, 15), 0u);
    EXPECT_EQ(pixel(window, 10, 10), 0u);  // never filled
    // A 10 x 10 square less its 8 x 8 inside is 100 - 64 = 36 pixels, the corners counted once.
    EXPECT_EQ(count_pixels(white), 36);
}

TEST_F(DrawingTest, PointsAreDrawnInTheForeground) {
    GC gc = make_gc(GCForeground, GXcopy, red);
    // The last point is the bottom right pixel of the window, the furthest one that can be read
    // back.
    XPoint points[] = {{1, 2}, {3, 4}, {99, 59}};
    // Read as offsets, the second point would fall on (4, 6). The checks below expect each pair as
    // a position in the window.
    XDrawPoints(display, window, gc, points, 3, CoordModePrevious);  // mode ignored
    EXPECT_EQ(pixel(window, 1, 2), red);
    EXPECT_EQ(pixel(window, 3, 4), red);
    EXPECT_EQ(pixel(window, 99, 59), red);
    EXPECT_EQ(count_pixels(red), 3);
}

// The length passed is 5, but the text ends at the zero in third place. The proof is in two
// halves: nothing is drawn beyond two cells, and the pixel count equals that of "ab" drawn alone.
TEST_F(DrawingTest, TextStopsAtAZeroByte) {
    XFontStruct* font = XLoadQueryFont(display, "8x13");
    ASSERT_NE(font, nullptr);
    GC gc = make_gc(GCForeground | GCBackground, GXcopy, white);
    XSetFont(display, gc, font->fid);
    XDrawString(display, window, gc, 2, 13, "ab\0de", 5);
    int with_zero = count_pixels(white);
    EXPECT_GT(with_zero, 0);
    // Text starts at column 2 in cells 8 wide, so two letters end at column 17 and everything from
    // column 18 must be free of white.
    for (int x = 2 + 2 * 8; x < 100; ++x)
        for (int y = 0; y < 60; ++y) EXPECT_NE(pixel(window, x, y), white) << x << "," << y;

    // The count below compares two separate drawings, so the first has to be gone before the
    // second is made.
    XClearWindow(display, window);
    EXPECT_EQ(count_pixels(white), 0);
    XDrawString(display, window, gc, 2, 13, "ab", 2);
    EXPECT_EQ(count_pixels(white), with_zero);
}

// Text stands on its baseline y, capital letters as tall as in the X font
// (9 pixels for 8x13 and 10 for 9x15, one more or less), in cells of the
// font's width.
TEST_F(DrawingTest, TextStandsOnItsBaselineWithTheCapitalsOfTheXFont) {
    // Each font name with the height in pixels of its capitals.
    const std::pair<const char*, int> fonts[] = {{"8x13", 9}, {"8x13bold", 9}, {"9x15", 10}};
    for (const auto& [name, cap] : fonts) {
        XFontStruct* font = XLoadQueryFont(display, name);
        ASSERT_NE(font, nullptr) << name;
        GC gc = make_gc(GCForeground | GCBackground, GXcopy, white);
        XSetFont(display, gc, font->fid);
        XClearWindow(display, window);
        XDrawString(display, window, gc, 2, 20, "HHHH", 4);
        // Start values outside the window on the far side, so the first white pixel replaces them.
        // If no text is drawn, bottom stays -1 and the baseline check fails.
        int top = 60, bottom = -1, right = -1;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 100; ++x)
                if (pixel(window, x, y) == white) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                    right = std::max(right, x);
                }
        // The baseline is y = 20, and the letters rest on row 19.
        EXPECT_NEAR(bottom, 19, 1) << name << ": the letters end on the row above the baseline";
        EXPECT_NEAR(bottom - top + 1, cap, 1) << name;
        // The cell width is the first digit of the name, 8 or 9. A font with a width of two digits
        // would need real parsing here.
        int cell = name[0] - '0';
        // For a cell of 8 the last white column must lie from 26 to 33: inside the fourth cell and
        // not beyond it. For 9 the range is 29 to 37.
        EXPECT_LT(right, 2 + 4 * cell) << name << ": four letters in four cells";
        EXPECT_GE(right, 2 + 3 * cell) << name;
        TEXTMETRICA metrics;
        HDC dc = CreateCompatibleDC(nullptr);
        // The fid of a font record is the GDI font handle itself, so it can be selected straight
        // into a device context and measured.
        HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(font->fid));
        ASSERT_TRUE(GetTextMetricsA(dc, &metrics));
        // The context gets its first font back before it is deleted, which leaves the handle in
        // the record selected nowhere.
        SelectObject(dc, previous);
        DeleteDC(dc);
        // The flag is set for a variable pitch.
        EXPECT_EQ(metrics.tmPitchAndFamily & TMPF_FIXED_PITCH, 0) << name;
    }
}

TEST_F(DrawingTest, ClearWindowPaintsTheWindowBackground) {
    Window green = make_child(frame, 0, 0, 10, 10, 0x00FF00);
    GC gc = make_gc(GCForeground, GXcopy, white);
    // White goes on first, so the green read below must come from the clear and not from the
    // window's creation.
    XFillRectangle(display, green, gc, 0, 0, 10, 10);
    XClearWindow(display, green);
    // The window's own background, not black and not the foreground of the GC used before it.
    EXPECT_EQ(pixel(green, 9, 9), 0x00FF00u);
}

struct ColorCase {
    const char* name;
    // The colour as a COLORREF, while the three fields after it are X intensities of 16 bits.
    unsigned long pixel;
    unsigned short red, green, blue;
    bool logged;
};

TEST_F(DrawingTest, NamedColoursComeFromTheTable) {
    // Names match in any letter case. Brown shows how the two forms agree: 0x2070A0 has red 0xA0 =
    // 160, and 160 x 256 = 40960. White and red use the full 65535 instead. A name outside the
    // table gives black and a log line.
    const ColorCase cases[] = {
        {"WhItE", 0xFFFFFF, 65535, 65535, 65535, false},
        {"red", 0x0000FF, 65535, 0, 0, false},
        {"Brown", 0x2070A0, 40960, 28672, 8192, false},
        {"orange", 0, 0, 0, 0, true},
    };
    for (const ColorCase& c : cases) {
        captured_log.clear();
        XColor screen_def, exact_def;
        // A value that no case expects, so a result left unwritten shows up, also for the unknown
        // name, which must give 0.
        screen_def.pixel = exact_def.pixel = 12345;
        // The result is 1 even for the unknown name, so a caller can't tell from it that black was
        // put in place of the colour.
        EXPECT_EQ(XAllocNamedColor(display, 0, c.name, &screen_def, &exact_def), 1) << c.name;
        EXPECT_EQ(screen_def.pixel, c.pixel) << c.name;
        EXPECT_EQ(screen_def.red, c.red) << c.name;
        EXPECT_EQ(screen_def.green, c.green) << c.name;
        EXPECT_EQ(screen_def.blue, c.blue) << c.name;
        // The flags were not set beforehand, so the call has to write them itself.
        EXPECT_EQ(screen_def.flags, 0) << c.name;
        EXPECT_EQ(exact_def.pixel, c.pixel) << c.name;
        EXPECT_EQ(captured_log.size(), c.logged ? 1u : 0u) << c.name;
    }
    // The log is emptied at the start of each turn, so this depends on the unknown name being the
    // last case.
    EXPECT_EQ(captured_log.front(), "Winshim: XAllocNamedColor() color_name not recognized\n");
}

TEST_F(DrawingTest, FontsComeFromTheTable) {
    // Font names, like colour names, are found in any letter case.
    XFontStruct* bold = XLoadQueryFont(display, "8X13BOLD");
    ASSERT_NE(bold, nullptr);
    LOGFONTA description{};
    ASSERT_GT(GetObjectA(reinterpret_cast<HFONT>(bold->fid), sizeof description, &description), 0);
    EXPECT_EQ(description.lfWidth, 8);
    // The two lowest bits hold the pitch and the bits above them the font family, which is left
    // out of the comparison.
    EXPECT_EQ(description.lfPitchAndFamily & 3, FIXED_PITCH);
    EXPECT_EQ(description.lfWeight, 700);
    EXPECT_EQ(bold->ascent, 0);
    EXPECT_EQ(captured_log.size(), 0u);

    // Without either face the font is still monospaced.
    HFONT stand_in = MakeFont("No Such Face", "Nor This One", 8, 13, 400);
    // Neither face exists, so the font mapper picks one from the other properties asked for.
    ASSERT_NE(stand_in, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, stand_in);
    SIZE narrow{}, wide{};
    // The narrowest and the widest letters have equal extents only in a monospaced font, here 4
    // cells of 8, which is 32.
    GetTextExtentPoint32A(dc, "iiii", 4, &narrow);
    GetTextExtentPoint32A(dc, "WWWW", 4, &wide);
    // A font must not be deleted while it is selected into a device context, hence this order:
    // deselect, delete the context, delete the font.
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(stand_in);
    EXPECT_EQ(narrow.cx, wide.cx);
    EXPECT_EQ(narrow.cx, 32);

    EXPECT_EQ(XLoadQueryFont(display, "fixed"), nullptr);
    ASSERT_EQ(captured_log.size(), 1u);
    EXPECT_EQ(captured_log[0], "Winshim: XLoadQueryFont() font not found\n");
}

// A GC is still made when part of the request is refused. Each case pairs a mask with the exact
// log lines, and the record behind the GC is then checked for what it fell back to.
TEST_F(DrawingTest, CreateGCLogsWhatItIgnores) {
    struct Case {
        unsigned long mask;
        int function;
        std::vector<std::string> lines;
    } cases[] = {
        {GCFunction | GCPlaneMask, GXcopy, {"Winshim: XCreateGC() GCPlaneMask ignored\n"}},
        {GCForeground | GCFont, GXcopy, {"Winshim: XCreateGC() valuemask includes unsupported values\n"}},
        {GCFunction, GXxor, {"Winshim: XCreateGC() GCFunction not recognized\n"}},
        {GCFunction | GCForeground, GXinvert, {}},
    };
    for (const Case& c : cases) {
        captured_log.clear();
        GC gc = make_gc(c.mask, c.function, white);
        EXPECT_EQ(captured_log, c.lines) << c.mask;
        X11GC* record = gc_of(gc);
        // GXxor is not recognized and falls back to plain copying. The exclusive-or pen comes from
        // GXinvert alone among these cases.
        EXPECT_EQ(record->rop, c.function == GXinvert ? R2_XORPEN : R2_COPYPEN) << c.mask;
        // The pen exists only if the mask names the foreground. Without that bit the white passed
        // in is ignored and the stored foreground stays 0.
        EXPECT_EQ(record->pen != nullptr, (c.mask & GCForeground) != 0) << c.mask;
        EXPECT_EQ(record->foreground, (c.mask & GCForeground) ? white : 0u) << c.mask;
    }
}

// The X window outlives its Windows handle: after the frame is destroyed the child's record can
// still be looked up, but its handle and memory context are null. The drawing calls at the end
// have no checks after them; the test is that they return.
TEST_F(DrawingTest, DrawingOnADestroyedWindowHasNoEffect) {
    Window doomed_frame = make_frame(0, 0, 50, 50);
    Window doomed = make_child(doomed_frame, 0, 0, 10, 10);
    // Windows destroys the children along with their parent, so this one call takes doomed with
    // it.
    DestroyWindow(object(doomed_frame)->hwnd);
    MSG quit;
    // Taken out of the thread's queue here, or a later message loop on this thread would find it
    // and stop.
    EXPECT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));  // posted by the frame
    EXPECT_EQ(object(doomed)->hwnd, nullptr);
    EXPECT_EQ(object(doomed)->memory_dc, nullptr);
    // The record stays without a handle, and it must not be filed under the null one.
    EXPECT_EQ(window_registry.count(nullptr), 0u);
    // Made on the fixture's living window, so that only the target of the drawing is dead.
    GC gc = make_gc(GCForeground, GXcopy, white);
    XDrawLine(display, doomed, gc, 0, 0, 5, 5);
    XFillRectangle(display, doomed, gc, 0, 0, 5, 5);
    XClearWindow(display, doomed);
    XDrawString(display, doomed, gc, 0, 0, "x", 1);
}

}  // namespace

namespace {

// An image of the given size whose pixel (x, y) holds the value `at` gives.
template <typename PixelAt>
XImage* make_image(Display* display, int width, int height, PixelAt at) {
    // Allocated with calloc because XDestroyImage frees the pixel data together with the image.
    // Four bytes a pixel match the 32 bits that depth 24 takes up.
    char* data = static_cast<char*>(std::calloc(static_cast<size_t>(width) * height, 4));
    XImage* image = XCreateImage(display, nullptr, 24, ZPixmap, 0, data, width, height, 32, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) XPutPixel(image, x, y, at(x, y));
    return image;
}

TEST_F(DrawingTest, PutImageCopiesTheRectangleWithPixelValuesAsColours) {
    const COLORREF green = 0x00FF00, blue = 0xFF0000;
    // The left half is red in rows 0 to 4 and green below, the right half is blue, so a small
    // rectangle around (10, 5) takes in all three colours.
    XImage* image = make_image(display, 20, 10, [&](int x, int y) {
        return x < 10 ? (y < 5 ? red : green) : blue;
    });
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->bits_per_pixel, 32);
    GC gc = make_gc(GCForeground, GXcopy, white);
    // Image columns 8..11, rows 3..6, onto window pixels (50..53, 20..23).
    XPutImage(display, window, gc, image, 8, 3, 50, 20, 4, 4);
    EXPECT_EQ(pixel(window, 50, 20), red);
    // Window pixel (51, 22) is image pixel (8 + 1, 3 + 2) = (9, 5), the first green row.
    EXPECT_EQ(pixel(window, 51, 22), green);
    EXPECT_EQ(pixel(window, 52, 20), blue);
    EXPECT_EQ(pixel(window, 53, 23), blue);
    EXPECT_EQ(count_pixels(0), 100 * 60 - 16);

    // A source rectangle reaching past the image is cut to it, the
    // destination moving with it.
    XPutImage(display, window, gc, image, -2, 8, 0, 0, 5, 5);
    // The source covers columns -2 to 2 and rows 8 to 12, of which columns 0 to 2 and rows 8 and 9
    // exist. They land on window columns 2 to 4 and rows 0 and 1, and the rest of the target is
    // left as it was.
    EXPECT_EQ(pixel(window, 1, 0), 0u);
    EXPECT_EQ(pixel(window, 2, 0), green);
    EXPECT_EQ(pixel(window, 4, 1), green);
    EXPECT_EQ(pixel(window, 2, 2), 0u);
    XDestroyImage(image);
}

// Each window gathers the area that still has to be shown. An image put adds just its rectangle,
// other drawing the whole window, and PresentDrawing empties the area again.
TEST_F(DrawingTest, PutImageHasOnlyItsRectangleShown) {
    XImage* image = make_image(display, 100, 60, [](int, int) { return white; });
    GC gc = make_gc(GCForeground, GXcopy, white);
    // Clears what earlier work left pending, so the area below comes from the two puts alone.
    x11_app.PresentDrawing();
    XPutImage(display, window, gc, image, 0, 16, 0, 16, 100, 16);
    XPutImage(display, window, gc, image, 10, 40, 10, 40, 5, 5);
    // A reference, so it follows the record. These checks have to come before the next
    // PresentDrawing.
    const RECT& area = object(window)->drawn_area;
    EXPECT_TRUE(object(window)->drawn);
    EXPECT_EQ(area.left, 0);
    EXPECT_EQ(area.top, 16);
    EXPECT_EQ(area.right, 100);
    // The area is one rectangle around both puts: rows 16 to 31 and 40 to 44 join to 16 up to 45,
    // with the right and bottom edges exclusive.
    EXPECT_EQ(area.bottom, 45);
    x11_app.PresentDrawing();
    EXPECT_FALSE(object(window)->drawn);
    EXPECT_TRUE(IsRectEmpty(&object(window)->drawn_area));
    // Other drawing shows the whole window.
    XFillRectangle(display, window, gc, 0, 0, 1, 1);
    // A fill of a single pixel is enough to mark all 100 by 60.
    EXPECT_EQ(object(window)->drawn_area.right, 100);
    EXPECT_EQ(object(window)->drawn_area.bottom, 60);
    XDestroyImage(image);
}

// A bitmap's set bits take the GC's foreground and its clear bits the
// background, in either bit order, from any column of the image.
TEST_F(DrawingTest, PutBitmapDrawsSetBitsInForegroundAndClearBitsInBackground) {
    const COLORREF blue = 0xFF0000;
    for (int order : {LSBFirst, MSBFirst}) {
        SCOPED_TRACE(order == LSBFirst ? "LSBFirst" : "MSBFirst");
        // 40 x 2 pixels: row 0 lit at columns 1, 9 and 33; row 1 dark.
        const int stride = 8;
        // 40 pixels fill 5 bytes, and rows padded to 32 bits take 8. The zeroed memory leaves row
        // 1 dark.
        char* data = static_cast<char*>(std::calloc(stride * 2, 1));
        // Column 9 is bit 1 of byte 1: 0x02 when the lowest bit comes first, 0x40 when the highest
        // does.
        auto light = [&](int x) { data[x / 8] |= static_cast<char>(order == LSBFirst ? 1 << x % 8 : 0x80 >> x % 8); };
        for (int x : {1, 9, 33}) light(x);
        XImage* image = XCreateImage(display, nullptr, 1, XYBitmap, 0, data, 40, 2, 32, stride);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->bits_per_pixel, 1);
        // XCreateImage has no argument for the bit order, so it is set on the finished image to
        // match how the bytes were filled.
        image->bitmap_bit_order = order;
        XGCValues values{};
        values.function = GXcopy;
        values.foreground = red;
        values.background = blue;
        GC gc = XCreateGC(display, window, GCFunction | GCForeground | GCBackground, &values);
        // Image columns 8..39 onto window columns 50..81, rows 10 and 11.
        XPutImage(display, window, gc, image, 8, 0, 50, 10, 32, 2);
        for (int x = 0; x < 32; ++x) {
            // Window column 50 + x shows image column 8 + x, so the lit columns 9 and 33 appear at
            // x = 1 and x = 25. Column 1 lies left of the source rectangle and must not appear.
            EXPECT_EQ(pixel(window, 50 + x, 10), x == 1 || x == 25 ? red : blue) << "column " << x;
            EXPECT_EQ(pixel(window, 50 + x, 11), blue) << "column " << x;
        }
        // The pixels on either side of the 32 columns keep the black of the window, so a put
        // starting inside the image doesn't spill over.
        EXPECT_EQ(pixel(window, 49, 10), 0u);
        EXPECT_EQ(pixel(window, 82, 10), 0u);
        XDestroyImage(image);
    }
}

// A shared-memory image as the core makes one: a private segment, attached.
struct SharedImage {
    XShmSegmentInfo segment{};
    XImage* image = nullptr;

    // The order matters: the image comes first because its bytes_per_line gives the size of the
    // segment, and the address must be in both the segment record and the image before the server
    // is told to attach.
    SharedImage(Display* display, int width, int height, int depth = 24, int format = ZPixmap) {
        image = XShmCreateImage(display, nullptr, depth, format, nullptr, &segment, width, height);
        segment.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * height,
                               IPC_CREAT | 0600);
        segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
        XShmAttach(display, &segment);
        // Marks the segment for removal once the last process detaches, so none stays behind if a
        // test ends early.
        shmctl(segment.shmid, IPC_RMID, nullptr);
    }
    void fill(COLORREF colour) {
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) XPutPixel(image, x, y, colour);
    }
    // As the core lets one go: detached, then the segment and the record.
    void release(Display* display) {
        // Comes first, while the memory is still mapped, because puts not yet drawn still need to
        // read from it.
        XShmDetach(display, &segment);
        shmdt(segment.shmaddr);
        // XDestroyImage would otherwise pass shared memory to free.
        image->data = nullptr;
        XDestroyImage(image);
    }
};

// Shared-memory puts keep their order with the window's other drawing and
// cover exactly their rectangles; they are on the window once the client
// syncs, and a detach lands them before the segment can go.
TEST_F(DrawingTest, SharedImagesLandInOrderWithOtherDrawing) {
    ASSERT_TRUE(XShmQueryExtension(display));
    SharedImage shared(display, 100, 60);
    ASSERT_NE(shared.image, nullptr);
    // shmat reports failure as -1 and not as null.
    ASSERT_NE(shared.segment.shmaddr, reinterpret_cast<char*>(-1));
    EXPECT_EQ(shared.image->bits_per_pixel, 32);
    EXPECT_EQ(shared.image->bytes_per_line, 400);
    shared.fill(red);
    GC white_gc = make_gc(GCForeground, GXcopy, white);

    // A line drawn first stays between two puts above and below it.
    XDrawLine(display, window, white_gc, 0, 20, 99, 20);
    // The two puts cover rows 0 to 9 and 30 to 39. Were they joined into one rectangle, the line
    // on row 20 and the black on row 15 would be painted over.
    XShmPutImage(display, window, white_gc, shared.image, 0, 0, 0, 0, 100, 10, False);
    XShmPutImage(display, window, white_gc, shared.image, 0, 30, 0, 30, 100, 10, False);
    // Drawing after a put goes over it.
    XFillRectangle(display, window, white_gc, 10, 5, 2, 2);
    XSync(display, False);
    EXPECT_EQ(pixel(window, 50, 20), white);
    EXPECT_EQ(pixel(window, 50, 0), red);
    EXPECT_EQ(pixel(window, 50, 35), red);
    EXPECT_EQ(pixel(window, 10, 5), white);
    EXPECT_EQ(pixel(window, 50, 15), 0u);
    // Two bands of 100 x 10 less the 2 x 2 white square drawn over the first: 1996.
    EXPECT_EQ(count_pixels(red), 100 * 20 - 4);

    // A clear after a put leaves the background; a put at another offset
    // after one at the first keeps both.
    XShmPutImage(display, window, white_gc, shared.image, 0, 0, 0, 0, 100, 60, False);
    // The clear must take effect after the full-size put before it, though neither has been synced
    // yet.
    XClearWindow(display, window);
    XShmPutImage(display, window, white_gc, shared.image, 0, 0, 0, 0, 5, 5, False);
    // Of the 20 x 20 asked for at (90, 50) only 10 x 10 fits in the window, which gives the 100 in
    // the count below.
    XShmPutImage(display, window, white_gc, shared.image, 0, 0, 90, 50, 20, 20, False);
    XSync(display, False);
    EXPECT_EQ(count_pixels(red), 25 + 100);

    // Put, then let go of the image: the window keeps the picture.
    XShmPutImage(display, window, white_gc, shared.image, 0, 0, 40, 40, 10, 10, False);
    // Released with the put still unsynced. The picture must have been taken from the segment by
    // the time the detach returns.
    shared.release(display);
    XSync(display, False);
    // The new 10 x 10 block touches neither of the two earlier ones, so its 100 pixels add up in
    // full.
    EXPECT_EQ(count_pixels(red), 25 + 100 + 100);
    EXPECT_EQ(pixel(window, 45, 45), red);
}

// A shared bitmap is drawn in the colours of the GC of each put, from any
// column; every put that asks is reported drawn once, also when a clear
// covered it before it was drawn.
TEST_F(DrawingTest, SharedBitmapsKeepTheirColoursAndReportWhenDrawn) {
    const COLORREF blue = 0xFF0000;
    SharedImage shared(display, 64, 4, 1, XYBitmap);
    ASSERT_NE(shared.image, nullptr);
    EXPECT_EQ(shared.image->bitmap_bit_order, LSBFirst);
    EXPECT_EQ(shared.image->bytes_per_line, 8);
    // Row 0: columns 3, 9, 10 and 40 lit.
    for (int x : {3, 9, 10, 40}) shared.image->data[x / 8] |= static_cast<char>(1 << x % 8);
    XGCValues values{};
    values.foreground = red;
    values.background = blue;
    GC red_on_blue = XCreateGC(display, window, GCForeground | GCBackground, &values);
    // The same values are reused for the second GC, which is possible because the first has
    // already been created from them.
    values.foreground = white;
    values.background = 0;
    GC white_on_black = XCreateGC(display, window, GCForeground | GCBackground, &values);
    // Extension events have no fixed type number: it is the event base of the extension plus an
    // offset.
    const int completion = XShmGetEventBase(display) + ShmCompletion;
    XEvent report;

    // Columns 2..42 of row 0 onto window row 5 from column 0; the same in
    // the other colours onto row 7.
    XShmPutImage(display, window, red_on_blue, shared.image, 2, 0, 0, 5, 41, 1, False);
    // The last argument asks for a report. The put before it passed False, so just one report may
    // arrive for the two.
    XShmPutImage(display, window, white_on_black, shared.image, 2, 0, 0, 7, 41, 1, True);
    XSync(display, False);
    for (int x = 0; x < 41; ++x) {
        // The source starts at column 2, so the lit columns 3, 9, 10 and 40 move to 1, 7, 8 and
        // 38.
        const bool lit = x == 1 || x == 7 || x == 8 || x == 38;
        EXPECT_EQ(pixel(window, x, 5), lit ? red : blue) << "column " << x;
        EXPECT_EQ(pixel(window, x, 7), lit ? white : 0u) << "column " << x;
    }
    EXPECT_EQ(pixel(window, 41, 5), 0u);
    EXPECT_TRUE(XCheckTypedEvent(display, completion, &report));
    EXPECT_EQ(report.type, completion);
    EXPECT_EQ(report.xany.window, window);
    // A second report would mean that the put which didn't ask was reported too, or that one was
    // reported twice.
    EXPECT_FALSE(XCheckTypedEvent(display, completion, &report));

    // Covered by the clear before the sync, this put leaves no red behind, yet the client still
    // waits for its report before reusing the image, so it has to come.
    XShmPutImage(display, window, red_on_blue, shared.image, 0, 0, 0, 0, 64, 4, True);
    XClearWindow(display, window);
    XSync(display, False);
    EXPECT_EQ(count_pixels(red), 0);
    EXPECT_TRUE(XCheckTypedEvent(display, completion, &report));
    EXPECT_FALSE(XCheckTypedEvent(display, completion, &report));
    shared.release(display);
}

}  // namespace
