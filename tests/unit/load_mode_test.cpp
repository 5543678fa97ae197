#include "load_mode_fixture.h"

#include <cstring>

#include "engine/generation.h"
#include "frontend/file_commands.h"
#include "frontend/input_line.h"
#include "frontend/long_work.h"
#include "patternfiles/load_mode.h"
#include "patternfiles/reader.h"

namespace {

using Offsets = std::vector<std::pair<int, int>>;

// An L of four cells around the reference cell: no two orientations agree.
const Offsets l_shape = {{0, 0}, {1, 0}, {2, 0}, {0, 1}};

class LoadModeOps : public LoadModeTest {
protected:
    // Floats a pattern whose cells lie at `offsets` from its reference cell,
    // anchored at (x, y) with the identity matrix.
    static void float_pattern(const Offsets& offsets, WorldCoord x, WorldCoord y) {
        enter_pattern_set(true);
        for (auto [dx, dy] : offsets) set_cell(world_centre + dx, world_centre + dy);
        leave_pattern_set();
        loaded_pattern.placement = {x, y, 1, 0, 0, 1};
    }
};

struct OrientationCase {
    const char* buttons;  // r = button 3 (rotate), f = button 2 (flip), in order
    WorldCoord anchor_x, anchor_y;
    Offsets expected;     // where the L's cells land, from the anchor
};

const WorldCoord ax = world_centre + 16, ay = world_centre + 32;

const OrientationCase orientation_cases[] = {
    {"", ax, ay, {{0, 0}, {1, 0}, {2, 0}, {0, 1}}},
    {"r", ax, ay, {{0, 0}, {0, 1}, {0, 2}, {-1, 0}}},
    {"rr", ax, ay, {{0, 0}, {-1, 0}, {-2, 0}, {0, -1}}},
    {"rrr", ax, ay, {{0, 0}, {0, -1}, {0, -2}, {1, 0}}},
    {"f", ax, ay, {{0, 0}, {1, 0}, {2, 0}, {0, -1}}},
    {"fr", ax, ay, {{0, 0}, {0, 1}, {0, 2}, {1, 0}}},
    {"frr", ax, ay, {{0, 0}, {-1, 0}, {-2, 0}, {0, 1}}},
    {"frrr", ax, ay, {{0, 0}, {0, -1}, {0, -2}, {-1, 0}}},
    // Four turns and two flips give the start back; rotate then flip equals
    // flip then three turns.
    {"rrrr", ax, ay, {{0, 0}, {1, 0}, {2, 0}, {0, 1}}},
    {"ff", ax, ay, {{0, 0}, {1, 0}, {2, 0}, {0, 1}}},
    {"rf", ax, ay, {{0, 0}, {0, -1}, {0, -2}, {-1, 0}}},
    // Cells past the end of the coordinate range land modulo 2^32.
    {"", 0xFFFFFFFFu, 0, {{0, 0}, {1, 0}, {2, 0}, {0, 1}}},
    {"rr", 1, 0, {{0, 0}, {-1, 0}, {-2, 0}, {0, -1}}},
};

TEST_F(LoadModeOps, EveryOrientationLandsTheCellsWhereTheButtonsPutThem) {
    for (const OrientationCase& c : orientation_cases) {
        SCOPED_TRACE(std::string("buttons \"") + c.buttons + "\" anchor " +
                     std::to_string(c.anchor_x));
        clear_universe();
        discard_load_script();
        set_cell(ax + 100, ay + 100);  // a cell of the universe that must stay
        float_pattern(l_shape, c.anchor_x, c.anchor_y);
        for (const char* b = c.buttons; *b; b++) (*b == 'r' ? rotate_pattern : flip_pattern)();
        const PlacementTransform placed = loaded_pattern.placement;

        EXPECT_TRUE(incorporate_pattern());

        std::vector<Cell> expected = cells_at(c.anchor_x, c.anchor_y, c.expected);
        expected.push_back({ax + 100, ay + 100});
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(live_cells(), expected);
        EXPECT_FALSE(load_mode_on());
        ASSERT_EQ(script_length(), 1);
        const PlacementTransform& recorded = load_script.head.next->placement;
        EXPECT_EQ(0, memcmp(&recorded, &placed, sizeof placed));
    }
}

TEST_F(LoadModeOps, OneRotationGivesTheQuarterTurnMatrix) {
    PlacementTransform p{0, 0, 1, 0, 0, 1};
    rotate_placement(&p);
    EXPECT_EQ((std::vector<int>{p.xx, p.xy, p.yx, p.yy}), (std::vector<int>{0, -1, 1, 0}));
}

TEST_F(LoadModeOps, MoveTakesTheAnchorToTheCellUnderThePointerAndKeepsTheTurn) {
    float_pattern(l_shape, ax, ay);
    rotate_pattern();
    viewport.scale = 2;  // four pixels a cell
    pointer_x = 41;
    pointer_y = 18;
    move_pattern();
    EXPECT_TRUE(incorporate_pattern());
    EXPECT_EQ(live_cells(), cells_at(viewport.origin_x + 10, viewport.origin_y + 4,
                                     {{0, 0}, {0, 1}, {0, 2}, {-1, 0}}));
}

TEST_F(LoadModeOps, IncorporationRecordsTheLoadTimeOnceWithTheLoadName) {
    float_pattern(l_shape, ax, ay);
    snprintf(last_load_name, sizeof last_load_name, "%s", "life/lshape");
    loaded_pattern.generation = 7;
    universe.generation = 100;
    EXPECT_TRUE(incorporate_pattern());
    EXPECT_TRUE(incorporate_pattern());  // finds nothing to record
    ASSERT_EQ(script_length(), 1);
    EXPECT_EQ(load_script.head.next->loadtime, 93);
    EXPECT_STREQ(load_script.head.next->name, "life/lshape");

    // A pattern advanced further than the universe records a negative time.
    float_pattern(l_shape, ax, ay);
    loaded_pattern.generation = 150;
    EXPECT_TRUE(incorporate_pattern());
    ASSERT_EQ(script_length(), 2);
    EXPECT_EQ(load_script.last->loadtime, -50);
}

TEST_F(LoadModeOps, DiscardReturnsThePatternsBoxesAndLeavesTheUniverse) {
    set_cell(ax, ay);
    float_pattern({{0, 0}, {20, 0}, {0, 20}}, ax, ay);  // three boxes
    ASSERT_EQ(loaded_pattern.box_count, 3u);
    const uint32_t allocated_before = boxes_allocated();

    undo_and_clear();

    EXPECT_FALSE(load_mode_on());
    EXPECT_EQ(loaded_pattern.box_count, 0u);
    EXPECT_TRUE(pattern_box_list().empty());
    EXPECT_EQ(boxes_allocated(), allocated_before - 3);  // given back, not kept
    EXPECT_EQ(live_cells(), cells_at(ax, ay, {{0, 0}}));
    EXPECT_EQ(script_length(), 0);
    // No chain of the pattern's table still leads to a released box.
    enter_pattern_set(false);
    EXPECT_FALSE(find_box(world_centre, world_centre));
    EXPECT_FALSE(find_box(world_centre + 20, world_centre));
    leave_pattern_set();
}

TEST_F(LoadModeOps, TheGenerateCountComesFromTheReply) {
    const std::pair<const char*, int32_t> cases[] = {
        {"", 1}, {"x", 1}, {"0", 0}, {"-5", -5}, {"12 more", 12}, {"  30", 30},
    };
    for (auto [reply, count] : cases) EXPECT_EQ(read_generate_count(reply), count) << reply;
}

TEST_F(LoadModeOps, GeneratingAdvancesThePatternAloneAndOnlyForPositiveCounts) {
    const Offsets blinker = {{-1, 0}, {0, 0}, {1, 0}};
    set_cell(ax, ay);
    universe.generation = 40;
    float_pattern(blinker, ax, ay);

    for (int32_t count : {0, -3}) {
        advance_pattern(count);
        EXPECT_EQ(loaded_pattern.generation, 0u) << count;
        EXPECT_EQ(pattern_cells(), cells_at(world_centre, world_centre, blinker)) << count;
    }

    advance_pattern(1);
    EXPECT_STREQ(message, "Generating: 0 steps left (type X to halt)");
    EXPECT_EQ(loaded_pattern.generation, 1u);
    EXPECT_EQ(pattern_cells(), cells_at(world_centre, world_centre, {{0, -1}, {0, 0}, {0, 1}}));

    advance_pattern(101);
    EXPECT_EQ(loaded_pattern.generation, 102u);
    EXPECT_EQ(pattern_cells(), cells_at(world_centre, world_centre, blinker));

    // The universe neither moved nor changed.
    EXPECT_EQ(universe.generation, 40u);
    EXPECT_EQ(live_cells(), cells_at(ax, ay, {{0, 0}}));
}

// The front end's poll answering "X typed" at its seventh question.
int polls_asked = 0;
bool halt_at_seventh_poll() { return ++polls_asked == 7; }

TEST_F(LoadModeOps, GeneratingStopsWhenThePollSaysXWasTyped) {
    float_pattern({{-1, 0}, {0, 0}, {1, 0}}, ax, ay);
    polls_asked = 0;
    halt_poll = halt_at_seventh_poll;
    advance_pattern(50);
    EXPECT_EQ(loaded_pattern.generation, 7u) << "asked after every generation, halted after the seventh";
    EXPECT_EQ(polls_asked, 7);
}

TEST_F(LoadModeOps, APatternThatDiesWhileGeneratedEndsLoadMode) {
    float_pattern({{0, 0}}, ax, ay);
    advance_pattern(20);  // the lone cell dies, its box retires
    EXPECT_FALSE(load_mode_on());
    EXPECT_TRUE(incorporate_pattern());
    EXPECT_EQ(script_length(), 0);
    EXPECT_TRUE(live_cells().empty());
}

// What the store holds of the active set, box by box in list order.
struct StoreBox {
    WorldCoord x, y;
    uint64_t cells;
    uint32_t idle;
    bool operator==(const StoreBox& o) const {
        return x == o.x && y == o.y && cells == o.cells && idle == o.idle;
    }
};

std::vector<StoreBox> store_boxes() {
    std::vector<StoreBox> boxes;
    for (const Box b : box_list()) boxes.push_back({box_x(b), box_y(b), box_cells(b), box_idle_generations(b)});
    return boxes;
}

std::ostream& operator<<(std::ostream& out, const StoreBox& b) {
    return out << "(" << b.x << "," << b.y << " cells " << std::hex << b.cells << std::dec << " idle " << b.idle
               << ")";
}

// Incorporation written out cell by cell: every pattern box in list order,
// every live cell row by row, set_cell where the placement takes it.
void incorporate_cell_by_cell() {
    const PlacementTransform p = loaded_pattern.placement;
    std::vector<std::pair<WorldCoord, WorldCoord>> targets;
    for (const Box b : pattern_box_list()) {
        if (box_idle_generations(b) != 0) continue;
        const WorldCoord x = box_x(b), y = box_y(b);
        for (int j = 0; j < 8; j++)
            for (int i = 0; i < 8; i++)
                if (box_cell(b, i, j)) targets.push_back({transform_x(p, x + i, y + j), transform_y(p, x + i, y + j)});
    }
    release_pattern_boxes();
    for (auto [x, y] : targets) set_cell(x, y);
}

// A scatter of cells over four by three boxes, a full box, lone cells on
// an edge and a corner, and a cell on its own.
void float_scatter(const PlacementTransform& placement) {
    enter_pattern_set(true);
    uint32_t seed = 12345;
    for (int k = 0; k < 300; k++) {
        seed = seed * 1103515245u + 12345u;
        set_cell(world_centre - 9 + (seed >> 8) % 32, world_centre - 4 + (seed >> 20) % 24);
    }
    for (int d = 0; d < 64; d++) set_cell(world_centre + 40 + d % 8, world_centre + 16 + d / 8);
    set_cell(world_centre + 63, world_centre + 7);
    set_cell(world_centre + 64, world_centre + 47);
    set_cell(world_centre + 200, world_centre + 200);  // alone: gone after a generation
    leave_pattern_set();
    loaded_pattern.placement = placement;
}

TEST_F(LoadModeOps, IncorporatingBoxByBoxMatchesCellByCell) {
    const int32_t matrices[8][4] = {{1, 0, 0, 1},  {0, -1, 1, 0}, {-1, 0, 0, -1}, {0, 1, -1, 0},
                                    {1, 0, 0, -1}, {0, 1, 1, 0},  {-1, 0, 0, 1},  {0, -1, -1, 0}};
    // Anchors on a box corner and off it in each direction, and across the
    // world's edge.
    const WorldCoord anchors[][2] = {{ax, ay},          {ax + 3, ay + 5},       {ax + 7, ay + 1},
                                     {ax + 1, ay + 7},  {ax + 4, ay},           {ax, ay + 6},
                                     {0xFFFFFFFDu, 2},  {0xFFFFFFF8u, 0xFFFFFFF8u}};
    for (const auto& m : matrices)
        for (const auto& anchor : anchors) {
            const PlacementTransform placement{anchor[0], anchor[1], m[0], m[1], m[2], m[3]};
            SCOPED_TRACE(::testing::Message() << "matrix " << m[0] << " " << m[1] << " " << m[2] << " " << m[3]
                                              << " anchor " << anchor[0] << "," << anchor[1]);
            // Universe cells where some pattern cells land, and one apart.
            auto start = [&] {
                clear_universe();
                for (int k = -12; k < 12; k += 5) set_cell(anchor[0] + k, anchor[1] + k);
                set_cell(ax + 1000, ay + 1000);
                float_scatter(placement);
                // A generation on: boxes made around the cells, and boxes
                // left empty (the lone cell's), which hold nothing to place.
                advance_pattern(1);
                loaded_pattern.placement = placement;
            };
            start();
            incorporate_cell_by_cell();
            const std::vector<StoreBox> expected = store_boxes();
            const uint32_t expected_count = universe.box_count;

            start();
            EXPECT_TRUE(incorporate_pattern());
            EXPECT_EQ(store_boxes(), expected);
            EXPECT_EQ(universe.box_count, expected_count);
            EXPECT_FALSE(load_mode_on());
        }
}

// The name starts afresh only when nothing lives in the universe; boxes
// left empty by deleted cells hold nothing.
TEST_F(LoadModeOps, TheNameRestartsOnlyForAnEmptyUniverse) {
    struct Case {
        const char* what;
        bool with_cell, cell_deleted;
        const char* name_after;
    } cases[] = {
        {"empty universe", false, false, ""},
        {"a live cell", true, false, " soup"},
        {"an emptied box", true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear_universe();
        if (c.with_cell) set_cell(world_centre, world_centre);
        if (c.cell_deleted) clear_cell(world_centre, world_centre);
        std::strcpy(pattern_name, " soup");
        restart_name_if_universe_empty();
        EXPECT_STREQ(pattern_name, c.name_after);
    }
}

}  // namespace
