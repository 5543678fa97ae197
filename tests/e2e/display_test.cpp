// How runs are shown: the hidden run draws only the status line, the two
// other representations show every cell that ever lived or only the
// changes, the picture drawn change by change is the one a full redraw
// makes, the floating pattern's anchor mark shows once per redraw, and the
// view centres on the pointer.
#include "fixture.h"

#include <cstdint>

namespace e2e {
namespace {

const CellSet blinker_row{{5, 5}, {6, 5}, {7, 5}};
const CellSet blinker_column{{6, 4}, {6, 5}, {6, 6}};

class BlinkerTest : public ExplorerTest {
  protected:
    void SetUp() override {
        Session& s = start({"=400x300"});
        zoom(1, 3);
        for (const Cell& c : blinker_row)
            s.click(1, c.first * 8 + 3, c.second * 8 + 3);
        ASSERT_TRUE(shows(blinker_row)) << shown();
        s.point(200, 150);
    }
    bool shows(const CellSet& want) { return session->wait_cells(3, 0, 0, 40, 30, want); }
    std::string shown() { return show(session->cells(3, 0, 0, 40, 30)); }
};

TEST_F(BlinkerTest, HiddenRunDrawsOnlyTheStatusLine) {
    Session& s = *session;
    Image status = s.x.grab(s.input);
    s.key(XK_h);
    EXPECT_TRUE(s.wait_input_changes(status)) << "h started no run";
    Image running = s.x.grab(s.input);
    EXPECT_TRUE(s.wait_input_changes(running)) << "the hidden run does not count";
    EXPECT_EQ(s.cells(3, 0, 0, 40, 30), blinker_row) << "the hidden run drew cells";
    // h again stops and redraws the phase reached.
    s.key(XK_h);
    s.sync();
    s.sync();
    CellSet now = s.cells(3, 0, 0, 40, 30);
    EXPECT_TRUE(now == blinker_row || now == blinker_column) << show(now);
    Image stopped = s.x.grab(s.input);
    s.sync();
    EXPECT_TRUE(s.x.grab(s.input) == stopped) << "the run went on after the second h";
}

TEST_F(BlinkerTest, RepresentationsShowTheChangesOrTraceEveryCell) {
    Session& s = *session;
    auto shows_a_phase = [&] {
        return poll_until(
            [&] {
                CellSet now = s.cells(3, 0, 0, 40, 30);
                return now == blinker_row || now == blinker_column;
            },
            timeout(10000));
    };
    // 1 → 2: while running, each generation shows only the cells that
    // changed, and the blinker's centre never does.
    s.key(XK_asciitilde);
    s.key(XK_g);
    EXPECT_TRUE(shows({{5, 5}, {7, 5}, {6, 4}, {6, 6}})) << shown();
    s.key(XK_g);
    EXPECT_TRUE(shows_a_phase()) << "stopped, the cells should show again: " << shown();
    // 2 → 0: while running, cells that die stay on the window.
    s.key(XK_asciitilde);
    s.key(XK_g);
    CellSet both = blinker_row;
    both.insert(blinker_column.begin(), blinker_column.end());
    EXPECT_TRUE(shows(both)) << shown();
    s.key(XK_g);
    EXPECT_TRUE(shows_a_phase()) << shown();
    // 0 → 1: normal again, a run shows the phases.
    s.key(XK_asciitilde);
    s.key(XK_o);
    EXPECT_TRUE(shows_a_phase()) << shown();
}

// A picture of a soup, 160 x 120 unless said, half the cells live, the
// same every time.
std::string soup_file(int width = 160, int height = 120) {
    std::string text = "#N soup\n#P\n";
    uint32_t state = 12345;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            state = state * 1103515245u + 12345u;
            text += (state >> 16 & 1) ? '*' : '.';
        }
        text += '\n';
    }
    return text;
}

struct OriginCase {
    const char* what;
    bool off_the_box_corners;  // the origin is not a multiple of any pixel's cells
};

void PrintTo(const OriginCase& c, std::ostream* os) { *os << c.what; }

class IncrementalPictureTest : public ExplorerTest, public ::testing::WithParamInterface<OriginCase> {};

// Zoomed out, several cells share a pixel: one that dies must not take the
// pixel with it while another there lives. After a run of three
// generations, each drawn change by change, the window must show what a
// clear and redraw (L twice) shows, at all eleven scales.
TEST_P(IncrementalPictureTest, EqualsAClearAndRedrawAtEveryScale) {
    dir.write("soup.life", soup_file());
    Session& s = start({"=400x300", "soup.life"});
    s.point(100, 100);
    s.key(XK_I);
    s.key(XK_n);
    s.answer("3");
    s.sync();
    int scale = 1;
    if (GetParam().off_the_box_corners) {
        // Zooming out about pixel (6, 10) of scale 1 moves the origin by
        // (3, 5) cells; O makes the new top-left cell the coordinate origin,
        // which the zoom steps below expect under the pointer.
        s.point(6, 10);
        s.key(XK_minus);
        s.point(0, 0);
        s.key(XK_O);
        std::string seen;
        ASSERT_TRUE(s.wait_coord("(0,0) S=0", &seen)) << seen;
        scale = 0;
    }
    for (int target = -3; target <= 7; ++target) {
        zoom(scale, target);
        scale = target;
        s.key(XK_g);
        // Each round trip takes at least two idle steps, each running a
        // generation until the three are done.
        s.sync();
        s.sync();
        Image drawn = s.grab_life();
        s.key(XK_L);
        s.key(XK_L);
        s.sync();
        Image redrawn = s.grab_life();
        int differing = 0, lit = 0;
        for (size_t i = 0; i < drawn.pixels.size(); ++i) {
            differing += drawn.pixels[i] != redrawn.pixels[i];
            lit += (redrawn.pixels[i] & 0xFFFFFF) != 0;
        }
        EXPECT_EQ(differing, 0) << "scale " << target << ": " << differing << " pixels differ, "
                                << lit << " lit after the redraw";
    }
}

INSTANTIATE_TEST_SUITE_P(Origins, IncrementalPictureTest,
                         ::testing::Values(OriginCase{"origin on a box corner", false},
                                           OriginCase{"origin off the box corners", true}));

// A run watched at full speed over a soup that fills the window: the
// server may still be drawing one picture when the next generation is
// ready, and that picture then waits for a later one. Once the run has
// stopped, the window shows its last generation exactly as a clear and
// redraw (L twice) shows it. An optimised explorer (TAMSO_PROGRAM, see
// README.md) outruns the server nearly always; the sanitised test build
// seldom does.
TEST_F(ExplorerTest, AFastRunOverAWholeWindowEndsShowingItsLastGeneration) {
    dir.write("soup.life", soup_file(600, 420));
    Session& s = start({"=700x500", "soup.life"});
    s.point(100, 100);
    s.key(XK_I);
    zoom(1, 0);
    s.key(XK_n);
    s.answer("40");
    s.key(XK_g);
    // Stopped once two looks a couple of round trips apart see the same.
    Image before = s.grab_life(), after;
    ASSERT_TRUE(poll_until(
        [&] {
            s.sync();
            s.sync();
            after = s.grab_life();
            bool still = after == before;
            before = after;
            return still;
        },
        timeout(30000)))
        << "the run did not come to an end";
    s.key(XK_L);
    s.key(XK_L);
    s.sync();
    Image redrawn = s.grab_life();
    int differing = 0;
    for (size_t i = 0; i < after.pixels.size(); ++i) differing += after.pixels[i] != redrawn.pixels[i];
    EXPECT_EQ(differing, 0) << differing << " pixels differ from the redraw";
}

// The floating pattern's anchor mark is inverted over the cells once per
// redraw, so every redraw (r) shows it. Its diagonals are checked without
// their end points, which the platforms' lines may leave out.
TEST_F(ExplorerTest, AnchorMarkShowsAfterEveryRedraw) {
    dir.write("dot.life", "#P\n.*\n");
    Session& s = start({"=400x300", "dot.life"});
    zoom(1, 3);
    auto mark_shown = [&] {
        Image img = s.grab_life();
        for (int i = 1; i < 6; ++i)
            if (!img.lit(s.life.x + i, s.life.y + i) || !img.lit(s.life.x + i, s.life.y + 6 - i))
                return false;
        return true;
    };
    ASSERT_TRUE(poll_until(mark_shown, timeout(10000))) << "no anchor mark at scale 3";
    for (int redraw = 1; redraw <= 3; ++redraw) {
        s.key(XK_r);
        s.sync();
        EXPECT_TRUE(poll_until(mark_shown, timeout(3000))) << "the mark is gone after redraw " << redraw;
    }
    // The pattern's own cell stays drawn beside the mark.
    EXPECT_TRUE(s.lit(9, 1));
}

struct CentreCase {
    const char* what;
    bool by_button;  // button 2 instead of the . key
};

void PrintTo(const CentreCase& c, std::ostream* os) { *os << c.what; }

class CentreTest : public ExplorerTest, public ::testing::WithParamInterface<CentreCase> {};

TEST_P(CentreTest, ThePointersCellComesToTheCentre) {
    Session& s = start({"=400x300"});
    s.click(1, 101, 61);
    ASSERT_TRUE(wait_lit_exactly(s, Rect{0, 0, s.life.w, s.life.h}, {{100, 60, 2, 2}}));
    if (GetParam().by_button) {
        s.click(2, 101, 61);
    } else {
        s.point(101, 61);
        s.key(XK_period);
    }
    // Half the main window's 400 x 300 pixels.
    EXPECT_TRUE(wait_lit_exactly(s, Rect{0, 0, s.life.w, s.life.h}, {{200, 150, 2, 2}}));
}

INSTANTIATE_TEST_SUITE_P(Ways, CentreTest,
                         ::testing::Values(CentreCase{"the . key", false}, CentreCase{"button 2", true}));

TEST_F(ExplorerTest, PositionDisplayOffWidensTheInputWindow) {
    if (!platform().children_are_x_windows)
        GTEST_SKIP() << "the children are not X windows here";
    Session& s = start({"=400x300"});
    s.point(100, 100);
    s.key(XK_p);
    EXPECT_TRUE(poll_until(
        [&] {
            s.refresh_layout();
            return s.input.w == 400 - 4;
        },
        timeout(10000)))
        << "input window " << s.input.w << " wide";
    s.key(XK_p);
    EXPECT_TRUE(poll_until(
        [&] {
            s.refresh_layout();
            return s.input.w == 400 - 4 - 162;
        },
        timeout(10000)))
        << "input window " << s.input.w << " wide";
    std::string seen;
    EXPECT_TRUE(s.wait_coord("(50,50) S=1", &seen)) << "the position display did not come back: " << seen;
}

// With the position display off, the widened input window lies above the
// coordinate window, and what it showed stays through its resize.
TEST_F(ExplorerTest, PositionDisplayOffKeepsTheStatusLineAboveTheCoordinates) {
    Session& s = start({"=800x300"});
    s.point(100, 100);
    const std::string status = "Generations:      1, Boxes:      0";
    s.key(XK_o);
    std::string seen;
    ASSERT_TRUE(s.wait_input(status, &seen)) << seen;
    ASSERT_TRUE(s.wait_coord("(50,50) S=1", &seen)) << seen;
    const Rect coordinates = s.coord;
    s.key(XK_p);
    auto covered = [&] {
        Image img = s.x.grab(coordinates);
        for (int y = coordinates.y; y < coordinates.y + coordinates.h; ++y)
            for (int x = coordinates.x; x < coordinates.x + coordinates.w; ++x)
                if (img.lit(x, y)) return false;
        return true;
    };
    EXPECT_TRUE(poll_until(covered, timeout(10000))) << "the coordinates still show";
    EXPECT_TRUE(s.wait_input(status, &seen)) << "the status line went: " << seen;
}

// Covered by another window and uncovered, the windows show what they
// showed before, the status line and the cells included.
TEST_F(ExplorerTest, UncoveredWindowShowsTheLatestDrawing) {
    Session& s = start({"=400x300"});
    s.click(1, 21, 21);
    s.click(1, 23, 21);
    s.click(1, 25, 21);
    s.point(100, 100);
    for (int i = 0; i < 3; ++i)
        s.key(XK_o);
    std::string seen;
    ASSERT_TRUE(s.wait_input("Generations:      3, Boxes:      1", &seen)) << seen;
    s.sync();
    Image input = s.x.grab(s.input), life = s.grab_life();

    Display* d = s.x.display();
    Window cover = map_cover(s, 600, 500);
    ASSERT_TRUE(poll_until([&] { return s.x.grab(s.input) != input; }, timeout(10000)));
    XDestroyWindow(d, cover);
    XSync(d, False);
    EXPECT_TRUE(poll_until([&] { return s.x.grab(s.input) == input; }, timeout(10000)))
        << "the input window shows something else";
    EXPECT_TRUE(poll_until([&] { return s.grab_life() == life; }, timeout(10000)))
        << "the life window shows something else";
}

} // namespace
} // namespace e2e
