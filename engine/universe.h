// The box store: live cells of a 2^32 x 2^32 wrapping grid kept in 8x8
// boxes, found through a hash table on their origin and chained in a list of
// all boxes. The same store holds a second set of boxes, the floating loaded
// pattern; enter_pattern_set/leave_pattern_set make it the active set.
#pragma once

#include <cstdint>

// Unsigned cell coordinate; all arithmetic on it is modulo 2^32, so the grid
// is a torus. x grows to the right, y downward. 0x80000000 is the centre.
using WorldCoord = uint32_t;

constexpr WorldCoord world_centre = 0x80000000u;

// One 8x8 block of cells: 192 bytes, aligned to 64 so that everything the
// second generation pass reads except list_next lies in the first cache line
// and the step's own history of the box in the third.
//
// Cell (dx, dy) is bit 8*dy + dx of live_lo for dy <= 3 and bit 8*(dy-4) + dx
// of live_hi for dy >= 4: each byte is one row (byte 0 of live_lo is row 0,
// byte 3 of live_hi row 7), bit 0 of a row byte is the leftmost column.
// prev_lo/prev_hi use the same layout. Nibble i of count[r] is the number of
// live neighbours of cell (i, r); the words are zero between generation steps.
//
// offset  field
//   0     x, y             origin, multiples of 8
//   8     live_lo, live_hi current cells
//  16     prev_lo, prev_hi cells before the last generation step
//  24     idle_generations consecutive steps after which the box was empty
//  28     count[8]         neighbour-count words, one per row
//  64     up, down, left, right   neighbour cache (null or the adjacent box)
//  96     list_prev, list_next    box list (list_next also chains free boxes)
// 112     hash_prev, hash_next    hash chain
// 128     seen_lo, seen_hi        the generation step's own record, read and
// 136     back_lo, back_hi        written by it alone (a new box starts with
// 144     next_lo, next_hi        all of it zero): what it made of the box
// 152     diff_lo, diff_hi        last time, what it took in, the result it
// 160     rule_epoch              worked out ahead, which cells differ from
// 164     history                 two steps back, the rule it ran under and
//                                 flags. With it the step skips boxes whose
//                                 result is known; the fields keep their own
//                                 copies because prev is the display's and
//                                 may be zeroed.
struct alignas(64) Box {
    WorldCoord x;
    WorldCoord y;
    uint32_t live_lo;
    uint32_t live_hi;
    uint32_t prev_lo;
    uint32_t prev_hi;
    uint32_t idle_generations;
    uint32_t count[8];
    Box* up;
    Box* down;
    Box* left;
    Box* right;
    Box* list_prev;
    Box* list_next;
    Box* hash_prev;
    Box* hash_next;
    uint32_t seen_lo;     // the cells the last step left in the box
    uint32_t seen_hi;
    uint32_t back_lo;     // the cells the last step started from
    uint32_t back_hi;
    uint32_t next_lo;     // the result, when worked out before the second pass
    uint32_t next_hi;
    uint32_t diff_lo;     // the cells that differ from two steps back
    uint32_t diff_hi;
    uint32_t rule_epoch;  // the rule of the last step on the box (0: none yet)
    uint32_t history;     // flag bits of generation.cpp
};
static_assert(sizeof(Box) == 192, "Box is three cache lines");

constexpr int hash_table_size = 16384;

// The store as a whole (2 x 128 KiB of chain heads plus a few words).
struct Universe {
    Box* hash_table[hash_table_size];        // chains of the active set
    Box* spare_hash_table[hash_table_size];  // chains of the inactive set
    Box* live_boxes;    // box list of the active set, newest first
    Box* free_boxes;    // retired boxes through list_next; shared by both sets
    uint32_t box_count;     // boxes on live_boxes ("Boxes")
    uint32_t generation;    // generation counter ("Generations")
    uint32_t cell_count;    // live cells after the last step, when counted
    uint32_t change_count;  // cells changed by the last step, when counted
    uint32_t box_lifetime;  // empty steps a box survives; start_box_lifetime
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
// the active set; its hash chains then live in universe.spare_hash_table.
struct LoadedPattern {
    Box* live_boxes;  // empty when nothing is loaded (load mode is off)
    uint32_t box_count;
    uint32_t cell_count;
    uint32_t generation;  // generations advanced since it was loaded
    PlacementTransform placement;
};

extern LoadedPattern loaded_pattern;

// The start-up state of the store: every box of both sets and of the free
// list back to the heap, empty tables, lists and counters, box_lifetime 10,
// the pattern empty with the identity placement. Called at start-up (when it
// has nothing to release) and by tests.
void init_universe();

// Boxes taken from the heap and not returned: those of both sets and the
// free list together, so never fewer than box_count.
uint32_t boxes_allocated();

// ((x >> 3) & 127) * 128 + ((y >> 3) & 127).
uint32_t box_hash(WorldCoord x, WorldCoord y);

// The box holding cell (x, y) in the active table, or null.
Box* find_box(WorldCoord x, WorldCoord y);

// The box holding cell (x, y); a new empty one (from free_boxes, else the
// heap) pushed at the head of the box list and of its chain when absent.
// Exits with "create: malloc error: " when the heap is exhausted.
Box* find_or_create_box(WorldCoord x, WorldCoord y);

// Unlinks the box from both lists and from its neighbours, pushes it on
// free_boxes. Only the generation step calls it.
void free_box(Box* box);

// Nonzero when cell (dx, dy) of the box is live.
uint32_t box_cell(const Box* box, int dx, int dy);

// box_cell, or 0 when (box->x + dx, box->y + dy) lies outside the rectangle
// (bounds included, unsigned comparisons).
uint32_t box_cell_in_rect(const Box* box, int dx, int dy, WorldCoord xmin,
                          WorldCoord ymin, WorldCoord xmax, WorldCoord ymax);

void box_put_cell(Box* box, int dx, int dy, int alive);

// Makes the cell live (creating its box) and resets the box's idle count.
void set_cell(WorldCoord x, WorldCoord y);

// Makes the cell dead if a box holds it; never creates a box.
void clear_cell(WorldCoord x, WorldCoord y);

struct CellState {
    bool box_exists;
    bool live;
};
CellState cell_alive(WorldCoord x, WorldCoord y);

// Makes the next drawing show every live cell of the box.
void forget_previous_state(Box* box);

void clear_hash_table();
void swap_hash_tables();

// Returns every box of both sets to the heap and zeroes the universe's
// counters; free_boxes, spare_hash_table and change_count stay as they are.
void clear_universe();

// Makes the loaded pattern the active set: saves the universe's list head and
// counters, installs the pattern's (all empty when `fresh`, for a pattern
// about to be read), swaps the hash tables and, when fresh, clears the
// pattern's table. set_cell and next_generation then act on the pattern.
void enter_pattern_set(bool fresh);

// The reverse: swaps the tables back, stores the list head and counters as
// the pattern's and restores the universe's.
void leave_pattern_set();

// Returns every box of the loaded pattern to the heap and empties its list,
// counters and hash chains (universe.spare_hash_table). Only called while the
// universe is the active set.
void release_pattern_boxes();
