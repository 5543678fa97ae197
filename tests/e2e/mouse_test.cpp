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

TEST_F(ExplorerTest, ADragDrawsTheWholeLineBetweenTwoMotionPoints) {
    Session& s = start({"=400x300"});
    zoom(1, 3);
    auto centre = [](int column, int row) { return std::pair<int, int>{column * 8 + 3, row * 8 + 3}; };
    // One motion from column 2 to column 9, then one down a diagonal.
    s.drag(1, {centre(2, 2), centre(9, 2)});
    CellSet want;
    for (int c = 2; c <= 9; ++c)
        want.insert({c, 2});
    EXPECT_TRUE(s.wait_cells(3, 0, 0, 12, 12, want)) << show(s.cells(3, 0, 0, 12, 12));
    s.drag(1, {centre(2, 4), centre(6, 8)});
    for (int i = 0; i <= 4; ++i)
        want.insert({2 + i, 4 + i});
    EXPECT_TRUE(s.wait_cells(3, 0, 0, 12, 12, want)) << show(s.cells(3, 0, 0, 12, 12));
    // Erasing works the same way.
    s.drag(3, {centre(3, 2), centre(8, 2)});
    for (int c = 3; c <= 8; ++c)
        want.erase({c, 2});
    EXPECT_TRUE(s.wait_cells(3, 0, 0, 12, 12, want)) << show(s.cells(3, 0, 0, 12, 12));
    // The release handled before the program ends: under Wine a button the
    // program never saw come up stays down for the next program.
    s.sync();
}

struct DragOutCase {
    const char* what;
    std::vector<std::pair<int, int>> path;  // life-window pixels at scale 1
    Rect drawn;                             // what the drag leaves in view
    KeySym reveal;                          // pressed twice: brings the outside into view
    Rect after;                             // the same cells after it, and nothing else
};

void PrintTo(const DragOutCase& c, std::ostream* os) { *os << c.what; }

class DragOutTest : public ExplorerTest, public ::testing::WithParamInterface<DragOutCase> {};

TEST_P(DragOutTest, ADragLeavingTheLifeWindowSetsNoCellOutsideIt) {
    const DragOutCase& c = GetParam();
    // 400 x 300: the life window is 396 x 274 pixels, 198 x 137 cells.
    Session& s = start({"=400x300"});
    s.drag(1, c.path);
    const Rect all{0, 0, s.life.w, s.life.h};
    EXPECT_TRUE(wait_lit_exactly(s, all, {c.drawn})) << c.what << ": not drawn up to the edge";
    // Two moves of a quarter of the window bring what lay outside into view.
    s.point(200, 150);
    s.key(c.reveal);
    s.key(c.reveal);
    EXPECT_TRUE(wait_lit_exactly(s, all, {c.after})) << c.what << ": cells were set outside";
}

INSTANTIATE_TEST_SUITE_P(
    Edges, DragOutTest,
    ::testing::Values(
        // Columns 195 to 197 are the last ones; a move of 50 columns is 100 pixels.
        DragOutCase{"out to the right", {{390, 100}, {394, 100}, {420, 100}, {500, 100}},
                    {390, 100, 6, 2}, XK_Right, {190, 100, 6, 2}},
        // Rows 135 and 136 are the last ones; a move of 37 rows is 74 pixels.
        DragOutCase{"down over the input window", {{100, 270}, {100, 273}, {100, 290}, {100, 330}},
                    {100, 270, 2, 4}, XK_Down, {100, 122, 2, 4}}));

// The drag goes down out of the life window, along under it over the input
// window, and back up: the life window follows it all the way (as X's grab
// of the pointer for a pressed button gives it), so it draws two columns up
// to its edge and never the straight line between where the pointer left
// and where it came back.
TEST_F(ExplorerTest, ADragThatLeavesTheLifeWindowAndComesBackDrawsOnlyWhereItWent) {
    // 400 x 300: the life window is 396 x 274 pixels, rows 0 to 136 at scale 1.
    Session& s = start({"=400x300"});
    s.drag(1, {{100, 100}, {100, 260}, {100, 290}, {300, 290}, {300, 260}, {300, 100}});
    const Rect all{0, 0, s.life.w, s.life.h};
    EXPECT_TRUE(wait_lit_exactly(s, all, {{100, 100, 2, 174}, {300, 100, 2, 174}}))
        << "not two columns down to the edge, or a line drawn across";
    s.sync();  // the release handled before the program ends
}

TEST_F(ExplorerTest, ClicksOutsideTheLifeWindowDrawNothing) {
    Session& s = start({"=400x300"});
    // The start-up line first, so that it is in `before` (it stays until a
    // key is pressed).
    std::string seen;
    ASSERT_TRUE(s.wait_input("Tamso 3.52 - ? for help", &seen)) << seen;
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
