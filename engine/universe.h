// The box store: live cells of a 2^32 x 2^32 wrapping grid kept in 8x8
// boxes, found through a hash table on their origin and chained in a list of
// all boxes. The same store holds a second set of boxes, the floating loaded
// pattern; enter_pattern_set/leave_pattern_set make it the active set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <type_traits>
#include <vector>

#include "engine/step_kernel.h"

// Unsigned cell coordinate; all arithmetic on it is modulo 2^32, so the grid
// is a torus. x grows to the right, y downward. 0x80000000 is the centre.
using WorldCoord = uint32_t;

constexpr WorldCoord world_centre = 0x80000000u;

// A neighbour link: the id of the linked box (its slab's number and its
// slot there, see linked_box), fixed while the box lives; or no_link.
using BoxLink = uint32_t;
constexpr BoxLink no_link = 0xFFFFFFFFu;

// One 8x8 block of cells: 128 bytes, aligned to 64. The first cache line
// holds the origin, cells, idle count, neighbour links and place, what a
// lookup reads (origin, chain) and what squeezing the store rewrites; the
// second the list links and the count words.
//
// The generation step keeps cells, previous cells, idle counts and
// neighbour links in the set's BoxArrays and leaves those fields of the
// record behind; read them through box_cells, box_previous_cells and
// box_idle_generations, or call sync_box_records first (which writes them
// all).
//
// Cell (dx, dy) is bit 8*dy + dx of live_lo for dy <= 3 and bit 8*(dy-4) + dx
// of live_hi for dy >= 4: each byte is one row (byte 0 of live_lo is row 0,
// byte 3 of live_hi row 7), bit 0 of a row byte is the leftmost column.
// live_lo and live_hi lie side by side, so on a little-endian machine the
// 64 cells read as one word with bit 8*dy + dx for cell (dx, dy).
// prev_lo/prev_hi use the same layout. Nibble i of count[r] is the number of
// live neighbours of cell (i, r) while a step counts them; the words are
// zero between generation steps.
//
// offset  field
//   0     x, y             origin, multiples of 8
//   8     live_lo, live_hi current cells
//  16     prev_lo, prev_hi cells before the last generation step
//  24     idle_generations consecutive steps after which the box was empty
//  28     id               the link to it
//  32     up, down, left, right   neighbour cache (no_link or the adjacent box)
//  48     entry            its place in the set's BoxArrays
//  56     hash_next, hash_prev    hash chain
//  72     list_prev, list_next    box list (list_next also chains free boxes)
//  88     count[8]         neighbour-count words, one per row
// 120     (unused)
struct alignas(64) Box {
    WorldCoord x;
    WorldCoord y;
    uint32_t live_lo;
    uint32_t live_hi;
    uint32_t prev_lo;
    uint32_t prev_hi;
    uint32_t idle_generations;
    BoxLink id;
    BoxLink up;
    BoxLink down;
    BoxLink left;
    BoxLink right;
    uint32_t entry;
    uint32_t unused_after_entry;
    Box* hash_next;
    Box* hash_prev;
    Box* list_prev;
    Box* list_next;
    uint32_t count[8];
    uint32_t unused[2];
};
static_assert(sizeof(Box) == 128, "Box is two cache lines");

// The neighbour links of a box in BoxArrays: the entry of the linked box, or
// missing_entry.
struct EntryLinks {
    uint32_t up, down, left, right;
};
constexpr uint32_t missing_entry = 0;

// Exits with "create: malloc error: " (the store's one failure); while a
// RecoverableBoxMemory lives it throws std::bad_alloc instead, for the
// command that made it to undo its work.
[[noreturn]] void out_of_box_memory();

// The store's running out of memory made an exception for the life of the
// record: a load that can drop what it read, a command that asks for its
// room before it changes anything. They nest.
struct RecoverableBoxMemory {
    RecoverableBoxMemory();
    ~RecoverableBoxMemory();
    RecoverableBoxMemory(const RecoverableBoxMemory&) = delete;
    RecoverableBoxMemory& operator=(const RecoverableBoxMemory&) = delete;
};

// One array of BoxArrays: elements that copy as bytes, in one block of the C
// heap. Growing it reallocates the block, which for a large one moves its
// pages rather than copying them, so that the old block and the new are not
// both held at the peak (as they are while a std::vector grows).
template <typename T>
class PlaceColumn {
    static_assert(std::is_trivially_copyable<T>::value, "elements move as bytes");

public:
    PlaceColumn() = default;
    PlaceColumn(std::initializer_list<T> values) {
        reserve(values.size());
        for (const T& v : values) push_back(v);
    }
    PlaceColumn(const PlaceColumn& other) {
        reserve(other.count);
        if (other.count != 0) std::memcpy(static_cast<void*>(items), other.items, other.count * sizeof(T));
        count = other.count;
    }
    PlaceColumn(PlaceColumn&& other) noexcept { swap(other); }
    PlaceColumn& operator=(PlaceColumn other) noexcept {
        swap(other);
        return *this;
    }
    ~PlaceColumn() { std::free(items); }

    void swap(PlaceColumn& other) noexcept {
        std::swap(items, other.items);
        std::swap(count, other.count);
        std::swap(room, other.room);
    }

    T* data() { return items; }
    const T* data() const { return items; }
    size_t size() const { return count; }
    size_t capacity() const { return room; }
    bool empty() const { return count == 0; }
    T& operator[](size_t i) { return items[i]; }
    const T& operator[](size_t i) const { return items[i]; }
    const T* begin() const { return items; }
    const T* end() const { return items + count; }

    void reserve(size_t n) {
        if (n > room) reallocate(n);
    }
    void push_back(const T& value) {
        if (count == room) reserve(2 * room + 16);
        items[count++] = value;
    }
    void resize(size_t n) {
        reserve(n);
        for (size_t i = count; i < n; i++) items[i] = T{};
        count = n;
    }
    void shrink_to_fit() {
        if (count != 0 && count < room) reallocate(count);
    }

private:
    void reallocate(size_t n) {
        void* block = std::realloc(static_cast<void*>(items), n * sizeof(T));
        if (block == nullptr) out_of_box_memory();
        items = static_cast<T*>(block);
        room = n;
    }

    T* items = nullptr;
    size_t count = 0;
    size_t room = 0;
};

// A slot of BoxArrays::vacated: a freed place and a tag of the origin of
// the box it held (what picks the slot, in other bits); entry missing_entry
// for an unused slot, taken_again for one whose place holds a box again.
struct VacatedPlace {
    uint32_t tag;
    uint32_t entry;
};
constexpr uint32_t taken_again = 0xFFFFFFFFu;

// A set's boxes as arrays, what the generation step reads and writes: the
// box's `entry` is its place, entry 0 stands for every missing box (no
// cells, links to itself), a freed place holds a missing box until a new
// box takes it or compaction squeezes it out. The places follow no list
// order: in a set that fits in the cache a new box takes the place freed
// last; in a larger one the place a box of its origin was freed from, else
// the next place at the end, and the step lays the places of a larger set
// out again by origin, row by row, when it squeezes them (so that the boxes
// above and below lie a row of boxes away, not anywhere).
// The Box records hold the same cells, previous cells, idle counts and
// links unless `records_behind`; the store's functions keep the two alike,
// so nothing else may write those fields of a box. Cells are one word, bit
// 8*dy + dx for cell (dx, dy).
//
// What the next step must work out (see generation.cpp): a box whose
// neighbourhood (its own cells and its eight neighbours') is what it was two
// steps before becomes what it was two steps before, which `previous` holds
// already, so the step leaves it as it is. Only the places on `worklist`
// are worked out; the store adds to it whatever may break that rule for a
// box: an edit (the box and the boxes around it), a forgotten previous
// state, a new box, a link that lets a box see live cells it did not see.
struct BoxArrays {
    PlaceColumn<uint64_t> cells;     // live_lo/live_hi
    PlaceColumn<uint64_t> previous;  // prev_lo/prev_hi; the step's new cells while it works
    PlaceColumn<EntryLinks> links;   // up/down/left/right
    PlaceColumn<uint32_t> idle;      // idle_generations, unless the box rests empty (see rest_since)
    // For an empty box left as it is since step S (see `steps`), S: its
    // idle count is then idle + steps - S (idle_now); else 0.
    PlaceColumn<uint32_t> rest_since;
    // Which links the first pass may need a box has, as TouchBits: bit
    // touches_up when it has its up link, ..., touches_up_left when its left
    // neighbour has an up link, and so on; following `links`.
    PlaceColumn<uint8_t> link_bits;
    // The TouchBits of `cells` and of `previous`; the second swaps with the
    // first at every step, as the cells do.
    PlaceColumn<uint8_t> touched;
    PlaceColumn<uint8_t> touched_previous;
    PlaceColumn<uint8_t> marks;      // PlaceMarks
    bool records_behind = false;     // the steps since the last sync_box_records left the records as they were
    PlaceColumn<uint64_t> origins;   // x | y << 32, for readers that look at many boxes' places
    PlaceColumn<BoxLink> ids;        // the box's id, no_link for a free place
    // The box list's order: a box created later has a larger serial, so the
    // list, newest first, is the boxes by falling serial.
    PlaceColumn<uint32_t> serials;
    uint32_t free_place_count = 0;   // places that hold no box
    // Freed places, the last freed last, for a set that fits in the cache;
    // some may have been taken again since.
    std::vector<uint32_t> free_places;
    // Freed places of a larger set, by origin: a hash table, open
    // addressing; `vacated_entries` of its slots are in use, a place taken
    // again among them.
    std::vector<VacatedPlace> vacated;
    uint32_t vacated_entries = 0;
    uint32_t next_serial = 0;
    // Places that may break the order of origins since the places were last
    // laid out by origin: each new place at the end whose origin is not
    // above the last place's, each freed place taken by a box of another
    // origin. Places made in any steady order (a file read row by row, a
    // soup) add few; places made anywhere add about one each.
    uint32_t out_of_order = 0;

    // The places the next step works out (each marked place_worked once),
    // unless it works out every place; places freed since may be among them.
    std::vector<uint32_t> worklist;
    // Steps still to come that work out every place: after a change of rule
    // two, since the cells of two steps back were made under the old one.
    uint32_t full_steps = 2;
    // Boxes edited since the last step: worked out by the next two steps,
    // since their cells are not what their neighbourhood made of them.
    std::vector<uint32_t> edited;
    // Places whose TouchBits of `touched` or of `touched_previous` may go
    // beyond their link bits (a box the kernel worked out, the neighbours
    // of a freed box), which the first pass looks at together with
    // `edited`; every other place has the links both sets of cells need.
    // While `lacking_unknown` (a new set, a step that worked out every
    // place) any place may lack links: the first pass looks at every one.
    std::vector<uint32_t> lacking_links;
    bool lacking_unknown = true;
    // A box left as it is still counts its idle steps when its new cells
    // are empty. Places whose cells or previous cells, but not both, are
    // empty (each marked place_watched) are met by every step; places
    // that drop out of that (a box that no longer holds an empty phase, a
    // freed one) drop out of the list as the step meets them.
    std::vector<uint32_t> watched;
    // An empty box that rests counts up by itself (rest_since) and is due
    // to be freed at a step known in advance: it waits in the slot of that
    // step, modulo the wheel's size, with its rest_since (stale once the
    // box is worked out again or freed).
    std::vector<std::vector<uint64_t>> doom_wheel;
    bool watch_complete = false;     // watched and doom_wheel hold every place they should
    bool resting = false;            // some place may have a rest_since
    uint32_t steps = 1;              // steps this set has made, from 1 (a rest_since of 0 is none)
    // The live cells of `cells`, of `previous` and of their differences
    // over every place, while `totals_known`: the counters of a step that
    // works out few places follow from them.
    uint64_t live_total = 0, previous_total = 0, change_total = 0;
    bool totals_known = false;
    // The rule the last step ran under.
    uint32_t stepped_survival = 0, stepped_birth = 0;
    uint32_t places_worked = 0;  // by the kernel in the last step
};

// Bits of BoxArrays::marks.
enum PlaceMarks : uint8_t {
    place_worked = 1,   // on the worklist
    place_watched = 2,  // on the watched list
    place_edited = 4,   // on the edited list
};

// Adds the place to the next step's work, once; nothing while the next
// step works out every place.
inline void mark_place(BoxArrays& a, uint32_t e) {
    if (e == missing_entry || a.full_steps > 0 || (a.marks[e] & place_worked)) return;
    a.marks[e] |= place_worked;
    a.worklist.push_back(e);
}

// Adds the place to the watched ones, once.
inline void watch_place(BoxArrays& a, uint32_t e) {
    if (a.marks[e] & place_watched) return;
    a.marks[e] |= place_watched;
    a.watched.push_back(e);
}

// The next step's work for a change of the box in place e, `seen` the
// TouchBits of the cells that changed: the box, and each box whose
// neighbourhood holds a changed cell (the box above sees row 0, the box on
// the left column 0, the box above that one cell (0, 0), and so on).
inline void mark_change(BoxArrays& a, uint32_t e, uint32_t seen) {
    const EntryLinks& l = a.links[e];
    mark_place(a, e);
    if (seen & touches_up) mark_place(a, l.up);
    if (seen & touches_down) mark_place(a, l.down);
    if (seen & (touches_left | touches_up_left | touches_down_left)) {
        if (seen & touches_left) mark_place(a, l.left);
        if (seen & touches_up_left) mark_place(a, a.links[l.left].up);
        if (seen & touches_down_left) mark_place(a, a.links[l.left].down);
    }
    if (seen & (touches_right | touches_up_right | touches_down_right)) {
        if (seen & touches_right) mark_place(a, l.right);
        if (seen & touches_up_right) mark_place(a, a.links[l.right].up);
        if (seen & touches_down_right) mark_place(a, a.links[l.right].down);
    }
}

// The same for a change of any of its cells.
inline void mark_neighbourhood(BoxArrays& a, uint32_t e) { mark_change(a, e, 0xFF); }

// The idle count of the box in place e.
inline uint32_t idle_now(const BoxArrays& a, uint32_t e) {
    return a.rest_since[e] != 0 ? a.idle[e] + a.steps - a.rest_since[e] : a.idle[e];
}

// Sets it, the box no longer resting.
inline void set_idle(BoxArrays& a, uint32_t e, uint32_t idle) {
    a.idle[e] = idle;
    a.rest_since[e] = 0;
}

// Calls f on every column of the arrays, each once: what grows, shrinks or
// moves with the places.
template <typename F>
void for_each_column(BoxArrays& a, F f) {
    f(a.cells);
    f(a.previous);
    f(a.links);
    f(a.idle);
    f(a.rest_since);
    f(a.link_bits);
    f(a.touched);
    f(a.touched_previous);
    f(a.marks);
    f(a.origins);
    f(a.ids);
    f(a.serials);
}

// Links the boxes in entries `from` and `to` of the arrays both ways, `to`
// lying (dx, dy) boxes from `from` (one step up, down, left or right), and
// adds the link bits the links give. The records are left behind.
void link_entries(BoxArrays& a, uint32_t from, uint32_t to, int dx, int dy);

// The print counts of a hash chain, two bits for each of sixteen prints
// (see Universe::chain_prints): print i in bits 2i and 2i + 1.
using ChainPrints = uint32_t;

// The chain heads of a fresh table; it doubles whenever the set it serves
// holds more than three boxes a head (a lookup seldom walks a chain of a
// box that is not there, and walks a short one to a box that is; a table of
// a quarter of a million boxes takes 1 MB instead of 4).
constexpr uint32_t start_hash_table_size = 16384;

// The store as a whole. The box list is linked through list_next/list_prev
// for every reader; the generation step walks the boxes through `arrays`
// and keeps the links there, leaving the records' links behind until
// sync_box_records.
struct Universe {
    std::vector<Box*> hash_table;        // chain heads of the active set
    std::vector<Box*> spare_hash_table;  // chain heads of the inactive set
    // Per chain, for each of sixteen prints (one of which a box's origin
    // chooses), two bits: how many of its boxes have that print, 3 for three
    // or more. A lookup of a box that is not there seldom walks the chain,
    // and a box freed seldom makes the store walk it to count again.
    std::vector<ChainPrints> chain_prints;
    std::vector<ChainPrints> spare_chain_prints;
    BoxArrays arrays;                    // the active set's boxes, entry by entry
    BoxArrays spare_arrays;              // the inactive set's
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

// Boxes come from the heap in slabs of boxes_per_slab records; a box's id is
// its slab's number times boxes_per_slab plus its slot in the slab.
constexpr uint32_t boxes_per_slab = 512;

// The slabs by number; null for a number no slab has now.
extern std::vector<Box*> box_slabs;

// The box a link names, or null; in either set.
inline Box* linked_box(BoxLink link) {
    return link == no_link ? nullptr : box_slabs[link / boxes_per_slab] + link % boxes_per_slab;
}

// The link to a box (no_link for null).
inline BoxLink link_to(const Box* box) { return box == nullptr ? no_link : box->id; }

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

// The chain of the box with origin (x, y) in the active table: the box
// column and row mixed, so that boxes along a row or a column spread over
// every chain.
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

// The cells of a box of either set, bit 8*dy + dx for cell (dx, dy); what
// live_lo/live_hi hold after sync_box_records.
uint64_t box_cells(const Box* box);
// Its prev_lo/prev_hi, as one word.
uint64_t box_previous_cells(const Box* box);
uint32_t box_idle_generations(const Box* box);

// Writes the cells, previous cells, idle counts and links of every box of
// both sets into their records, for readers that read the fields
// themselves.
void sync_box_records();

// Starts fetching both cache lines of the box's record, for writing; a
// hint only.
inline void prefetch_record(const Box* box) {
    __builtin_prefetch(box, 1);
    __builtin_prefetch(reinterpret_cast<const char*>(box) + 64, 1);
}

// Starts fetching into the cache what free_box of the box will touch
// besides the box itself (which should be fetched first, see
// prefetch_record); a hint only.
void prefetch_for_free(const Box* box);

// Starts fetching what find_or_create_box at cell (x, y) reads first: the
// head of its chain and, in a set beyond the cache, the slot of a place
// freed there (stage 0); then, once those have come, the box the head names
// and the place (stage 1). A hint only.
void prefetch_chain(WorldCoord x, WorldCoord y, int stage);

// Nonzero when cell (dx, dy) of the box is live.
uint32_t box_cell(const Box* box, int dx, int dy);

// box_cell, or 0 when (box->x + dx, box->y + dy) lies outside the rectangle
// from (xmin, ymin) to (xmax, ymax), bounds included. The rectangle runs
// right and down from its first corner, so a max below its min wraps round
// the world's edge.
uint32_t box_cell_in_rect(const Box* box, int dx, int dy, WorldCoord xmin,
                          WorldCoord ymin, WorldCoord xmax, WorldCoord ymax);

void box_put_cell(Box* box, int dx, int dy, int alive);

// Gives the box these cells, as an edit: the next steps work out the box
// and those around it.
void put_box_cells(Box* box, uint64_t cells);

// Makes the cell live (creating its box) and resets the box's idle count.
void set_cell(WorldCoord x, WorldCoord y);

// What a box costs the store at most, all told: its record, its place in
// the step's arrays and its share of the hash table (less in a large set).
constexpr uint64_t box_cost_bytes = 256;

// The boxes that fit in a quarter of `physical_bytes` of memory (of 4 GiB
// when that is 0, unknown).
uint64_t box_budget_for(uint64_t physical_bytes);

// The most boxes the store is asked to hold: start-up sets it for the
// machine (box_budget_for). A system that grants memory it does not have
// ends a process that touches too much of it; commands and loads that would
// go beyond this stop instead.
extern uint64_t box_budget;

// Makes room for `n` more boxes of the active set: records on the free
// list, places in the arrays and heads in the hash table, so that creating
// that many asks the heap for nothing. False when the heap cannot give it;
// nothing the set holds has changed then (the records and room already
// taken stay for later boxes). False too beyond box_budget.
bool reserve_boxes(uint64_t n);

// set_cell of every cell of the box at (x, y) (a multiple of 8) whose bit is
// set in `cells` (bit 8*dy + dx for cell (dx, dy)), in one visit: the box is
// found or created and its idle count reset, the cells it held kept.
// Nothing when `cells` is 0.
void add_box_cells(WorldCoord x, WorldCoord y, uint64_t cells);

// Makes the cell dead if a box holds it; never creates a box.
void clear_cell(WorldCoord x, WorldCoord y);

struct CellState {
    bool box_exists;
    bool live;
};
CellState cell_alive(WorldCoord x, WorldCoord y);

// Makes the next drawing show every live cell of the box.
void forget_previous_state(Box* box);

// The arrays of the set the box belongs to (the active or the inactive one),
// or null for a box of neither.
BoxArrays* arrays_of(const Box* box);

// Empties the active table (back to its start size).
void clear_hash_table();
// Exchanges the active set's chains and arrays with the inactive set's.
void swap_hash_tables();

// Squeezes the freed places out of the arrays once they are an eighth of
// them, renumbering the links of the arrays; the places keep their order.
void compact_box_arrays();

// Sets of fewer boxes than this keep what the generation step reads of them
// in the processor's cache.
constexpr uint32_t boxes_in_cache = 32768;

// What the generation step calls after freeing: compact_box_arrays, but in
// a set beyond the cache laying the places out by origin as well, also when
// a quarter of them are out of order.
void compact_and_lay_out();

// Returns every box of the active set to the heap and empties its table and
// list (box_count 0); the other counters and the inactive set stay.
void release_active_boxes();

// Makes the box at cell (x, y) of the active set hold exactly `cells` (bit
// 8*dy + dx), creating it when absent, and resets its idle count.
void set_box_cells(WorldCoord x, WorldCoord y, uint64_t cells);

// Returns every box of both sets to the heap and zeroes the universe's
// counters, empties both tables; free_boxes and change_count stay as they are.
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

// Hands every box of the loaded pattern, newest first, to `take` with its
// live cells (0 for a box that ended a generation empty: its idle count is
// not 0), which may create boxes of the universe, the active set; releases
// it as soon as `take` returns. Boxes the universe needs meanwhile are made
// of the released ones before the heap is asked for more, so the two sets
// are never held in full at once. Ends as release_pattern_boxes does, the
// boxes left over back to the heap and free_boxes untouched.
void drain_pattern_boxes(void (*take)(const Box* box, uint64_t cells, void* context), void* context);
