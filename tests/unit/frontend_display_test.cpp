#include <algorithm>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/generation.h"
#include "engine/random_fill.h"
#include "frontend_fixture.h"
// After GoogleTest: Xlib's macros would break it.
#include "frontend/life_image.h"

namespace {

using Points = std::vector<std::pair<int, int>>;

struct RectCase {
    int x, y, w, h;
};

class DisplayTest : public FrontendTest {};

TEST_F(DisplayTest, WindowToWorldAtEveryScale) {
    struct Case {
        int scale, pixel, cells;
    };
    const Case cases[] = {
        {-3, 13, 104}, {-3, -13, -104}, {-2, 13, 52}, {-2, -13, -52}, {-1, 13, 26},
        {-1, -13, -26}, {0, 13, 13},    {0, -13, -13}, {1, 13, 6},    {1, -13, -7},
        {2, 13, 3},    {2, -13, -4},    {3, 13, 1},    {3, -13, -2},  {4, 13, 0},
        {4, -13, -1},  {5, 1000, 31},   {6, 1000, 15}, {7, 1000, 7},  {7, -1, -1},
    };
    viewport.origin_x = 1000;
    viewport.origin_y = 5;
    for (const Case& c : cases) {
        viewport.scale = c.scale;
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " pixel " << c.pixel);
        EXPECT_EQ(cells_spanned(c.pixel), c.cells);
        EXPECT_EQ(window_to_world_x(c.pixel), static_cast<WorldCoord>(1000 + c.cells));
        // Modulo 2^32: left of cell 5 lies the far end of the world.
        EXPECT_EQ(window_to_world_y(c.pixel), static_cast<WorldCoord>(5 + c.cells));
    }
}

TEST_F(DisplayTest, WorldToWindowAtEveryScaleKeepsSixteenBits) {
    struct Case {
        int scale;
        uint32_t offset;  // cells right of the origin, modulo 2^32
        int pixel;
    };
    const Case cases[] = {
        {-3, 5, 0},  {-3, 16, 2},  {-2, 5, 1},           {-1, 5, 2},
        {0, 5, 5},   {1, 5, 10},   {2, 5, 20},           {3, 5, 40},
        {4, 5, 80},  {5, 5, 160},  {6, 5, 320},          {7, 5, 640},
        {0, 0xFFFFFFFFu, -1},      {3, 0xFFFFFFFFu, -8}, {-1, 0xFFFFFFFFu, -1},
        {0, 0x12345u, 0x2345},     {7, 0x200u, 0},
    };
    viewport.origin_x = 0xFFFFFFF0u;
    viewport.origin_y = 7;
    for (const Case& c : cases) {
        viewport.scale = c.scale;
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " offset " << c.offset);
        EXPECT_EQ(world_to_window_x(viewport.origin_x + c.offset), c.pixel);
        EXPECT_EQ(world_to_window_y(viewport.origin_y + c.offset), c.pixel);
    }
}

TEST_F(DisplayTest, VisibilityLetsPartlyVisibleBoxesThrough) {
    struct Case {
        int scale;
        int32_t dx, dy;  // box origin relative to the window origin
        bool visible;
    };
    // 400 x 300 pixels: 200 x 150 cells at scale 1, 3200 x 2400 at scale -3.
    const Case cases[] = {
        {1, -7, 0, true},    {1, -8, 0, false},   {1, 0, -7, true},    {1, 0, -8, false},
        {1, 207, 0, true},   {1, 208, 0, false},  {1, 0, 157, true},   {1, 0, 158, false},
        {-3, 3207, 2407, true}, {-3, 3208, 0, false}, {7, 10, 9, true}, {7, 11, 0, false},
    };
    // In the world's middle, and in views whose boxes lie across its edge:
    // the window's span or its margin reaches past 2^32 - 1.
    for (WorldCoord origin : {0x40000000u, 0xFFFFFFA0u, 3u, 0xFFFFF000u})
        for (const Case& c : cases) {
            viewport.origin_x = viewport.origin_y = origin;
            viewport.scale = c.scale;
            SCOPED_TRACE(testing::Message() << "origin " << origin << " scale " << c.scale << " at " << c.dx << ","
                                            << c.dy);
            EXPECT_EQ(box_visible(viewport.origin_x + c.dx, viewport.origin_y + c.dy), c.visible);
        }
}

// The lit pixels of the life window's picture.
Points lit_pixels() {
    Points out;
    for (int y = 0; y < life_image.height; ++y)
        for (int x = 0; x < life_image.width; ++x)
            if (image_lit(x, y)) out.emplace_back(x, y);
    return out;
}

// Cells (x, y) at world_centre + (x, y), as set_cell leaves them: every box
// shown as newly born.
void place(const Points& cells) {
    for (const auto& c : cells) set_cell(world_centre + c.first, world_centre + c.second);
}

TEST_F(DisplayTest, ZoomedOutAPixelIsLitWhenAnyCellItCoversLives) {
    struct Case {
        int scale;
        uint32_t shift;  // the origin lies this many cells up and left of the box
        Points lit;
    };
    // The sample box's cells (0,0), (1,1), (7,4), (0,7).
    const Case cases[] = {
        {0, 0, {{0, 0}, {1, 1}, {7, 4}, {0, 7}}},
        {-1, 0, {{0, 0}, {3, 2}, {0, 3}}},
        {-2, 0, {{0, 0}, {0, 1}, {1, 1}}},
        {-3, 0, {{0, 0}}},
        // One cell up and left: each pixel covers the cells the pointer
        // would name there, columns and rows alike.
        {-1, 1, {{0, 0}, {1, 1}, {4, 2}, {0, 4}}},
        {-2, 1, {{0, 0}, {2, 1}, {0, 2}}},
        {-3, 1, {{0, 0}, {1, 0}, {0, 1}}},
        // Pixels that hold cells of one box only, the box's pixels
        // reaching from one byte of a picture row into the next.
        {-1, 14, {{7, 7}, {10, 9}, {7, 10}}},
        {-2, 28, {{7, 7}, {7, 8}, {8, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " shift " << c.shift);
        clear_universe();
        place({{0, 0}, {1, 1}, {7, 4}, {0, 7}});
        viewport.scale = c.scale;
        viewport.origin_x = viewport.origin_y = world_centre - c.shift;
        clear_and_redraw();
        EXPECT_EQ(lit_pixels(), c.lit);
    }
}

TEST_F(DisplayTest, PositiveScalesDrawSquaresWithGaps) {
    struct Case {
        int scale;
        std::vector<RectCase> squares;
    };
    const Case cases[] = {
        {1, {{0, 0, 2, 2}, {2, 2, 2, 2}, {14, 8, 2, 2}, {0, 14, 2, 2}}},
        {2, {{0, 0, 3, 3}, {4, 4, 3, 3}, {28, 16, 3, 3}, {0, 28, 3, 3}}},
        {4, {{0, 0, 15, 15}, {16, 16, 15, 15}, {112, 64, 15, 15}, {0, 112, 15, 15}}},
    };
    place({{0, 0}, {1, 1}, {7, 4}, {0, 7}});
    viewport.origin_x = viewport.origin_y = world_centre;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale);
        viewport.scale = c.scale;
        clear_and_redraw();
        Points want;
        for (const RectCase& r : c.squares)
            for (int y = r.y; y < r.y + r.h; ++y)
                for (int x = r.x; x < r.x + r.w; ++x) want.emplace_back(x, y);
        std::sort(want.begin(), want.end(), [](auto a, auto b) { return std::tie(a.second, a.first) < std::tie(b.second, b.first); });
        EXPECT_EQ(lit_pixels(), want);
    }
}

struct Origin {
    uint32_t x, y;
};

// On a box corner and off it: inside a pixel's cells at every negative
// scale by one, two, three ... cells, on a pixel's corner but off the box
// grid at scales -1 and -2, and off it in one direction only.
const Origin soup_origins[] = {{world_centre, world_centre},         {world_centre - 3, world_centre + 5},
                               {world_centre - 1, world_centre - 2}, {world_centre + 6, world_centre + 3},
                               {world_centre + 4, world_centre - 4}, {world_centre + 2, world_centre},
                               {world_centre, world_centre - 7}};

// A random soup a little larger than a 260 x 186 window, so boxes cross its
// edges, one cell placed for every `thinning` of its area, viewed at the scale
// from the origin.
void view_soup(int scale, const Origin& o, uint32_t seed_high, uint32_t seed_low, uint32_t thinning) {
    viewport.scale = scale;
    clear_universe();
    seed_random(seed_high, seed_low);
    uint32_t side = std::min<uint32_t>(400, static_cast<uint32_t>(cells_spanned(300)) + 16);
    for (uint32_t i = 0; i < side * side / thinning; ++i)
        set_cell(o.x - 8 + next_random() % side, o.y - 8 + next_random() % side);
    viewport.origin_x = o.x;
    viewport.origin_y = o.y;
}

// After every generation of a soup, the picture drawn change by change is
// the picture a clear-and-redraw makes, at every scale, with the origin on
// a box corner and off it (pixels then straddle boxes, and a pixel goes dark
// only when no box has a live cell on it), with and without the grid (whose
// thick lines run through cell squares from scale 3 on).
TEST_F(DisplayTest, IncrementalPictureEqualsFullRedraw) {
    viewport.width = 260;
    viewport.height = 186;
    run_state = Running;
    for (int scale = min_scale; scale <= max_scale; ++scale)
        for (const Origin& o : soup_origins)
            for (int grid = 0; grid <= 1; ++grid) {
                SCOPED_TRACE(testing::Message() << "scale " << scale << " origin " << o.x - world_centre
                                                << "," << o.y - world_centre << " grid " << grid);
                view_soup(scale, o, 7, static_cast<uint32_t>(scale + 100), 3);
                show_grid = grid;
                clear_and_redraw();
                for (int generation = 0; generation < 4; ++generation) {
                    next_generation();
                    draw_boxes();
                    const Points drawn = lit_pixels();
                    clear_and_redraw();
                    ASSERT_TRUE(drawn == lit_pixels()) << "generation " << generation + 1;
                }
            }
    run_state = Stopped;
}

// While the server is still drawing the last picture, a watched run leaves
// the picture unpainted, however long; the picture it then shows is the one
// a clear-and-redraw makes, though boxes emptied and were freed meanwhile
// (more steps went by than an empty box survives), at every scale, with the
// origin on a box corner and off it.
TEST_F(DisplayTest, AWatchedRunCatchesUpAfterStepsLeftUnpainted) {
    viewport.width = 260;
    viewport.height = 186;
    for (uint32_t lifetime : {start_box_lifetime, 3u, 1u})
        for (int scale = min_scale; scale <= max_scale; ++scale)
            for (const Origin& o : soup_origins) {
                SCOPED_TRACE(testing::Message() << "box lifetime " << lifetime << " scale " << scale << " origin "
                                                << o.x - world_centre << "," << o.y - world_centre);
                // Sparse enough that parts of it die out and their boxes go.
                view_soup(scale, o, 11, static_cast<uint32_t>(scale + 200), 5);
                universe.box_lifetime = lifetime;
                run_state = Running;
                clear_and_redraw();
                // A server still drawing a shared picture, which it never
                // reports drawn (the display-less subset offers no shared
                // memory, so nothing is ever sent through it).
                life_image.shared = life_image.in_flight = true;
                const Points before = lit_pixels();
                next_generation();
                draw_generation();
                ASSERT_TRUE(lit_pixels() == before) << "a generation was painted";
                for (int generation = 1; generation < 25; ++generation) {
                    next_generation();
                    draw_generation();
                    ASSERT_TRUE(lit_pixels() == before) << "generation " << generation + 1 << " was painted";
                }
                life_image.shared = life_image.in_flight = false;
                show_waiting_picture();
                const Points shown = lit_pixels();
                clear_and_redraw();
                ASSERT_TRUE(shown == lit_pixels());
            }
    run_state = Stopped;
}

// Zoomed out, a blinker inside one pixel's cells changes no pixel: its
// generations send no picture, while at scale 0 each one does.
TEST_F(DisplayTest, AGenerationThatChangesNoPixelSendsNothing) {
    struct Case {
        int scale;
        unsigned long pictures;  // sent over two generations
    };
    const Case cases[] = {{-2, 0}, {-3, 0}, {0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale);
        clear_universe();
        viewport.scale = c.scale;
        place({{1, 2}, {2, 2}, {3, 2}});
        clear_and_redraw();
        const unsigned long before = life_image.pictures_sent;
        for (int generation = 0; generation < 2; ++generation) {
            next_generation();
            draw_boxes();
        }
        EXPECT_EQ(life_image.pictures_sent - before, c.pictures);
    }
}

TEST_F(DisplayTest, TraceKeepsDeadCellsChangesOnlyShowsChanges) {
    struct Case {
        int representation;
        int scale;
        Points lit;  // after the blinker turns from a row to a column
    };
    // A blinker turning from the row (4..6, 5) to the column (5, 4..6). At
    // scale -1 pixel (2, 2) holds (4, 5), which dies, and (5, 4) and (5, 5),
    // which live: it stays lit.
    const Case cases[] = {
        {0, 0, {{5, 4}, {4, 5}, {5, 5}, {6, 5}, {5, 6}}},
        {2, 0, {{5, 4}, {4, 5}, {6, 5}, {5, 6}}},
        {0, -1, {{2, 2}, {3, 2}, {2, 3}}},
        {2, -1, {{2, 2}, {3, 2}, {2, 3}}},
        {1, -1, {{2, 2}, {2, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "representation " << c.representation << " scale " << c.scale);
        clear_universe();
        place({{4, 5}, {5, 5}, {6, 5}});
        viewport.origin_x = viewport.origin_y = world_centre;
        viewport.scale = c.scale;
        representation = 1;
        run_state = Stopped;
        clear_and_redraw();
        representation = c.representation;
        run_state = Running;
        next_generation();
        draw_boxes();
        EXPECT_EQ(lit_pixels(), c.lit);
    }
    run_state = Stopped;
    representation = 1;
}

// A redraw in place (r, Return) draws over the picture as it stands, so the
// cells a trace lit stay; a clear and redraw shows only what lives.
TEST_F(DisplayTest, ARedrawKeepsTheTraceAClearEndsIt) {
    place({{4, 5}, {5, 5}, {6, 5}});
    viewport.origin_x = viewport.origin_y = world_centre;
    viewport.scale = 0;
    clear_and_redraw();
    representation = 0;
    run_state = Running;
    next_generation();
    draw_boxes();
    run_state = Stopped;
    const Points both = {{5, 4}, {4, 5}, {5, 5}, {6, 5}, {5, 6}};
    ASSERT_EQ(lit_pixels(), both);
    redraw_screen();
    EXPECT_EQ(lit_pixels(), both);
    clear_and_redraw();
    EXPECT_EQ(lit_pixels(), (Points{{5, 4}, {5, 5}, {5, 6}}));
    representation = 1;
}

// Zoomed out at any origin, a floating pattern in each of the eight
// placements lights exactly the pixels its placed cells fall on.
TEST_F(DisplayTest, ZoomedOutAFloatingPatternLightsThePixelsOfItsPlacedCells) {
    viewport.width = 260;
    viewport.height = 186;
    std::vector<std::pair<uint32_t, uint32_t>> cells;  // from the pattern's centre
    enter_pattern_set(true);
    seed_random(3, 4);
    for (int i = 0; i < 300; ++i) {
        const uint32_t u = next_random() % 90 - 45, v = next_random() % 70 - 35;
        cells.emplace_back(u, v);
        set_cell(world_centre + u, world_centre + v);
    }
    leave_pattern_set();
    const int32_t turns[][4] = {{1, 0, 0, 1},  {0, -1, 1, 0}, {-1, 0, 0, -1}, {0, 1, -1, 0},
                                {-1, 0, 0, 1}, {1, 0, 0, -1}, {0, 1, 1, 0},   {0, -1, -1, 0}};
    for (int scale = min_scale; scale < 0; ++scale)
        for (const Origin& o : soup_origins)
            for (const auto& t : turns) {
                SCOPED_TRACE(testing::Message() << "scale " << scale << " origin " << o.x - world_centre << ","
                                                << o.y - world_centre << " turn " << t[0] << t[1] << t[2] << t[3]);
                viewport.scale = scale;
                viewport.origin_x = o.x;
                viewport.origin_y = o.y;
                loaded_pattern.placement = {world_centre + 37, world_centre + 29, t[0], t[1], t[2], t[3]};
                clear_and_redraw();
                Points want;
                for (const auto& [u, v] : cells) {
                    const PlacementTransform& p = loaded_pattern.placement;
                    const WorldCoord x = p.anchor_x + static_cast<uint32_t>(p.xx) * u + static_cast<uint32_t>(p.xy) * v;
                    const WorldCoord y = p.anchor_y + static_cast<uint32_t>(p.yx) * u + static_cast<uint32_t>(p.yy) * v;
                    const int px = static_cast<int32_t>(x - o.x) >> -scale, py = static_cast<int32_t>(y - o.y) >> -scale;
                    if (inside_image(px, py)) want.emplace_back(px, py);
                }
                std::sort(want.begin(), want.end(),
                          [](auto a, auto b) { return std::tie(a.second, a.first) < std::tie(b.second, b.first); });
                want.erase(std::unique(want.begin(), want.end()), want.end());
                ASSERT_EQ(lit_pixels(), want);
            }
}

TEST_F(DisplayTest, PatternCellsGoThroughThePlacement) {
    enter_pattern_set(true);
    set_cell(world_centre + 1, world_centre);  // pattern cells (1,0) and (0,1)
    set_cell(world_centre, world_centre + 1);
    leave_pattern_set();
    viewport.origin_x = 1000;
    viewport.origin_y = 2000;
    viewport.scale = 0;
    loaded_pattern.placement = {1010, 2010, 0, -1, 1, 0};  // a quarter turn clockwise
    clear_and_redraw();
    // (1,0) lands one below the anchor, (0,1) one left of it.
    EXPECT_EQ(lit_pixels(), (Points{{9, 10}, {10, 11}}));

    loaded_pattern.placement = {1010, 2011, 1, 0, 0, -1};  // mirrored top to bottom
    viewport.scale = -1;
    clear_and_redraw();
    // (1,0) at (1011, 2011) and (0,1) at (1010, 2010): pixels (5,5) and (5,5).
    EXPECT_EQ(lit_pixels(), (Points{{5, 5}}));
}

// A view across the world's edge shows the cells on both sides of it; a
// floating pattern whose anchor lies half the world away at scale 7 draws
// nothing, and its pixels are computed without overflow.
TEST_F(DisplayTest, FarViewsAndViewsAcrossTheWorldsEdge) {
    set_cell(0xFFFFFFFFu, 0xFFFFFFFFu);
    set_cell(0, 0);
    viewport.origin_x = viewport.origin_y = 0u - 5;
    viewport.scale = 0;
    clear_and_redraw();
    EXPECT_EQ(lit_pixels(), (Points{{4, 4}, {5, 5}}));

    enter_pattern_set(true);
    set_cell(world_centre, world_centre);
    leave_pattern_set();
    for (int32_t far : {2000000000, -2000000000, 1 << 24, -(1 << 24)}) {
        SCOPED_TRACE(testing::Message() << "anchor " << far << " cells away");
        loaded_pattern.placement = {viewport.origin_x + static_cast<uint32_t>(far),
                                    viewport.origin_y + static_cast<uint32_t>(far), 1, 0, 0, 1};
        viewport.scale = 7;
        clear_and_redraw();
        EXPECT_EQ(lit_pixels(), Points{});
    }
}

TEST_F(DisplayTest, ClearingACellKeepsItsPixelWhileAnotherCellThereLives) {
    place({{0, 0}, {1, 0}});
    viewport.origin_x = viewport.origin_y = world_centre;
    viewport.scale = -1;
    clear_and_redraw();
    // The mouse clears (0, 0), under pixel 0: (1, 0) still lives there.
    draw_cell_point(0, 0, false);
    clear_cell(world_centre, world_centre);
    EXPECT_EQ(lit_pixels(), (Points{{0, 0}}));
    clear_cell(world_centre + 1, world_centre);
    draw_cell_point(0, 0, false);
    EXPECT_EQ(lit_pixels(), Points{});
}

TEST_F(DisplayTest, StatusLineFormats) {
    struct Case {
        int cells, changes;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, "Generations:     42, Boxes:      7"},
        {1, 0, "Generations:     42, Boxes:      7, Cells:    1234 "},
        {0, 1, "Generations:     42, Boxes:      7, Changes:      56 "},
        {1, 1, "Generations:     42, Boxes:      7, Cells:    1234 , Changes:      56 "},
    };
    universe.generation = 42;
    universe.box_count = 7;
    universe.cell_count = 1234;
    universe.change_count = 56;
    for (const Case& c : cases) {
        show_cell_count = c.cells;
        show_change_count = c.changes;
        show_status();
        EXPECT_STREQ(message, c.text);
    }
}

TEST_F(DisplayTest, RedrawForgetsPreviousStateOfEveryBox) {
    set_cell(world_centre + 3, world_centre + 4);
    set_cell(world_centre + 5, world_centre + 6);
    next_generation();  // the previous state is the cells before it
    const Box b = find_box(world_centre, world_centre);
    ASSERT_TRUE(b);
    ASSERT_NE(box_previous_cells(b), 0u);
    clear_and_redraw();
    EXPECT_EQ(box_previous_cells(b), 0u);
}

}  // namespace
