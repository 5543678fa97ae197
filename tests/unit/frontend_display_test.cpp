#include <cstring>
#include <utility>
#include <vector>

#include "engine/generation.h"
#include "frontend_fixture.h"

namespace {

using Points = std::vector<std::pair<int, int>>;

Points points(const XPoint* p, int n) {
    Points out;
    for (int i = 0; i < n; ++i) out.emplace_back(p[i].x, p[i].y);
    return out;
}

struct RectCase {
    int x, y, w, h;
};

// A box at the window origin whose live rows 0, 1, 4 and 7 hold the cells
// (0,0), (1,1), (7,4) and (0,7).
Box sample_box() {
    Box b;
    memset(&b, 0, sizeof b);
    b.x = world_centre;
    b.y = world_centre;
    b.live_lo = 0x01u | 0x02u << 8;
    b.live_hi = 0x80u | 0x01u << 24;
    return b;
}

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
    viewport.origin_x = 0x40000000u;
    viewport.origin_y = 0x40000000u;
    for (const Case& c : cases) {
        viewport.scale = c.scale;
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " at " << c.dx << "," << c.dy);
        EXPECT_EQ(box_visible(viewport.origin_x + c.dx, viewport.origin_y + c.dy), c.visible);
    }
}

TEST_F(DisplayTest, RowsCombineByScaleColumnsRepeat) {
    struct Case {
        int scale;
        Points on;
    };
    const Case cases[] = {
        {0, {{0, 0}, {1, 1}, {7, 4}, {0, 7}}},
        {-1, {{0, 0}, {0, 0}, {3, 2}, {0, 3}}},
        {-2, {{0, 0}, {0, 0}, {0, 1}, {1, 1}}},
        {-3, {{0, 0}, {0, 0}, {0, 0}}},
    };
    Box b = sample_box();
    viewport.origin_x = world_centre;
    viewport.origin_y = world_centre;
    for (const Case& c : cases) {
        viewport.scale = c.scale;
        SCOPED_TRACE(testing::Message() << "scale " << c.scale);
        empty_batches();
        draw_box(&b);
        EXPECT_EQ(points(cell_batches.on_points, cell_batches.on_point_count), c.on);
        EXPECT_EQ(cell_batches.off_point_count, 0);
        EXPECT_EQ(cell_batches.on_rect_count, 0);
    }
}

TEST_F(DisplayTest, OnlyChangedCellsAreDrawnDyingOnesErased) {
    Box b = sample_box();
    b.prev_lo = 0x01u;          // (0,0) was live already: not drawn again
    b.prev_hi = 0x40u << 8;     // (6,5) was live and died: erased
    viewport.origin_x = world_centre;
    viewport.origin_y = world_centre;
    viewport.scale = 0;
    empty_batches();
    draw_box(&b);
    EXPECT_EQ(points(cell_batches.on_points, cell_batches.on_point_count),
              (Points{{1, 1}, {7, 4}, {0, 7}}));
    EXPECT_EQ(points(cell_batches.off_points, cell_batches.off_point_count), (Points{{6, 5}}));
}

TEST_F(DisplayTest, OddOriginRowPairsFollowTheBoxNotTheWindow) {
    Box b = sample_box();
    b.live_lo = 0x01u << 16 | 0x01u << 24;  // rows 2 and 3, column 0
    viewport.origin_x = world_centre;
    viewport.origin_y = world_centre - 1;
    viewport.scale = -1;
    empty_batches();
    draw_box(&b);
    // Rows 2|3 stand at box row 2: pixel row (2 + 1) >> 1 = 1; rows 4|5 hold
    // cell (7,4): pixel (3, 2); rows 6|7 cell (0,7): pixel (0, 3).
    EXPECT_EQ(points(cell_batches.on_points, cell_batches.on_point_count),
              (Points{{0, 1}, {3, 2}, {0, 3}}));
}

TEST_F(DisplayTest, PositiveScalesBatchSquaresWithGaps) {
    struct Case {
        int scale;
        std::vector<std::vector<int>> rects;
    };
    const Case cases[] = {
        {1, {{0, 0, 2, 2}, {2, 2, 2, 2}, {14, 8, 2, 2}, {0, 14, 2, 2}}},
        {2, {{0, 0, 3, 3}, {4, 4, 3, 3}, {28, 16, 3, 3}, {0, 28, 3, 3}}},
        {4, {{0, 0, 15, 15}, {16, 16, 15, 15}, {112, 64, 15, 15}, {0, 112, 15, 15}}},
    };
    Box b = sample_box();
    viewport.origin_x = world_centre;
    viewport.origin_y = world_centre;
    for (const Case& c : cases) {
        viewport.scale = c.scale;
        SCOPED_TRACE(testing::Message() << "scale " << c.scale);
        empty_batches();
        draw_box(&b);
        std::vector<std::vector<int>> got;
        for (int i = 0; i < cell_batches.on_rect_count; ++i) {
            const XRectangle& r = cell_batches.on_rects[i];
            got.push_back({r.x, r.y, r.width, r.height});
        }
        EXPECT_EQ(got, c.rects);
        EXPECT_EQ(cell_batches.on_point_count, 0);
    }
}

TEST_F(DisplayTest, PatternBoxesGoThroughThePlacement) {
    Box b;
    memset(&b, 0, sizeof b);
    b.x = world_centre;
    b.y = world_centre;
    b.live_lo = 0x02u | 0x01u << 8;  // pattern cells (1,0) and (0,1)
    viewport.origin_x = 1000;
    viewport.origin_y = 2000;
    viewport.scale = 0;
    loaded_pattern.placement = {1010, 2010, 0, -1, 1, 0};  // a quarter turn clockwise
    empty_batches();
    draw_pattern_box(&b);
    // (1,0) lands one below the anchor, (0,1) one left of it.
    EXPECT_EQ(points(cell_batches.on_points, cell_batches.on_point_count),
              (Points{{10, 11}, {9, 10}}));

    loaded_pattern.placement = {1010, 2010, 1, 0, 0, -1};  // mirrored top to bottom
    viewport.scale = -1;
    empty_batches();
    draw_pattern_box(&b);
    // At scale -1 rows 0|1 combine at local row 0: columns 0 and 1 at row 0.
    EXPECT_EQ(points(cell_batches.on_points, cell_batches.on_point_count),
              (Points{{5, 5}, {5, 5}}));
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
    Box* b = find_box(world_centre, world_centre);
    ASSERT_NE(b, nullptr);
    b->prev_lo = b->live_lo;
    b->prev_hi = b->live_hi = 0xFFu;
    redraw_screen();
    EXPECT_EQ(b->prev_lo, 0u);
    EXPECT_EQ(b->prev_hi, 0u);
}

}  // namespace
