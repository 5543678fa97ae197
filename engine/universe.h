// The box store: live cells of a 2^32 x 2^32 wrapping grid kept in 8x8
// boxes, each box a place of a set's columns (box_arrays.h), found through
// the set's hash chains on its origin. The store holds two sets: the
// universe, and the floating loaded pattern; enter_pattern_set and
// leave_pattern_set make the pattern the active set and back.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/box_arrays.h"

// A box: a place of one set. It stays valid until that set's next
// generation step, until the set is cleared or released, or until the box
// is freed; a box of the inactive set stays valid while the sets are
// swapped. The null Box (no set) is the answer for a missing box.
struct Box {
    BoxArrays* set = nullptr;
    uint32_t place = missing_place;

    explicit operator bool() const { return set != nullptr; }
    bool operator==(const Box& other) const { return set == other.set && place == other.place; }
    bool operator!=(const Box& other) const { return !(*this == other); }
};

// A box's origin (multiples of 8), cells (bit 8*dy + dx for cell (dx, dy)),
// cells before the last generation step, and idle count (consecutive steps
// after which it was empty).
inline WorldCoord box_x(Box b) { return origin_x(b.set->origins[b.place]); }
inline WorldCoord box_y(Box b) { return origin_y(b.set->origins[b.place]); }
inline uint64_t box_cells(Box b) { return b.set->cells[b.place]; }
inline uint64_t box_previous_cells(Box b) { return b.set->previous[b.place]; }
inline uint32_t box_idle_generations(Box b) { return idle_now(*b.set, b.place); }

// Its neighbour links: the adjacent box it is linked to, or the null Box.
inline Box linked(Box b, uint32_t place) { return place == missing_place ? Box{} : Box{b.set, place}; }
inline Box box_up(Box b) { return linked(b, b.set->links[b.place].up); }
inline Box box_down(Box b) { return linked(b, b.set->links[b.place].down); }
inline Box box_left(Box b) { return linked(b, b.set->links[b.place].left); }
inline Box box_right(Box b) { return linked(b, b.set->links[b.place].right); }

// The store as a whole: the two sets and the active set's counters.
struct Universe {
    BoxArrays* arrays;        // the active set
    BoxArrays* spare_arrays;  // the inactive set
    uint32_t box_count;       // boxes of the active set ("Boxes")
    uint32_t generation;      // generation counter ("Generations")
    uint32_t cell_count;      // live cells after the last step, when counted
    uint32_t change_count;    // cells changed by the last step, when counted
    uint32_t box_lifetime;    // empty steps a box survives, start_box_lifetime; the step takes at most most_box_lifetime
};

constexpr uint32_t start_box_lifetime = 10;

extern Universe universe;

// Where the loaded pattern's own space lands in the world (24 bytes): the
// pattern cell (px, py) lands on (anchor_x + xx*u + xy*v, anchor_y + yx*u +
// yy*v) with u = px - 0x80000000, v = py - 0x80000000, modulo 2^32. The
// matrix is always one of the eight quarter-turn rotations and mirrors.
struct PlacementTransform {
    WorldCoord anchor_x;
    WorldCoord anchor_y;
    int32_t xx;
    int32_t xy;
    int32_t yx;
    int32_t yy;
};

// The pattern's own space placed unturned with its reference cell on the
// centre of the world.
constexpr PlacementTransform identity_placement{world_centre, world_centre, 1, 0, 0, 1};

// The one floating pattern. Its counters are kept here while the universe is
// the active set; its boxes are then the inactive set's.
struct LoadedPattern {
    uint32_t box_count;   // 0 when nothing is loaded (load mode is off)
    uint32_t cell_count;
    uint32_t generation;  // generations advanced since it was loaded
    PlacementTransform placement;
};

extern LoadedPattern loaded_pattern;

// True while a pattern floats (the universe being the active set).
inline bool pattern_loaded() { return loaded_pattern.box_count != 0; }

// The start-up state of the store: both sets empty, counters 0,
// box_lifetime 10, the pattern empty with the identity placement. Called at
// start-up and by tests.
void init_universe();

// The places both sets hold besides place 0, those of boxes and free ones:
// never fewer than box_count.
uint32_t boxes_allocated();

// The box holding cell (x, y) in the active set, or the null Box.
Box find_box(WorldCoord x, WorldCoord y);

// The box holding cell (x, y); a new empty one, the newest of the box list,
// when absent. Exits with "create: malloc error: " when the heap is
// exhausted.
Box find_or_create_box(WorldCoord x, WorldCoord y);

// Unlinks the box from its neighbours and takes it out of the set (its
// place is free). Only the generation step calls it.
void free_box(Box box);

// The boxes of the active set, newest first (the box list).
std::vector<Box> box_list();

// The loaded pattern's boxes, newest first, while the universe is the
// active set.
std::vector<Box> pattern_box_list();

// Every box of the active set in the order of its places, for readers to
// whom the order does not matter: f(Box).
template <typename F>
void for_each_box(F f) {
    BoxArrays& a = *universe.arrays;
    for (uint32_t p = 1; p < a.place_count(); p++)
        if (a.holds_box(p)) f(Box{&a, p});
}

// Every box of the loaded pattern in the order of its places, while the
// universe is the active set: f(Box).
template <typename F>
void for_each_pattern_box(F f) {
    BoxArrays& a = *universe.spare_arrays;
    for (uint32_t p = 1; p < a.place_count(); p++)
        if (a.holds_box(p)) f(Box{&a, p});
}

// Every box of the active set whose cells differ from its cells before the
// last step, in the order of its places: f(x, y, cells, previous).
template <typename F>
void for_each_changed_box(F f) {
    const BoxArrays& a = *universe.arrays;
    const BoxCells* cells = a.cells.data();
    const BoxCells* previous = a.previous.data();
    const Origin* origins = a.origins.data();
    const uint32_t n = a.place_count();
    for (uint32_t p = 1; p < n; p++)
        if (cells[p] != previous[p])  // a free place holds no cells
            f(origin_x(origins[p]), origin_y(origins[p]), cells[p], previous[p]);
}

// The active set's places one by one, for a reader that keeps something per
// place between pictures (the display): places run from 1 to
// active_place_count() - 1; a place that holds no box has no cells. Places
// keep their box until a step frees it or squeezes the places.
struct PlaceView {
    bool holds_box;
    WorldCoord x, y;
    uint64_t cells, previous;
};
inline uint32_t active_place_count() { return universe.arrays->place_count(); }
inline PlaceView active_place(uint32_t p) {
    const BoxArrays& a = *universe.arrays;
    const Origin o = a.origins[p];
    return {a.holds_box(p), origin_x(o), origin_y(o), a.cells[p], a.previous[p]};
}

// Nonzero when cell (dx, dy) of the box is live.
inline uint32_t box_cell(Box box, int dx, int dy) {
    return static_cast<uint32_t>(box_cells(box) >> (8 * dy + dx) & 1);
}

// box_cell, or 0 when (x + dx, y + dy) of the box lies outside the
// rectangle from (xmin, ymin) to (xmax, ymax), bounds included. The
// rectangle runs right and down from its first corner, so a max below its
// min wraps round the world's edge.
uint32_t box_cell_in_rect(Box box, int dx, int dy, WorldCoord xmin, WorldCoord ymin, WorldCoord xmax,
                          WorldCoord ymax);

// Makes cell (dx, dy) of the box live or dead, as an edit.
void box_put_cell(Box box, int dx, int dy, int alive);

// Gives the box these cells, as an edit: the next steps work out the box
// and those around it.
void put_box_cells(Box box, uint64_t cells);

// Makes the cell live (creating its box) and resets the box's idle count.
void set_cell(WorldCoord x, WorldCoord y);

// set_cell of every cell of the box at (x, y) (a multiple of 8) whose bit is
// set in `cells`, in one visit: the box is found or created and its idle
// count reset, the cells it held kept. Nothing when `cells` is 0.
void add_box_cells(WorldCoord x, WorldCoord y, uint64_t cells);

// Makes the box at cell (x, y) of the active set hold exactly `cells`,
// creating it when absent, and resets its idle count.
void set_box_cells(WorldCoord x, WorldCoord y, uint64_t cells);

// Makes the cell dead if a box holds it; never creates a box.
void clear_cell(WorldCoord x, WorldCoord y);

struct CellState {
    bool box_exists;
    bool live;
};
CellState cell_alive(WorldCoord x, WorldCoord y);

// Makes the next drawing show every live cell of the box.
void forget_previous_state(Box box);

// What a box costs the store at most, all told: its place in the columns,
// their room to grow, its share of the chain heads and of the step's lists.
constexpr uint64_t box_cost_bytes = 96;

// The boxes that fit in a quarter of `physical_bytes` of memory (of 4 GiB
// when that is 0, unknown).
uint64_t box_budget_for(uint64_t physical_bytes);

// The most boxes the store is asked to hold: start-up sets it for the
// machine (box_budget_for). A system that grants memory it does not have
// ends a process that touches too much of it; commands and loads that would
// go beyond this stop instead.
extern uint64_t box_budget;

// Makes room for `n` more boxes of the active set: places in the columns,
// chain heads and the step's lists, so that creating that many asks the
// heap for nothing. False when the heap cannot give it; nothing the set
// holds has changed then. False too beyond box_budget.
bool reserve_boxes(uint64_t n);

// Sets of fewer boxes than this keep what the generation step reads of them
// in the processor's cache.
constexpr uint32_t boxes_in_cache = 32768;

// What the generation step calls before freeing: squeezes the free places
// out once they are an eighth of the places, in a set beyond the cache
// laying the places out by origin as well when a quarter of them are out of
// order. `held` are places of boxes the caller still names (those it is
// about to free): they follow.
void compact_and_lay_out(std::vector<uint32_t>& held);

// The places of the set's boxes by falling serial: the box list.
std::vector<uint32_t> places_newest_first(const BoxArrays& a);

// Starts fetching what find_or_create_box at cell (x, y) reads first: the
// head of its chain (stage 0); then, once that has come, the place the head
// names (stage 1). A hint only.
void prefetch_chain(WorldCoord x, WorldCoord y, int stage);

// Empties the active set (box_count 0); the other counters and the inactive
// set stay.
void release_active_boxes();

// Empties both sets and zeroes the universe's generation, box and cell
// counts; change_count stays as it is.
void clear_universe();

// Makes the loaded pattern the active set: saves the universe's counters,
// installs the pattern's (all empty when `fresh`, for a pattern about to be
// read, its set emptied). set_cell and next_generation then act on the
// pattern.
void enter_pattern_set(bool fresh);

// The reverse: stores the counters as the pattern's and restores the
// universe's.
void leave_pattern_set();

// Empties the loaded pattern's set and counters. Only called while the
// universe is the active set.
void release_pattern_boxes();

// Hands every box of the loaded pattern, newest first, to `take` with its
// origin and live cells (0 for a box that ended a generation empty: its idle
// count is not 0), which may create boxes of the universe, the active set.
// The pattern's columns give their memory back as its boxes are handed
// over, so the two sets are never held in full at once. Ends as
// release_pattern_boxes does.
void drain_pattern_boxes(void (*take)(WorldCoord x, WorldCoord y, uint64_t cells, void* context), void* context);
