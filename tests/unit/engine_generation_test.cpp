#include <random>

#include "engine_fixture.h"

namespace {

class GenerationStep : public EngineTest {};

// Sorted to compare with live_cells(). At the seam the additions wrap, so the left neighbour of
// column 0 is column 0xFFFFFFFF.
Cells neighbours_of(WorldCoord x, WorldCoord y) {
    Cells cells;
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++)
            if (dx != 0 || dy != 0) cells.emplace_back(x + dx, y + dy);
    std::sort(cells.begin(), cells.end());
    return cells;
}

TEST_F(GenerationStep, AnEmptyUniverseOnlyCountsTheGeneration) {
    // Wrong values are planted in both counters, with counting on, so that the zeros below prove
    // that the step wrote them.
    universe.cell_count = 3;
    universe.change_count = 4;
    show_cell_count = 1;
    show_change_count = 1;
    next_generation();
    EXPECT_EQ(universe.generation, 1u);
    EXPECT_EQ(universe.cell_count, 0u);
    EXPECT_EQ(universe.change_count, 0u);
    EXPECT_EQ(universe.box_count, 0u);
}

// Under B1 with no survival a lone cell is replaced by its eight neighbours,
// so this shows every contribution a cell makes, across box edges, corners
// and the wrap of the coordinates, at every offset in a box.
TEST_F(GenerationStep, ALoneCellReachesItsEightNeighboursFromEveryOffset) {
    const Cell bases[] = {{0x1000, 0x2000}, {0, 0}, {0xFFFFFFF8, 0xFFFFFFF8}, {0x7FFFFFF8, 0x80000000}};
    ASSERT_TRUE(set_rule("/1"));
    for (const Cell& base : bases) {
        for (int dy = 0; dy < 8; dy++) {
            for (int dx = 0; dx < 8; dx++) {
                init_universe();
                const WorldCoord x = base.first + dx;
                const WorldCoord y = base.second + dy;
                set_cell(x, y);
                next_generation();
                ASSERT_EQ(live_cells(), neighbours_of(x, y)) << std::hex << x << "," << y;
                const Box home = find_box(x, y);
                ASSERT_TRUE(home);
                EXPECT_EQ(box_cell(home, dx, dy), 0u);
                EXPECT_EQ(box_previous_cells(home), 1ull << (8 * dy + dx));
            }
        }
    }
}

TEST_F(GenerationStep, NeighbourBoxesAreCreatedInTheOrderUpDownLeftRightWithTheirCorners) {
    // Box at (0x100, 0x100); the list is newest first, the home box last.
    const WorldCoord o = 0x100;
    // One box up or left is 0xF8, one box down or right is 0x108.
    const WorldCoord m = o - 8, p = o + 8;
    struct Case {
        const char* name;
        Cells cells;
        // Read from the end to follow the creation. With all four corners live that is home, up,
        // down, left, the two corners above and below left, right, and the two corners above and
        // below right.
        std::vector<Cell> list;
    } cases[] = {
        {"top-left", {{o, o}}, {{m, m}, {m, o}, {o, m}, {o, o}}},
        {"bottom-right", {{o + 7, o + 7}}, {{p, p}, {p, o}, {o, p}, {o, o}}},
        {"top-right and bottom-left",
         {{o + 7, o}, {o, o + 7}},
         {{p, m}, {p, o}, {m, p}, {m, o}, {o, p}, {o, m}, {o, o}}},
        {"all four corners",
         {{o, o}, {o + 7, o}, {o, o + 7}, {o + 7, o + 7}},
         {{p, p}, {p, m}, {p, o}, {m, p}, {m, m}, {m, o}, {o, p}, {o, m}, {o, o}}},
        {"left edge, rows 3 and 4", {{o, o + 3}, {o, o + 4}}, {{m, o}, {o, o}}},
        {"inside", {{o + 3, o + 3}}, {{o, o}}},
    };
    for (const Case& c : cases) {
        reset_engine();
        place(c.cells);
        next_generation();
        EXPECT_EQ(box_origins(), c.list) << c.name;
    }
}

TEST_F(GenerationStep, TheFirstPassLinksNeighboursInPairs) {
    place({{0x100, 0x100}, {0x107, 0x107}});
    next_generation();
    const Box home = find_box(0x100, 0x100);
    EXPECT_EQ(box_up(home), find_box(0x100, 0xF8));
    EXPECT_EQ(box_down(home), find_box(0x100, 0x108));
    EXPECT_EQ(box_left(home), find_box(0xF8, 0x100));
    EXPECT_EQ(box_right(home), find_box(0x108, 0x100));
    EXPECT_EQ(box_down(box_up(home)), home);
    EXPECT_EQ(box_up(box_down(home)), home);
    EXPECT_EQ(box_right(box_left(home)), home);
    EXPECT_EQ(box_left(box_right(home)), home);
    const Box left = box_left(home);
    const Box right = box_right(home);
    EXPECT_EQ(box_up(left), find_box(0xF8, 0xF8));
    EXPECT_EQ(box_down(box_up(left)), left);
    EXPECT_EQ(box_down(right), find_box(0x108, 0x108));
    EXPECT_EQ(box_up(box_down(right)), right);
}

TEST_F(GenerationStep, AnEmptyBoxIsFreedByTheEleventhEmptyStep) {
    struct Case {
        const char* name;
        Cell cell;
        uint32_t boxes;
    } cases[] = {
        {"inside", {0x203, 0x205}, 1},
        {"corner", {0x200, 0x200}, 4},
        {"seam corner", {0xFFFFFFFF, 0}, 4},
    };
    for (const Case& c : cases) {
        reset_engine();
        set_cell(c.cell.first, c.cell.second);
        for (uint32_t step = 1; step <= 10; step++) {
            next_generation();
            ASSERT_EQ(universe.box_count, c.boxes) << c.name << " step " << step;
            for (const Box b : box_list()) EXPECT_EQ(box_idle_generations(b), step) << c.name;
        }
        next_generation();
        EXPECT_EQ(universe.box_count, 0u) << c.name;
        EXPECT_TRUE(box_list().empty()) << c.name;
        EXPECT_EQ(universe.arrays->free_places, c.boxes) << c.name;
        for (WorldCoord dy : {0xFFFFFFF8u, 0u, 8u})
            for (WorldCoord dx : {0xFFFFFFF8u, 0u, 8u})
                EXPECT_FALSE(find_box(c.cell.first + dx, c.cell.second + dy)) << c.name;
    }
}

TEST_F(GenerationStep, ATravellingGliderRunsOnRecycledPlaces) {
    place({{0x101, 0x100}, {0x102, 0x101}, {0x100, 0x102}, {0x101, 0x102}, {0x102, 0x102}});
    for (int i = 0; i < 200; i++) next_generation();
    ASSERT_NE(universe.arrays->free_places, 0u);
    const uint32_t allocated = boxes_allocated();
    for (int i = 0; i < 4000; i++) {
        next_generation();
        ASSERT_EQ(boxes_allocated(), allocated) << "generation " << universe.generation;
    }
    EXPECT_EQ(live_cells().size(), 5u);
}

// Long lifetimes beside a field of resting blocks, so that the empty box
// rests and counts its idle steps by itself past 127 and 255 steps of the
// set; a lifetime above the most the step takes is taken as that most.
TEST_F(GenerationStep, ARestingEmptyBoxCountsLongLifetimesExactly) {
    struct Case {
        uint32_t lifetime, freed_after;
    } cases[] = {{130, 131}, {most_box_lifetime, most_box_lifetime + 1}, {1000, most_box_lifetime + 1}};
    for (const Case& c : cases) {
        reset_engine();
        for (WorldCoord i = 0; i < 40; i++)
            for (WorldCoord j = 0; j < 30; j++) place({{8 * i + 3, 8 * j + 3}, {8 * i + 4, 8 * j + 3}, {8 * i + 3, 8 * j + 4}, {8 * i + 4, 8 * j + 4}});
        universe.box_lifetime = c.lifetime;
        // Over 256 steps before the lone cell: the step its count runs from
        // no longer fits the byte it is kept in.
        for (int g = 0; g < 300; g++) next_generation();
        set_cell(0x40003, 0x40003);
        for (uint32_t step = 1; step < c.freed_after; step++) {
            next_generation();
            const Box lone = find_box(0x40003, 0x40003);
            ASSERT_TRUE(lone) << c.lifetime << " step " << step;
            ASSERT_EQ(box_idle_generations(lone), step) << c.lifetime;
        }
        EXPECT_LT(universe.arrays->places_worked, universe.box_count / 4) << "the field rests";
        next_generation();
        EXPECT_FALSE(find_box(0x40003, 0x40003)) << c.lifetime;
        EXPECT_EQ(universe.box_count, 1200u) << c.lifetime;
    }
}

TEST_F(GenerationStep, SetCellKeepsAnIdleBoxAlive) {
    set_cell(0x203, 0x205);
    for (int i = 0; i < 10; i++) next_generation();
    set_cell(0x203, 0x205);
    next_generation();
    ASSERT_EQ(universe.box_count, 1u);
    EXPECT_EQ(box_idle_generations(box_list().front()), 1u);
    for (int i = 0; i < 10; i++) next_generation();
    EXPECT_EQ(universe.box_count, 0u);
}

TEST_F(GenerationStep, ABlinkerOnABoxCornerCountsThreeCellsAndFourChanges) {
    // Both coordinates end in 7, so the centre is the bottom-right cell of its box and its
    // neighbours reach three more boxes. At each turn two ends die and two are born, which makes
    // four changes, while the population stays at three.
    const WorldCoord x = 0x407, y = 0x407;
    const Cells horizontal = {{x - 1, y}, {x, y}, {x + 1, y}};
    const Cells vertical = {{x, y - 1}, {x, y}, {x, y + 1}};
    place(horizontal);
    show_cell_count = 1;
    show_change_count = 1;
    for (int step = 1; step <= 6; step++) {
        next_generation();
        ASSERT_EQ(live_cells(), step % 2 ? vertical : horizontal) << step;
        EXPECT_EQ(universe.cell_count, 3u);
        EXPECT_EQ(universe.change_count, 4u);
    }
    EXPECT_EQ(universe.box_count, 4u);
    // Counting off: both counters read 0 although cells live.
    show_cell_count = 0;
    show_change_count = 0;
    next_generation();
    EXPECT_EQ(universe.cell_count, 0u);
    EXPECT_EQ(universe.change_count, 0u);
    // Period tracing alone turns cell counting on.
    reset_period_trace(5);
    next_generation();
    EXPECT_EQ(universe.cell_count, 3u);
    // Tracing turns on the cell counter but not the change counter.
    EXPECT_EQ(universe.change_count, 0u);
}

TEST_F(GenerationStep, GlidersKeepTheirShapeAcrossBoxCornersInAllFourDirections) {
    struct Direction {
        const char* name;
        int dx, dy;
        Cells shape;
    } directions[] = {
        {"south-east", 1, 1, {{1, 0}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}},
        {"north-east", 1, -1, {{1, 2}, {2, 1}, {0, 0}, {1, 0}, {2, 0}}},
        {"south-west", -1, 1, {{1, 0}, {0, 1}, {2, 2}, {1, 2}, {0, 2}}},
        {"north-west", -1, -1, {{1, 2}, {0, 1}, {2, 0}, {1, 0}, {0, 0}}},
    };
    // The second corner is where both coordinates wrap, and the third combines the middle of the x
    // range with the wrap of y.
    const Cell corners[] = {{0x1000, 0x1000}, {0, 0}, {0x80000000, 0}};
    for (const Direction& d : directions) {
        for (const Cell& corner : corners) {
            // Shifting the start by 0 to 3 columns lets the glider pass the corner at different
            // distances instead of just straight through it.
            for (int offset = 0; offset < 4; offset++) {
                reset_engine();
                // Has to follow reset_engine(), which restores the counting settings.
                show_cell_count = 1;
                // Start 7 steps before the corner, finish 7 past it.
                const WorldCoord sx = corner.first - 7 * d.dx - 1 + offset;
                const WorldCoord sy = corner.second - 7 * d.dy - 1;
                const Cells start = shifted(d.shape, sx, sy);
                place(start);
                for (int k = 1; k <= 14; k++) {
                    // Four generations bring a glider back to its shape one cell further along its
                    // diagonal, so step k must equal the start shifted by k in each direction.
                    for (int g = 0; g < 4; g++) next_generation();
                    ASSERT_EQ(live_cells(), shifted(start, k * d.dx, k * d.dy))
                        << d.name << " at " << std::hex << corner.first << "," << corner.second << " step " << k;
                    EXPECT_EQ(universe.cell_count, 5u);
                }
            }
        }
    }
}

TEST_F(GenerationStep, AGroupOfFourWithNoCountsStaysDeadEvenWithBirthOnZero) {
    // One cell at (2, 2) under /0: in rows 1-3 the group of columns 0-3 has
    // counts, and its cells with count 0 are born; every other cell of the
    // box has count 0 in an all-zero group and stays dead.
    ASSERT_TRUE(set_rule("/0"));
    set_cell(0x602, 0x602);
    next_generation();
    // Row 2 has a second cell with count 0 in this group, the live one at column 2. It falls under
    // survival, which /0 lacks, so it dies and just column 0 is born.
    const Cells born = {{0x600, 0x601}, {0x600, 0x602}, {0x600, 0x603}};
    EXPECT_EQ(live_cells(), born);
    EXPECT_EQ(universe.box_count, 1u);
}

TEST_F(GenerationStep, UnderSurvivalOnZeroALoneCellSurvivesEverywhereInItsGroup) {
    for (int dx = 0; dx < 8; dx++) {
        reset_engine();
        ASSERT_TRUE(set_rule("0/"));
        // The cell's own count is 0, but it adds to a neighbour beside it in the same group of
        // four: column 0 to column 1, column 3 to column 2. The group is therefore never all zero,
        // and the survival rule gets applied.
        set_cell(0x800 + dx, 0x803);
        for (int i = 0; i < 3; i++) next_generation();
        EXPECT_EQ(live_cells(), (Cells{{0x800 + dx, 0x803}})) << dx;
    }
}

// A plain dense grid on which every cell is computed from its eight
// neighbours. Cells in a group of four (columns 4k ... 4k + 3 of a row) whose
// four counts are all 0 become dead whatever the rule, as in the engine.
struct DenseGrid {
    static constexpr int size = 128;
    std::vector<uint8_t> cells = std::vector<uint8_t>(size * size);

    // Bit n of a mask stands for n live neighbours: 23/3 has survival bits 2 and 3 and birth bit
    // 3. Unlike a torus, this grid has nothing but dead cells beyond its edge.
    void step(uint32_t survival, uint32_t birth) {
        // A dead frame of one cell around the grid.
        constexpr int framed = size + 2;
        std::vector<uint8_t> padded(framed * framed);
        for (int y = 0; y < size; y++)
            std::copy(&cells[y * size], &cells[y * size] + size, &padded[(y + 1) * framed + 1]);
        std::vector<int> counts(size * size);
        for (int y = 0; y < size; y++)
            for (int x = 0; x < size; x++) {
                // The frame shifts the padded grid by one, so above points at the upper left
                // neighbour of (x, y). here[1] is the cell itself and is left out of the sum.
                const uint8_t* above = &padded[y * framed + x];
                const uint8_t* here = above + framed;
                const uint8_t* below = here + framed;
                counts[y * size + x] =
                    above[0] + above[1] + above[2] + here[0] + here[2] + below[0] + below[1] + below[2];
            }
        std::vector<uint8_t> next(size * size);
        for (int i = 0; i < size * size; i++) {
            // Clears the two low bits to get the first cell of the group, so 6 gives 4. This stays
            // within a row because size is a multiple of 4.
            const int group = i & ~3;
            if ((counts[group] | counts[group + 1] | counts[group + 2] | counts[group + 3]) == 0) continue;
            next[i] = ((cells[i] ? survival : birth) >> counts[i]) & 1;
        }
        cells.swap(next);
    }
    bool touches_border(int margin) const {
        for (int y = 0; y < size; y++)
            for (int x = 0; x < size; x++)
                if (cells[y * size + x] && (x < margin || y < margin || x >= size - margin || y >= size - margin))
                    return true;
        return false;
    }
    uint32_t population() const {
        uint32_t n = 0;
        for (uint8_t c : cells) n += c;
        return n;
    }
};

// The engine's cells as a dense grid whose top-left cell is (x0, y0); cells
// outside the grid fail the test.
std::vector<uint8_t> engine_as_grid(WorldCoord x0, WorldCoord y0) {
    std::vector<uint8_t> grid(DenseGrid::size * DenseGrid::size);
    for (const Cell& c : live_cells()) {
        // Unsigned subtraction wraps, so one comparison catches both sides: a cell left of x0
        // becomes a huge number. With x0 = 0xFFFFFFC0 the cell at 0x10 lands in column 0x50,
        // across the seam.
        const uint32_t gx = c.first - x0;
        const uint32_t gy = c.second - y0;
        EXPECT_LT(gx, static_cast<uint32_t>(DenseGrid::size));
        EXPECT_LT(gy, static_cast<uint32_t>(DenseGrid::size));
        // EXPECT_LT does not stop the function, so this keeps a stray cell from being written
        // outside the grid.
        if (gx < DenseGrid::size && gy < DenseGrid::size) grid[gy * DenseGrid::size + gx] = 1;
    }
    return grid;
}

TEST_F(GenerationStep, MatchesADenseGridUnderSeveralRules) {
    const char* rules[] = {"23/3", "23/36", "0238/357", "12/034", "/2", "34/34", "012345678/3"};
    // Origins with the grid across the seam of both coordinates, and in the
    // middle of the world; both multiples of 8 so groups of four line up.
    const Cell origins[] = {{0xFFFFFFC0, 0xFFFFFFC0}, {0x7FFFFFC0, 0x80000000}};
    // One generator with a fixed seed serves all the cases, so each gets a different soup but a
    // rerun gets the same ones.
    std::mt19937 random(12345);
    int compared = 0;
    for (const char* rule : rules) {
        for (const Cell& origin : origins) {
            for (int density : {25, 50}) {
                reset_engine();
                ASSERT_TRUE(set_rule(rule));
                show_cell_count = 1;
                DenseGrid model;
                // The soup fills rows and columns 48 to 79. From the origin 0xFFFFFFC0, which is
                // -64, that is -16 to 15, so the seam runs through its middle.
                const int start = DenseGrid::size / 2 - 16;
                for (int y = start; y < start + 32; y++)
                    for (int x = start; x < start + 32; x++)
                        if (static_cast<int>(random() % 100) < density) {
                            model.cells[y * DenseGrid::size + x] = 1;
                            set_cell(origin.first + x, origin.second + y);
                        }
                int generations = 0;
                // The margin keeps the model's dead edge from mattering. Live cells in columns 3
                // to 124 give counts in columns 2 to 125, and even birth on 0 fills no more than
                // their groups of four, 0 to 127. The next step therefore stays inside the grid.
                while (generations < 150 && !model.touches_border(3)) {
                    // The masks are the ones set_rule() made, so both sides run the same parsed
                    // rule.
                    model.step(survival_mask, birth_mask);
                    next_generation();
                    generations++;
                    ASSERT_EQ(engine_as_grid(origin.first, origin.second), model.cells)
                        << rule << " generation " << generations;
                    ASSERT_EQ(universe.cell_count, model.population());
                }
                // Guards against a case that passes because its soup reached the margin at once
                // and hardly anything was compared; the total below does the same for the whole
                // test.
                EXPECT_GE(generations, 8) << rule;
                compared += generations;
            }
        }
    }
    EXPECT_GT(compared, 1000);
}

}  // namespace
