// random_fill needs the display (it ends with draw_boxes), so it is tested
// with the whole core on the display-less Xlib subset.
#include <string>

#include "engine/random_fill.h"
#include "frontend_fixture.h"
#include "frontend/cell_display.h"

namespace {

class RandomFill : public FrontendTest {
protected:
    void SetUp() override {
        FrontendTest::SetUp();
        seed_random(default_random_state_hi, default_random_state_lo);
    }
    static uint32_t live_count() {
        uint32_t n = 0;
        for (const Box b : box_list())
            n += __builtin_popcountll(box_cells(b));
        return n;
    }
    // How many numbers the generator gave since the start-up state.
    static int numbers_drawn() {
        const uint32_t hi = random_state_hi, lo = random_state_lo;
        seed_random(default_random_state_hi, default_random_state_lo);
        int n = 0;
        while ((random_state_hi != hi || random_state_lo != lo) && n < 100000) {
            next_random();
            n++;
        }
        return n;
    }
};

TEST_F(RandomFill, TheFirstNumberPicksTheRowAndTheSecondTheColumn) {
    // From the start-up state the numbers are 0xF8691805 and 0x61526FC1:
    // row 0xF8691805 % 10 = 7, column 0x61526FC1 % 10 = 3.
    viewport.scale = 1;
    random_fill(0x1000, 0x2000, 10, 10);
    EXPECT_EQ(live_count(), 1u);
    EXPECT_TRUE(alive(0x1000 + 3, 0x2000 + 7));
    // Non-square: row 0xF8691805 % 5 = 2, column 0x61526FC1 % 7 = 2.
    clear_universe();
    seed_random(default_random_state_hi, default_random_state_lo);
    viewport.scale = 7;
    // The x origin wraps: 0xFFFFFFFE + 2 is column 0 modulo 2 to the 32.
    random_fill(0xFFFFFFFE, 0, 7, 5);  // 35 placements
    // The fill has drawn 70 numbers, so reseeding is needed to get its first pair again.
    seed_random(default_random_state_hi, default_random_state_lo);
    const uint32_t row = next_random(), column = next_random();
    EXPECT_EQ(row % 5, 2u);
    EXPECT_EQ(column % 7, 2u);
    EXPECT_TRUE(alive(0xFFFFFFFE + 2, 2));
}

TEST_F(RandomFill, PlacementsFollowTheScale) {
    struct Case {
        int scale;
        uint32_t w, h;
        int placements;
    } cases[] = {
        {1, 10, 10, 1},     {7, 10, 10, 100},   {0, 64, 64, 32},  {-3, 64, 64, 4},
        {3, 0, 50, 0},      {3, 50, 0, 0},      {2, 100, 50, 156},
        {7, 0x10000, 0x10000, 0},  // 2^32 placements: more boxes than the store may hold
    };
    for (const Case& c : cases) {
        clear_universe();
        seed_random(default_random_state_hi, default_random_state_lo);
        viewport.scale = c.scale;
        random_fill(0x80000000, 0x80000000, c.w, c.h);
        EXPECT_EQ(numbers_drawn(), 2 * c.placements) << c.scale << " " << c.w << "x" << c.h;
        EXPECT_LE(live_count(), static_cast<uint32_t>(c.placements));
        if (c.placements > 0) {
            EXPECT_GT(live_count(), 0u);
        }
        for (const Box b : box_list())
            for (int dy = 0; dy < 8; dy++)
                for (int dx = 0; dx < 8; dx++)
                    if (box_cell(b, dx, dy)) {
                        EXPECT_LT(box_x(b) + dx - 0x80000000u, c.w);
                        EXPECT_LT(box_y(b) + dy - 0x80000000u, c.h);
                    }
    }
}

TEST_F(RandomFill, LeavesTheCountersAndDrawsTheStatusLine) {
    universe.generation = 17;
    universe.cell_count = 5;
    viewport.scale = 7;
    testing::internal::CaptureStderr();
    random_fill(0x100, 0x100, 20, 20);
    const std::string drawn = testing::internal::GetCapturedStderr();
    EXPECT_EQ(universe.generation, 17u);
    // cell_count stays at 5 although hundreds of cells were added, so it must not be read as the
    // live count after a fill.
    EXPECT_EQ(universe.cell_count, 5u);
    // 400 placements on 400 cells, repeats included.
    EXPECT_GT(live_count(), 200u);
    EXPECT_NE(drawn.find("Generations:"), std::string::npos) << drawn;
}

// A rectangle whose area passes 32 bits: 2^32 cells at scale -3 place one
// cell in 1024 of them, not none as a 32-bit product would.
TEST_F(RandomFill, AnAreaBeyondThirtyTwoBitsCountsInFull) {
    viewport.scale = -3;
    EXPECT_TRUE(random_fill(0x80000000, 0x80000000, 0x10000, 0x10000));
    // 4194304 placements over 2^32 cells; the generator repeats about one
    // cell in a hundred there.
    EXPECT_GT(live_count(), 4100000u);
    EXPECT_LE(live_count(), 4194304u);
}

}  // namespace
