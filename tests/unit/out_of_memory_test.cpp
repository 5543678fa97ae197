// Running out of memory in a load, an incorporation, a random fill or a box
// move: the command stops with
// "Insufficient memory", the universe as it was, and the program goes on.
// The store takes its boxes from the heap in aligned blocks; this program's
// own aligned allocation fails once a given number of blocks has been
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

// Aligned blocks still to be given; negative for no limit.
long aligned_blocks_left = -1;

void* aligned_block(std::size_t size, std::align_val_t alignment) noexcept {
    if (aligned_blocks_left == 0) return nullptr;
    if (aligned_blocks_left > 0) --aligned_blocks_left;
    const std::size_t align = static_cast<std::size_t>(alignment);
    return std::aligned_alloc(align, (size + align - 1) / align * align);
}

}  // namespace

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return aligned_block(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    if (void* block = aligned_block(size, alignment)) return block;
    throw std::bad_alloc();
}
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }

namespace {

class OutOfMemory : public LoadModeTest {
protected:
    void TearDown() override {
        aligned_blocks_left = -1;
        LoadModeTest::TearDown();
    }

    // A few cells of the universe that every failed command must leave.
    static void place_universe() {
        for (int k = 0; k < 5; k++) set_cell(world_centre + 100 * k, world_centre - 3 * k);
    }
};

TEST_F(OutOfMemory, ALoadThatRunsOutDropsWhatItReadAndLeavesTheUniverse) {
    // 12500 boxes in one row: about 25 blocks of boxes.
    write_file("row.rle", "x = 0\n100000o!\n");
    place_universe();
    const std::vector<Cell> before = live_cells();
    const uint32_t boxes_before = universe.box_count;

    aligned_blocks_left = 5;
    load_floating_pattern("row.rle", CellPosition{world_centre, world_centre});
    aligned_blocks_left = -1;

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
    aligned_blocks_left = 2;
    viewport.scale = 7;  // a cell for every position: a box wherever one fits
    EXPECT_FALSE(random_fill(world_centre, world_centre, 2000, 2000));
    viewport.scale = -3;  // the widest view: thousands of boxes
    randomize_view();
    aligned_blocks_left = -1;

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
    // A cell in each of 900 boxes: the reload needs blocks of its own.
    for (int i = 0; i < 30; i++)
        for (int j = 0; j < 30; j++) set_cell(world_centre + 8 * i, world_centre + 8 * j);
    const std::vector<Cell> before = live_cells();
    box_x1 = world_centre - 4;
    box_y1 = world_centre - 4;
    box_x2 = world_centre + 250;
    box_y2 = world_centre + 250;

    aligned_blocks_left = 0;
    EXPECT_TRUE(move_box_contents());
    aligned_blocks_left = -1;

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

    aligned_blocks_left = 2;
    EXPECT_FALSE(incorporate_pattern());
    aligned_blocks_left = -1;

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
