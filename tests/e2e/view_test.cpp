// The view: zooming keeps the cell under the pointer, and resizing the main
// window keeps the cell at the window's centre.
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
    // The cell (65, 38) at scale 1; the pixel lies on no cell's edge at
    // the larger scales, so a zoom that merely adds the pointer's cells at
    // the new scale to the origin moves the cell away.
    const int px = 131, py = 77;
    s.click(1, px, py);
    ASSERT_TRUE(wait_lit_exactly(s, Rect{0, 0, s.life.w, s.life.h}, {square_under(1, px, py)}));
    std::string seen;
    EXPECT_TRUE(s.wait_coord("(65,38) S=1", &seen)) << seen;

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
        std::string want = "(65,38) S=" + std::to_string(step.scale);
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
    int scale;
    int width, height;  // the new client size; the old one is 400 x 300
};

void PrintTo(const ResizeCase& c, std::ostream* os) { *os << c.what; }

class ResizeTest : public ExplorerTest, public ::testing::WithParamInterface<ResizeCase> {};

// Cells spanned by half of a window `size` pixels wide (or high) at a
// scale of 0 or more.
int half_span(int size, int scale) { return (size / 2) >> scale; }

TEST_P(ResizeTest, KeepsTheCellAtTheCentre) {
    const ResizeCase& c = GetParam();
    Session& s = start({"=400x300"});
    zoom(1, c.scale);
    // The cell (1, 0) at scale 7, (64, 32) at scale 1.
    const int px = 133, py = 69, column = px >> c.scale, row = py >> c.scale;
    s.click(1, px, py);
    ASSERT_TRUE(wait_lit_exactly(s, Rect{0, 0, s.life.w, s.life.h}, {cell_square(c.scale, column, row)}));

    int inset = platform().client_inset;
    XResizeWindow(s.x.display(), s.main_window, unsigned(c.width + 2 * inset),
                  unsigned(c.height + 2 * inset));
    XSync(s.x.display(), False);
    // The origin moves by the change in half the window, in cells of the
    // scale: at scale 7, 100 pixels wider is less than a cell each side.
    const int dx = half_span(400, c.scale) - half_span(c.width, c.scale);
    const int dy = half_span(300, c.scale) - half_span(c.height, c.scale);
    EXPECT_TRUE(poll_until(
        [&] {
            s.refresh_layout();
            return s.life.w == c.width - 4 && s.life.h == c.height - 26 &&
                   lit_exactly(s, Rect{0, 0, s.life.w, s.life.h}, {cell_square(c.scale, column - dx, row - dy)});
        },
        timeout(10000)))
        << "life window " << s.life.w << "x" << s.life.h << ", the cell not at " << column - dx << "," << row - dy;
    int b = platform().children_are_x_windows ? 2 : 0;
    EXPECT_EQ(s.input.y - s.main.y, c.height - 24 + b);
    EXPECT_EQ(s.input.w, c.width - 4 - 162);
    EXPECT_EQ(s.coord.x - s.main.x, c.width - 164 + b) << "the coordinate window left the corner";
    EXPECT_EQ(s.coord.y - s.main.y, c.height - 24 + b);
    EXPECT_EQ(s.coord.w, 160);
    // The position display counts from the same origin as before.
    s.point(px, py);
    std::string want = "(" + std::to_string(column + dx) + "," + std::to_string(row + dy) + ") S=" +
                       std::to_string(c.scale);
    std::string seen;
    EXPECT_TRUE(s.wait_coord(want, &seen)) << "want " << want << ", shown " << seen;
}

INSTANTIATE_TEST_SUITE_P(Sizes, ResizeTest,
                         ::testing::Values(ResizeCase{"wider and lower", 1, 500, 260},
                                           ResizeCase{"narrower and taller", 1, 340, 360},
                                           ResizeCase{"100 pixels wider at scale 7", 7, 500, 300}));

} // namespace
} // namespace e2e
