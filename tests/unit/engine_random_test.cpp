/*
 * Pins the random generator to known numbers, then checks what seeding stores and how scattering
 * uses the numbers. The generator's state is global, in random_state_hi and random_state_lo, so
 * each table case starts with reset_engine and seeds afterwards where it needs to.
 */
#include "engine_fixture.h"

namespace {

class RandomGenerator : public EngineTest {};

TEST_F(RandomGenerator, KnownSequences) {
    struct Case {
        const char* name;
        bool seeded;
        uint32_t hi, lo;
        uint32_t first[3];
    } cases[] = {
        {"start-up state", false, 0, 0, {0xF8691805, 0x61526FC1, 0xE458C180}},
        {"seed 0, 1", true, 0, 1, {0x1002, 0x1000004, 0x2004008}},
        // Bit 31 of the high word drops out of the first step.
        {"seed 0x80000000, 1", true, 0x80000000, 1, {0x1002, 0x1000004, 0x2004008}},
        {"seed 0x80000000, 0 becomes lo 1", true, 0x80000000, 0, {0x1002, 0x1000004, 0x2004008}},
        {"seed 0, 0 becomes lo 1", true, 0, 0, {0x1002, 0x1000004, 0x2004008}},
    };
    for (const Case& c : cases) {
        // The unseeded case depends on this reset, because it expects the start-up state and not
        // what earlier draws left behind.
        reset_engine();
        if (c.seeded) seed_random(c.hi, c.lo);
        for (uint32_t expected : c.first) EXPECT_EQ(next_random(), expected) << c.name;
    }
}

// Bit 31 of the high word doesn't count towards a nonzero state, so (0x80000000, 0) gets lo 1
// while hi is stored unchanged. With (1, 0) a bit that counts is set and lo stays 0.
TEST_F(RandomGenerator, SeedingKeepsANonzeroState) {
    seed_random(0x80000000, 0);
    EXPECT_EQ(random_state_hi, 0x80000000u);
    EXPECT_EQ(random_state_lo, 1u);
    seed_random(1, 0);
    EXPECT_EQ(random_state_hi, 1u);
    EXPECT_EQ(random_state_lo, 0u);
}

// The scattering takes the row from the first number and the column from
// the second; after seed (0, 1) those are 0x1002 and 0x1000004.
TEST_F(RandomGenerator, ScatteringPlacesCellsByTheGeneratorsNumbers) {
    struct Case {
        const char* name;
        WorldCoord x, y;
        uint32_t w, h, count;
        Cells expected;
        uint32_t next;  // the generator's next number afterwards
    } cases[] = {
        {"one cell", 10, 20, 7, 5, 1, {{10 + 0x1000004 % 7, 20 + 0x1002 % 5}}, 0x2004008},
        {"wraps round the world", 0xFFFFFFFF, 0xFFFFFFFF, 7, 5, 1, {{4, 2}}, 0x2004008},
        {"no count, no cell", 10, 20, 7, 5, 0, {}, 0x1002},
        {"no width, no cell", 10, 20, 0, 5, 3, {}, 0x1002},
        {"no height, no cell", 10, 20, 7, 0, 3, {}, 0x1002},
    };
    for (const Case& c : cases) {
        reset_engine();
        seed_random(0, 1);
        scatter_random_cells(c.x, c.y, c.w, c.h, c.count);
        EXPECT_EQ(live_cells(), c.expected) << c.name;
        // Shows how many numbers were drawn: the third number follows one placed cell, and the
        // first is still to come when nothing was placed.
        EXPECT_EQ(next_random(), c.next) << c.name;
    }
}

}  // namespace
