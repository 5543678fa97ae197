#include <functional>
#include <random>
#include <set>
#include <string>

#include "engine/jump.h"
#include "engine/quadtree.h"
#include "engine_fixture.h"
#include "known_patterns.h"

namespace {

class Jump : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        saved_bound = jump_memory_bound;
        saved_budget = box_budget;
    }
    void TearDown() override {
        jump_memory_bound = saved_bound;
        box_budget = saved_budget;
        EngineTest::TearDown();
    }
    uint64_t saved_bound = 0;
    uint64_t saved_budget = 0;
};

Cells picture_at(const known_patterns::Offsets& offsets, WorldCoord x, WorldCoord y) {
    Cells cells;
    for (const auto& o : offsets) cells.emplace_back(x + o.first, y + o.second);
    return cells;
}

// A glider heading south-east, and the same turned to head the other ways.
const known_patterns::Offsets glider_south_east = known_patterns::picture({
    ".O.",
    "..O",
    "OOO",
});

known_patterns::Offsets turned(const known_patterns::Offsets& offsets, int sx, int sy) {
    known_patterns::Offsets out;
    for (const auto& o : offsets) out.emplace_back(sx * o.first, sy * o.second);
    return out;
}

Cells soup_at(WorldCoord x, WorldCoord y, int size, unsigned seed) {
    std::mt19937 random(seed);
    Cells cells;
    for (int dy = 0; dy < size; dy++)
        for (int dx = 0; dx < size; dx++)
            if (random() & 1) cells.emplace_back(x + dx, y + dy);
    return cells;
}

// The cells `generations` box steps make of `start`, under the current rule.
Cells box_stepped(const Cells& start, uint64_t generations) {
    init_universe();
    place(start);
    for (uint64_t g = 0; g < generations; g++) next_generation();
    return live_cells();
}

JumpResult jumped(const Cells& start, uint64_t generations, const JumpWatch* watch = nullptr) {
    init_universe();
    place(start);
    return jump_generations(generations, watch);
}

struct PatternCase {
    const char* name;
    Cells cells;
};

const PatternCase pattern_cases[] = {
    {"block, beehive, boat", [] {
         Cells c = picture_at(known_patterns::picture({"OO", "OO"}), 0x100, 0x100);
         for (const Cell& k : picture_at(known_patterns::picture({".OO.", "O..O", ".OO."}), 0x113, 0xFE)) c.push_back(k);
         for (const Cell& k : picture_at(known_patterns::picture({"OO.", "O.O", ".O."}), 0xF4, 0x10B)) c.push_back(k);
         return c;
     }()},
    {"blinker and toad across box edges", [] {
         Cells c = picture_at(known_patterns::picture({"OOO"}), 0x206, 0x207);
         for (const Cell& k : picture_at(known_patterns::picture({".OOO", "OOO."}), 0x21E, 0x1FF)) c.push_back(k);
         return c;
     }()},
    {"glider across the corner of the world", picture_at(glider_south_east, 0xFFFFFFF6, 0xFFFFFFF9)},
    {"glider across the left edge", picture_at(turned(glider_south_east, -1, 1), 5, 0x40000000)},
    {"glider across the top edge", picture_at(turned(glider_south_east, 1, -1), 0x40000003, 6)},
    {"glider across the right and bottom edges", picture_at(glider_south_east, 0xFFFFFFF3, 0x7FFFFFFF)},
    {"glider across the corner heading north-west", picture_at(turned(glider_south_east, -1, -1), 9, 4)},
    {"glider across the corner heading north-east", picture_at(turned(glider_south_east, 1, -1), 0xFFFFFFF8, 6)},
    {"glider across the corner heading south-west", picture_at(turned(glider_south_east, -1, 1), 6, 0xFFFFFFF8)},
    {"Gosper gun", picture_at(known_patterns::gosper_gun, 0x1003, 0x2005)},
    {"soup across the corner of the world", soup_at(0xFFFFFFF4, 0xFFFFFFF7, 20, 7)},
    {"soup away from the edges", soup_at(0x7FFFFFFB, 0x80000002, 24, 11)},
};

struct RuleCase {
    const char* rule;
    uint64_t longest;  // the counts tried stop here: some rules fill the plane
};

const RuleCase rule_cases[] = {
    {"23/3", 3000}, {"23/36", 3000}, {"34678/3678", 1100}, {"1/1", 130}, {"/3", 600}, {"023/3", 1100},
};

const uint64_t counts[] = {1,   2,   3,   4,   5,   7,   8,   9,    15,   16,   17,   31,   32,   33,  63,
                           64,  65,  100, 127, 128, 129, 255, 256,  257,  511,  512,  513,  1000, 1023, 1024,
                           1025, 2047, 2048, 2049, 3000};

TEST_F(Jump, GivesTheCellsOfTheBoxStepForPatternsRulesAndCounts) {
    for (const RuleCase& rule : rule_cases) {
        ASSERT_TRUE(set_rule(rule.rule));
        for (const PatternCase& pattern : pattern_cases) {
            // The box step's cells at every count, from one run.
            std::vector<Cells> expected;
            init_universe();
            place(pattern.cells);
            uint64_t generation = 0;
            for (uint64_t count : counts) {
                if (count > rule.longest) break;
                for (; generation < count; generation++) next_generation();
                expected.push_back(live_cells());
            }
            for (size_t i = 0; i < expected.size(); i++) {
                const JumpResult result = jumped(pattern.cells, counts[i]);
                ASSERT_EQ(result.outcome, JumpOutcome::Done);
                EXPECT_EQ(result.generations, counts[i]);
                EXPECT_EQ(universe.generation, counts[i]);
                ASSERT_EQ(live_cells(), expected[i])
                    << pattern.name << " under " << rule.rule << " after " << counts[i] << " generations";
            }
        }
    }
}

TEST_F(Jump, StartsFromTheGenerationCounterAndTakesJumpsInTurn) {
    const Cells gun = picture_at(known_patterns::gosper_gun, 0x80000000, 0x80000000);
    const Cells expected = box_stepped(gun, 700);
    init_universe();
    place(gun);
    for (int g = 0; g < 3; g++) next_generation();
    jump_generations(97);
    jump_generations(600);
    EXPECT_EQ(universe.generation, 700u);
    EXPECT_EQ(live_cells(), expected);
}

// A glider moves one cell along and one down every 4 generations; the world
// wraps every 2^32 cells, so 2^34 generations bring it back.
TEST_F(Jump, CountsOfTrillionsWrapAGliderAroundTheTorus) {
    const WorldCoord x = 0x12345670, y = 0x0FEDCBA8;
    const Cells glider = picture_at(glider_south_east, x, y);
    struct Case {
        uint64_t count;
        WorldCoord moved;  // along and down, modulo 2^32
    } cases[] = {
        {1ull << 40, 0},                     // 2^38 cells: 64 times round
        {(1ull << 40) + 20, 5},
        {1ull << 33, 0x80000000},            // half way round, both ways
        {(1ull << 34) - 4, 0xFFFFFFFF},      // one cell short of once round
        {largest_jump, 0},                   // 2^61 cells
        {(1ull << 36) + (1ull << 32) + 8, 0x40000002},
    };
    for (const Case& c : cases) {
        const JumpResult result = jumped(glider, c.count);
        EXPECT_EQ(result.outcome, JumpOutcome::Done);
        EXPECT_EQ(result.generations, c.count);
        EXPECT_EQ(universe.generation, static_cast<uint32_t>(c.count));
        EXPECT_EQ(live_cells(), shifted(glider, c.moved, c.moved)) << std::hex << c.count;
    }
}

TEST_F(Jump, LeavesBoxesAsAFreshlyLoadedUniverseHasThem) {
    show_cell_count = 1;
    const JumpResult result = jumped(picture_at(known_patterns::gosper_gun, 0x80000000, 0x80000000), 500);
    ASSERT_EQ(result.outcome, JumpOutcome::Done);
    uint32_t boxes = 0;
    uint64_t cells = 0;
    for (const Box b : box_list()) {
        boxes++;
        EXPECT_NE(box_cells(b), 0u);
        EXPECT_EQ(box_previous_cells(b), 0u);
        EXPECT_EQ(box_idle_generations(b), 0u);
        cells += cells_in(box_cells(b));
    }
    EXPECT_EQ(universe.box_count, boxes);
    EXPECT_EQ(universe.cell_count, cells);
    EXPECT_EQ(cells, live_cells().size());
    // The box step goes on from them as from any other boxes.
    const Cells jumped_cells = live_cells();
    next_generation();
    const Cells after = live_cells();
    EXPECT_EQ(after, box_stepped(jumped_cells, 1));
}

TEST_F(Jump, RefusesABirthOnZeroAndChangesNothing) {
    for (const char* rule : {"23/03", "/0", "012345678/012345678"}) {
        ASSERT_TRUE(set_rule(rule));
        const Cells glider = shifted(picture_at(glider_south_east, 0x100, 0x100), 0, 0);
        init_universe();
        place(glider);
        universe.generation = 5;
        const uint32_t boxes = universe.box_count;
        const JumpResult result = jump_generations(1000);
        EXPECT_EQ(result.outcome, JumpOutcome::Refused) << rule;
        EXPECT_EQ(result.generations, 0u);
        EXPECT_EQ(universe.generation, 5u);
        EXPECT_EQ(universe.box_count, boxes);
        EXPECT_EQ(live_cells(), glider);
    }
}

// What a watch saw: the progress reports, and how many looks the jump took
// before it was told to halt.
struct Watcher {
    explicit Watcher(int halt_at) : halt_at_look(halt_at) {}
    int halt_at_look;
    int looks = 0;
    std::vector<uint64_t> reported;
};

void report(uint64_t done, uint64_t, void* context) { static_cast<Watcher*>(context)->reported.push_back(done); }
bool halt_when_due(void* context) {
    Watcher* w = static_cast<Watcher*>(context);
    return ++w->looks >= w->halt_at_look;
}

TEST_F(Jump, AHaltLeavesTheBoxStepsCellsAtTheGenerationTheCounterShows) {
    // A huge count on a chaotic soup: the jump must look at the watch
    // inside its steps as well as between them.
    const Cells soup = soup_at(0x80000000, 0x80000000, 48, 3);
    for (int halt_at : {1, 2, 6}) {
        Watcher watcher(halt_at);
        const JumpWatch watch{report, halt_when_due, &watcher};
        init_universe();
        place(soup);
        universe.generation = 10;
        const JumpResult result = jump_generations(largest_jump - 1, &watch);
        ASSERT_EQ(result.outcome, JumpOutcome::Halted);
        EXPECT_EQ(watcher.looks, halt_at);
        ASSERT_LT(result.generations, 5000u);
        EXPECT_EQ(universe.generation, 10 + result.generations);
        if (!watcher.reported.empty()) {
            EXPECT_EQ(watcher.reported.back(), result.generations);
        }
        const Cells cells = live_cells();
        EXPECT_EQ(cells, box_stepped(soup, result.generations)) << "halted at look " << halt_at;
    }
}

// The first step of 2^4 generations of a soup of 256 x 256 cells works out
// tens of thousands of nodes: the first look comes inside it.
TEST_F(Jump, AHaltInsideTheFirstStepLeavesTheUniverseAsItWas) {
    const Cells soup = soup_at(0x80000000, 0x80000000, 256, 9);
    Watcher watcher(1);
    const JumpWatch watch{report, halt_when_due, &watcher};
    const JumpResult result = jumped(soup, 1ull << 62, &watch);
    EXPECT_EQ(result.outcome, JumpOutcome::Halted);
    EXPECT_EQ(result.generations, 0u);
    EXPECT_TRUE(watcher.reported.empty());
    EXPECT_EQ(universe.generation, 0u);
    EXPECT_EQ(live_cells(), shifted(soup, 0, 0));
}

TEST_F(Jump, ReportsProgressAfterEveryStepUpToTheCount) {
    Watcher watcher(1 << 30);
    const JumpWatch watch{report, halt_when_due, &watcher};
    const JumpResult result = jumped(picture_at(known_patterns::gosper_gun, 0x80000000, 0x80000000), 1000000, &watch);
    ASSERT_EQ(result.outcome, JumpOutcome::Done);
    ASSERT_FALSE(watcher.reported.empty());
    EXPECT_TRUE(std::is_sorted(watcher.reported.begin(), watcher.reported.end()));
    EXPECT_EQ(watcher.reported.back(), 1000000u);
    EXPECT_EQ(universe.generation, 1000000u);
}

// Bounds where the world fits but long steps do not (collected over and
// over, the results kept across a collection must still be right), and one
// below what the world's own nodes take (the box step then makes every
// generation).
TEST_F(Jump, ASmallMemoryBoundCollectsGarbageAndGivesTheSameCells) {
    struct Case {
        const char* name;
        Cells start;
        uint64_t bound;
        uint64_t count;
    } cases[] = {
        {"gun", picture_at(known_patterns::gosper_gun, 0x1003, 0x2005), uint64_t{32} << 10, 1500},
        {"soup", soup_at(0xFFFFFFF0, 0x20, 48, 5), uint64_t{96} << 10, 700},
        {"soup beyond the bound", soup_at(0xFFFFFFF0, 0x20, 48, 5), uint64_t{4} << 10, 700},
    };
    for (const Case& c : cases) {
        const Cells expected = box_stepped(c.start, c.count);
        jump_memory_bound = c.bound;
        const JumpResult result = jumped(c.start, c.count);
        ASSERT_EQ(result.outcome, JumpOutcome::Done);
        EXPECT_GT(result.collections, 0u) << c.name;
        EXPECT_EQ(universe.generation, c.count);
        EXPECT_EQ(live_cells(), expected) << c.name;
    }
}

// A budget of 1024 boxes holds about seven hundred of the gun's gliders.
// The jump stops at the last generation whose boxes fit.
TEST_F(Jump, StopsWhereTheCellsWouldOutgrowTheBoxBudget) {
    const Cells gun = picture_at(known_patterns::gosper_gun, 0x80000000, 0x80000000);
    box_budget = 1024;
    ASSERT_EQ(jump_box_limit(), 1024u);
    const JumpResult result = jumped(gun, 100000);
    ASSERT_EQ(result.outcome, JumpOutcome::Outgrown);
    ASSERT_GT(result.generations, 10000u);
    ASSERT_LT(result.generations, 30000u);
    EXPECT_EQ(universe.generation, result.generations);
    EXPECT_LE(universe.box_count, 1024u);
    const Cells reached = live_cells();
    EXPECT_EQ(reached, box_stepped(gun, result.generations));
    // One generation more takes more boxes than the bound holds.
    std::set<Cell> boxes;
    for (const Cell& c : box_stepped(reached, 1)) boxes.emplace(c.first & ~7u, c.second & ~7u);
    EXPECT_GT(boxes.size(), 1024u);
}

TEST_F(Jump, TheDefaultBoundIsAQuarterOfMemoryAtMostFourGigabytesUnlessTheEnvironmentSaysOtherwise) {
    struct Case {
        const char* variable;  // null: unset
        uint64_t physical;
        uint64_t bound;
    } cases[] = {
        {nullptr, 8ull << 30, 2ull << 30},
        {nullptr, 64ull << 30, 4ull << 30},
        {nullptr, 0, unknown_machine_jump_memory},
        {"300", 64ull << 30, 300ull << 20},
        {"0", 8ull << 30, 2ull << 30},
        {"lots", 8ull << 30, 2ull << 30},
        {"12MB", 8ull << 30, 2ull << 30},
    };
    for (const Case& c : cases) {
        if (c.variable) setenv("TAMSO_JUMP_MEMORY", c.variable, 1);
        else unsetenv("TAMSO_JUMP_MEMORY");
        EXPECT_EQ(default_jump_memory_bound(c.physical), c.bound) << (c.variable ? c.variable : "unset");
    }
    unsetenv("TAMSO_JUMP_MEMORY");
}

}  // namespace
