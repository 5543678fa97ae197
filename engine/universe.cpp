#include "engine/universe.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Arrays holding only the missing box: no cells, links to itself, no id.
BoxArrays empty_arrays() {
    BoxArrays a;
    for_each_column(a, [](auto& column) { column.resize(1); });
    a.ids[missing_entry] = no_link;
    return a;
}

}  // namespace

namespace {

int recoverable_depth = 0;

}  // namespace

RecoverableBoxMemory::RecoverableBoxMemory() { ++recoverable_depth; }
RecoverableBoxMemory::~RecoverableBoxMemory() { --recoverable_depth; }

void out_of_box_memory() {
    if (recoverable_depth > 0) throw std::bad_alloc();
    errno = ENOMEM;
    std::perror("create: malloc error: ");
    std::exit(-1);
}

std::vector<Box*> box_slabs;

Universe universe{std::vector<Box*>(start_hash_table_size),
                  std::vector<Box*>(start_hash_table_size),
                  std::vector<ChainPrints>(start_hash_table_size),
                  std::vector<ChainPrints>(start_hash_table_size),
                  empty_arrays(),
                  empty_arrays(),
                  nullptr,
                  nullptr,
                  0,
                  0,
                  0,
                  0,
                  start_box_lifetime};
LoadedPattern loaded_pattern{nullptr, 0, 0, 0, identity_placement};

namespace {

// The universe's list head and counters while the pattern is the active set.
struct SavedSet {
    Box* live_boxes;
    uint32_t box_count;
    uint32_t cell_count;
    uint32_t generation;
};
SavedSet saved_universe_set;

// One set's list head and counters copied into another's record.
template <typename From, typename To>
void copy_set_counters(const From& from, To& to) {
    to.live_boxes = from.live_boxes;
    to.box_count = from.box_count;
    to.cell_count = from.cell_count;
    to.generation = from.generation;
}

// Boxes come from the heap in slabs of 64 KiB, aligned to their size. Slot 0
// holds the slab's count of boxes in use and its number in box_slabs; the
// other slots are handed out in address order, so that boxes created one
// after the other lie side by side and a walk of the box list runs through
// memory in one direction. A slab goes back to the heap when its last box is
// released, and its number to the next slab.
constexpr size_t slab_bytes = 65536;
constexpr int slab_slots = static_cast<int>(slab_bytes / sizeof(Box));
static_assert(slab_slots == boxes_per_slab, "ids count the slots of a slab");
constexpr std::align_val_t slab_alignment{slab_bytes};
static_assert((slab_bytes & (slab_bytes - 1)) == 0, "a box finds its slab by masking its address");

struct SlabHeader {
    uint32_t boxes_in_use;
    uint32_t number;
};
static_assert(sizeof(SlabHeader) <= sizeof(Box), "the header fits in slot 0");

std::vector<uint32_t> free_slab_numbers;

Box* carving_slab = nullptr;  // the slab whose slots are being handed out
int next_slot = slab_slots;
uint32_t heap_boxes = 0;  // boxes handed out and not yet released

// Boxes of the loaded pattern already handed over by drain_pattern_boxes,
// through list_next, waiting to be reused by the universe or released.
Box* drained_boxes = nullptr;

SlabHeader* slab_of(const Box* box) {
    return reinterpret_cast<SlabHeader*>(reinterpret_cast<uintptr_t>(box) & ~(uintptr_t{slab_bytes} - 1));
}

Box* allocate_box() {
    if (next_slot == slab_slots) {
        void* memory = ::operator new(slab_bytes, slab_alignment, std::nothrow);
        if (memory == nullptr) out_of_box_memory();
        uint32_t number = static_cast<uint32_t>(box_slabs.size());
        if (!free_slab_numbers.empty()) {
            number = free_slab_numbers.back();
            free_slab_numbers.pop_back();
        } else {
            box_slabs.push_back(nullptr);
        }
        new (memory) SlabHeader{0, number};
        carving_slab = static_cast<Box*>(memory);
        box_slabs[number] = carving_slab;
        next_slot = 1;
    }
    Box* box = carving_slab + next_slot;
    box->id = slab_of(box)->number * boxes_per_slab + static_cast<uint32_t>(next_slot++);
    slab_of(box)->boxes_in_use++;
    heap_boxes++;
    return box;
}

void release_box(Box* box) {
    heap_boxes--;
    SlabHeader* slab = slab_of(box);
    if (--slab->boxes_in_use != 0) return;
    if (slab == slab_of(carving_slab)) {
        next_slot = 1;  // hand out the emptied slab again from its start
        return;
    }
    box_slabs[slab->number] = nullptr;
    free_slab_numbers.push_back(slab->number);
    ::operator delete(slab, slab_alignment);
}

void release_list(Box* box) {
    while (box != nullptr) {
        Box* next = box->list_next;
        release_box(box);
        box = next;
    }
}

inline uint64_t cells_of(const Box* box) { return box->live_lo | static_cast<uint64_t>(box->live_hi) << 32; }

// Room for one more element, growing by a quarter rather than doubling, so
// that a large set's arrays end in little room it never uses.
template <typename Column>
void make_room(Column& v) {
    if (v.size() == v.capacity()) v.reserve(v.size() + v.size() / 4 + 64);
}

// Serials run out after 2^32 creations: the boxes of the set are numbered
// again from 0 in their order.
void renumber_serials(BoxArrays& a) {
    std::vector<uint32_t> order;
    for (uint32_t e = 1; e < a.ids.size(); e++)
        if (a.ids[e] != no_link) order.push_back(e);
    std::sort(order.begin(), order.end(), [&a](uint32_t e, uint32_t f) { return a.serials[e] < a.serials[f]; });
    for (uint32_t k = 0; k < order.size(); k++) a.serials[order[k]] = k;
    a.next_serial = static_cast<uint32_t>(order.size());
}

inline bool beyond_cache(const BoxArrays& a) { return a.ids.size() - 1 >= boxes_in_cache; }

inline uint64_t vacated_key(uint64_t origin) { return origin * 0x9E3779B97F4A7C15ull; }

inline size_t vacated_slot(uint64_t key, size_t size) {
    return static_cast<size_t>(key >> (64 - __builtin_ctzll(size)));
}

inline uint32_t vacated_tag(uint64_t key) { return static_cast<uint32_t>(key); }

void insert_vacated(BoxArrays& a, uint64_t origin, uint32_t e) {
    const uint64_t key = vacated_key(origin);
    const size_t mask = a.vacated.size() - 1;
    size_t i = vacated_slot(key, a.vacated.size());
    while (a.vacated[i].entry != missing_entry) i = (i + 1) & mask;
    a.vacated[i] = {vacated_tag(key), e};
    a.vacated_entries++;
}

// A table with room for four times the places still free, at least 1024
// slots; the slots of places taken again are left behind. (A free place
// keeps the origin of the box it held.)
void rehash_vacated(BoxArrays& a) {
    std::vector<VacatedPlace> old;
    old.swap(a.vacated);
    size_t still_free = 0;
    for (const VacatedPlace& v : old) still_free += v.entry != missing_entry && v.entry != taken_again;
    size_t size = 1024;
    while (size < 4 * still_free) size *= 2;
    a.vacated.assign(size, VacatedPlace{0, missing_entry});
    a.vacated_entries = 0;
    for (const VacatedPlace& v : old)
        if (v.entry != missing_entry && v.entry != taken_again) insert_vacated(a, a.origins[v.entry], v.entry);
}

void note_vacated(BoxArrays& a, uint64_t origin, uint32_t e) {
    if (2 * (a.vacated_entries + 1) > a.vacated.size()) rehash_vacated(a);
    insert_vacated(a, origin, e);
}

// The place a box of `origin` was freed from, marked taken; or
// missing_entry. (Places get into the table only while the set is beyond
// the cache and leave it only through here or a squeeze, so a place found
// is free.)
uint32_t take_vacated(BoxArrays& a, uint64_t origin) {
    if (a.vacated.empty()) return missing_entry;
    const uint64_t key = vacated_key(origin);
    const uint32_t tag = vacated_tag(key);
    const size_t mask = a.vacated.size() - 1;
    for (size_t i = vacated_slot(key, a.vacated.size());; i = (i + 1) & mask) {
        VacatedPlace& v = a.vacated[i];
        if (v.entry == missing_entry) return missing_entry;
        if (v.tag == tag && v.entry != taken_again && a.origins[v.entry] == origin) {
            const uint32_t e = v.entry;
            v.entry = taken_again;
            return e;
        }
    }
}

// Starts fetching what take_vacated of `origin` reads: its slot (stage 0);
// then, once that has come, what take_vacated and add_entry read and write
// at the place the slot names, if it has the tag of `origin` (stage 1).
// Inlined by force: the compiler counts a function that only fetches ahead
// as one without effects, and drops the calls to it.
[[gnu::always_inline]] inline void prefetch_vacated(const BoxArrays& a, uint64_t origin, int stage) {
    if (a.vacated.empty()) return;
    const uint64_t key = vacated_key(origin);
    const VacatedPlace* v = &a.vacated[vacated_slot(key, a.vacated.size())];
    if (stage == 0) {
        __builtin_prefetch(v);
        return;
    }
    const uint32_t e = v->entry;
    if (v->tag != vacated_tag(key) || e == missing_entry || e == taken_again) return;
    __builtin_prefetch(&a.origins[e]);
    __builtin_prefetch(&a.cells[e], 1);
    __builtin_prefetch(&a.previous[e], 1);
    __builtin_prefetch(&a.idle[e], 1);
    __builtin_prefetch(&a.ids[e], 1);
    __builtin_prefetch(&a.serials[e], 1);
}

// A freed place for a new box at `origin`, or missing_entry: in a set that
// fits in the cache the last one freed (what order its places are in does
// not matter there, and squeezing them would); in a larger one only the
// place a box of this origin left, which keeps the lay-out (a box beside a
// live edge is freed and created again over and over).
uint32_t reusable_place(BoxArrays& a, uint64_t origin) {
    if (beyond_cache(a)) return take_vacated(a, origin);
    while (!a.free_places.empty()) {
        const uint32_t e = a.free_places.back();
        a.free_places.pop_back();
        if (a.ids[e] == no_link) return e;
    }
    return missing_entry;
}

// The place of a new box, its record's `entry`: a freed one (see
// reusable_place), else a new place at the end.
// The origin comes from the caller: read back from the record just
// written, it would wait for those writes to reach the cache.
void add_entry(BoxArrays& a, Box* box, uint64_t origin) {
    if (a.next_serial == UINT32_MAX) renumber_serials(a);
    const uint32_t e = reusable_place(a, origin);
    if (e != missing_entry) {
        // The steps since have counted its idle steps up.
        set_idle(a, e, 0);
        a.cells[e] = a.previous[e] = 0;
        a.touched[e] = a.touched_previous[e] = 0;
        // A place taken back beyond the cache holds its origin already (see
        // take_vacated).
        if (!beyond_cache(a)) {
            if (a.origins[e] != origin) a.out_of_order++;
            a.origins[e] = origin;
        }
        a.ids[e] = box->id;
        a.serials[e] = a.next_serial++;
        a.free_place_count--;
        box->entry = e;
        mark_place(a, e);
        watch_place(a, e);
        return;
    }
    box->entry = static_cast<uint32_t>(a.cells.size());
    // Boxes made in the order of their origins (a file read row by row, a
    // soup) are laid out as they come.
    if (box->entry > 1 && a.origins[box->entry - 1] >= origin) a.out_of_order++;
    for_each_column(a, [](auto& column) {
        make_room(column);
        column.push_back({});
    });
    a.origins[box->entry] = origin;
    a.ids[box->entry] = box->id;
    a.serials[box->entry] = a.next_serial++;
    // A new box is worked out by the next step, which nothing else would
    // make it do while its neighbours rest.
    mark_place(a, box->entry);
    watch_place(a, box->entry);
}

// Makes the place of a box being freed a missing box's. Its marks stay
// with the place, which the lists holding it drop when they meet it.
void clear_entry(BoxArrays& a, const Box* box) {
    const uint32_t entry = box->entry;
    if (a.totals_known) {
        a.live_total -= cells_in(a.cells[entry]);
        a.previous_total -= cells_in(a.previous[entry]);
        a.change_total -= cells_in(a.cells[entry] ^ a.previous[entry]);
    }
    a.cells[entry] = a.previous[entry] = 0;
    a.links[entry] = EntryLinks{};
    set_idle(a, entry, 0);
    a.link_bits[entry] = 0;
    a.touched[entry] = a.touched_previous[entry] = 0;
    a.ids[entry] = no_link;
    a.free_place_count++;
    if (beyond_cache(a))
        note_vacated(a, box->x | static_cast<uint64_t>(box->y) << 32, entry);
    else
        a.free_places.push_back(entry);
}




}  // namespace

namespace {

// The store's arrays grow and shrink in large blocks while slabs come and
// go between them. The C library would raise its threshold for handing
// blocks to the system to the largest block freed so far, keeping the next
// arrays on its own heap, where the blocks they leave behind stay resident:
// a fixed threshold gives every large block back when it is freed.
void keep_large_blocks_apart() {
#ifdef __GLIBC__
    static const bool done = mallopt(M_MMAP_THRESHOLD, 128 * 1024) != 0;
    (void)done;
#endif
}

}  // namespace

void init_universe() {
    keep_large_blocks_apart();
    release_list(universe.live_boxes);
    release_list(loaded_pattern.live_boxes);
    release_list(universe.free_boxes);
    // Fresh vectors, so that the memory of a large universe goes back.
    universe.hash_table = std::vector<Box*>(start_hash_table_size);
    universe.spare_hash_table = std::vector<Box*>(start_hash_table_size);
    universe.chain_prints = std::vector<ChainPrints>(start_hash_table_size);
    universe.spare_chain_prints = std::vector<ChainPrints>(start_hash_table_size);
    universe.arrays = empty_arrays();
    universe.spare_arrays = empty_arrays();
    universe.live_boxes = universe.free_boxes = nullptr;
    universe.box_count = universe.generation = universe.cell_count = universe.change_count = 0;
    universe.box_lifetime = start_box_lifetime;
    loaded_pattern = LoadedPattern{nullptr, 0, 0, 0, identity_placement};
}

uint32_t boxes_allocated() { return heap_boxes; }

namespace {

// The chain index of a box origin in a table of `size` heads (a power of
// two): the box column and row multiplied into 64 bits, the top bits taken.
inline uint32_t chain_of(WorldCoord x, WorldCoord y, size_t size) {
    const uint64_t key = static_cast<uint64_t>(x >> 3) << 32 | (y >> 3);
    const int shift = 64 - __builtin_ctzll(size);
    return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> shift);
}

// The print of an origin, one of sixteen, as the shift of its count in
// ChainPrints: the top bits of chain_of's product mixed again. Bits taken
// from that product itself follow the chain's: boxes laid out in a square
// share a chain with boxes of their own print a third of the time, where
// mixed bits make it as rare as chance would.
inline int print_shift(WorldCoord x, WorldCoord y) {
    const uint64_t key = static_cast<uint64_t>(x >> 3) << 32 | (y >> 3);
    uint64_t mixed = key * 0x9E3779B97F4A7C15ull;
    mixed ^= mixed >> 29;
    mixed *= 0xBF58476D1CE4E5B9ull;
    return 2 * static_cast<int>(mixed >> 60);
}

inline uint32_t print_count(ChainPrints prints, int shift) { return prints >> shift & 3; }

constexpr uint32_t many_prints = 3;  // the count of three boxes or more

void push_on_chain(Box* box) {
    const uint32_t c = chain_of(box->x, box->y, universe.hash_table.size());
    Box*& chain = universe.hash_table[c];
    box->hash_prev = nullptr;
    box->hash_next = chain;
    if (chain != nullptr) chain->hash_prev = box;
    chain = box;
    const int shift = print_shift(box->x, box->y);
    if (print_count(universe.chain_prints[c], shift) != many_prints) universe.chain_prints[c] += 1u << shift;
}

// Takes a box leaving chain c off its print count. Only a count of three or
// more walks the chain, which no longer holds the box, to count again.
void uncount_print(uint32_t c, const Box* box) {
    ChainPrints& prints = universe.chain_prints[c];
    const int shift = print_shift(box->x, box->y);
    if (print_count(prints, shift) != many_prints) {
        prints -= 1u << shift;
        return;
    }
    uint32_t left = 0;
    for (const Box* other = universe.hash_table[c]; other != nullptr && left < many_prints; other = other->hash_next)
        left += print_shift(other->x, other->y) == shift;
    prints = (prints & ~(many_prints << shift)) | left << shift;
}

// A table with twice the heads, every box of the active set chained again.
// A table of `size` heads, every box of the active set chained again. Both
// new vectors are made before the old ones go, so that running out of
// memory leaves the old table as it was.
void resize_hash_table(size_t size) {
    std::vector<Box*> heads(size, nullptr);
    std::vector<ChainPrints> prints(size, 0);
    universe.hash_table.swap(heads);
    universe.chain_prints.swap(prints);
    for (BoxLink id : universe.arrays.ids)
        if (id != no_link) push_on_chain(linked_box(id));
}

void grow_hash_table() { resize_hash_table(universe.hash_table.size() * 2); }

// The chain that may hold the box with origin (x, y), or null.
inline Box* chain_to_walk(WorldCoord x, WorldCoord y) {
    const uint32_t c = chain_of(x, y, universe.hash_table.size());
    return print_count(universe.chain_prints[c], print_shift(x, y)) != 0 ? universe.hash_table[c] : nullptr;
}

}  // namespace

uint32_t box_hash(WorldCoord x, WorldCoord y) { return chain_of(x, y, universe.hash_table.size()); }

Box* find_box(WorldCoord x, WorldCoord y) {
    x &= ~7u;
    y &= ~7u;
    for (Box* box = chain_to_walk(x, y); box != nullptr; box = box->hash_next)
        if (box->x == x && box->y == y) return box;
    return nullptr;
}

Box* find_or_create_box(WorldCoord x, WorldCoord y) {
    x &= ~7u;
    y &= ~7u;
    for (Box* box = chain_to_walk(x, y); box != nullptr; box = box->hash_next)
        if (box->x == x && box->y == y) return box;

    Box* box = universe.free_boxes;
    if (box != nullptr) {
        universe.free_boxes = box->list_next;
        // The creation after the next starts with the record after the
        // next, which the next one (fetched by the creation before) names.
        if (const Box* next = universe.free_boxes)
            if (next->list_next != nullptr) prefetch_record(next->list_next);
    } else if (drained_boxes != nullptr) {
        box = drained_boxes;
        drained_boxes = box->list_next;
    } else {
        box = allocate_box();
    }
    const BoxLink id = box->id;
    std::memset(static_cast<void*>(box), 0, sizeof(Box));
    box->id = id;
    box->x = x;
    box->y = y;
    box->up = box->down = box->left = box->right = no_link;

    box->list_next = universe.live_boxes;
    if (universe.live_boxes != nullptr) universe.live_boxes->list_prev = box;
    universe.live_boxes = box;
    add_entry(universe.arrays, box, x | static_cast<uint64_t>(y) << 32);

    universe.box_count++;
    if (universe.box_count > 3 * universe.hash_table.size())
        grow_hash_table();
    else
        push_on_chain(box);
    return box;
}

namespace {

void unlink_records(const Box* box) {
    if (Box* right = linked_box(box->right)) right->left = no_link;
    if (Box* left = linked_box(box->left)) left->right = no_link;
    if (Box* up = linked_box(box->up)) up->down = no_link;
    if (Box* down = linked_box(box->down)) down->up = no_link;
}

}  // namespace

void free_box(Box* box) {
    if (box == universe.live_boxes)
        universe.live_boxes = box->list_next;
    else
        box->list_prev->list_next = box->list_next;
    if (box->list_next != nullptr) box->list_next->list_prev = box->list_prev;

    const uint32_t c = box_hash(box->x, box->y);
    Box*& chain = universe.hash_table[c];
    if (box == chain)
        chain = box->hash_next;
    else
        box->hash_prev->hash_next = box->hash_next;
    if (box->hash_next != nullptr) box->hash_next->hash_prev = box->hash_prev;
    uncount_print(c, box);

    // The partners lose the link bits of their links to it, and the boxes
    // whose corner bits follow an up or down partner's link to it lose those.
    BoxArrays& a = universe.arrays;
    const EntryLinks l = a.links[box->entry];
    auto drop = [&](uint32_t entry, int bits) { a.link_bits[entry] &= static_cast<uint8_t>(~bits); };
    if (l.right != missing_entry) {
        a.links[l.right].left = missing_entry;
        drop(l.right, touches_left | touches_up_left | touches_down_left);
    }
    if (l.left != missing_entry) {
        a.links[l.left].right = missing_entry;
        drop(l.left, touches_right | touches_up_right | touches_down_right);
    }
    if (l.up != missing_entry) {
        a.links[l.up].down = missing_entry;
        drop(l.up, touches_down);
        drop(a.links[l.up].left, touches_down_right);
        drop(a.links[l.up].right, touches_down_left);
    }
    if (l.down != missing_entry) {
        a.links[l.down].up = missing_entry;
        drop(l.down, touches_up);
        drop(a.links[l.down].left, touches_up_right);
        drop(a.links[l.down].right, touches_up_left);
    }
    // Records that hold the links still (no step since they were written,
    // or a set only the plain step has worked on) keep them right too.
    if (!a.records_behind) unlink_records(box);
    clear_entry(a, box);

    box->list_next = universe.free_boxes;
    universe.free_boxes = box;
    universe.box_count--;
}

namespace {

// The arrays of the box's set when they are ahead of its record, else null.
inline const BoxArrays* arrays_ahead_of(const Box* box) {
    const BoxArrays* a = arrays_of(box);
    return a != nullptr && a->records_behind ? a : nullptr;
}

void sync_records(BoxArrays& a) {
    if (!a.records_behind) return;
    for (size_t e = 1; e < a.ids.size(); e++) {
        if (a.ids[e] == no_link) continue;
        Box* box = linked_box(a.ids[e]);
        box->live_lo = static_cast<uint32_t>(a.cells[e]);
        box->live_hi = static_cast<uint32_t>(a.cells[e] >> 32);
        box->prev_lo = static_cast<uint32_t>(a.previous[e]);
        box->prev_hi = static_cast<uint32_t>(a.previous[e] >> 32);
        box->idle_generations = idle_now(a, static_cast<uint32_t>(e));
        const EntryLinks& l = a.links[e];
        box->up = a.ids[l.up];  // a missing box's id is no_link
        box->down = a.ids[l.down];
        box->left = a.ids[l.left];
        box->right = a.ids[l.right];
    }
    a.records_behind = false;
}

}  // namespace

uint64_t box_cells(const Box* box) {
    if (const BoxArrays* a = arrays_ahead_of(box)) return a->cells[box->entry];
    return cells_of(box);
}

uint64_t box_previous_cells(const Box* box) {
    if (const BoxArrays* a = arrays_ahead_of(box)) return a->previous[box->entry];
    return box->prev_lo | static_cast<uint64_t>(box->prev_hi) << 32;
}

uint32_t box_idle_generations(const Box* box) {
    if (const BoxArrays* a = arrays_ahead_of(box)) return idle_now(*a, box->entry);
    return box->idle_generations;
}

void sync_box_records() {
    sync_records(universe.arrays);
    sync_records(universe.spare_arrays);
}

void prefetch_for_free(const Box* box) {
    const uint32_t c = box_hash(box->x, box->y);
    __builtin_prefetch(&universe.hash_table[c]);
    __builtin_prefetch(&universe.chain_prints[c], 1);
    // The fields the unlinking writes, which lie in either line of a record.
    if (box->list_prev != nullptr) __builtin_prefetch(&box->list_prev->list_next, 1);
    if (box->list_next != nullptr) __builtin_prefetch(&box->list_next->list_prev, 1);
    if (box->hash_prev != nullptr) __builtin_prefetch(&box->hash_prev->hash_next, 1);
    if (box->hash_next != nullptr) __builtin_prefetch(&box->hash_next->hash_prev, 1);
    // What clearing its place writes; the step has left most of it behind.
    const BoxArrays& a = universe.arrays;
    const uint32_t e = box->entry;
    __builtin_prefetch(&a.links[e], 1);
    __builtin_prefetch(&a.cells[e], 1);
    __builtin_prefetch(&a.previous[e], 1);
    __builtin_prefetch(&a.idle[e], 1);
    __builtin_prefetch(&a.link_bits[e], 1);
    __builtin_prefetch(&a.touched[e], 1);
    __builtin_prefetch(&a.ids[e], 1);
    // Where its place goes in the table of freed places.
    prefetch_vacated(a, box->x | static_cast<uint64_t>(box->y) << 32, 0);
}

void prefetch_chain(WorldCoord x, WorldCoord y, int stage) {
    x &= ~7u;
    y &= ~7u;
    const uint32_t c = box_hash(x, y);
    if (stage == 0) {
        __builtin_prefetch(&universe.hash_table[c]);
        __builtin_prefetch(&universe.chain_prints[c]);
        prefetch_vacated(universe.arrays, x | static_cast<uint64_t>(y) << 32, 0);
    } else if (Box* head = chain_to_walk(x, y)) {
        __builtin_prefetch(head, 1);
    } else {
        prefetch_vacated(universe.arrays, x | static_cast<uint64_t>(y) << 32, 1);
    }
}

uint32_t box_cell(const Box* box, int dx, int dy) {
    return static_cast<uint32_t>(box_cells(box) >> (8 * dy + dx) & 1);
}

uint32_t box_cell_in_rect(const Box* box, int dx, int dy, WorldCoord xmin, WorldCoord ymin,
                          WorldCoord xmax, WorldCoord ymax) {
    WorldCoord x = box->x + static_cast<WorldCoord>(dx);
    WorldCoord y = box->y + static_cast<WorldCoord>(dy);
    if (x - xmin > xmax - xmin || y - ymin > ymax - ymin) return 0;
    return box_cell(box, dx, dy);
}

namespace {

inline void add_link_bits(BoxArrays& a, uint32_t entry, int bits) {
    if (entry != missing_entry) a.link_bits[entry] |= static_cast<uint8_t>(bits);
}

}  // namespace

namespace {

// The live cells of the box in place e and of those beside it.
inline uint64_t row_of_three(const BoxArrays& a, uint32_t e) {
    const EntryLinks& l = a.links[e];
    return a.cells[e] | a.cells[l.left] | a.cells[l.right];
}

// The work a new link gives the next step: a box that sees live cells
// through it it did not see before. Through an up or down link the box sees
// the other and the boxes beside that one; through a left or right link the
// box and the boxes above and below it see the other.
void mark_new_sight(BoxArrays& a, uint32_t from, uint32_t to, int dy) {
    if (dy != 0) {
        if (row_of_three(a, to) != 0) mark_place(a, from);
        return;
    }
    if (a.cells[to] == 0) return;
    mark_place(a, from);
    mark_place(a, a.links[from].up);
    mark_place(a, a.links[from].down);
}

}  // namespace

// A link only adds link bits: to the two boxes, and for an up or down link
// to the boxes beside the lower and the upper one, whose corner bits follow
// it.
void link_entries(BoxArrays& a, uint32_t from, uint32_t to, int dx, int dy) {
    if (a.full_steps == 0) {
        mark_new_sight(a, from, to, dy);
        mark_new_sight(a, to, from, dy);
    }
    if (dy != 0) {
        const uint32_t upper = dy < 0 ? to : from, lower = dy < 0 ? from : to;
        a.links[lower].up = upper;
        a.links[upper].down = lower;
        add_link_bits(a, lower, touches_up);
        add_link_bits(a, upper, touches_down);
        add_link_bits(a, a.links[lower].right, touches_up_left);
        add_link_bits(a, a.links[lower].left, touches_up_right);
        add_link_bits(a, a.links[upper].right, touches_down_left);
        add_link_bits(a, a.links[upper].left, touches_down_right);
        return;
    }
    const uint32_t left = dx < 0 ? to : from, right = dx < 0 ? from : to;
    a.links[right].left = left;
    a.links[left].right = right;
    const EntryLinks& l = a.links[left];
    const EntryLinks& r = a.links[right];
    add_link_bits(a, right,
                  touches_left | (l.up != missing_entry ? touches_up_left : 0) |
                      (l.down != missing_entry ? touches_down_left : 0));
    add_link_bits(a, left,
                  touches_right | (r.up != missing_entry ? touches_up_right : 0) |
                      (r.down != missing_entry ? touches_down_right : 0));
}

namespace {

inline bool holds(const BoxArrays& a, const Box* box) {
    return box->entry < a.ids.size() && a.ids[box->entry] == box->id;
}

}  // namespace

BoxArrays* arrays_of(const Box* box) {
    if (holds(universe.arrays, box)) return &universe.arrays;
    if (holds(universe.spare_arrays, box)) return &universe.spare_arrays;
    return nullptr;
}

void box_put_cell(Box* box, int dx, int dy, int alive) {
    const uint64_t bit = 1ull << (8 * dy + dx);
    put_box_cells(box, alive ? box_cells(box) | bit : box_cells(box) & ~bit);
}

void put_box_cells(Box* box, uint64_t cells) {
    box->live_lo = static_cast<uint32_t>(cells);
    box->live_hi = static_cast<uint32_t>(cells >> 32);
    if (BoxArrays* a = arrays_of(box)) {
        const uint32_t e = box->entry;
        if (a->totals_known) {
            a->live_total += cells_in(cells);
            a->live_total -= cells_in(a->cells[e]);
            a->change_total += cells_in(cells ^ a->previous[e]);
            a->change_total -= cells_in(a->cells[e] ^ a->previous[e]);
        }
        a->cells[e] = cells;
        a->touched[e] = static_cast<uint8_t>(neighbours_touched(cells));
        mark_neighbourhood(*a, e);
        if (!(a->marks[e] & place_edited)) {
            a->marks[e] |= place_edited;
            a->edited.push_back(e);
        }
        if (cells == 0) watch_place(*a, e);
    }
}

void set_cell(WorldCoord x, WorldCoord y) {
    Box* box = find_or_create_box(x, y);
    box->idle_generations = 0;
    set_idle(universe.arrays, box->entry, 0);
    box_put_cell(box, x & 7, y & 7, 1);
}

void add_box_cells(WorldCoord x, WorldCoord y, uint64_t cells) {
    if (cells == 0) return;
    Box* box = find_or_create_box(x, y);
    box->idle_generations = 0;
    set_idle(universe.arrays, box->entry, 0);
    put_box_cells(box, box_cells(box) | cells);
}

void clear_cell(WorldCoord x, WorldCoord y) {
    Box* box = find_box(x, y);
    if (box != nullptr) box_put_cell(box, x & 7, y & 7, 0);
}

CellState cell_alive(WorldCoord x, WorldCoord y) {
    const Box* box = find_box(x, y);
    if (box == nullptr) return {false, false};
    return {true, box_cell(box, x & 7, y & 7) != 0};
}

void forget_previous_state(Box* box) {
    box->prev_lo = 0;
    box->prev_hi = 0;
    if (BoxArrays* a = arrays_of(box)) {
        const uint32_t e = box->entry;
        if (a->totals_known) {
            a->previous_total -= cells_in(a->previous[e]);
            a->change_total += cells_in(a->cells[e]);
            a->change_total -= cells_in(a->cells[e] ^ a->previous[e]);
        }
        a->previous[e] = 0;
        a->touched_previous[e] = 0;
        // Left as it is, the box would become what `previous` holds.
        mark_place(*a, e);
        watch_place(*a, e);
    }
}

void clear_hash_table() {
    universe.hash_table = std::vector<Box*>(start_hash_table_size);
    universe.chain_prints = std::vector<ChainPrints>(start_hash_table_size);
}

void swap_hash_tables() {
    std::swap(universe.hash_table, universe.spare_hash_table);
    std::swap(universe.chain_prints, universe.spare_chain_prints);
    std::swap(universe.arrays, universe.spare_arrays);
}

namespace {

template <typename Column>
void resize_and_trim(Column& v, size_t size) {
    v.resize(size);
    // Memory kept from a much larger set goes back.
    if (v.capacity() > 2 * size + 4096) v.shrink_to_fit();
}

// Where each place of the arrays goes when they are squeezed: the new entry
// of each kept place by its old one (missing_entry for a freed place), the
// kept places in their order or sorted by origin.
struct Placing {
    std::vector<uint32_t> moved_to;
    uint32_t places;  // kept places
};

// Sorts places by origin. They mostly come nearly in order: a soup or a
// file read row by row makes its boxes as their first cells come, so a box
// whose top row is empty follows the rest of its row. The places that keep
// the order of those before them are kept as they are; only the others are
// sorted, then merged in.
// The run in order is gathered at the front of `places` itself and the
// merge fills them from the back, so that a large set needs no second copy.
void sort_nearly_in_order(std::vector<uint32_t>& places, const uint64_t* origins) {
    std::vector<uint32_t> others;
    size_t run = 0;
    for (uint32_t e : places) {
        if (run == 0 || origins[places[run - 1]] < origins[e])
            places[run++] = e;
        else
            others.push_back(e);
    }
    auto by_origin = [origins](uint32_t e, uint32_t f) { return origins[e] < origins[f]; };
    std::sort(others.begin(), others.end(), by_origin);
    size_t to = places.size(), k = others.size();
    while (k > 0) {
        if (run > 0 && origins[places[run - 1]] > origins[others[k - 1]])
            places[--to] = places[--run];
        else
            places[--to] = others[--k];
    }
}

Placing kept_places(const BoxArrays& a, bool by_origin) {
    const uint32_t n = static_cast<uint32_t>(a.ids.size());
    Placing p{std::vector<uint32_t>(n, missing_entry), 0};
    if (!by_origin) {
        for (uint32_t e = 1; e < n; e++)
            if (a.ids[e] != no_link) p.moved_to[e] = ++p.places;
        return p;
    }
    std::vector<uint32_t> kept;
    kept.reserve(n);
    for (uint32_t e = 1; e < n; e++)
        if (a.ids[e] != no_link) kept.push_back(e);
    sort_nearly_in_order(kept, a.origins.data());
    for (uint32_t e : kept) p.moved_to[e] = ++p.places;
    return p;
}

// Everything the arrays hold for one place.
struct Place {
    BoxCells cells, previous;
    EntryLinks links;
    uint32_t idle, rest_since;
    uint8_t link_bits, touched, touched_previous, marks;
    uint64_t origin;
    BoxLink id;
    uint32_t serial;
};

inline Place take_place(const BoxArrays& a, uint32_t e) {
    return {a.cells[e],   a.previous[e],         a.links[e], a.idle[e],    a.rest_since[e], a.link_bits[e],
            a.touched[e], a.touched_previous[e], a.marks[e], a.origins[e], a.ids[e],        a.serials[e]};
}

inline void put_place(BoxArrays& a, uint32_t e, const Place& p) {
    a.cells[e] = p.cells;
    a.previous[e] = p.previous;
    a.links[e] = p.links;
    a.idle[e] = p.idle;
    a.rest_since[e] = p.rest_since;
    a.link_bits[e] = p.link_bits;
    a.touched[e] = p.touched;
    a.touched_previous[e] = p.touched_previous;
    a.marks[e] = p.marks;
    a.origins[e] = p.origin;
    a.ids[e] = p.id;
    a.serials[e] = p.serial;
}

// A list of places renumbered as the places move, those of freed places
// left out.
void move_list(std::vector<uint32_t>& list, const std::vector<uint32_t>& moved_to) {
    size_t kept = 0;
    for (uint32_t e : list)
        if (moved_to[e] != missing_entry) list[kept++] = moved_to[e];
    list.resize(kept);
}

// Notes in `rising` the kept places of `p` that move up; false when they
// are more than a sixteenth of the places.
bool few_rising_places(const Placing& p, std::vector<uint32_t>& rising) {
    const std::vector<uint32_t>& moved_to = p.moved_to;
    const size_t most = moved_to.size() / 16;
    for (uint32_t e = 1; e < moved_to.size(); e++) {
        if (moved_to[e] == missing_entry || moved_to[e] <= e) continue;
        if (rising.size() == most) return false;
        rising.push_back(e);
    }
    return true;
}

// Moves every kept place e of the arrays to moved_to[e] (0 for a freed
// one), in place, `rename` mapping what a place holds; no place receives
// two. When few places move up (none in a squeeze that keeps the order, a
// few in one that also lays out the places made since the last), one
// upward walk moves the others, since what stood
// where each goes has been read by then, and those few wait aside until
// the walk has read every place; else each chain of moves is followed from
// where it starts.
template <typename Rename>
void move_places(BoxArrays& a, const Placing& p, Rename rename) {
    const std::vector<uint32_t>& moved_to = p.moved_to;
    const uint32_t n = static_cast<uint32_t>(moved_to.size());
    std::vector<uint32_t> rising;
    if (few_rising_places(p, rising)) {
        std::vector<Place> waiting;
        waiting.reserve(rising.size());
        for (uint32_t e = 1; e < n; e++) {
            if (moved_to[e] == missing_entry) continue;
            if (moved_to[e] > e)
                waiting.push_back(rename(take_place(a, e)));
            else
                put_place(a, moved_to[e], rename(take_place(a, e)));
        }
        for (size_t k = 0; k < rising.size(); k++) put_place(a, moved_to[rising[k]], waiting[k]);
        return;
    }
    std::vector<bool> moved(n, false);
    for (uint32_t start = 1; start < n; start++) {
        if (moved[start] || moved_to[start] == missing_entry) continue;
        uint32_t from = start;
        Place carried = rename(take_place(a, from));
        moved[from] = true;
        for (;;) {
            const uint32_t to = moved_to[from];
            if (to == from) {
                put_place(a, to, carried);
                break;
            }
            const Place displaced = take_place(a, to);
            put_place(a, to, carried);
            // What stood there is still to move unless it was freed or has
            // moved already (then it was read when its own chain passed).
            if (moved_to[to] == missing_entry || moved[to]) break;
            carried = rename(displaced);
            moved[to] = true;
            from = to;
        }
    }
}

// Squeezes the freed places out of the arrays, the places as `p` orders
// them; renumbers every link of the arrays and tells each record its place.
void squeeze(const Placing& p) {
    BoxArrays& a = universe.arrays;
    const std::vector<uint32_t>& moved_to = p.moved_to;
    const uint32_t places = p.places;
    const uint32_t n = static_cast<uint32_t>(a.ids.size());
    // The records lie anywhere in memory: they are fetched ahead.
    constexpr uint32_t fetch_ahead = 16;
    for (uint32_t e = 1; e < n; e++) {
        if (e + fetch_ahead < n && a.ids[e + fetch_ahead] != no_link)
            __builtin_prefetch(linked_box(a.ids[e + fetch_ahead]), 1);
        if (a.ids[e] != no_link) linked_box(a.ids[e])->entry = moved_to[e];
    }
    move_places(a, p, [&](Place place) {
        const EntryLinks& l = place.links;
        place.links = {moved_to[l.up], moved_to[l.down], moved_to[l.left], moved_to[l.right]};
        return place;
    });
    for_each_column(a, [places](auto& column) { resize_and_trim(column, places + 1); });
    move_list(a.worklist, moved_to);
    move_list(a.edited, moved_to);
    move_list(a.watched, moved_to);
    move_list(a.lacking_links, moved_to);
    for (std::vector<uint64_t>& slot : a.doom_wheel) {
        size_t kept = 0;
        for (uint64_t waiting : slot)
            if (moved_to[static_cast<uint32_t>(waiting)] != missing_entry)
                slot[kept++] = (waiting & ~uint64_t{0xFFFFFFFF}) | moved_to[static_cast<uint32_t>(waiting)];
        slot.resize(kept);
    }
    resize_and_trim(a.free_places, 0);
    a.free_place_count = 0;
    a.vacated = std::vector<VacatedPlace>();
    a.vacated_entries = 0;
}

// Freed places are squeezed out once they are an eighth of the places, and
// at least sixteen: a small set walks a few empty places for less than
// squeezing them out every other step would cost. (A set that fits in the
// cache fills them with new boxes: only one that shrinks gets here.)
constexpr uint32_t fewest_squeezed = 16;

bool worth_squeezing() {
    const size_t freed = universe.arrays.free_place_count;
    return freed >= fewest_squeezed && freed >= (universe.arrays.ids.size() - 1) / 8;
}

}  // namespace

void compact_box_arrays() {
    if (!worth_squeezing()) return;
    squeeze(kept_places(universe.arrays, false));
}

void compact_and_lay_out() {
    const BoxArrays& a = universe.arrays;
    const size_t places = a.ids.size() - 1;
    // A smaller set keeps its arrays in the cache whatever their order:
    // laying them out would cost more than it saves.
    if (places < boxes_in_cache) {
        compact_box_arrays();
        return;
    }
    if (worth_squeezing() || a.out_of_order > places / 4) {
        squeeze(kept_places(a, true));
        universe.arrays.out_of_order = 0;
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
        uint64_t spare = 0;
        for (const Box* b = universe.free_boxes; b != nullptr && spare < n; b = b->list_next) spare++;
        for (; spare < n; spare++) {
            Box* box = allocate_box();
            box->list_next = universe.free_boxes;
            universe.free_boxes = box;
        }
        BoxArrays& a = universe.arrays;
        const size_t places = a.ids.size() + n;
        for_each_column(a, [places](auto& column) { column.reserve(places); });
        // The lists the next step works from hold each place once at most.
        a.worklist.reserve(places);
        a.watched.reserve(places);
        a.edited.reserve(places);
        size_t heads = universe.hash_table.size();
        while (universe.box_count + n > 3 * heads) heads *= 2;
        if (heads != universe.hash_table.size()) resize_hash_table(heads);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void release_active_boxes() {
    clear_hash_table();
    universe.arrays = empty_arrays();
    release_list(universe.live_boxes);
    universe.live_boxes = nullptr;
    universe.box_count = 0;
}

void set_box_cells(WorldCoord x, WorldCoord y, uint64_t cells) {
    Box* box = find_or_create_box(x, y);
    box->idle_generations = 0;
    if (BoxArrays* a = arrays_of(box)) set_idle(*a, box->entry, 0);
    put_box_cells(box, cells);
}

void clear_universe() {
    clear_hash_table();
    universe.arrays = empty_arrays();
    // The pattern's chains and arrays would point at released boxes.
    universe.spare_hash_table.assign(start_hash_table_size, nullptr);
    universe.spare_chain_prints.assign(start_hash_table_size, 0);
    universe.spare_arrays = empty_arrays();
    release_list(universe.live_boxes);
    release_list(loaded_pattern.live_boxes);
    loaded_pattern.live_boxes = nullptr;
    universe.live_boxes = nullptr;
    universe.generation = 0;
    universe.box_count = 0;
    universe.cell_count = 0;
}

void enter_pattern_set(bool fresh) {
    copy_set_counters(universe, saved_universe_set);
    if (fresh) {
        universe.live_boxes = nullptr;
        universe.box_count = 0;
        universe.cell_count = 0;
        universe.generation = 0;
    } else {
        copy_set_counters(loaded_pattern, universe);
    }
    swap_hash_tables();
    if (fresh) {
        clear_hash_table();
        universe.arrays = empty_arrays();
    }
}

void leave_pattern_set() {
    swap_hash_tables();
    copy_set_counters(universe, loaded_pattern);
    copy_set_counters(saved_universe_set, universe);
}

void release_pattern_boxes() {
    release_list(loaded_pattern.live_boxes);
    loaded_pattern.live_boxes = nullptr;
    loaded_pattern.box_count = 0;
    loaded_pattern.cell_count = 0;
    // The pattern's chains would otherwise point at released boxes the next
    // time the pattern set is entered.
    universe.spare_hash_table.assign(start_hash_table_size, nullptr);
    universe.spare_chain_prints.assign(start_hash_table_size, 0);
    universe.spare_arrays = empty_arrays();
}

void drain_pattern_boxes(void (*take)(const Box* box, uint64_t cells, void* context), void* context) {
    // The pattern's arrays, the inactive set's, hold its boxes' cells.
    const BoxArrays& pattern = universe.spare_arrays;
    Box* box = loaded_pattern.live_boxes;
    loaded_pattern.live_boxes = nullptr;
    while (box != nullptr) {
        Box* next = box->list_next;
        const uint32_t e = box->entry;
        take(box, pattern.idle[e] == 0 ? pattern.cells[e] : 0, context);
        box->list_next = drained_boxes;
        drained_boxes = box;
        box = next;
    }
    release_list(drained_boxes);
    drained_boxes = nullptr;
    release_pattern_boxes();
}
