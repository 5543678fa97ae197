// Drawing and erasing cells with the mouse at several scales: the pixels the
// click paints at once, and the cell it really set, seen again at scale 1
// after a redraw.
#include "fixture.h"

namespace e2e {
namespace {

struct DrawCase {
    const char* what;
    int scale;
    int px, py;     // the click, life-window pixels
    Rect painted;   // what the click paints at once
    int column, row;  // the cell it sets, counted from the view's origin
};

void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.what; }

class DrawTest : public ExplorerTest, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(DrawTest, Button1DrawsAndButton3Erases) {
    const DrawCase& c = GetParam();
    Session& s = start({"=400x300"});
    zoom(1, c.scale);
    Rect around{c.painted.x - 3, c.painted.y - 3, c.painted.w + 6, c.painted.h + 6};

    s.click(1, c.px, c.py);
    EXPECT_TRUE(wait_lit_exactly(s, around, {c.painted})) << "the click did not paint its cell";
    zoom(c.scale, 1);
    Rect at_one = cell_square(1, c.column, c.row);
    EXPECT_TRUE(wait_lit_exactly(s, Rect{0, 0, s.life.w, s.life.h}, {at_one}))
        << "after a redraw at scale 1 the live cell is not at column " << c.column << ", row " << c.row;

    zoom(1, c.scale);
    EXPECT_TRUE(wait_lit_exactly(s, around, {c.painted})) << "the cell was not redrawn at its scale";
    s.click(3, c.px, c.py);
    EXPECT_TRUE(wait_lit_exactly(s, around, {})) << "button 3 did not erase the cell";
    zoom(c.scale, 1);
    EXPECT_TRUE(wait_lit_exactly(s, Rect{0, 0, s.life.w, s.life.h}, {}))
        << "the erased cell came back after a redraw";
}

INSTANTIATE_TEST_SUITE_P(
    Scales, DrawTest,
    ::testing::Values(DrawCase{"scale 1", 1, 13, 21, {12, 20, 2, 2}, 6, 10},
                      DrawCase{"scale 3", 3, 13, 21, {8, 16, 7, 7}, 1, 2},
                      DrawCase{"scale -2", -2, 10, 10, {10, 10, 1, 1}, 40, 40}));

TEST_F(ExplorerTest, DraggingPaintsAndErasesEveryCellPassed) {
    Session& s = start({"=400x300"});
    zoom(1, 3);
    auto centre = [](int column) { return std::pair<int, int>{column * 8 + 3, 2 * 8 + 3}; };
    s.drag(1, {centre(2), centre(3), centre(4), centre(5), centre(6)});
    CellSet row{{2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}};
    EXPECT_TRUE(s.wait_cells(3, 0, 0, 10, 5, row)) << show(s.cells(3, 0, 0, 10, 5));
    s.drag(3, {centre(4), centre(5)});
    CellSet left{{2, 2}, {3, 2}, {6, 2}};
    EXPECT_TRUE(s.wait_cells(3, 0, 0, 10, 5, left)) << show(s.cells(3, 0, 0, 10, 5));
    // The universe holds what the drags left, not just the pixels.
    zoom(3, 1);
    EXPECT_TRUE(s.wait_cells(1, 0, 0, 20, 10, left)) << show(s.cells(1, 0, 0, 20, 10));
}

TEST_F(ExplorerTest, ClicksOutsideTheLifeWindowDrawNothing) {
    Session& s = start({"=400x300"});
    if (platform().has_expose) {
        // The first exposure's status line first, so that it is in `before`.
        std::string seen;
        ASSERT_TRUE(s.wait_input("Generations:      0, Boxes:      0", &seen)) << seen;
    }
    Image before = s.x.grab(s.input);
    // A click in the input window, then a visible one in the life window:
    // once the second has been drawn, the first has been handled too.
    s.x.move_to(s.input.x + 40, s.input.y + 10);
    s.x.button(x_button_for(1), true);
    s.x.button(x_button_for(1), false);
    s.click(1, 21, 21);
    EXPECT_TRUE(wait_lit_exactly(s, Rect{0, 0, s.life.w, s.life.h}, {{20, 20, 2, 2}}));
    EXPECT_TRUE(s.x.grab(s.input) == before) << "the click in the input window drew something";
}

} // namespace
} // namespace e2e
