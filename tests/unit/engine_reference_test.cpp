// The production step against the plain transcription in
// reference_generation.h: the same universe built by the same operations in
// the engine's store and in the reference's own, each advanced by its own
// step, compared after every generation.
#include <random>
#include <unordered_map>

#include "engine_fixture.h"
#include "known_patterns.h"
#include "engine/step_kernel.h"
#include "reference_generation.h"

namespace {

// A box as seen from outside: its origin, cells, previous cells, idle count,
// and every neighbour link turned into the position of the linked box in
// the box list (-1 null, -2 not on the list). The order of the hash chains,
// the length of the free list and the count words are each store's own
// business and are not compared.
struct BoxRecord {
    WorldCoord x, y;
    uint64_t cells, previous;
    uint32_t idle_generations;
    int up, down, left, right;

    bool operator==(const BoxRecord& o) const {
        return x == o.x && y == o.y && cells == o.cells && previous == o.previous &&
               idle_generations == o.idle_generations && up == o.up && down == o.down && left == o.left &&
               right == o.right;
    }
};

std::ostream& operator<<(std::ostream& out, const BoxRecord& b) {
    out << std::hex << "(" << b.x << "," << b.y << ") cells " << b.cells << " previous " << b.previous << std::dec
        << " idle " << b.idle_generations << " links " << b.up << " " << b.down << " " << b.left << " " << b.right;
    return out;
}

struct Snapshot {
    std::vector<BoxRecord> boxes;  // in box-list order
    uint32_t box_count, generation, cell_count, change_count;
    uint32_t places_worked = 0;  // the production step's only: boxes its kernel worked out last
};

// The positions of a box list's members, and of the boxes its links name.
template <typename B>
struct ListPositions {
    std::unordered_map<const B*, int> at;
    explicit ListPositions(const std::vector<const B*>& list) {
        for (size_t i = 0; i < list.size(); i++) at[list[i]] = static_cast<int>(i);
    }
    int operator()(const B* b) const {
        if (b == nullptr) return -1;
        const auto it = at.find(b);
        return it == at.end() ? -2 : it->second;
    }
};

// The same for the engine's boxes, which are handles: by place.
struct PlacePositions {
    std::unordered_map<uint32_t, int> at;
    explicit PlacePositions(const std::vector<Box>& list) {
        for (size_t i = 0; i < list.size(); i++) at[list[i].place] = static_cast<int>(i);
    }
    int operator()(Box b) const {
        if (!b) return -1;
        const auto it = at.find(b.place);
        return it == at.end() ? -2 : it->second;
    }
};

// The one reader of the engine's store: the active set through the list
// walk, each box's origin, box_cells, box_previous_cells,
// box_idle_generations and links.
Snapshot production_snapshot() {
    const std::vector<Box> list = box_list();
    const PlacePositions index(list);
    Snapshot s;
    for (const Box b : list)
        s.boxes.push_back({box_x(b), box_y(b), box_cells(b), box_previous_cells(b), box_idle_generations(b),
                           index(box_up(b)), index(box_down(b)), index(box_left(b)), index(box_right(b))});
    s.box_count = universe.box_count;
    s.generation = universe.generation;
    s.cell_count = universe.cell_count;
    s.change_count = universe.change_count;
    s.places_worked = universe.arrays->places_worked;
    return s;
}

Snapshot reference_snapshot(const reference::Store& store) {
    std::vector<const reference::Box*> list;
    for (const reference::Box* b = store.live_boxes; b != nullptr; b = b->list_next) list.push_back(b);
    const ListPositions<reference::Box> index(list);
    Snapshot s;
    for (const reference::Box* b : list)
        s.boxes.push_back({b->x, b->y, reference::box_cells(b), reference::box_previous_cells(b), b->idle_generations,
                           index(b->up), index(b->down), index(b->left), index(b->right)});
    s.box_count = store.box_count;
    s.generation = store.generation;
    s.cell_count = store.cell_count;
    s.change_count = store.change_count;
    return s;
}

void expect_same(const Snapshot& production, const Snapshot& reference, const std::string& where) {
    ASSERT_EQ(production.boxes.size(), reference.boxes.size()) << where;
    for (size_t i = 0; i < production.boxes.size(); i++) {
        ASSERT_EQ(production.boxes[i], reference.boxes[i]) << where << " box " << i;
        for (int link : {production.boxes[i].up, production.boxes[i].down, production.boxes[i].left,
                         production.boxes[i].right})
            ASSERT_NE(link, -2) << where << " box " << i << " links a box off the list";
    }
    EXPECT_EQ(production.box_count, reference.box_count) << where;
    EXPECT_EQ(production.generation, reference.generation) << where;
    EXPECT_EQ(production.cell_count, reference.cell_count) << where;
    EXPECT_EQ(production.change_count, reference.change_count) << where;
}

// The operations of the scenarios on the engine's store, the active set
// (the universe, or the loaded pattern's boxes between enter_pattern and
// leave_pattern), stepped by the production step.
struct ProductionSide {
    void set(const Cells& cells) { place(cells); }
    void clear(const Cells& cells) {
        for (const Cell& c : cells) clear_cell(c.first, c.second);
    }
    void add_box(WorldCoord x, WorldCoord y, uint64_t cells) { add_box_cells(x, y, cells); }
    void set_box(WorldCoord x, WorldCoord y, uint64_t cells) { set_box_cells(x, y, cells); }
    void put_box(WorldCoord x, WorldCoord y, uint64_t cells) {
        if (const Box b = find_box(x, y)) put_box_cells(b, cells);
    }
    void forget(WorldCoord x, WorldCoord y) {
        if (const Box b = find_box(x, y)) forget_previous_state(b);
    }
    void enter_pattern(bool fresh) { enter_pattern_set(fresh); }
    void leave_pattern() { leave_pattern_set(); }
    void step() { next_generation(); }
    Snapshot snapshot() const { return production_snapshot(); }
};

// The same on the reference's store, cell by cell where the engine edits
// whole boxes, and a store of its own for the loaded pattern.
struct ReferenceSide {
    reference::Store world, pattern;
    reference::Store* active = &world;

    void set(const Cells& cells) {
        for (const Cell& c : cells) reference::set_cell(*active, c.first, c.second);
    }
    void clear(const Cells& cells) {
        for (const Cell& c : cells) reference::clear_cell(*active, c.first, c.second);
    }
    void add_box(WorldCoord x, WorldCoord y, uint64_t cells) {
        for (int i = 0; i < 64; i++)
            if ((cells >> i) & 1) reference::set_cell(*active, x + i % 8, y + i / 8);
    }
    void set_box(WorldCoord x, WorldCoord y, uint64_t cells) {
        reference::Box* b = reference::find_or_create_box(*active, x, y);
        b->idle_generations = 0;
        put_cells(b, cells);
    }
    void put_box(WorldCoord x, WorldCoord y, uint64_t cells) {
        if (reference::Box* b = reference::find_box(*active, x, y)) put_cells(b, cells);
    }
    void forget(WorldCoord x, WorldCoord y) {
        if (reference::Box* b = reference::find_box(*active, x, y)) reference::forget_previous_state(b);
    }
    void enter_pattern(bool fresh) {
        if (fresh) reference::clear(pattern);
        active = &pattern;
    }
    void leave_pattern() { active = &world; }
    void step() { reference::next_generation(*active); }
    Snapshot snapshot() const { return reference_snapshot(*active); }

    static void put_cells(reference::Box* b, uint64_t cells) {
        for (int i = 0; i < 64; i++) reference::box_put_cell(b, i % 8, i / 8, (cells >> i) & 1);
    }
};

// Every case runs once per kernel variant of the step; those the processor
// cannot run are skipped.
class AgainstReference : public EngineTest, public ::testing::WithParamInterface<KernelVariant> {
protected:
    void SetUp() override {
        if (!kernel_available(GetParam())) GTEST_SKIP() << kernel_name(GetParam()) << " is not available here";
        kernel_before = active_kernel();
        use_kernel(GetParam());
        EngineTest::SetUp();
    }
    void TearDown() override {
        if (IsSkipped()) return;
        EngineTest::TearDown();
        use_kernel(kernel_before);
    }

    // The operation done to each store, the engine's first.
    template <typename Operation>
    void on_both(Operation operation) {
        operation(production);
        operation(reference);
    }
    void step_both() {
        on_both([](auto& side) { side.step(); });
    }
    void expect_both_same(const std::string& where) {
        expect_same(production.snapshot(), reference.snapshot(), where);
    }
    // Both stores empty, the engine as at start-up, for the next scenario.
    void restart() {
        reset_engine();
        reference::clear(reference.world);
        reference::clear(reference.pattern);
    }

    KernelVariant kernel_before = KernelVariant::Portable;
    ProductionSide production;
    ReferenceSide reference;
};

TEST_P(AgainstReference, EveryFieldMatchesAfterEveryGeneration) {
    struct Scenario {
        const char* rule;
        Cell centre;
        int span;       // side of the square that receives cells
        int density;    // percent at the start
        int edits;      // set_cell/clear_cell calls between steps, at most
        int generations;
        bool edges_only = false;  // start with cells on the edges of scattered boxes
        bool any_order = false;   // start cells set in a random order, their boxes made out of order
    } scenarios[] = {
        {"23/3", {0, 0}, 40, 40, 6, 250},
        {"23/3", {0x80000004, 0x7FFFFFFC}, 64, 50, 0, 200},
        {"23/36", {0xFFFFFFF0, 0x10}, 24, 30, 12, 200},
        {"0238/357", {0x10, 0xFFFFFFF0}, 32, 35, 4, 150},
        {"12/034", {0, 0x80000000}, 16, 30, 3, 60},
        {"/2", {0x1234, 0x5678}, 24, 20, 20, 150},
        // Sparse: many lone boxes, so new corner boxes are created often.
        {"23/3", {0xFFFFFF00, 0x100}, 96, 4, 30, 120},
        {"1/1", {0x100, 0xFFFFFF00}, 64, 2, 10, 40},
        {"23/3", {0x80000000, 0x80000000}, 128, 40, 0, 30, true},
        // Large enough, and made out of order, for the step to lay its
        // arrays out by origin.
        {"23/3", {0x7FFFFF00, 0x80000100}, 1480, 45, 0, 24, false, true},
    };
    std::mt19937 random(2024);
    for (const Scenario& sc : scenarios) {
        restart();
        ASSERT_TRUE(set_rule(sc.rule));
        const WorldCoord x0 = sc.centre.first - sc.span / 2;
        const WorldCoord y0 = sc.centre.second - sc.span / 2;
        Cells start;
        for (int y = 0; y < sc.span; y++)
            for (int x = 0; x < sc.span; x++)
                if (static_cast<int>(random() % 100) < sc.density) {
                    const WorldCoord cx = x0 + x, cy = y0 + y;
                    const bool on_edge = (cx & 7) == 0 || (cx & 7) == 7 || (cy & 7) == 0 || (cy & 7) == 7;
                    const bool scattered = ((cx >> 3) + (cy >> 3)) % 3 == 0;
                    if (!sc.edges_only || (on_edge && scattered)) start.emplace_back(cx, cy);
                }
        if (sc.any_order) std::shuffle(start.begin(), start.end(), random);
        on_both([&](auto& side) { side.set(start); });
        for (int g = 1; g <= sc.generations; g++) {
            // Counting switched on and off, tracing now and then.
            show_cell_count = random() % 3 == 0;
            show_change_count = random() % 2 == 0;
            period_length = random() % 5 == 0 ? 7 : 0;
            Cells set, cleared;
            const int edits = sc.edits ? static_cast<int>(random() % (sc.edits + 1)) : 0;
            for (int e = 0; e < edits; e++) {
                const Cell c{x0 + random() % (2 * sc.span) - sc.span / 2, y0 + random() % (2 * sc.span) - sc.span / 2};
                (random() % 3 == 0 ? cleared : set).push_back(c);
            }
            on_both([&](auto& side) {
                side.set(set);
                side.clear(cleared);
                side.step();
            });
            expect_both_same(std::string(sc.rule) + " generation " + std::to_string(g));
            if (HasFatalFailure()) return;
        }
        period_length = 0;
    }
}

// The retirement of every box of a dying pattern, and the reuse of the free
// list afterwards, go the same way in both.
TEST_P(AgainstReference, DeathAndRebirthReuseBoxesAlike) {
    const Cells r_pentomino = {{0x101, 0x100}, {0x102, 0x100}, {0x100, 0x101}, {0x101, 0x101}, {0x101, 0x102}};
    on_both([&](auto& side) { side.set(r_pentomino); });
    for (int g = 1; g <= 1200; g++) {
        if (g == 300) {
            ASSERT_TRUE(set_rule("/"));  // everything dies
        }
        if (g == 320) {
            // Every box has been freed by now.
            ASSERT_EQ(production.snapshot().box_count, 0u);
            ASSERT_TRUE(set_rule("23/3"));
            on_both([&](auto& side) { side.set(shifted(r_pentomino, 0x400, 0)); });
        }
        show_cell_count = g % 2;
        step_both();
        expect_both_same("generation " + std::to_string(g));
        if (HasFatalFailure()) return;
    }
}

// Blocks inside the boxes of a large field need no links; then edge cells
// set in well over a thousand of them at once make that many boxes lack
// links in one step (more than the first pass puts in order by comparison,
// fewer than make it serve every box through the list), and their lookups
// and creations follow the list order.
TEST_P(AgainstReference, ManyBoxesLackingLinksAtOnceAreServedInListOrder) {
    constexpr uint32_t side = 160;  // boxes a side
    const WorldCoord x0 = 0xFFFFFC00, y0 = 0x200;
    Cells blocks;
    for (uint32_t j = 0; j < side; j++)
        for (uint32_t i = 0; i < side; i++)
            for (int d = 0; d < 4; d++) blocks.emplace_back(x0 + 8 * i + 3 + d % 2, y0 + 8 * j + 3 + d / 2);
    on_both([&](auto& side) { side.set(blocks); });
    std::mt19937 random(5);
    for (int g = 1; g <= 8; g++) {
        Cells edges;
        if (g % 3 == 1)
            for (int k = 0; k < 1300; k++) {
                const WorldCoord x = x0 + 8 * (random() % side), y = y0 + 8 * (random() % side);
                const uint32_t along = random() % 8, side_of_box = random() % 4;
                edges.emplace_back(x + (side_of_box < 2 ? along : 7 * (side_of_box - 2)),
                                   y + (side_of_box < 2 ? 7 * side_of_box : along));
            }
        on_both([&](auto& side) {
            side.set(edges);
            side.step();
        });
        expect_both_same("generation " + std::to_string(g));
        if (HasFatalFailure()) return;
    }
}

// The same in a set whose places no longer follow the list order: lone
// cells die and leave their boxes, which are freed, and boxes made after
// them take their places; then most boxes lack links at once, and are
// served in list order all the same.
TEST_P(AgainstReference, ManyBoxesLackingLinksInAChurnedSetAreServedInListOrder) {
    constexpr uint32_t side = 40;  // boxes a side of the field of blocks
    constexpr uint32_t lone = 150;  // too few freed places to be squeezed out
    const WorldCoord x0 = 0x10000, y0 = 0x20000;
    auto block_in_box = [](WorldCoord x, WorldCoord y, Cells& cells) {
        for (int d = 0; d < 4; d++) cells.emplace_back(x + 3 + d % 2, y + 3 + d / 2);
    };
    Cells start;
    for (uint32_t j = 0; j < side; j++)
        for (uint32_t i = 0; i < side; i++) block_in_box(x0 + 8 * i, y0 + 8 * j, start);
    for (uint32_t k = 0; k < lone; k++) start.emplace_back(x0 + 8 * k + 4, y0 - 0x1000 + 4);
    on_both([&](auto& side) { side.set(start); });
    Cells newcomers;
    for (uint32_t k = 0; k < lone; k++) block_in_box(x0 + 16 * k, y0 + 0x1000, newcomers);
    std::mt19937 random(7);
    for (int g = 1; g <= 24; g++) {
        Cells edges;
        if (g == 15)
            for (uint32_t j = 0; j < side; j++)
                for (uint32_t i = 0; i < side; i++)
                    if (random() % 4 != 0) edges.emplace_back(x0 + 8 * i + 7 * (random() % 2), y0 + 8 * j + random() % 8);
        on_both([&](auto& side) {
            if (g == 14) side.set(newcomers);
            side.set(edges);
            side.step();
        });
        expect_both_same("generation " + std::to_string(g));
        if (HasFatalFailure()) return;
    }
}

Cells picture_at(const known_patterns::Offsets& offsets, WorldCoord x, WorldCoord y) {
    Cells cells;
    for (const auto& o : offsets) cells.emplace_back(x + o.first, y + o.second);
    return cells;
}

Cells soup(WorldCoord x0, WorldCoord y0, int side, int density, std::mt19937& random) {
    Cells cells;
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++)
            if (static_cast<int>(random() % 100) < density) cells.emplace_back(x0 + x, y0 + y);
    return cells;
}

// Still lifes across box edges and corners, a blinker on a corner and a
// lone cell: under a rule without births their empty neighbours are freed
// after their eleventh empty step and created again at the head of the list.
Cells still_lifes_on_edges(WorldCoord x, WorldCoord y) {
    return {{x + 7, y + 7}, {x + 8, y + 7}, {x + 7, y + 8}, {x + 8, y + 8},                 // block on a corner
            {x + 32, y + 15}, {x + 33, y + 15}, {x + 32, y + 16}, {x + 33, y + 16},         // block on an edge
            {x + 47, y + 40}, {x + 47, y + 41}, {x + 47, y + 39},                           // blinker on an edge
            {x + 63, y + 63}, {x + 20, y + 50}};
}

// Long runs in which most boxes come to rest, so that what is known about
// unchanged boxes is used, and then upset: cells set and cleared, the
// pattern's boxes stepped in between, rule changes (births on 0 among
// them), every combination of the counting settings.
TEST_P(AgainstReference, SettledBoxesMatchThroughEditsSwapsAndRuleChanges) {
    struct RuleChange {
        int generation;
        const char* rule;
    };
    struct Scenario {
        const char* name;
        const char* rule;
        Cells (*start)(std::mt19937&);
        int generations;
        int edit_every;     // 0: no edits
        int pattern_every;  // 0: the pattern's boxes are never stepped
        std::vector<RuleChange> rule_changes;
    };
    const Scenario scenarios[] = {
        {"soup settling", "23/3", [](std::mt19937& r) { return soup(0xFFFFFFE4, 0x3C, 56, 40, r); }, 700, 97, 0,
         {}},
        {"soup with swaps and rules", "23/3", [](std::mt19937& r) { return soup(0x7FFFFFF0, 0x80000000, 40, 35, r); },
         500, 61, 45, {{250, "23/36"}, {300, "023/3"}, {330, "23/3"}, {420, "12345678/0"}, {424, "23/3"}}},
        {"gosper gun", "23/3", [](std::mt19937&) { return picture_at(known_patterns::gosper_gun, 0x1003, 0x2005); },
         400, 83, 0, {}},
        {"still lifes without births", "23/", [](std::mt19937&) { return still_lifes_on_edges(0x400, 0x400); }, 300,
         37, 29, {{200, "/0"}, {201, "23/"}, {240, "023/0"}, {243, "23/"}}},
        // At rest for long enough that whole steps are skipped, then rules
        // under which the same cells move.
        {"rest, then other rules", "23/3", [](std::mt19937&) { return still_lifes_on_edges(0xFFFFFFC0, 0x40); }, 260,
         0, 0, {{150, "34/34"}, {170, "23/3"}, {235, "0123/01"}, {238, "23/3"}}},
        {"ash and gliders", "23/3",
         [](std::mt19937& r) {
             Cells cells = soup(0x200, 0x200, 24, 45, r);
             for (const Cell& c : picture_at(known_patterns::r_pentomino, 0x260, 0x1F8)) cells.push_back(c);
             return cells;
         },
         600, 0, 70, {}},
    };
    std::mt19937 random(77);
    for (const Scenario& sc : scenarios) {
        restart();
        ASSERT_TRUE(set_rule(sc.rule));
        const Cells start = sc.start(random);
        on_both([&](auto& side) { side.set(start); });
        WorldCoord x_min = start.front().first, y_min = start.front().second;
        for (const Cell& c : start) {
            if (c.first - start.front().first < 0x80000000u) x_min = std::min(x_min, c.first);
            if (c.second - start.front().second < 0x80000000u) y_min = std::min(y_min, c.second);
        }
        bool pattern_started = false;
        for (int g = 1; g <= sc.generations; g++) {
            const std::string where = std::string(sc.name) + " generation " + std::to_string(g);
            for (const RuleChange& change : sc.rule_changes)
                if (change.generation == g) {
                    ASSERT_TRUE(set_rule(change.rule));
                }
            show_cell_count = g & 1;
            show_change_count = (g >> 1) & 1;
            period_length = (g >> 2) & 1 ? 5 : 0;
            Cells set, cleared;
            if (sc.edit_every != 0 && g % sc.edit_every == 0)
                for (int e = 0; e < 8; e++) {
                    const Cell c{x_min + random() % 72, y_min + random() % 72};
                    (e % 2 ? cleared : set).push_back(c);
                }
            const bool step_pattern = sc.pattern_every != 0 && g % sc.pattern_every == 0;
            Snapshot pattern_after[2];
            int world = 0;
            on_both([&](auto& side) {
                side.set(set);
                side.clear(cleared);
                if (step_pattern) {
                    side.enter_pattern(!pattern_started);
                    if (!pattern_started) side.set(picture_at(known_patterns::acorn, world_centre, world_centre));
                    for (int k = 0; k < 3; k++) side.step();
                    pattern_after[world++] = side.snapshot();
                    side.leave_pattern();
                }
                side.step();
            });
            pattern_started = pattern_started || step_pattern;
            if (step_pattern) expect_same(pattern_after[0], pattern_after[1], where + " (pattern)");
            expect_both_same(where);
            if (HasFatalFailure()) return;
        }
        period_length = 0;
    }
}

// Whole boxes given new cells at once, as loads, the jump and the file
// commands give them, and previous states forgotten, as the display asks:
// into moving boxes, boxes at rest, empty boxes and absent ones.
TEST_P(AgainstReference, WholeBoxEditsAndForgottenStatesMatch) {
    const auto beehive = known_patterns::picture({".OO.", "O..O", ".OO."});
    const WorldCoord x0 = 0x7FFFFF80, y0 = 0x80000040;  // box origins
    std::mt19937 random(31);
    const Cells start = soup(x0, y0, 40, 40, random);
    on_both([&](auto& side) { side.set(start); });
    // Beside the soup a field of beehives at rest, one in each box of a
    // 40 x 32 square, enough for the step to leave most boxes as they are.
    const WorldCoord fx = x0 + 96, fy = y0;
    Cells field;
    for (int j = 0; j < 32; j++)
        for (int i = 0; i < 40; i++)
            for (const Cell& c : picture_at(beehive, fx + 8 * i + 2, fy + 8 * j + 2)) field.push_back(c);
    on_both([&](auto& side) { side.set(field); });
    enum Edit { AddBox, SetBox, PutBox, Forget };
    uint32_t fewest_worked = UINT32_MAX, most_boxes = 0;
    for (int g = 1; g <= 300; g++) {
        show_cell_count = show_change_count = 1;
        for (int e = 0; g % 5 == 0 && e < 4; e++) {
            const bool in_field = random() % 2 == 0;
            const WorldCoord x = in_field ? fx + 8 * (random() % 40) : x0 - 8 + 8 * (random() % 8);
            const WorldCoord y = in_field ? fy + 8 * (random() % 32) : y0 - 8 + 8 * (random() % 8);
            const uint64_t some = (uint64_t{random()} << 32 | random()) & (uint64_t{random()} << 32 | random());
            const uint64_t cells = random() % 4 == 0 ? 0 : some;
            const Edit edit = static_cast<Edit>(random() % 4);
            on_both([&](auto& side) {
                if (edit == AddBox) side.add_box(x, y, cells);
                if (edit == SetBox) side.set_box(x, y, cells);
                if (edit == PutBox) side.put_box(x, y, cells);
                if (edit == Forget) side.forget(x, y);
            });
        }
        if (g % 5 == 0) expect_both_same("edits before generation " + std::to_string(g));
        // Now and then a resting box's previous cells forgotten, nothing else.
        if (g % 7 == 3) {
            const WorldCoord x = fx + 8 * (random() % 40), y = fy + 8 * (random() % 32);
            on_both([&](auto& side) { side.forget(x, y); });
        }
        step_both();
        const Snapshot now = production.snapshot();
        expect_same(now, reference.snapshot(), "generation " + std::to_string(g));
        if (HasFatalFailure()) return;
        fewest_worked = std::min(fewest_worked, now.places_worked);
        most_boxes = std::max(most_boxes, now.box_count);
    }
    EXPECT_LE(4 * fewest_worked, most_boxes);
}

// What happens to a universe between two steps of a skipping scenario.
struct Event {
    int generation;  // before this step
    enum Kind { Set, Clear, Rule, CountOn, CountOff } kind;
    Cell cell = {0, 0};
    const char* rule = nullptr;
};

// Boxes left as they are while the step works out the few near a change:
// each scenario settles, and while it rests most boxes must be skipped;
// then something happens that the skipping must not miss. The two worlds
// are compared after every generation, with the counters on unless a
// scenario turns them off.
TEST_P(AgainstReference, SkippedBoxesFollowTheReference) {
    using known_patterns::picture;
    const auto block = picture({"OO", "OO"});
    const auto glider = picture({".O.", "..O", "OOO"});
    const auto blinker = picture({"O", "O", "O"});
    const auto beehive = picture({".OO.", "O..O", ".OO."});
    const auto beacon = picture({"OO..", "OO..", "..OO", "..OO"});
    const WorldCoord x = 0x40000000, y = 0x40000000;  // a box's origin
    struct Scenario {
        const char* name;
        Cells start;
        int generations;
        std::vector<Event> events;
    };
    auto joined = [](std::initializer_list<Cells> parts) {
        Cells all;
        for (const Cells& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    // Blocks and a beehive that rest from the second step on, in boxes of
    // their own and across box edges.
    const Cells ash = joined({picture_at(block, x + 3, y + 3), picture_at(block, x + 39, y + 7),
                              picture_at(beehive, x + 20, y + 30), picture_at(blinker, x + 50, y + 20),
                              picture_at(block, x + 60, y + 63)});
    // Resting company for every scenario, far away: a field of beehives,
    // which rest under 2/3 too, one inside each box of a 40 x 30 square,
    // without which the scenarios would be too few boxes for the step to
    // leave any as they are.
    Cells field;
    for (int j = 0; j < 30; j++)
        for (int i = 0; i < 40; i++)
            for (const Cell& c : picture_at(beehive, x + 0x10000 + 8 * i + 2, y + 8 * j + 2)) field.push_back(c);
    // Beehives and blinkers, which rest under 2/3 as under 23/3.
    Cells hives_and_blinkers;
    for (int i = 0; i < 40; i++)
        for (const Cell& c : picture_at(i % 2 ? beehive : blinker, x + 0x800 + 16 * (i % 8), y + 16 * (i / 8)))
            hives_and_blinkers.push_back(c);
    const Scenario scenarios[] = {
        // The glider passes two cells from the block's corner, through the
        // block's box and the boxes around it, and flies on.
        {"still life beside a glider",
         joined({picture_at(block, x + 12, y + 12), picture_at(glider, x, y + 6)}), 90, {}},
        // A block in a box's corner: the three empty boxes its cells touch
        // are freed after eleven steps while its own box rests, and made
        // again by the step after.
        {"still life whose empty neighbours come and go", picture_at(block, x + 6, y + 6), 40, {}},
        // The blinker's top cell reaches the box above in one phase only:
        // that box, empty, is freed after eleven steps and made again by the
        // phase after.
        {"blinker whose neighbour box comes and goes", picture_at(blinker, x + 4, y), 60, {}},
        // A lone cell that dies at once, and a block cut to three cells
        // that grows back: the box comes back to what it was, and must not
        // be taken for one that rests.
        {"edits into resting boxes", ash, 80,
         {{20, Event::Set, {x + 7, y + 0}},
          {30, Event::Clear, {x + 3, y + 3}},
          {45, Event::Set, {x + 40, y + 20}},
          {45, Event::Set, {x + 41, y + 20}},
          {46, Event::Clear, {x + 40, y + 20}},
          {60, Event::Set, {x + 63, y + 62}}}},
        // Rules under which the resting boxes move, and back. A beacon in
        // its six-cell phase becomes its eight-cell phase under 2/3 as under
        // 23/3, but not the other way round: the step after must not take
        // its box for one that rests.
        {"rule changes while boxes rest", joined({ash, picture_at(beacon, x + 98, y + 2), hives_and_blinkers}), 90,
         {{20, Event::Rule, {}, "2/3"},
          {23, Event::Rule, {}, "34/34"},
          {26, Event::Rule, {}, "23/3"},
          {40, Event::Rule, {}, "23/36"},
          {50, Event::Rule, {}, "0123/01"},
          {52, Event::Rule, {}, "23/3"},
          {70, Event::Rule, {}, "2/3"}}},
        // Counting off while the boxes rest and an edit is made, then on.
        {"counting switched on mid-run", ash, 70,
         {{1, Event::CountOff},
          {25, Event::Set, {x + 30, y + 10}},
          {30, Event::CountOn},
          {40, Event::CountOff},
          {41, Event::CountOn}}},
    };
    for (const Scenario& sc : scenarios) {
        restart();
        on_both([&](auto& side) {
            side.set(sc.start);
            side.set(field);
        });
        bool counting = true;
        uint32_t fewest_worked = UINT32_MAX, most_boxes = 0;
        for (int g = 1; g <= sc.generations; g++) {
            const std::string where = std::string(sc.name) + " generation " + std::to_string(g);
            for (const Event& e : sc.events) {
                if (e.generation != g) continue;
                if (e.kind == Event::CountOn || e.kind == Event::CountOff) counting = e.kind == Event::CountOn;
                if (e.kind == Event::Rule) {
                    ASSERT_TRUE(set_rule(e.rule));
                }
                on_both([&](auto& side) {
                    if (e.kind == Event::Set) side.set({e.cell});
                    if (e.kind == Event::Clear) side.clear({e.cell});
                });
            }
            show_cell_count = show_change_count = counting;
            step_both();
            const Snapshot now = production.snapshot();
            expect_same(now, reference.snapshot(), where);
            if (HasFatalFailure()) return;
            fewest_worked = std::min(fewest_worked, now.places_worked);
            most_boxes = std::max(most_boxes, now.box_count);
        }
        // The scenario did rest: some step worked out at most a quarter of
        // the boxes.
        EXPECT_LE(4 * fewest_worked, most_boxes) << sc.name;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKernel, AgainstReference, ::testing::ValuesIn(kernel_variants),
                         [](const ::testing::TestParamInfo<KernelVariant>& info) {
                             return std::string(kernel_name(info.param));
                         });

}  // namespace
