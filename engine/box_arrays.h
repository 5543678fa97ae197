// The places of one set of boxes, as columns: what the generation step reads
// and writes, and the one copy of every fact about a box.
//
// Glossary
//   box      an 8 x 8 block of cells at an origin (x, y), multiples of 8.
//   place    an index into the columns; place 0 (missing_place) stands for
//            every missing box: no cells, links to itself.
//   set      the places of the universe, or those of the floating pattern.
//   chain    the places whose origins hash to one head, through `chain`.
//   free     a place whose box was freed: serial 0, no cells, no links, idle
//            0; it keeps its origin and its link in its chain (a freed box),
//            so a box made again at that origin takes it back at once.
//   squeeze  moving the boxes down over the free places, so that the places
//            hold boxes only; it renumbers the links and the lists, and
//            chains every box again. Places keep their order, or in a set
//            beyond the cache they are laid out by origin, row by row, when
//            many came out of that order.
//
// Invariants
//   - Every column has the same size; place 0 is the missing box.
//   - A place holds a box when its serial is not 0. Serials rise with
//     creation: the box list, newest first, is the boxes by falling serial.
//   - Each origin has at most one place in its chain (a box or a freed one).
//   - links[p] names the adjacent box's place, or missing_place; links come
//     in pairs (p's up is q exactly when q's down is p); a free place has none.
//   - link_bits[p] are the TouchBits whose boxes p can reach through its
//     links (see link_entries); touched[p] are the TouchBits of cells[p],
//     touched_previous[p] those of previous[p].
//   - While a place's mark place_resting is set its box is empty and idle[p]
//     holds the step from which its idle count runs, modulo 256: the count
//     (at most most_box_lifetime + 1) is then steps - idle[p] (idle_now).
//
// Bytes a box, all told: the columns, 53 (cells 8, previous 8, links 16,
// origins 8, serials 4, chain 4, idle 1, link_bits 1, touched 1,
// touched_previous 1, marks 1), and its share of the chain heads, one head
// (4 bytes) for every one to three places: about 55. The columns grow by a
// quarter; the room they have not filled is asked of the system but not
// touched, so it is not resident.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/step_kernel.h"

// Unsigned cell coordinate; all arithmetic on it is modulo 2^32, so the grid
// is a torus. x grows to the right, y downward. 0x80000000 is the centre.
using WorldCoord = uint32_t;

constexpr WorldCoord world_centre = 0x80000000u;

// A box's origin as one word: x | y << 32.
using Origin = uint64_t;

inline Origin origin_of(WorldCoord x, WorldCoord y) { return x | static_cast<Origin>(y) << 32; }
inline WorldCoord origin_x(Origin o) { return static_cast<WorldCoord>(o); }
inline WorldCoord origin_y(Origin o) { return static_cast<WorldCoord>(o >> 32); }

// The place that stands for every missing box.
constexpr uint32_t missing_place = 0;

// The chain heads of a fresh set; they double whenever the set holds more
// than three places a head.
constexpr uint32_t start_chain_heads = 4096;

// The neighbour links of a place: the places of the adjacent boxes, or
// missing_place.
struct PlaceLinks {
    uint32_t up = missing_place, down = missing_place, left = missing_place, right = missing_place;
};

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

// Where the columns' blocks come from: a block of `old_bytes` given
// `new_bytes` (std::realloc's contract). A test may put a stand-in for an
// exhausted heap here.
using ColumnBlockSource = void* (*)(void* block, size_t old_bytes, size_t new_bytes);
extern ColumnBlockSource column_block_source;

// One column: elements that copy as bytes, in one block of the C heap.
// Growing it reallocates the block, which for a large one moves its pages
// rather than copying them, so that the old block and the new are not both
// held at the peak (as they are while a std::vector grows).
template <typename T>
class PlaceColumn {
    static_assert(std::is_trivially_copyable<T>::value, "elements move as bytes");

public:
    PlaceColumn() = default;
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
    T& operator[](size_t i) { return items[i]; }
    const T& operator[](size_t i) const { return items[i]; }

    void reserve(size_t n) {
        if (n > room) reallocate(n);
    }
    void push_back(const T& value) {
        if (count == room) reserve(room + room / 4 + 64);
        items[count++] = value;
    }
    void resize(size_t n) {
        reserve(n);
        for (size_t i = count; i < n; i++) items[i] = T{};
        count = n;
    }
    // Memory kept from a much larger set goes back.
    void trim() {
        if (room > 2 * count + 4096) reallocate(count != 0 ? count : 1);
    }

private:
    void reallocate(size_t n) {
        void* block = column_block_source(static_cast<void*>(items), room * sizeof(T), n * sizeof(T));
        if (block == nullptr) out_of_box_memory();
        items = static_cast<T*>(block);
        room = n;
    }

    T* items = nullptr;
    size_t count = 0;
    size_t room = 0;
};

// Every column of BoxArrays that moves with its place, once: X(type, name,
// what it holds). Growing, squeezing and moving places go through this list,
// so a new column is one line here. The one column besides, `chain`, is
// made again, not moved, by a squeeze (which borrows its block meanwhile).
#define BOX_ARRAY_COLUMNS(X)                                                                   \
    X(BoxCells, cells, "the cells, bit 8*dy + dx for cell (dx, dy)")                           \
    X(BoxCells, previous, "the cells before the last step; the step's new cells while it works") \
    X(PlaceLinks, links, "the neighbour links")                                                \
    X(Origin, origins, "the origin; a free place keeps its freed box's")                       \
    X(uint32_t, serials, "the box list's order; 0 for a free place")                           \
    X(uint8_t, idle, "the idle count, or while resting the step it runs from, modulo 256")    \
    X(uint8_t, link_bits, "TouchBits reachable through the links")                             \
    X(uint8_t, touched, "TouchBits of cells")                                                  \
    X(uint8_t, touched_previous, "TouchBits of previous")                                      \
    X(uint8_t, marks, "PlaceMarks")

// Bits of BoxArrays::marks.
enum PlaceMarks : uint8_t {
    place_worked = 1,   // on the worklist
    place_watched = 2,  // on the watched list
    place_edited = 4,   // on the edited list
    place_resting = 8,  // empty and left as it is: idle holds the step its count runs from
};

// Everything the columns hold for one place but its chain link.
struct Place {
#define BOX_ARRAY_PLACE_FIELD(type, name, what) type name{};
    BOX_ARRAY_COLUMNS(BOX_ARRAY_PLACE_FIELD)
#undef BOX_ARRAY_PLACE_FIELD
};

// One set's places and what the step keeps of them between steps.
//
// What the next step must work out (see generation.cpp): a box whose
// neighbourhood (its own cells and its eight neighbours') is what it was two
// steps before becomes what it was two steps before, which `previous` holds
// already, so the step leaves it as it is. Only the places on `worklist`
// are worked out; the store adds to it whatever may break that rule for a
// box: an edit (the box and the boxes around it), a forgotten previous
// state, a new box, a link that lets a box see live cells it did not see.
struct BoxArrays {
#define BOX_ARRAY_COLUMN(type, name, what) PlaceColumn<type> name;
    BOX_ARRAY_COLUMNS(BOX_ARRAY_COLUMN)
#undef BOX_ARRAY_COLUMN
    // The next place of each place's hash chain, or missing_place.
    PlaceColumn<uint32_t> chain;

    // Chain heads by hash of the origin (a power of two of them), each the
    // first place of its chain or missing_place.
    PlaceColumn<uint32_t> heads;
    uint32_t boxes = 0;             // places that hold a box
    uint32_t free_places = 0;       // places that hold none (besides place 0)
    uint32_t next_serial = 1;
    // Freed places, the last freed last, which a set that fits in the cache
    // gives to new boxes of any origin; some may have been taken back since.
    std::vector<uint32_t> freed;
    // Places that may break the order of origins since the places were last
    // laid out by origin (see lay out in the glossary).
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
    // Places whose cells or previous cells, but not both, are empty (each
    // marked place_watched): every step meets them, since a box left as it
    // is still counts its idle steps when its new cells are empty. Places
    // that drop out of that drop out of the list as the step meets them.
    std::vector<uint32_t> watched;
    // An empty box that rests counts up by itself and is due to be freed at
    // a step known in advance: its place waits in the slot of that step,
    // modulo the wheel's size (stale once the box is worked out again or
    // freed, or rests again from another step).
    std::vector<std::vector<uint32_t>> doom_wheel;
    bool watch_complete = false;    // watched and doom_wheel hold every place they should
    bool resting = false;           // some place may be marked place_resting
    uint32_t steps = 1;             // steps this set has made
    // The live cells of `cells`, of `previous` and of their differences
    // over every place, while `totals_known`: the counters of a step that
    // works out few places follow from them.
    uint64_t live_total = 0, previous_total = 0, change_total = 0;
    bool totals_known = false;
    // The rule the last step ran under.
    uint32_t stepped_survival = 0, stepped_birth = 0;
    uint32_t places_worked = 0;     // by the kernel in the last step

    // Place 0 alone and the first chain heads.
    BoxArrays();
    // No places at all, nothing asked of the heap: see empty_set.
    struct Bare {};
    explicit BoxArrays(Bare) {}
    uint32_t place_count() const { return static_cast<uint32_t>(serials.size()); }
    bool holds_box(uint32_t p) const { return serials[p] != 0; }
};

// Calls f on every column, each once: what grows, shrinks or moves with the
// places.
template <typename F>
void for_each_column(BoxArrays& a, F f) {
#define BOX_ARRAY_VISIT(type, name, what) f(a.name);
    BOX_ARRAY_COLUMNS(BOX_ARRAY_VISIT)
#undef BOX_ARRAY_VISIT
    f(a.chain);
}

// Exchanges the columns (and chain heads) of two sets.
inline void swap_columns(BoxArrays& a, BoxArrays& b) {
#define BOX_ARRAY_SWAP(type, name, what) a.name.swap(b.name);
    BOX_ARRAY_COLUMNS(BOX_ARRAY_SWAP)
#undef BOX_ARRAY_SWAP
    a.chain.swap(b.chain);
    a.heads.swap(b.heads);
}

// Makes the set hold no box, as a fresh one, without asking the heap for
// memory (it may be emptied because the heap ran out): its blocks are cut
// down to place 0 and the first chain heads.
void empty_set(BoxArrays& a);

inline Place take_place(const BoxArrays& a, uint32_t p) {
    Place place;
#define BOX_ARRAY_TAKE(type, name, what) place.name = a.name[p];
    BOX_ARRAY_COLUMNS(BOX_ARRAY_TAKE)
#undef BOX_ARRAY_TAKE
    return place;
}

inline void put_place(BoxArrays& a, uint32_t p, const Place& place) {
#define BOX_ARRAY_PUT(type, name, what) a.name[p] = place.name;
    BOX_ARRAY_COLUMNS(BOX_ARRAY_PUT)
#undef BOX_ARRAY_PUT
}

// Adds the place to the next step's work, once; nothing while the next
// step works out every place.
inline void mark_place(BoxArrays& a, uint32_t p) {
    if (p == missing_place || a.full_steps > 0 || (a.marks[p] & place_worked)) return;
    a.marks[p] |= place_worked;
    a.worklist.push_back(p);
}

// Adds the place to the watched ones, once; nothing while the list is to be
// made again whole (which a large edit or load would otherwise double).
inline void watch_place(BoxArrays& a, uint32_t p) {
    if (!a.watch_complete || (a.marks[p] & place_watched)) return;
    a.marks[p] |= place_watched;
    a.watched.push_back(p);
}

// Calls see(q) for the box in place p and for each box q whose
// neighbourhood holds one of its cells whose TouchBits are `seen` (the box
// above sees row 0, the box on the left column 0, the box above that one
// cell (0, 0), and so on); missing_place for a box that is missing.
template <typename See>
inline void for_each_seeing(const PlaceLinks* links, uint32_t p, uint32_t seen, See see) {
    const PlaceLinks& l = links[p];
    see(p);
    if (seen & touches_up) see(l.up);
    if (seen & touches_down) see(l.down);
    if (seen & (touches_left | touches_up_left | touches_down_left)) {
        if (seen & touches_left) see(l.left);
        if (seen & touches_up_left) see(links[l.left].up);
        if (seen & touches_down_left) see(links[l.left].down);
    }
    if (seen & (touches_right | touches_up_right | touches_down_right)) {
        if (seen & touches_right) see(l.right);
        if (seen & touches_up_right) see(links[l.right].up);
        if (seen & touches_down_right) see(links[l.right].down);
    }
}

// The next step's work for a change of the box in place p, `seen` the
// TouchBits of the cells that changed: the box and each box that sees them.
inline void mark_change(BoxArrays& a, uint32_t p, uint32_t seen) {
    for_each_seeing(a.links.data(), p, seen, [&a](uint32_t q) { mark_place(a, q); });
}

// The same for a change of any of its cells.
inline void mark_neighbourhood(BoxArrays& a, uint32_t p) { mark_change(a, p, 0xFF); }

// The idle count of the box in place p.
inline uint32_t idle_now(const BoxArrays& a, uint32_t p) {
    return (a.marks[p] & place_resting) ? static_cast<uint8_t>(a.steps - a.idle[p]) : a.idle[p];
}

// Sets it, the box no longer resting.
inline void set_idle(BoxArrays& a, uint32_t p, uint32_t idle) {
    a.idle[p] = static_cast<uint8_t>(idle);
    a.marks[p] &= static_cast<uint8_t>(~place_resting);
}

// The chain of an origin in `heads` heads (a power of two): the box column
// and row multiplied into 64 bits, the top bits taken.
inline uint32_t chain_of(Origin origin, size_t heads) {
    const uint64_t key = static_cast<uint64_t>(origin_x(origin) >> 3) << 32 | (origin_y(origin) >> 3);
    const int shift = 64 - __builtin_ctzll(heads);
    return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> shift);
}

// Puts place p, with its origin, at the head of its chain.
inline void chain_place(BoxArrays& a, uint32_t p) {
    uint32_t& head = a.heads[chain_of(a.origins[p], a.heads.size())];
    a.chain[p] = head;
    head = p;
}

// Takes place p off its chain.
void unchain_place(BoxArrays& a, uint32_t p);

// Every place chained again in `heads` heads.
void rechain(BoxArrays& a, size_t heads);

// The place of the box or freed box at `origin` (a box's), or missing_place.
inline uint32_t find_place(const BoxArrays& a, Origin origin) {
    uint32_t p = a.heads[chain_of(origin, a.heads.size())];
    while (p != missing_place && a.origins[p] != origin) p = a.chain[p];
    return p;
}

// Squeezes the free places out: the boxes keep the order of their places,
// or with `by_origin` are laid out by origin, row by row; every link, list
// and chain follows, and so do the places of boxes in `held`.
void squeeze_places(BoxArrays& a, bool by_origin, std::vector<uint32_t>& held);

// Sorts the words by their high halves, rising, keeping the order of words
// whose high halves are equal; `room` is scratch of the same size.
void sort_by_high_half(std::vector<uint64_t>& words, std::vector<uint64_t>& room);

// Links the boxes in places `from` and `to` both ways, `to` lying (dx, dy)
// boxes from `from` (one step up, down, left or right), adds the link bits
// the links give and the work a box gets from seeing new live cells.
void link_entries(BoxArrays& a, uint32_t from, uint32_t to, int dx, int dy);

// Drops every link to the box in place p and the link bits that followed
// them; p keeps its own links.
void unlink_place(BoxArrays& a, uint32_t p);
