#include "engine_fixture.h"

namespace {

class BoxStore : public EngineTest {};

// The print of a box in its chain (0 to 15), found as the store looks boxes
// up: the one print whose count a lookup of its origin tests; -1 for none.
int chain_print(const Box* b) {
    const uint32_t chain = box_hash(b->x, b->y);
    const ChainPrints all = universe.chain_prints[chain];
    for (int print = 0; print < 16; print++) {
        universe.chain_prints[chain] = 1u << 2 * print;
        const bool found = find_box(b->x, b->y) == b;
        universe.chain_prints[chain] = all;
        if (found) return print;
    }
    return -1;
}

// Both lists of the active set are consistent: every back link points to the
// member before, every box sits in the chain of its hash, box_count agrees.
void expect_lists_consistent() {
    uint32_t n = 0;
    const Box* before = nullptr;
    for (const Box* b = universe.live_boxes; b != nullptr; b = b->list_next, n++) {
        if (before != nullptr) {
            EXPECT_EQ(b->list_prev, before);
        }
        before = b;
        EXPECT_EQ(find_box(b->x, b->y), b);
    }
    EXPECT_EQ(n, universe.box_count);
    // Each box has its place in the arrays, and the list is the places by
    // falling serial; a free place holds no box.
    const BoxArrays& a = universe.arrays;
    uint32_t placed = 0;
    for (BoxLink id : a.ids) placed += id != no_link;
    EXPECT_EQ(placed, universe.box_count);
    EXPECT_EQ(placed + a.free_place_count, a.ids.size() - 1);
    const Box* newer = nullptr;
    for (const Box* b = universe.live_boxes; b != nullptr; b = b->list_next) {
        EXPECT_EQ(linked_box(link_to(b)), b);
        ASSERT_LT(b->entry, a.ids.size());
        EXPECT_EQ(a.ids[b->entry], b->id);
        EXPECT_EQ(a.origins[b->entry], b->x | static_cast<uint64_t>(b->y) << 32);
        if (newer != nullptr) {
            EXPECT_LT(a.serials[b->entry], a.serials[newer->entry]);
        }
        newer = b;
    }
    for (const auto* column : {&a.cells, &a.previous, &a.origins})
        EXPECT_EQ(column->size(), a.ids.size());
    EXPECT_EQ(a.serials.size(), a.ids.size());
    uint32_t chained = 0;
    ASSERT_EQ(universe.chain_prints.size(), universe.hash_table.size());
    for (size_t i = 0; i < universe.hash_table.size(); i++) {
        const Box* prev = nullptr;
        // Each chain's print counts are those of its boxes, up to three.
        uint32_t counts[16] = {};
        for (const Box* b = universe.hash_table[i]; b != nullptr; b = b->hash_next) {
            const int print = chain_print(b);
            ASSERT_GE(print, 0) << "chain " << i;
            counts[print]++;
        }
        ChainPrints prints = 0;
        for (int print = 0; print < 16; print++) prints |= std::min(counts[print], 3u) << 2 * print;
        EXPECT_EQ(universe.chain_prints[i], prints) << "chain " << i;
        for (const Box* b = universe.hash_table[i]; b != nullptr; b = b->hash_next, chained++) {
            EXPECT_EQ(box_hash(b->x, b->y), static_cast<uint32_t>(i));
            if (prev != nullptr) {
                EXPECT_EQ(b->hash_prev, prev);
            }
            prev = b;
        }
    }
    EXPECT_EQ(chained, universe.box_count);
}

TEST_F(BoxStore, CellLayoutIsOneByteARowLowBitLeftmost) {
    struct Case {
        int dx, dy;
        uint32_t lo, hi;
    } cases[] = {
        {0, 0, 0x1, 0},          {7, 0, 0x80, 0},         {0, 1, 0x100, 0},
        {7, 3, 0x80000000u, 0},  {0, 4, 0, 0x1},          {3, 5, 0, 0x800},
        {7, 7, 0, 0x80000000u},
    };
    for (const Case& c : cases) {
        reset_engine();
        set_cell(0x1000 + c.dx, 0x2000 + c.dy);
        Box* b = find_box(0x1000, 0x2000);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->x, 0x1000u);
        EXPECT_EQ(b->y, 0x2000u);
        EXPECT_EQ(b->live_lo, c.lo) << c.dx << "," << c.dy;
        EXPECT_EQ(b->live_hi, c.hi) << c.dx << "," << c.dy;
        EXPECT_TRUE(cell_alive(0x1000 + c.dx, 0x2000 + c.dy).live);
        box_put_cell(b, c.dx, c.dy, 0);
        EXPECT_EQ(b->live_lo | b->live_hi, 0u);
    }
}

// Box origins in one row that share a chain of the active table.
std::vector<WorldCoord> same_chain_columns(WorldCoord y, int n) {
    std::vector<WorldCoord> columns;
    const uint32_t chain = box_hash(0x3000, y);
    for (WorldCoord x = 0x3000; static_cast<int>(columns.size()) < n; x += 8)
        if (box_hash(x, y) == chain) columns.push_back(x);
    return columns;
}

TEST_F(BoxStore, BoxesAreListedNewestFirstAndChainsAreSeparatedByOrigin) {
    const std::vector<WorldCoord> columns = same_chain_columns(0x6000, 3);
    const Cells cells = {{columns[0], 0x6000}, {columns[1], 0x6000}, {columns[2], 0x6000}};
    place(cells);
    EXPECT_EQ(universe.box_count, 3u);
    for (const Cell& c : cells) {
        Box* b = find_box(c.first + 3, c.second + 5);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->x, c.first);
        EXPECT_EQ(b->y, c.second);
    }
    EXPECT_EQ(find_box(columns[0], 0x6008), nullptr);
    const std::vector<Cell> newest_first = {cells[2], cells[1], cells[0]};
    EXPECT_EQ(box_origins(), newest_first);
    // The chain is newest first too.
    const Box* head = universe.hash_table[box_hash(columns[0], 0x6000)];
    EXPECT_EQ(head, find_box(cells[2].first, cells[2].second));
    EXPECT_EQ(head->hash_next->hash_next, find_box(cells[0].first, cells[0].second));
    expect_lists_consistent();
}

// A row of boxes a million cells wide, and a square block of boxes: the
// table grows with the box count and every chain stays short.
TEST_F(BoxStore, TheHashTableGrowsWithTheBoxCount) {
    struct Case {
        const char* name;
        uint32_t columns, rows;
    } cases[] = {{"row", 131072, 1}, {"square", 256, 256}};
    for (const Case& c : cases) {
        reset_engine();
        for (uint32_t j = 0; j < c.rows; j++)
            for (uint32_t i = 0; i < c.columns; i++) set_cell(world_centre + 8 * i, world_centre + 8 * j);
        ASSERT_EQ(universe.box_count, c.columns * c.rows) << c.name;
        EXPECT_GE(3 * universe.hash_table.size(), universe.box_count) << c.name;
        size_t longest = 0;
        for (const Box* head : universe.hash_table) {
            size_t length = 0;
            for (const Box* b = head; b != nullptr; b = b->hash_next) length++;
            longest = std::max(longest, length);
        }
        EXPECT_LE(longest, 8u) << c.name;
        expect_lists_consistent();
    }
}

TEST_F(BoxStore, NeighbouringCoordinatesAcrossTheCentreAndTheSeamGetSeparateBoxes) {
    set_cell(0x7FFFFFFF, 0x100);
    set_cell(0x80000000, 0x100);
    set_cell(0xFFFFFFFF, 0xFFFFFFFF);
    set_cell(0, 0);
    ASSERT_EQ(universe.box_count, 4u);
    EXPECT_EQ(find_box(0x7FFFFFFF, 0x100)->x, 0x7FFFFFF8u);
    EXPECT_EQ(find_box(0x80000000, 0x100)->x, 0x80000000u);
    EXPECT_EQ(find_box(0xFFFFFFFF, 0xFFFFFFFF)->x, 0xFFFFFFF8u);
    EXPECT_EQ(find_box(0xFFFFFFFF, 0xFFFFFFFF)->y, 0xFFFFFFF8u);
    EXPECT_EQ(find_box(7, 7)->x, 0u);
}

TEST_F(BoxStore, SetCellOnALiveCellOnlyResetsTheIdleCount) {
    set_cell(0x40, 0x40);
    Box* b = find_box(0x40, 0x40);
    b->idle_generations = 7;
    set_cell(0x40, 0x40);
    EXPECT_EQ(b->idle_generations, 0u);
    EXPECT_EQ(b->live_lo, 1u);
    EXPECT_EQ(universe.box_count, 1u);
    b->idle_generations = 5;
    clear_cell(0x40, 0x40);
    EXPECT_EQ(b->idle_generations, 5u);
    EXPECT_EQ(b->live_lo, 0u);
    EXPECT_EQ(universe.box_count, 1u);
}

TEST_F(BoxStore, ClearCellNeverCreatesABox) {
    clear_cell(0x10, 0x10);
    EXPECT_EQ(universe.box_count, 0u);
    EXPECT_EQ(universe.live_boxes, nullptr);
    EXPECT_EQ(cell_alive(0x10, 0x10).box_exists, false);
    // Also with boxes waiting on the free list.
    set_cell(0x14, 0x14);
    for (int i = 0; i < 11; i++) next_generation();
    ASSERT_NE(universe.free_boxes, nullptr);
    clear_cell(0x10, 0x10);
    EXPECT_EQ(universe.box_count, 0u);
    EXPECT_EQ(universe.live_boxes, nullptr);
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
    Box* b = find_box(0xFFFFFFF9, 0x10);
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

TEST_F(BoxStore, FreeingHeadMiddleAndTailKeepsBothListsConsistent) {
    // Five boxes, all in the same chain: freeing the list head is freeing
    // the chain head, and so on.
    for (int which : {0, 2, 4}) {
        reset_engine();
        std::vector<Box*> boxes;
        for (WorldCoord x : same_chain_columns(0x3000, 5)) {
            set_cell(x, 0x3000);
            boxes.push_back(find_box(x, 0x3000));
        }
        // newest first: the list head is boxes[4]
        Box* victim = boxes[4 - which];
        free_box(victim);
        EXPECT_EQ(universe.box_count, 4u);
        EXPECT_EQ(universe.free_boxes, victim);
        EXPECT_EQ(find_box(victim->x, victim->y), nullptr);
        expect_lists_consistent();
    }
}

// A chain counts up to three boxes of one print; freeing one of more than
// that counts them again, so the count stays exact down to none.
TEST_F(BoxStore, FreeingBoxesOfACrowdedPrintCountsThemAgain) {
    std::vector<Box*> by_print[16];
    for (WorldCoord x : same_chain_columns(0x5000, 96)) {
        set_cell(x, 0x5000);
        Box* b = find_box(x, 0x5000);
        by_print[chain_print(b)].push_back(b);
    }
    const std::vector<Box*>* crowded = &by_print[0];
    for (const std::vector<Box*>& boxes : by_print)
        if (boxes.size() > crowded->size()) crowded = &boxes;
    ASSERT_GE(crowded->size(), 5u);
    expect_lists_consistent();
    for (Box* b : *crowded) {
        free_box(b);
        expect_lists_consistent();
    }
}

// A third of the boxes freed: squeezed out when they are enough to pay, and
// every box keeps its origin, links and order either way. When it is worth
// squeezing is placement policy (see below); the rest holds under any.
TEST_F(BoxStore, CompactingTheArraysKeepsEveryOriginWithItsBox) {
    struct Case {
        uint32_t boxes;
        bool squeezed;
    } cases[] = {{24, false}, {400, true}};
    for (const Case& c : cases) {
        reset_engine();
        std::vector<Box*> boxes;
        for (WorldCoord i = 0; i < c.boxes; i++) {
            set_cell(0x1000 + 8 * i, 0x2000 + 16 * i);
            boxes.push_back(find_box(0x1000 + 8 * i, 0x2000 + 16 * i));
        }
        for (size_t i = 0; i < boxes.size(); i += 3) free_box(boxes[i]);
        compact_box_arrays();
        EXPECT_EQ(universe.arrays.ids.size() - 1, c.squeezed ? universe.box_count : c.boxes) << c.boxes;
        expect_lists_consistent();
    }
}

// Placement policy: where a box's record goes is the store's choice for
// the cache, seen by no user; this pins that choice and changes with it.
// In a set that fits in the cache new boxes take the places of freed ones,
// the last freed first, and still come first in the list.
TEST_F(BoxStore, NewBoxesTakeFreedPlacesAndKeepTheListOrder) {
    std::vector<Box*> boxes;
    for (WorldCoord i = 0; i < 40; i++) {
        set_cell(0x1000 + 8 * i, 0x2000);
        boxes.push_back(find_box(0x1000 + 8 * i, 0x2000));
    }
    const uint32_t freed_first = boxes[5]->entry, freed_last = boxes[30]->entry;
    free_box(boxes[5]);
    free_box(boxes[30]);
    set_cell(0x9000, 0x9000);
    set_cell(0x9008, 0x9000);
    set_cell(0x9010, 0x9000);
    EXPECT_EQ(find_box(0x9000, 0x9000)->entry, freed_last);
    EXPECT_EQ(find_box(0x9008, 0x9000)->entry, freed_first);
    EXPECT_EQ(universe.arrays.ids.size(), 42u);  // the third one came at the end
    EXPECT_EQ(universe.live_boxes, find_box(0x9010, 0x9000));
    expect_lists_consistent();
}

// Placement policy: where a box's record goes is the store's choice for
// the cache, seen by no user; this pins that choice and changes with it.
// In a larger set a box created where one was freed takes its place, which
// keeps the places in the order of their origins; any other new box comes
// at the end.
TEST_F(BoxStore, BeyondTheCacheABoxCreatedAgainTakesItsOldPlace) {
    const uint32_t n = boxes_in_cache + 8;
    for (uint32_t i = 0; i < n; i++) set_cell(8 * i, 0x100);
    ASSERT_EQ(universe.arrays.out_of_order, 0u);
    Box* first = find_box(8 * 100, 0x100);
    Box* second = find_box(8 * 200, 0x100);
    const uint32_t first_place = first->entry, second_place = second->entry;
    free_box(first);
    free_box(second);
    set_cell(8 * 500000, 0x100);  // nowhere freed
    set_cell(8 * 200, 0x100);
    set_cell(8 * 100, 0x100);
    EXPECT_EQ(find_box(8 * 100, 0x100)->entry, first_place);
    EXPECT_EQ(find_box(8 * 200, 0x100)->entry, second_place);
    EXPECT_EQ(find_box(8 * 500000, 0x100)->entry, n + 1);
    EXPECT_EQ(universe.arrays.out_of_order, 0u);
    EXPECT_EQ(universe.live_boxes, find_box(8 * 100, 0x100));
    expect_lists_consistent();
}

// Placement policy: where a box's record goes is the store's choice for
// the cache, seen by no user; this pins that choice and changes with it.
// A larger set made in a steady order, as a soup makes it (in each row of
// boxes every ninth comes after the rest of its row), is left as it is by
// the step while few of its places are free; made out of order, or with
// many boxes freed (and some made elsewhere), it is laid out by origin.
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
    ASSERT_LT(universe.arrays.out_of_order, universe.box_count / 4);
    const PlaceColumn<uint64_t> origins = universe.arrays.origins;
    const uint32_t free_places = universe.arrays.free_place_count;
    compact_and_lay_out();
    EXPECT_EQ(universe.arrays.free_place_count, free_places);
    EXPECT_TRUE(std::equal(origins.begin(), origins.end(), universe.arrays.origins.begin(),
                           universe.arrays.origins.end()));
    expect_lists_consistent();

    // Squeezed, both are laid out: the steady one with few places moving
    // up among the many that move down, the other anyhow.
    for (bool steady : {true, false}) {
        fill(steady, 7);
        ASSERT_EQ(universe.arrays.out_of_order > universe.box_count / 4, !steady);
        compact_and_lay_out();
        const BoxArrays& a = universe.arrays;
        EXPECT_EQ(a.free_place_count, 0u);
        EXPECT_EQ(a.out_of_order, 0u);
        for (size_t e = 2; e < a.origins.size(); e++) ASSERT_LT(a.origins[e - 1], a.origins[e]) << "entry " << e;
        expect_lists_consistent();
    }
}

// Serials run out after 2^32 boxes: they are numbered again, in order.
TEST_F(BoxStore, SerialsNumberedAgainKeepTheListOrder) {
    for (WorldCoord i = 0; i < 6; i++) set_cell(0x1000 + 8 * i, 0x2000);
    free_box(find_box(0x1008, 0x2000));
    universe.arrays.next_serial = 0xFFFFFFFEu;
    for (WorldCoord i = 0; i < 3; i++) set_cell(0x5000 + 8 * i, 0x2000);
    EXPECT_LT(universe.arrays.next_serial, 16u);
    expect_lists_consistent();
    // The first pass serves lacking boxes by serial, newest first: the
    // order of the boxes it creates shows the serials still follow the list.
    next_generation();
    expect_lists_consistent();
}

TEST_F(BoxStore, FreeingNullsTheNeighboursLinks) {
    place({{0x800, 0x800}, {0x808, 0x800}, {0x800, 0x808}, {0x7F8, 0x800}, {0x800, 0x7F8}});
    Box* p = find_box(0x800, 0x800);
    Box* r = find_box(0x808, 0x800);
    Box* d = find_box(0x800, 0x808);
    Box* l = find_box(0x7F8, 0x800);
    Box* u = find_box(0x800, 0x7F8);
    p->right = link_to(r), r->left = link_to(p), p->down = link_to(d), d->up = link_to(p);
    p->left = link_to(l), l->right = link_to(p), p->up = link_to(u), u->down = link_to(p);
    free_box(p);
    EXPECT_EQ(r->left, no_link);
    EXPECT_EQ(l->right, no_link);
    EXPECT_EQ(u->down, no_link);
    EXPECT_EQ(d->up, no_link);
    expect_lists_consistent();
}

// The link bits of every box as its links and its neighbours' links give
// them, and the links the records show once written.
void expect_link_bits_and_records_follow_the_links() {
    const BoxArrays& a = universe.arrays;
    auto has = [](uint32_t entry) { return entry != missing_entry; };
    for (uint32_t e = 1; e < a.ids.size(); e++) {
        if (a.ids[e] == no_link) continue;
        const EntryLinks& l = a.links[e];
        const int bits = (has(l.up) ? touches_up : 0) | (has(l.down) ? touches_down : 0) |
                         (has(l.left) ? touches_left : 0) | (has(l.right) ? touches_right : 0) |
                         (has(a.links[l.left].up) ? touches_up_left : 0) |
                         (has(a.links[l.left].down) ? touches_down_left : 0) |
                         (has(a.links[l.right].up) ? touches_up_right : 0) |
                         (has(a.links[l.right].down) ? touches_down_right : 0);
        ASSERT_EQ(a.link_bits[e], bits) << "entry " << e;
    }
    sync_box_records();
    for (const Box* b = universe.live_boxes; b != nullptr; b = b->list_next) {
        const EntryLinks& l = a.links[b->entry];
        ASSERT_EQ(b->up, a.ids[l.up]);
        ASSERT_EQ(b->down, a.ids[l.down]);
        ASSERT_EQ(b->left, a.ids[l.left]);
        ASSERT_EQ(b->right, a.ids[l.right]);
        if (Box* up = linked_box(b->up)) {
            ASSERT_EQ(up->down, b->id);
        }
        if (Box* right = linked_box(b->right)) {
            ASSERT_EQ(right->left, b->id);
        }
    }
}

// A soup whose boxes come and go: links made and undone keep the link bits
// and, once written, the records right.
TEST_F(BoxStore, LinkBitsAndRecordsFollowTheLinks) {
    uint32_t state = 12345;
    for (WorldCoord y = 0; y < 48; y++)
        for (WorldCoord x = 0; x < 48; x++) {
            state = state * 1103515245u + 12345u;
            if ((state >> 16) % 100 < 40) set_cell(0xFFFFFFE8 + x, 0xFFFFFFE8 + y);
        }
    for (int g = 0; g < 80; g++) {
        next_generation();
        expect_link_bits_and_records_follow_the_links();
        if (HasFatalFailure()) return;
    }
    EXPECT_NE(universe.free_boxes, nullptr);
}

TEST_F(BoxStore, ClearUniverseZeroesCountersAndKeepsTheFreeListForReuse) {
    // A lone cell whose box retires, beside a block that stays.
    set_cell(0x24, 0x24);
    place({{0x903, 0x903}, {0x904, 0x903}, {0x903, 0x904}, {0x904, 0x904}});
    for (int i = 0; i < 11; i++) next_generation();
    ASSERT_EQ(universe.box_count, 1u);
    Box* retired = universe.free_boxes;
    ASSERT_NE(retired, nullptr);
    ASSERT_EQ(retired->list_next, nullptr);
    universe.cell_count = 5;
    universe.change_count = 9;
    clear_universe();
    EXPECT_EQ(universe.box_count, 0u);
    EXPECT_EQ(universe.generation, 0u);
    EXPECT_EQ(universe.cell_count, 0u);
    EXPECT_EQ(universe.change_count, 9u);
    EXPECT_EQ(universe.live_boxes, nullptr);
    EXPECT_EQ(find_box(0x900, 0x900), nullptr);
    // The one box retired before is still waiting and comes back zeroed.
    ASSERT_EQ(universe.free_boxes, retired);
    set_cell(0x4444, 0x4444);
    Box* b = find_box(0x4444, 0x4444);
    EXPECT_EQ(b, retired);
    EXPECT_EQ(universe.free_boxes, nullptr);
    EXPECT_EQ(b->idle_generations, 0u);
    EXPECT_EQ(b->prev_lo | b->prev_hi, 0u);
    EXPECT_EQ(b->up, no_link);
    EXPECT_EQ(b->live_lo, 0u);
    EXPECT_EQ(b->live_hi, 1u << 4);
    expect_lists_consistent();
}

TEST_F(BoxStore, ThePatternSetIsSeparateFromTheUniverse) {
    set_cell(0x100, 0x100);
    universe.generation = 42;
    universe.cell_count = 1;
    Box* universe_box = find_box(0x100, 0x100);

    enter_pattern_set(true);
    EXPECT_EQ(universe.box_count, 0u);
    EXPECT_EQ(universe.generation, 0u);
    EXPECT_EQ(find_box(0x100, 0x100), nullptr);
    set_cell(0x80000000, 0x80000000);
    set_cell(0x80000001, 0x80000000);
    set_cell(0x80000002, 0x80000000);
    next_generation();
    leave_pattern_set();

    EXPECT_EQ(universe.box_count, 1u);
    EXPECT_EQ(universe.generation, 42u);
    EXPECT_EQ(universe.cell_count, 1u);
    EXPECT_EQ(universe.live_boxes, universe_box);
    EXPECT_EQ(find_box(0x100, 0x100), universe_box);
    EXPECT_EQ(find_box(0x80000000, 0x80000000), nullptr);
    EXPECT_EQ(loaded_pattern.generation, 1u);
    EXPECT_EQ(static_cast<int>(loaded_pattern.box_count), list_length(loaded_pattern.live_boxes));

    // Back to the pattern: its cells (a vertical blinker now) and chains.
    enter_pattern_set(false);
    EXPECT_EQ(universe.generation, 1u);
    EXPECT_TRUE(cell_alive(0x80000001, 0x7FFFFFFF).live);
    EXPECT_TRUE(cell_alive(0x80000001, 0x80000001).live);
    EXPECT_FALSE(cell_alive(0x80000000, 0x80000000).live);
    EXPECT_EQ(find_box(0x100, 0x100), nullptr);
    next_generation();
    leave_pattern_set();
    EXPECT_EQ(loaded_pattern.generation, 2u);
    EXPECT_EQ(universe.generation, 42u);

    clear_universe();
    EXPECT_EQ(loaded_pattern.live_boxes, nullptr);
}

}  // namespace
