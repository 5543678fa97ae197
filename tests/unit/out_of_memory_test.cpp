// Running out of memory in a load, an incorporation, a random fill or a box
// move: the command stops with
// "Insufficient memory", the universe as it was, and the program goes on.
// The store's columns grow through column_block_source; this program's
// stand-in refuses to grow them once a given number of bytes has been
// handed out, as an exhausted heap would.

#include "load_mode_fixture.h"

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "engine/generation.h"
#include "frontend/cell_display.h"
#include "frontend/file_commands.h"
#include "frontend/run_commands.h"
#include "patternfiles/load_mode.h"
#include "patternfiles/load_script.h"
#include "patternfiles/pattern_box.h"

namespace {

// Bytes the columns may still grow by; negative for no limit.
long long column_bytes_left = -1;

void* bounded_block(void* block, size_t old_bytes, size_t new_bytes) {
    if (column_bytes_left >= 0 && new_bytes > old_bytes) {
        if (static_cast<long long>(new_bytes - old_bytes) > column_bytes_left) return nullptr;
        column_bytes_left -= static_cast<long long>(new_bytes - old_bytes);
    }
    return std::realloc(block, new_bytes);
}

}  // namespace

namespace {

class OutOfMemory : public LoadModeTest {
protected:
    void SetUp() override {
        LoadModeTest::SetUp();
        column_block_source = bounded_block;
    }
    void TearDown() override {
        column_bytes_left = -1;
        LoadModeTest::TearDown();
    }

    // A few cells of the universe that every failed command must leave.
    static void place_universe() {
        for (int k = 0; k < 5; k++) set_cell(world_centre + 100 * k, world_centre - 3 * k);
    }
};

TEST_F(OutOfMemory, ALoadThatRunsOutDropsWhatItReadAndLeavesTheUniverse) {
    // 12500 boxes in one row: room for about a thousand.
    write_file("row.rle", "x = 0\n100000o!\n");
    place_universe();
    const std::vector<Cell> before = live_cells();
    const uint32_t boxes_before = universe.box_count;

    column_bytes_left = 64 << 10;
    load_floating_pattern("row.rle", CellPosition{world_centre, world_centre});
    column_bytes_left = -1;

    EXPECT_TRUE(load_ran_out_of_memory());
    EXPECT_STREQ(message, "Insufficient memory");
    EXPECT_FALSE(load_mode_on());
    EXPECT_EQ(live_cells(), before);
    EXPECT_EQ(universe.box_count, boxes_before);

    // The store is whole: the same load now succeeds and runs.
    load_floating_pattern("row.rle", CellPosition{world_centre, world_centre + 50});
    EXPECT_FALSE(load_ran_out_of_memory());
    EXPECT_EQ(pattern_cells().size(), 100000u);
    EXPECT_TRUE(incorporate_pattern());
    next_generation();
    EXPECT_EQ(live_cells().size(), 3u * (100000 - 2)) << "a row of n: three rows of n - 2, the lone cells gone";
}

TEST_F(OutOfMemory, ARandomFillWithoutRoomChangesNothing) {
    place_universe();
    const std::vector<Cell> before = live_cells();
    const uint32_t boxes_before = universe.box_count;
    column_bytes_left = 64 << 10;
    viewport.scale = 7;  // a cell for every position: a box wherever one fits
    EXPECT_FALSE(random_fill(world_centre, world_centre, 2000, 2000));
    viewport.scale = -3;  // the widest view: thousands of boxes
    randomize_view();
    column_bytes_left = -1;

    EXPECT_STREQ(message, "Insufficient memory");
    EXPECT_EQ(live_cells(), before);
    EXPECT_EQ(universe.box_count, boxes_before);

    // With room the same fill goes through.
    viewport.scale = 7;
    EXPECT_TRUE(random_fill(world_centre, world_centre, 2000, 2000));
    EXPECT_GT(live_cells().size(), before.size() + 1000000);
}

// Moving a box reloads its cells as a floating pattern; should that load
// run out of memory, the cells stay where they were.
TEST_F(OutOfMemory, AMoveWhoseLoadRunsOutLeavesTheCells) {
    // A cell in each of 900 boxes: the reload needs room of its own.
    for (int i = 0; i < 30; i++)
        for (int j = 0; j < 30; j++) set_cell(world_centre + 8 * i, world_centre + 8 * j);
    const std::vector<Cell> before = live_cells();
    box_x1 = world_centre - 4;
    box_y1 = world_centre - 4;
    box_x2 = world_centre + 250;
    box_y2 = world_centre + 250;

    column_bytes_left = 0;
    EXPECT_TRUE(move_box_contents());
    column_bytes_left = -1;

    EXPECT_STREQ(message, "Insufficient memory");
    EXPECT_FALSE(load_mode_on());
    EXPECT_EQ(live_cells(), before);

    // With room the move lifts them into the floating pattern.
    EXPECT_TRUE(move_box_contents());
    EXPECT_TRUE(live_cells().empty());
    EXPECT_EQ(pattern_cells().size(), before.size());
}

// Incorporating asks for the universe's room first: without it the pattern
// still floats, and neither the universe nor the load script has changed.
// The anchor off the box grid puts each pattern box into four.
TEST_F(OutOfMemory, AnIncorporationWithoutRoomLeavesThePatternFloating) {
    write_file("row.rle", "x = 0\n100000o!\n");
    place_universe();
    const std::vector<Cell> before = live_cells();
    const uint32_t boxes_before = universe.box_count;
    load_floating_pattern("row.rle", CellPosition{world_centre + 3, world_centre + 5});
    ASSERT_TRUE(load_mode_on());
    const std::vector<Cell> floating = pattern_cells();
    const LoadScriptEntry* last_entry = load_script.last;

    column_bytes_left = 64 << 10;
    EXPECT_FALSE(incorporate_pattern());
    column_bytes_left = -1;

    EXPECT_STREQ(message, "Insufficient memory");
    EXPECT_TRUE(load_mode_on());
    EXPECT_EQ(pattern_cells(), floating);
    EXPECT_EQ(live_cells(), before);
    EXPECT_EQ(universe.box_count, boxes_before);
    EXPECT_EQ(load_script.last, last_entry) << "nothing recorded";

    EXPECT_TRUE(incorporate_pattern());
    EXPECT_FALSE(load_mode_on());
    EXPECT_EQ(live_cells().size(), before.size() + floating.size());
    EXPECT_NE(load_script.last, last_entry) << "the load recorded";
}

}  // namespace
