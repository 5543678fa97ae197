// The box store over the columns of box_arrays.h: the two sets and their
// counters, lookup by origin, creation and freeing, the box list, edits of
// cells, the floating pattern and room asked for ahead.
#include "engine/universe.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {


BoxArrays set_storage[2];

}  // namespace

Universe universe{&set_storage[0], &set_storage[1], 0, 0, 0, 0, start_box_lifetime};
LoadedPattern loaded_pattern{0, 0, 0, identity_placement};

namespace {

// The universe's counters while the pattern is the active set.
struct SavedSet {
    uint32_t box_count;
    uint32_t cell_count;
    uint32_t generation;
};
SavedSet saved_universe_set;

template <typename From, typename To>
void copy_set_counters(const From& from, To& to) {
    to.box_count = from.box_count;
    to.cell_count = from.cell_count;
    to.generation = from.generation;
}

// The columns grow and shrink in large blocks. The C library would raise
// its threshold for handing blocks to the system to the largest block freed
// so far, keeping the next columns on its own heap, where the blocks they
// leave behind stay resident: a fixed threshold gives every large block
// back when it is freed.
void keep_large_blocks_apart() {
#ifdef __GLIBC__
    static const bool done = mallopt(M_MMAP_THRESHOLD, 128 * 1024) != 0;
    (void)done;
#endif
}

inline bool beyond_cache(const BoxArrays& a) { return a.place_count() - 1 >= boxes_in_cache; }

// Serials run out after 2^32 creations: the boxes of the set are numbered
// again from 1 in their order.
void renumber_serials(BoxArrays& a) {
    std::vector<uint64_t> order;
    for (uint32_t p = 1; p < a.place_count(); p++)
        if (a.holds_box(p)) order.push_back(static_cast<uint64_t>(a.serials[p]) << 32 | p);
    std::sort(order.begin(), order.end());
    for (uint32_t k = 0; k < order.size(); k++) a.serials[static_cast<uint32_t>(order[k])] = k + 1;
    a.next_serial = static_cast<uint32_t>(order.size()) + 1;
}

// A freed place for a new box at another origin, or missing_place: in a set
// that fits in the cache the last one freed (what order its places are in
// does not matter there, and squeezing them would); a larger one keeps its
// lay-out, each freed place waiting for a box of its own origin.
uint32_t reusable_place(BoxArrays& a) {
    if (beyond_cache(a)) return missing_place;
    while (!a.freed.empty()) {
        const uint32_t p = a.freed.back();
        a.freed.pop_back();
        if (!a.holds_box(p) && p < a.place_count()) return p;
    }
    return missing_place;
}

// A place for a box at `origin`, chained, holding nothing.
uint32_t new_place(BoxArrays& a, Origin origin) {
    uint32_t p = reusable_place(a);
    if (p != missing_place) {
        unchain_place(a, p);
        a.free_places--;
        if (a.origins[p] != origin) a.out_of_order++;
    } else {
        p = a.place_count();
        // Boxes made in the order of their origins (a file read row by row,
        // a soup) are laid out as they come.
        if (p > 1 && a.origins[p - 1] >= origin) a.out_of_order++;
        for_each_column(a, [](auto& column) { column.push_back({}); });
    }
    a.origins[p] = origin;
    chain_place(a, p);
    return p;
}

// The place of a box being freed holds nothing from now on; it stays on
// its chain with its origin. Its marks stay with it, which the lists
// holding it drop when they meet it.
void clear_place(BoxArrays& a, uint32_t p) {
    if (a.totals_known) {
        a.live_total -= cells_in(a.cells[p]);
        a.previous_total -= cells_in(a.previous[p]);
        a.change_total -= cells_in(a.cells[p] ^ a.previous[p]);
    }
    a.cells[p] = a.previous[p] = 0;
    a.links[p] = PlaceLinks{};
    set_idle(a, p, 0);
    a.link_bits[p] = 0;
    a.touched[p] = a.touched_previous[p] = 0;
    a.serials[p] = 0;
    a.free_places++;
    if (!beyond_cache(a)) a.freed.push_back(p);
}

}  // namespace

std::vector<uint32_t> places_newest_first(const BoxArrays& a) {
    std::vector<uint32_t> places;
    places.reserve(a.place_count());
    bool rising = true;
    for (uint32_t p = 1; p < a.place_count(); p++) {
        if (!a.holds_box(p)) continue;
        if (!places.empty() && a.serials[places.back()] > a.serials[p]) rising = false;
        places.push_back(p);
    }
    // Places mostly lie in the order they were made in.
    if (rising) {
        std::reverse(places.begin(), places.end());
        return places;
    }
    std::vector<uint64_t> words(places.size()), room;
    for (size_t k = 0; k < places.size(); k++) words[k] = static_cast<uint64_t>(~a.serials[places[k]]) << 32 | places[k];
    sort_by_high_half(words, room);
    for (size_t k = 0; k < places.size(); k++) places[k] = static_cast<uint32_t>(words[k]);
    return places;
}

namespace {

std::vector<Box> boxes_of(BoxArrays& a) {
    std::vector<Box> boxes;
    for (uint32_t p : places_newest_first(a)) boxes.push_back(Box{&a, p});
    return boxes;
}

}  // namespace

void init_universe() {
    keep_large_blocks_apart();
    empty_set(*universe.arrays);
    empty_set(*universe.spare_arrays);
    universe.box_count = universe.generation = universe.cell_count = universe.change_count = 0;
    universe.box_lifetime = start_box_lifetime;
    loaded_pattern = LoadedPattern{0, 0, 0, identity_placement};
}

uint32_t boxes_allocated() { return universe.arrays->place_count() + universe.spare_arrays->place_count() - 2; }

Box find_box(WorldCoord x, WorldCoord y) {
    BoxArrays& a = *universe.arrays;
    const uint32_t p = find_place(a, origin_of(x & ~7u, y & ~7u));
    return p != missing_place && a.holds_box(p) ? Box{&a, p} : Box{};
}

Box find_or_create_box(WorldCoord x, WorldCoord y) {
    BoxArrays& a = *universe.arrays;
    const Origin origin = origin_of(x & ~7u, y & ~7u);
    uint32_t p = find_place(a, origin);
    if (p != missing_place && a.holds_box(p)) return Box{&a, p};
    if (a.next_serial == UINT32_MAX) renumber_serials(a);
    if (p != missing_place) {
        // The box freed here comes back to its own place: a box beside a
        // still life is freed and made again over and over.
        a.free_places--;
    } else {
        p = new_place(a, origin);
    }
    // The steps since it was freed have counted its idle steps up.
    set_idle(a, p, 0);
    a.serials[p] = a.next_serial++;
    universe.box_count++;
    // A new box is worked out by the next step, which nothing else would
    // make it do while its neighbours rest.
    mark_place(a, p);
    watch_place(a, p);
    if (a.place_count() > 3 * a.heads.size()) rechain(a, 2 * a.heads.size());
    return Box{&a, p};
}

void free_box(Box box) {
    BoxArrays& a = *box.set;
    unlink_place(a, box.place);
    clear_place(a, box.place);
    universe.box_count--;
}

std::vector<Box> box_list() { return boxes_of(*universe.arrays); }

std::vector<Box> pattern_box_list() { return boxes_of(*universe.spare_arrays); }

void prefetch_chain(WorldCoord x, WorldCoord y, int stage) {
    const BoxArrays& a = *universe.arrays;
    const Origin origin = origin_of(x & ~7u, y & ~7u);
    const uint32_t* head = &a.heads[chain_of(origin, a.heads.size())];
    if (stage == 0)
        __builtin_prefetch(head);
    else
        __builtin_prefetch(&a.origins[*head]);
}

uint32_t box_cell_in_rect(Box box, int dx, int dy, WorldCoord xmin, WorldCoord ymin, WorldCoord xmax,
                          WorldCoord ymax) {
    const WorldCoord x = box_x(box) + static_cast<WorldCoord>(dx);
    const WorldCoord y = box_y(box) + static_cast<WorldCoord>(dy);
    if (x - xmin > xmax - xmin || y - ymin > ymax - ymin) return 0;
    return box_cell(box, dx, dy);
}

void box_put_cell(Box box, int dx, int dy, int alive) {
    const uint64_t bit = 1ull << (8 * dy + dx);
    put_box_cells(box, alive ? box_cells(box) | bit : box_cells(box) & ~bit);
}

void put_box_cells(Box box, uint64_t cells) {
    BoxArrays& a = *box.set;
    const uint32_t p = box.place;
    if (a.totals_known) {
        a.live_total += cells_in(cells);
        a.live_total -= cells_in(a.cells[p]);
        a.change_total += cells_in(cells ^ a.previous[p]);
        a.change_total -= cells_in(a.cells[p] ^ a.previous[p]);
    }
    a.cells[p] = cells;
    a.touched[p] = static_cast<uint8_t>(neighbours_touched(cells));
    mark_neighbourhood(a, p);
    // Not needed when the next two steps work out every place anyway.
    if (a.full_steps < 2 && !(a.marks[p] & place_edited)) {
        a.marks[p] |= place_edited;
        a.edited.push_back(p);
    }
    if (cells == 0) watch_place(a, p);
}

namespace {

// The box at (x, y), found or created, with its idle count reset.
Box box_made_fresh(WorldCoord x, WorldCoord y) {
    const Box box = find_or_create_box(x, y);
    set_idle(*box.set, box.place, 0);
    return box;
}

}  // namespace

void set_cell(WorldCoord x, WorldCoord y) { box_put_cell(box_made_fresh(x, y), x & 7, y & 7, 1); }

void add_box_cells(WorldCoord x, WorldCoord y, uint64_t cells) {
    if (cells == 0) return;
    const Box box = box_made_fresh(x, y);
    put_box_cells(box, box_cells(box) | cells);
}

void set_box_cells(WorldCoord x, WorldCoord y, uint64_t cells) { put_box_cells(box_made_fresh(x, y), cells); }

void clear_cell(WorldCoord x, WorldCoord y) {
    if (const Box box = find_box(x, y)) box_put_cell(box, x & 7, y & 7, 0);
}

CellState cell_alive(WorldCoord x, WorldCoord y) {
    const Box box = find_box(x, y);
    if (!box) return {false, false};
    return {true, box_cell(box, x & 7, y & 7) != 0};
}

void forget_previous_state(Box box) {
    BoxArrays& a = *box.set;
    const uint32_t p = box.place;
    if (a.totals_known) {
        a.previous_total -= cells_in(a.previous[p]);
        a.change_total += cells_in(a.cells[p]);
        a.change_total -= cells_in(a.cells[p] ^ a.previous[p]);
    }
    a.previous[p] = 0;
    a.touched_previous[p] = 0;
    // Left as it is, the box would become what `previous` holds.
    mark_place(a, p);
    watch_place(a, p);
}

namespace {

// Free places are squeezed out once they are an eighth of the places, and
// at least sixteen: a small set walks a few empty places for less than
// squeezing them out every other step would cost. (A set that fits in the
// cache fills them with new boxes: only one that shrinks gets here.)
constexpr uint32_t fewest_squeezed = 16;

bool worth_squeezing(const BoxArrays& a) {
    return a.free_places >= fewest_squeezed && a.free_places >= (a.place_count() - 1) / 8;
}

}  // namespace

void compact_and_lay_out(std::vector<uint32_t>& held) {
    BoxArrays& a = *universe.arrays;
    const uint32_t places = a.place_count() - 1;
    // A smaller set keeps its columns in the cache whatever their order:
    // laying them out would cost more than it saves.
    if (places < boxes_in_cache) {
        if (worth_squeezing(a)) squeeze_places(a, false, held);
        return;
    }
    if (worth_squeezing(a) || a.out_of_order > places / 4) {
        squeeze_places(a, true, held);
        a.out_of_order = 0;
    }
}

uint64_t box_budget_for(uint64_t physical_bytes) {
    return (physical_bytes != 0 ? physical_bytes : uint64_t{4} << 30) / 4 / box_cost_bytes;
}

uint64_t box_budget = box_budget_for(0);

bool reserve_boxes(uint64_t n) {
    if (universe.box_count + n > box_budget) return false;
    RecoverableBoxMemory recoverable;
    try {
        BoxArrays& a = *universe.arrays;
        const size_t places = a.place_count() + n;
        for_each_column(a, [places](auto& column) { column.reserve(places); });
        // The lists the next step works from hold each place once at most.
        a.worklist.reserve(places);
        a.watched.reserve(places);
        a.edited.reserve(places);
        size_t heads = a.heads.size();
        while (places > 3 * heads) heads *= 2;
        if (heads != a.heads.size()) rechain(a, heads);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void release_active_boxes() {
    empty_set(*universe.arrays);
    universe.box_count = 0;
}

void clear_universe() {
    empty_set(*universe.arrays);
    empty_set(*universe.spare_arrays);
    loaded_pattern.box_count = 0;
    loaded_pattern.cell_count = 0;
    universe.generation = 0;
    universe.box_count = 0;
    universe.cell_count = 0;
}

void enter_pattern_set(bool fresh) {
    copy_set_counters(universe, saved_universe_set);
    if (fresh) {
        empty_set(*universe.spare_arrays);
        universe.box_count = universe.cell_count = universe.generation = 0;
    } else {
        copy_set_counters(loaded_pattern, universe);
    }
    std::swap(universe.arrays, universe.spare_arrays);
}

void leave_pattern_set() {
    std::swap(universe.arrays, universe.spare_arrays);
    copy_set_counters(universe, loaded_pattern);
    copy_set_counters(saved_universe_set, universe);
}

void release_pattern_boxes() {
    empty_set(*universe.spare_arrays);
    loaded_pattern.box_count = 0;
    loaded_pattern.cell_count = 0;
}

void drain_pattern_boxes(void (*take)(WorldCoord x, WorldCoord y, uint64_t cells, void* context), void* context) {
    BoxArrays& pattern = *universe.spare_arrays;
    const std::vector<uint32_t> order = places_newest_first(pattern);
    // Only the cells, idle counts, marks and origins are read from here on.
    auto cut = [](auto& column) {
        column.resize(1);
        column.trim();
    };
    cut(pattern.chain);
    cut(pattern.links);
    cut(pattern.previous);
    cut(pattern.serials);
    cut(pattern.link_bits);
    cut(pattern.touched);
    cut(pattern.touched_previous);
    std::vector<uint32_t>().swap(pattern.worklist);
    std::vector<uint32_t>().swap(pattern.watched);
    // When the newest boxes hold the last places (boxes made one after the
    // other), each batch handed over lets the columns shrink to the places
    // still to come, as the universe's grow.
    const bool falling = std::is_sorted(order.rbegin(), order.rend());
    constexpr size_t batch = 16384;
    for (size_t k = 0; k < order.size(); k++) {
        const uint32_t p = order[k];
        const Origin o = pattern.origins[p];
        take(origin_x(o), origin_y(o), idle_now(pattern, p) == 0 ? pattern.cells[p] : 0, context);
        if (falling && (k + 1) % batch == 0) {
            pattern.cells.resize(p);
            pattern.cells.trim();
            pattern.origins.resize(p);
            pattern.origins.trim();
            pattern.idle.resize(p);
            pattern.idle.trim();
            pattern.marks.resize(p);
            pattern.marks.trim();
        }
    }
    release_pattern_boxes();
}
