// The view: zooming keeps the cell under the pointer, and resizing the main
// window moves the view's origin by half the change.
#include "fixture.h"

#include <X11/Xutil.h>

namespace e2e {
namespace {

// The lit square of the one live cell at scale s when it lies under the
// pointer at (px, py): its top-left pixel is the pointer's pixel rounded
// down to the cell pitch.
Rect square_under(int scale, int px, int py) {
    if (scale <= 0)
        return Rect{px, py, 1, 1};
    int mask = ~((1 << scale) - 1);
    Rect r = cell_square(scale, 0, 0);
    return Rect{px & mask, py & mask, r.w, r.h};
}

TEST_F(ExplorerTest, ZoomKeepsTheCellUnderThePointer) {
    Session& s = start({"=400x300"});
    const int px = 128, py = 128;  // the cell (64, 64) at scale 1
    s.click(1, px, py);
    ASSERT_TRUE(wait_lit_exactly(s, Rect{0, 0, s.life.w, s.life.h}, {square_under(1, px, py)}));
    std::string seen;
    EXPECT_TRUE(s.wait_coord("(64,64) S=1", &seen)) << seen;

    struct Step {
        KeySym key;
        int scale;  // after the key
    };
    // In to the largest scale and one step beyond it (nothing happens), out
    // to the smallest and beyond, and back.
    const Step steps[] = {{XK_plus, 2}, {XK_equal, 3}, {XK_plus, 4}, {XK_plus, 5}, {XK_plus, 6},
                          {XK_plus, 7}, {XK_plus, 7}, {XK_minus, 6}, {XK_minus, 5}, {XK_minus, 4},
                          {XK_minus, 3}, {XK_minus, 2}, {XK_minus, 1}, {XK_minus, 0}, {XK_minus, -1},
                          {XK_minus, -2}, {XK_minus, -3}, {XK_minus, -3}, {XK_plus, -2}, {XK_plus, -1},
                          {XK_plus, 0}, {XK_plus, 1}};
    for (const Step& step : steps) {
        s.point(px, py);
        s.key(step.key);
        std::string want = "(64,64) S=" + std::to_string(step.scale);
        EXPECT_TRUE(s.wait_coord(want, &seen)) << "want " << want << ", shown " << seen;
        s.sync();
        EXPECT_TRUE(wait_lit_exactly(s, Rect{0, 0, s.life.w, s.life.h},
                                     {square_under(step.scale, px, py)}))
            << "at scale " << step.scale << " the cell is not under the pointer";
    }
}

// The wheel zooms as + and - do, keeping the cell under the pointer, with a
// pattern floating and without: three notches in and three out give back
// the same picture.
TEST_F(ExplorerTest, WheelZoomsInAndBackOutKeepingTheCellUnderThePointer) {
    // A glider whose top-left cell is (48, 32) from the load point, which
    // start-up puts on the window's top-left cell.
    dir.write("glider.life", "#P 48 32\n.*.\n..*\n***\n");
    Session& s = start({"=400x300", "glider.life"});
    const CellSet glider = picture({".*.", "..*", "***"});
    const int px = 96, py = 64;  // the cell (48, 32) at scale 1
    for (bool floating : {true, false}) {
        SCOPED_TRACE(floating ? "floating" : "incorporated");
        ASSERT_TRUE(s.wait_cells(1, 0, 0, 100, 100, shift(glider, 48, 32)));
        s.point(px, py);
        std::string seen;
        ASSERT_TRUE(s.wait_coord("(48,32) S=1", &seen)) << seen;
        s.sync();
        Image before = s.grab_life();
        for (int notch = 0; notch < 3; ++notch) s.click(4, px, py);
        EXPECT_TRUE(s.wait_coord("(48,32) S=4", &seen)) << seen;
        // At scale 4 the cell under the pointer starts at pixel (96, 64):
        // column 6, row 4.
        EXPECT_TRUE(s.wait_cells(4, 0, 0, 20, 15, shift(glider, 6, 4)))
            << show(s.cells(4, 0, 0, 20, 15));
        for (int notch = 0; notch < 3; ++notch) s.click(5, px, py);
        EXPECT_TRUE(s.wait_coord("(48,32) S=1", &seen)) << seen;
        s.sync();
        EXPECT_TRUE(poll_until([&] { return s.grab_life() == before; }, timeout(5000)))
            << "the picture differs after zooming back out";
        if (floating) s.key(XK_I);
    }
    // The pattern stayed floating while the wheel turned: I put it into the
    // universe, where a generation advances it.
    s.key(XK_o);
    EXPECT_TRUE(s.wait_cells(1, 0, 0, 100, 100, shift(life_step(glider), 48, 32)))
        << show(s.cells(1, 0, 0, 100, 100));
}

struct ResizeCase {
    const char* what;
    int width, height;  // the new client size; the old one is 400 x 300
};

void PrintTo(const ResizeCase& c, std::ostream* os) { *os << c.what; }

class ResizeTest : public ExplorerTest, public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(ResizeTest, MovesTheOriginByHalfTheChange) {
    const ResizeCase& c = GetParam();
    Session& s = start({"=400x300"});
    s.click(1, 128, 64);  // the cell (64, 32) at scale 1
    ASSERT_TRUE(wait_lit_exactly(s, Rect{0, 0, s.life.w, s.life.h}, {{128, 64, 2, 2}}));

    int inset = platform().client_inset;
    XResizeWindow(s.x.display(), s.main_window, unsigned(c.width + 2 * inset),
                  unsigned(c.height + 2 * inset));
    XSync(s.x.display(), False);
    // The origin moves by (old − new) / 2 cells whatever the scale, so the
    // cell moves by half the change in cells, twice that in pixels.
    int column = 64 + (c.width - 400) / 2, row = 32 + (c.height - 300) / 2;
    EXPECT_TRUE(poll_until(
        [&] {
            s.refresh_layout();
            return s.life.w == c.width - 4 && s.life.h == c.height - 26 &&
                   lit_exactly(s, Rect{0, 0, s.life.w, s.life.h}, {cell_square(1, column, row)});
        },
        timeout(10000)))
        << "life window " << s.life.w << "x" << s.life.h << ", the cell not at " << column << "," << row;
    int b = platform().children_are_x_windows ? 2 : 0;
    EXPECT_EQ(s.input.y - s.main.y, c.height - 24 + b);
    EXPECT_EQ(s.input.w, c.width - 4 - 162);
    EXPECT_EQ(s.coord.x - s.main.x, c.width - 164 + b) << "the coordinate window left the corner";
    EXPECT_EQ(s.coord.y - s.main.y, c.height - 24 + b);
    EXPECT_EQ(s.coord.w, 160);
    // The position display counts from the same origin as before.
    s.point(128, 64);
    std::string want = "(" + std::to_string(64 - (c.width - 400) / 2) + "," +
                       std::to_string(32 - (c.height - 300) / 2) + ") S=1";
    std::string seen;
    EXPECT_TRUE(s.wait_coord(want, &seen)) << "want " << want << ", shown " << seen;
}

INSTANTIATE_TEST_SUITE_P(Sizes, ResizeTest,
                         ::testing::Values(ResizeCase{"wider and lower", 500, 260},
                                           ResizeCase{"narrower and taller", 340, 360}));

} // namespace
} // namespace e2e
