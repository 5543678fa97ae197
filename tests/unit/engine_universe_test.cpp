#include "engine_fixture.h"

namespace {

class BoxStore : public EngineTest {};

BoxArrays& active() { return *universe.arrays; }

std::vector<uint32_t> no_places;

// The chain head of an origin, found as a lookup finds it: the place is on
// exactly one chain, so the head whose walk meets it.
uint32_t chain_holding(const BoxArrays& a, uint32_t p) {
    for (uint32_t h = 0; h < a.heads.size(); h++)
        for (uint32_t q = a.heads[h]; q != missing_place; q = a.chain[q])
            if (q == p) return h;
    return UINT32_MAX;
}

uint32_t chain_length(const BoxArrays& a, uint32_t head) {
    uint32_t n = 0;
    for (uint32_t q = a.heads[head]; q != missing_place; q = a.chain[q]) n++;
    return n;
}

// What box_arrays.h promises of a set, and the box list of the active set
// newest first, each box found where it lies.
void expect_store_consistent() {
    const BoxArrays& a = active();
    const uint32_t n = a.place_count();
    for_each_column(const_cast<BoxArrays&>(a), [n](const auto& column) { ASSERT_EQ(column.size(), n); });
    EXPECT_EQ(a.serials[missing_place], 0u);
    EXPECT_EQ(a.cells[missing_place], 0u);
    uint32_t boxes = 0, chained = 0;
    for (uint32_t h = 0; h < a.heads.size(); h++) chained += chain_length(a, h);
    EXPECT_EQ(chained, n - 1) << "every place but 0 on one chain";
    for (uint32_t p = 1; p < n; p++) {
        const PlaceLinks& l = a.links[p];
        if (!a.holds_box(p)) {
            EXPECT_EQ(a.cells[p] | a.previous[p], 0u) << "free place " << p;
            EXPECT_EQ(l.up | l.down | l.left | l.right, missing_place) << "free place " << p;
            continue;
        }
        boxes++;
        const WorldCoord x = origin_x(a.origins[p]), y = origin_y(a.origins[p]);
        EXPECT_EQ((x | y) & 7, 0u);
        EXPECT_EQ(find_box(x + 5, y + 3), (Box{universe.arrays, p}));
        // Links come in pairs and join adjacent boxes.
        if (l.up != missing_place) {
            EXPECT_EQ(a.links[l.up].down, p);
            EXPECT_EQ(a.origins[l.up], origin_of(x, y - 8));
        }
        if (l.left != missing_place) {
            EXPECT_EQ(a.links[l.left].right, p);
            EXPECT_EQ(a.origins[l.left], origin_of(x - 8, y));
        }
        if (l.down != missing_place) {
            EXPECT_EQ(a.links[l.down].up, p);
        }
        if (l.right != missing_place) {
            EXPECT_EQ(a.links[l.right].left, p);
        }
        auto has = [](uint32_t q) { return q != missing_place; };
        const int bits = (has(l.up) ? touches_up : 0) | (has(l.down) ? touches_down : 0) |
                         (has(l.left) ? touches_left : 0) | (has(l.right) ? touches_right : 0) |
                         (has(a.links[l.left].up) ? touches_up_left : 0) |
                         (has(a.links[l.left].down) ? touches_down_left : 0) |
                         (has(a.links[l.right].up) ? touches_up_right : 0) |
                         (has(a.links[l.right].down) ? touches_down_right : 0);
        EXPECT_EQ(a.link_bits[p], bits) << "place " << p;
    }
    EXPECT_EQ(boxes, universe.box_count);
    EXPECT_EQ(boxes + a.free_places, n - 1);
    const std::vector<Box> list = box_list();
    ASSERT_EQ(list.size(), boxes);
    for (size_t k = 1; k < list.size(); k++) EXPECT_GT(a.serials[list[k - 1].place], a.serials[list[k].place]);
}

TEST_F(BoxStore, CellLayoutIsOneByteARowLowBitLeftmost) {
    struct Case {
        int dx, dy;
        uint64_t cells;
    } cases[] = {
        {0, 0, 0x1}, {7, 0, 0x80}, {0, 1, 0x100}, {7, 3, 0x80000000u}, {0, 4, 1ull << 32}, {3, 5, 1ull << 43},
        {7, 7, 1ull << 63},
    };
    for (const Case& c : cases) {
        reset_engine();
        set_cell(0x1000 + c.dx, 0x2000 + c.dy);
        const Box b = find_box(0x1000, 0x2000);
        ASSERT_TRUE(b);
        EXPECT_EQ(box_x(b), 0x1000u);
        EXPECT_EQ(box_y(b), 0x2000u);
        EXPECT_EQ(box_cells(b), c.cells) << c.dx << "," << c.dy;
        EXPECT_TRUE(cell_alive(0x1000 + c.dx, 0x2000 + c.dy).live);
        box_put_cell(b, c.dx, c.dy, 0);
        EXPECT_EQ(box_cells(b), 0u);
    }
}

// Box origins in one row that share a chain of the active set.
std::vector<WorldCoord> same_chain_columns(WorldCoord y, int n) {
    std::vector<WorldCoord> columns;
    const BoxArrays& a = active();
    set_cell(0x3000, y);
    const uint32_t chain = chain_holding(a, find_box(0x3000, y).place);
    reset_engine();
    for (WorldCoord x = 0x3000; static_cast<int>(columns.size()) < n; x += 8) {
        set_cell(x, y);
        if (chain_holding(a, find_box(x, y).place) == chain) columns.push_back(x);
        reset_engine();
    }
    return columns;
}

TEST_F(BoxStore, BoxesAreListedNewestFirstAndChainsAreSeparatedByOrigin) {
    const std::vector<WorldCoord> columns = same_chain_columns(0x6000, 3);
    const Cells cells = {{columns[0], 0x6000}, {columns[1], 0x6000}, {columns[2], 0x6000}};
    place(cells);
    EXPECT_EQ(universe.box_count, 3u);
    for (const Cell& c : cells) {
        const Box b = find_box(c.first + 3, c.second + 5);
        ASSERT_TRUE(b);
        EXPECT_EQ(box_x(b), c.first);
        EXPECT_EQ(box_y(b), c.second);
    }
    EXPECT_FALSE(find_box(columns[0], 0x6008));
    const std::vector<Cell> newest_first = {cells[2], cells[1], cells[0]};
    EXPECT_EQ(box_origins(), newest_first);
    expect_store_consistent();
}

// A row of boxes a million cells wide, and a square block of boxes: the
// heads grow with the box count and every chain stays short.
TEST_F(BoxStore, TheChainHeadsGrowWithTheBoxCount) {
    struct Case {
        const char* name;
        uint32_t columns, rows;
    } cases[] = {{"row", 131072, 1}, {"square", 256, 256}};
    for (const Case& c : cases) {
        reset_engine();
        for (uint32_t j = 0; j < c.rows; j++)
            for (uint32_t i = 0; i < c.columns; i++) set_cell(world_centre + 8 * i, world_centre + 8 * j);
        ASSERT_EQ(universe.box_count, c.columns * c.rows) << c.name;
        const BoxArrays& a = active();
        EXPECT_GE(3 * a.heads.size(), universe.box_count) << c.name;
        uint32_t longest = 0;
        for (uint32_t h = 0; h < a.heads.size(); h++) longest = std::max(longest, chain_length(a, h));
        EXPECT_LE(longest, 12u) << c.name;
        expect_store_consistent();
    }
}

TEST_F(BoxStore, NeighbouringCoordinatesAcrossTheCentreAndTheSeamGetSeparateBoxes) {
    set_cell(0x7FFFFFFF, 0x100);
    set_cell(0x80000000, 0x100);
    set_cell(0xFFFFFFFF, 0xFFFFFFFF);
    set_cell(0, 0);
    ASSERT_EQ(universe.box_count, 4u);
    EXPECT_EQ(box_x(find_box(0x7FFFFFFF, 0x100)), 0x7FFFFFF8u);
    EXPECT_EQ(box_x(find_box(0x80000000, 0x100)), 0x80000000u);
    EXPECT_EQ(box_x(find_box(0xFFFFFFFF, 0xFFFFFFFF)), 0xFFFFFFF8u);
    EXPECT_EQ(box_y(find_box(0xFFFFFFFF, 0xFFFFFFFF)), 0xFFFFFFF8u);
    EXPECT_EQ(box_x(find_box(7, 7)), 0u);
    expect_store_consistent();
}

TEST_F(BoxStore, SetCellOnALiveCellOnlyResetsTheIdleCount) {
    set_cell(0x40, 0x40);
    const Box b = find_box(0x40, 0x40);
    b.set->idle[b.place] = 7;
    set_cell(0x40, 0x40);
    EXPECT_EQ(box_idle_generations(b), 0u);
    EXPECT_EQ(box_cells(b), 1u);
    EXPECT_EQ(universe.box_count, 1u);
    b.set->idle[b.place] = 5;
    clear_cell(0x40, 0x40);
    EXPECT_EQ(box_idle_generations(b), 5u);
    EXPECT_EQ(box_cells(b), 0u);
    EXPECT_EQ(universe.box_count, 1u);
}

TEST_F(BoxStore, ClearCellNeverCreatesABox) {
    clear_cell(0x10, 0x10);
    EXPECT_EQ(universe.box_count, 0u);
    EXPECT_TRUE(box_list().empty());
    EXPECT_EQ(cell_alive(0x10, 0x10).box_exists, false);
    // Also where a freed box's place waits on its chain.
    set_cell(0x14, 0x14);
    for (int i = 0; i < 11; i++) next_generation();
    ASSERT_EQ(universe.box_count, 0u);
    ASSERT_EQ(active().free_places, 1u);
    clear_cell(0x10, 0x10);
    EXPECT_EQ(cell_alive(0x10, 0x10).box_exists, false);
    EXPECT_EQ(universe.box_count, 0u);
    EXPECT_TRUE(box_list().empty());
    expect_store_consistent();
}

TEST_F(BoxStore, CellAliveTellsABoxWithADeadCellFromNoBox) {
    set_cell(0x100, 0x100);
    CellState in_box = cell_alive(0x101, 0x100);
    EXPECT_TRUE(in_box.box_exists);
    EXPECT_FALSE(in_box.live);
    CellState no_box = cell_alive(0x108, 0x100);
    EXPECT_FALSE(no_box.box_exists);
    EXPECT_FALSE(no_box.live);
}

TEST_F(BoxStore, CellInRectIncludesItsBoundsAndWrapsRoundTheEdge) {
    set_cell(0xFFFFFFF9, 0x10);
    const Box b = find_box(0xFFFFFFF9, 0x10);
    struct Case {
        WorldCoord xmin, ymin, xmax, ymax;
        bool inside;
    } cases[] = {
        {0, 0, 0xFFFFFFFF, 0xFFFFFFFF, true},
        {0xFFFFFFF9, 0x10, 0xFFFFFFF9, 0x10, true},
        {0xFFFFFFFA, 0x10, 0xFFFFFFFF, 0x10, false},
        {0, 0, 0xFFFFFFF8, 0xFFFF, false},
        {0, 0x11, 0xFFFFFFFF, 0x20, false},
        // Across the world's edge: from the first corner right and down.
        {0xFFFFFFF0, 0xFFFFFFF0, 0x5, 0x10, true},
        {0xFFFFFFFA, 0x10, 0x5, 0x10, false},
        {0x5, 0x10, 0xFFFFFFF0, 0x10, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(box_cell_in_rect(b, 1, 0, c.xmin, c.ymin, c.xmax, c.ymax) != 0, c.inside)
            << std::hex << c.xmin << " " << c.xmax;
    EXPECT_EQ(box_cell_in_rect(b, 2, 0, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF), 0u);
}

// Five boxes on one chain: the freed one, first, middle or last on it, is
// no longer found, the others still are, and made again it comes back to
// its own place, the newest of the list, with nothing of before.
TEST_F(BoxStore, AFreedBoxMadeAgainTakesBackItsPlace) {
    const std::vector<WorldCoord> columns = same_chain_columns(0x3000, 5);
    for (int which : {0, 2, 4}) {
        reset_engine();
        for (WorldCoord x : columns) set_cell(x, 0x3000);
        const Box victim = find_box(columns[which], 0x3000);
        put_box_cells(victim, 0x8100);
        free_box(victim);
        EXPECT_EQ(universe.box_count, 4u);
        EXPECT_FALSE(find_box(columns[which], 0x3000));
        for (WorldCoord x : columns) {
            if (x != columns[which]) {
                EXPECT_TRUE(find_box(x, 0x3000));
            }
        }
        expect_store_consistent();
        const Box again = find_or_create_box(columns[which], 0x3000);
        EXPECT_EQ(again, victim);
        EXPECT_EQ(box_cells(again) | box_previous_cells(again), 0u);
        EXPECT_EQ(box_idle_generations(again), 0u);
        EXPECT_EQ(box_list().front(), again);
        EXPECT_EQ(active().free_places, 0u);
        expect_store_consistent();
    }
}

// Boxes freed: squeezed out when they are enough to pay, and every box
// keeps its origin, cells, links and order either way.
TEST_F(BoxStore, SqueezingKeepsEveryBoxWithItsOriginCellsAndOrder) {
    struct Case {
        uint32_t boxes, freed_every;
        bool squeezed;
    } cases[] = {{24, 3, false}, {400, 2, true}};
    for (const Case& c : cases) {
        reset_engine();
        for (WorldCoord i = 0; i < c.boxes; i++) {
            set_cell(0x1000 + 8 * i, 0x2000 + 16 * (i / 2));
            set_cell(0x1000 + 8 * i + (i & 7), 0x2000 + 16 * (i / 2) + 1);
        }
        next_generation();  // links the boxes around
        for (WorldCoord i = 0; i < c.boxes; i += c.freed_every)
            free_box(find_box(0x1000 + 8 * i, 0x2000 + 16 * (i / 2)));
        std::vector<std::pair<Origin, uint64_t>> before;
        for (Box b : box_list()) before.push_back({origin_of(box_x(b), box_y(b)), box_cells(b)});
        compact_and_lay_out(no_places);
        EXPECT_EQ(active().free_places == 0, c.squeezed) << c.boxes;
        std::vector<std::pair<Origin, uint64_t>> after;
        for (Box b : box_list()) after.push_back({origin_of(box_x(b), box_y(b)), box_cells(b)});
        EXPECT_EQ(after, before) << c.boxes;
        expect_store_consistent();
    }
}

// Placement policy: where a box's place is is the store's choice for the
// cache, seen by no user; this pins that choice and changes with it. In a
// set that fits in the cache new boxes take the places of freed ones, the
// last freed first, and still come first in the list.
TEST_F(BoxStore, NewBoxesTakeFreedPlacesAndKeepTheListOrder) {
    std::vector<Box> boxes;
    for (WorldCoord i = 0; i < 40; i++) {
        set_cell(0x1000 + 8 * i, 0x2000);
        boxes.push_back(find_box(0x1000 + 8 * i, 0x2000));
    }
    const uint32_t freed_first = boxes[5].place, freed_last = boxes[30].place;
    free_box(boxes[5]);
    free_box(boxes[30]);
    set_cell(0x9000, 0x9000);
    set_cell(0x9008, 0x9000);
    set_cell(0x9010, 0x9000);
    EXPECT_EQ(find_box(0x9000, 0x9000).place, freed_last);
    EXPECT_EQ(find_box(0x9008, 0x9000).place, freed_first);
    EXPECT_EQ(active().place_count(), 42u);  // the third one came at the end
    EXPECT_EQ(box_list().front(), find_box(0x9010, 0x9000));
    EXPECT_FALSE(find_box(0x1000 + 8 * 5, 0x2000));
    expect_store_consistent();
}

// Placement policy, as above: in a larger set a box created where one was
// freed takes its place, which keeps the places in the order of their
// origins; any other new box comes at the end.
TEST_F(BoxStore, BeyondTheCacheOnlyABoxCreatedAgainTakesAFreedPlace) {
    const uint32_t n = boxes_in_cache + 8;
    for (uint32_t i = 0; i < n; i++) set_cell(8 * i, 0x100);
    ASSERT_EQ(active().out_of_order, 0u);
    const Box first = find_box(8 * 100, 0x100);
    const Box second = find_box(8 * 200, 0x100);
    free_box(first);
    free_box(second);
    set_cell(8 * 500000, 0x100);  // nowhere freed
    set_cell(8 * 200, 0x100);
    set_cell(8 * 100, 0x100);
    EXPECT_EQ(find_box(8 * 100, 0x100), first);
    EXPECT_EQ(find_box(8 * 200, 0x100), second);
    EXPECT_EQ(find_box(8 * 500000, 0x100).place, n + 1);
    EXPECT_EQ(active().out_of_order, 0u);
    EXPECT_EQ(box_list().front(), find_box(8 * 100, 0x100));
    expect_store_consistent();
}

// Placement policy, as above. A larger set made in a steady order, as a
// soup makes it (in each row of boxes every ninth comes after the rest of
// its row), is left as it is by the step while few of its places are free;
// made out of order, or with many boxes freed (and some made elsewhere), it
// is laid out by origin.
TEST_F(BoxStore, ALargeSetMadeOutOfOrderIsLaidOutByOrigin) {
    const uint32_t columns = 512, rows = boxes_in_cache / columns + 8;
    auto fill = [&](bool steady, uint32_t freed_every) {
        reset_engine();
        for (uint32_t row = 0; row < rows; row++) {
            for (uint32_t pass = 0; pass < 2; pass++)
                for (uint32_t i = 0; i < columns; i++) {
                    // Out of order, the columns of a row come scattered.
                    const uint32_t column = steady ? i : (i * 389) % columns;
                    if ((column % 9 == 4) == (pass == 1)) set_cell(8 * column, 8 * row);
                }
        }
        for (uint32_t row = 0; row < rows; row++)
            for (uint32_t i = row % freed_every; i < columns; i += freed_every) free_box(find_box(8 * i, 8 * row));
        for (uint32_t row = 0; row < rows; row += 5) set_cell(8 * columns + 8 * row, 8 * row);
    };
    fill(true, 16);
    ASSERT_LT(active().out_of_order, universe.box_count / 4);
    const PlaceColumn<Origin> origins = active().origins;
    const uint32_t free_places = active().free_places;
    compact_and_lay_out(no_places);
    EXPECT_EQ(active().free_places, free_places);
    EXPECT_EQ(0, std::memcmp(origins.data(), active().origins.data(), origins.size() * sizeof(Origin)));
    expect_store_consistent();

    // Squeezed, both are laid out: the steady one with few places moving
    // up among the many that move down, the other anyhow.
    for (bool steady : {true, false}) {
        fill(steady, 7);
        ASSERT_EQ(active().out_of_order > universe.box_count / 4, !steady);
        compact_and_lay_out(no_places);
        const BoxArrays& a = active();
        EXPECT_EQ(a.free_places, 0u);
        EXPECT_EQ(a.out_of_order, 0u);
        for (uint32_t p = 2; p < a.place_count(); p++) ASSERT_LT(a.origins[p - 1], a.origins[p]) << "place " << p;
        expect_store_consistent();
    }
}

// Serials run out after 2^32 boxes: they are numbered again, in order.
TEST_F(BoxStore, SerialsNumberedAgainKeepTheListOrder) {
    for (WorldCoord i = 0; i < 6; i++) set_cell(0x1000 + 8 * i, 0x2000);
    free_box(find_box(0x1008, 0x2000));
    const std::vector<Cell> before = box_origins();
    active().next_serial = 0xFFFFFFFEu;
    for (WorldCoord i = 0; i < 3; i++) set_cell(0x5000 + 8 * i, 0x2000);
    EXPECT_LT(active().next_serial, 16u);
    std::vector<Cell> expected = {{0x5010, 0x2000}, {0x5008, 0x2000}, {0x5000, 0x2000}};
    expected.insert(expected.end(), before.begin(), before.end());
    EXPECT_EQ(box_origins(), expected);
    expect_store_consistent();
    next_generation();
    expect_store_consistent();
}

TEST_F(BoxStore, FreeingNullsTheNeighboursLinks) {
    // A plus of boxes: the centre's cells touch all four sides.
    place({{0x800, 0x800}, {0x807, 0x800}, {0x800, 0x807}, {0x7F8, 0x800}, {0x800, 0x7F8}, {0x808, 0x800},
           {0x800, 0x808}});
    next_generation();
    const Box p = find_box(0x800, 0x800);
    ASSERT_TRUE(p);
    const Box r = box_right(p), d = box_down(p), l = box_left(p), u = box_up(p);
    ASSERT_TRUE(r && d && l && u);
    free_box(p);
    EXPECT_FALSE(box_left(r));
    EXPECT_FALSE(box_right(l));
    EXPECT_FALSE(box_down(u));
    EXPECT_FALSE(box_up(d));
    expect_store_consistent();
}

// A soup whose boxes come and go: links made and undone keep the links in
// pairs and the link bits right, in a set small enough to reuse its places
// for other origins.
TEST_F(BoxStore, LinksAndLinkBitsFollowBoxesComingAndGoing) {
    uint32_t state = 12345;
    for (WorldCoord y = 0; y < 48; y++)
        for (WorldCoord x = 0; x < 48; x++) {
            state = state * 1103515245u + 12345u;
            if ((state >> 16) % 100 < 40) set_cell(0xFFFFFFE8 + x, 0xFFFFFFE8 + y);
        }
    bool freed = false;
    for (int g = 0; g < 80; g++) {
        next_generation();
        freed = freed || active().free_places != 0;
        expect_store_consistent();
        if (HasFailure()) return;
    }
    EXPECT_TRUE(freed);
}

TEST_F(BoxStore, ClearUniverseZeroesCountersAndEmptiesBothSets) {
    set_cell(0x24, 0x24);
    place({{0x903, 0x903}, {0x904, 0x903}, {0x903, 0x904}, {0x904, 0x904}});
    enter_pattern_set(true);
    set_cell(0x10, 0x10);
    leave_pattern_set();
    ASSERT_TRUE(pattern_loaded());
    universe.generation = 3;
    universe.cell_count = 5;
    universe.change_count = 9;
    clear_universe();
    EXPECT_EQ(universe.box_count, 0u);
    EXPECT_EQ(universe.generation, 0u);
    EXPECT_EQ(universe.cell_count, 0u);
    EXPECT_EQ(universe.change_count, 9u);
    EXPECT_TRUE(box_list().empty());
    EXPECT_FALSE(find_box(0x900, 0x900));
    EXPECT_FALSE(pattern_loaded());
    EXPECT_TRUE(pattern_box_list().empty());
    EXPECT_EQ(boxes_allocated(), 0u);
    set_cell(0x4444, 0x4444);
    const Box b = find_box(0x4444, 0x4444);
    EXPECT_EQ(box_idle_generations(b), 0u);
    EXPECT_EQ(box_previous_cells(b), 0u);
    EXPECT_EQ(box_cells(b), uint64_t{1} << 36);
    expect_store_consistent();
}

TEST_F(BoxStore, ThePatternSetIsSeparateFromTheUniverse) {
    set_cell(0x100, 0x100);
    universe.generation = 42;
    universe.cell_count = 1;
    const Box universe_box = find_box(0x100, 0x100);

    enter_pattern_set(true);
    EXPECT_EQ(universe.box_count, 0u);
    EXPECT_EQ(universe.generation, 0u);
    EXPECT_FALSE(find_box(0x100, 0x100));
    set_cell(0x80000000, 0x80000000);
    set_cell(0x80000001, 0x80000000);
    set_cell(0x80000002, 0x80000000);
    next_generation();
    leave_pattern_set();

    EXPECT_EQ(universe.box_count, 1u);
    EXPECT_EQ(universe.generation, 42u);
    EXPECT_EQ(universe.cell_count, 1u);
    EXPECT_EQ(box_list(), std::vector<Box>{universe_box});
    EXPECT_EQ(find_box(0x100, 0x100), universe_box);
    EXPECT_FALSE(find_box(0x80000000, 0x80000000));
    EXPECT_EQ(loaded_pattern.generation, 1u);
    EXPECT_EQ(loaded_pattern.box_count, pattern_box_list().size());
    uint32_t walked = 0;
    for_each_pattern_box([&walked](Box) { walked++; });
    EXPECT_EQ(walked, loaded_pattern.box_count);

    // Back to the pattern: its cells (a vertical blinker now) and chains.
    enter_pattern_set(false);
    EXPECT_EQ(universe.generation, 1u);
    EXPECT_TRUE(cell_alive(0x80000001, 0x7FFFFFFF).live);
    EXPECT_TRUE(cell_alive(0x80000001, 0x80000001).live);
    EXPECT_FALSE(cell_alive(0x80000000, 0x80000000).live);
    EXPECT_FALSE(find_box(0x100, 0x100));
    next_generation();
    leave_pattern_set();
    EXPECT_EQ(loaded_pattern.generation, 2u);
    EXPECT_EQ(universe.generation, 42u);

    clear_universe();
    EXPECT_FALSE(pattern_loaded());
}

// The pattern handed over newest first, each box with its origin and its
// cells (none for a box that ended a step empty), and its set empty after.
TEST_F(BoxStore, DrainingThePatternHandsOverEveryBoxNewestFirst) {
    enter_pattern_set(true);
    for (uint32_t i = 0; i < 40000; i++) set_cell(8 * i + (i & 7), 0x800 + (i % 5));
    set_cell(0x100000, 0x100000);
    clear_cell(0x100000, 0x100000);
    next_generation();  // the lone-cell rows die out; the last box ends empty
    std::vector<std::pair<Origin, uint64_t>> expected;
    for (Box b : box_list())
        expected.push_back({origin_of(box_x(b), box_y(b)), box_idle_generations(b) == 0 ? box_cells(b) : 0});
    leave_pattern_set();
    std::vector<std::pair<Origin, uint64_t>> handed;
    drain_pattern_boxes(
        [](WorldCoord x, WorldCoord y, uint64_t cells, void* context) {
            static_cast<std::vector<std::pair<Origin, uint64_t>>*>(context)->push_back({origin_of(x, y), cells});
        },
        &handed);
    EXPECT_EQ(handed, expected);
    EXPECT_FALSE(pattern_loaded());
    EXPECT_TRUE(pattern_box_list().empty());
}

}  // namespace
