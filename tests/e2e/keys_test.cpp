// Keys that change what the life window shows: the view moves by a quarter
// of the window, the grid fills the gaps between cells, C clears everything.
#include "fixture.h"

namespace e2e {
namespace {

struct MoveCase {
    const char* what;
    KeySym key;
    int columns, rows;  // how far the view moves, in quarters of the window
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.what; }

class MoveTest : public ExplorerTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveTest, MovesTheViewByAQuarterOfTheWindow) {
    const MoveCase& c = GetParam();
    Session& s = start({"=400x300"});
    // At scale 1 a quarter of 400 x 300 pixels is 50 columns and 37 rows.
    const int column = 60, row = 50;
    s.click(1, 2 * column + 1, 2 * row + 1);
    ASSERT_TRUE(wait_lit_exactly(s, Rect{0, 0, s.life.w, s.life.h}, {cell_square(1, column, row)}));
    s.point(300, 200);
    s.key(c.key);
    Rect moved = cell_square(1, column - 50 * c.columns, row - 37 * c.rows);
    EXPECT_TRUE(wait_lit_exactly(s, Rect{0, 0, s.life.w, s.life.h}, {moved}))
        << "the cell did not land at " << moved.x << "," << moved.y;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MoveTest,
    ::testing::Values(MoveCase{"Up", XK_Up, 0, -1}, MoveCase{"Down", XK_Down, 0, 1},
                      MoveCase{"Left", XK_Left, -1, 0}, MoveCase{"Right", XK_Right, 1, 0},
                      MoveCase{"8", XK_8, 0, -1}, MoveCase{"2", XK_2, 0, 1},
                      MoveCase{"4", XK_4, -1, 0}, MoveCase{"6", XK_6, 1, 0},
                      MoveCase{"7", XK_7, -1, -1}, MoveCase{"9", XK_9, 1, -1},
                      MoveCase{"1", XK_1, -1, 1}, MoveCase{"3", XK_3, 1, 1},
                      MoveCase{"keypad 8", XK_KP_8, 0, -1}, MoveCase{"keypad 3", XK_KP_3, 1, 1},
                      // The same keys with Num Lock off (Xvfb's default)
                      // give the navigation symbols; they act as digits.
                      MoveCase{"keypad 8, Num Lock off", XK_KP_Up, 0, -1},
                      MoveCase{"keypad 2, Num Lock off", XK_KP_Down, 0, 1},
                      MoveCase{"keypad 4, Num Lock off", XK_KP_Left, -1, 0},
                      MoveCase{"keypad 6, Num Lock off", XK_KP_Right, 1, 0},
                      MoveCase{"keypad 7, Num Lock off", XK_KP_Home, -1, -1},
                      MoveCase{"keypad 9, Num Lock off", XK_KP_Prior, 1, -1},
                      MoveCase{"keypad 1, Num Lock off", XK_KP_End, -1, 1},
                      MoveCase{"keypad 3, Num Lock off", XK_KP_Next, 1, 1}));

TEST_F(ExplorerTest, KeypadFiveAndZeroCentreWithNumLockOff) {
    Session& s = start({"=400x300"});
    const int column = 60, row = 50;
    s.click(1, 2 * column + 1, 2 * row + 1);
    ASSERT_TRUE(wait_lit_exactly(s, Rect{0, 0, s.life.w, s.life.h}, {cell_square(1, column, row)}));
    // A lone cell's box (origin at column 56, row 48) comes to the middle of
    // the 400 x 300 window, 100 columns and 75 rows from its top-left cell,
    // by the average (5) and by the median (0) alike.
    const Rect centred = cell_square(1, column - 56 + 100, row - 48 + 75);
    s.point(300, 200);
    for (KeySym key : {XK_KP_Begin, XK_KP_Insert}) {
        s.key(key);
        EXPECT_TRUE(wait_lit_exactly(s, Rect{0, 0, s.life.w, s.life.h}, {centred}))
            << (key == XK_KP_Begin ? "keypad 5" : "keypad 0") << " did not centre the view";
        s.key(XK_Up);  // away again, 37 rows
        ASSERT_TRUE(wait_lit_exactly(s, Rect{0, 0, s.life.w, s.life.h},
                                     {Rect{centred.x, centred.y + 2 * 37, centred.w, centred.h}}));
    }
}

TEST_F(ExplorerTest, GridFillsTheGapsAndThickensEveryFifthLine) {
    Session& s = start({"=400x300"});
    zoom(1, 3);
    s.key(XK_L);
    // At scale 3 the lines stand at 7, 15, 23, …, and beside every fifth one
    // (39, 79, …) a second line at 38, 78, ….
    auto column_lit = [&](int x) {
        for (int y = 0; y < s.life.h; y += 17)
            if (!s.lit(x, y))
                return false;
        return true;
    };
    EXPECT_TRUE(poll_until([&] { return column_lit(7) && column_lit(15) && column_lit(39) && column_lit(38); },
                           timeout(10000)));
    EXPECT_FALSE(column_lit(6));
    EXPECT_FALSE(column_lit(14));
    EXPECT_TRUE(column_lit(78));
    EXPECT_FALSE(column_lit(46));
    s.key(XK_L);
    EXPECT_TRUE(wait_lit_exactly(s, Rect{0, 0, s.life.w, s.life.h}, {})) << "L did not remove the grid";
}

TEST_F(ExplorerTest, ClearEmptiesTheWindowAndTheUniverse) {
    Session& s = start({"=400x300"});
    s.click(1, 41, 41);
    s.click(1, 43, 41);
    s.click(1, 45, 41);
    ASSERT_TRUE(wait_lit_exactly(s, Rect{0, 0, s.life.w, s.life.h}, {{40, 40, 6, 2}}));
    s.point(200, 150);
    clear_unsaved(s, "Universe");
    EXPECT_TRUE(wait_lit_exactly(s, Rect{0, 0, s.life.w, s.life.h}, {}));
    std::string seen;
    EXPECT_TRUE(s.wait_input("Generations:      0, Boxes:      0", &seen)) << seen;
    // Nothing is left to come back with a generation.
    s.key(XK_o);
    s.sync();
    EXPECT_TRUE(lit_exactly(s, Rect{0, 0, s.life.w, s.life.h}, {}));
}

} // namespace
} // namespace e2e
