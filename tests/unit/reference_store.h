// The box store of the literal reference step (reference_generation.h),
// kept apart from the engine's: records of 8x8 cells with their count
// words, neighbour links, box list and hash chains, as plain fields, and
// the few operations that make, find, edit and retire them. Tests build the
// same universe in the engine's store and in this one, step each with its
// own step and compare them; the benchmark steps this one for its ratios.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "engine/universe.h"

namespace reference {

// One 8x8 block. Cell (dx, dy) is bit 8*dy + dx of live_lo for dy <= 3 and
// bit 8*(dy-4) + dx of live_hi for dy >= 4; prev_lo/prev_hi likewise.
// Nibble i of count[r] is the number of live neighbours of cell (i, r)
// while a step counts them, zero between steps. The four neighbour links
// are a cache: null, or the box at the adjacent origin.
struct alignas(64) Box {
    WorldCoord x, y;
    uint32_t live_lo, live_hi;
    uint32_t prev_lo, prev_hi;
    uint32_t idle_generations;
    uint32_t count[8];
    Box *up, *down, *left, *right;
    Box *list_prev, *list_next;  // list_next also chains free boxes
    Box *hash_prev, *hash_next;
};

// Records come from the heap in slabs of this many bytes, handed out in
// address order, so that boxes made one after the other lie side by side.
constexpr size_t slab_bytes = 65536;
constexpr size_t boxes_per_slab = slab_bytes / sizeof(Box);

// A hash table of a fixed 16384 heads would make a large universe's
// lookups walk long chains, and the reference, not the step, the story of
// every ratio against it; so the table doubles as the production store's
// does, whenever there are more than three boxes a head.
constexpr size_t first_hash_heads = 16384;

struct Store {
    std::vector<Box*> hash_table = std::vector<Box*>(first_hash_heads);
    Box* live_boxes = nullptr;  // newest first
    Box* free_boxes = nullptr;
    uint32_t box_count = 0;
    uint32_t generation = 0;
    uint32_t cell_count = 0;
    uint32_t change_count = 0;
    uint32_t box_lifetime = start_box_lifetime;
    std::vector<Box*> slabs;
    size_t slots_used = boxes_per_slab;  // of the last slab

    Store() = default;
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;
    ~Store() { release_slabs(); }

    void release_slabs() {
        for (Box* slab : slabs) ::operator delete(slab, std::align_val_t{alignof(Box)});
        slabs.clear();
        slots_used = boxes_per_slab;
    }
};

// The chain of a box origin in a table of `heads` heads (a power of two):
// the box column and row multiplied into 64 bits, the top bits taken.
inline size_t chain_of(WorldCoord x, WorldCoord y, size_t heads) {
    const uint64_t key = static_cast<uint64_t>(x >> 3) << 32 | (y >> 3);
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - __builtin_ctzll(heads)));
}

inline void push_on_chain(Store& s, Box* box) {
    Box*& head = s.hash_table[chain_of(box->x, box->y, s.hash_table.size())];
    box->hash_prev = nullptr;
    box->hash_next = head;
    if (head != nullptr) head->hash_prev = box;
    head = box;
}

inline void double_hash_table(Store& s) {
    s.hash_table.assign(2 * s.hash_table.size(), nullptr);
    for (Box* b = s.live_boxes; b != nullptr; b = b->list_next) push_on_chain(s, b);
}

inline Box* new_record(Store& s) {
    if (s.slots_used == boxes_per_slab) {
        s.slabs.push_back(static_cast<Box*>(::operator new(slab_bytes, std::align_val_t{alignof(Box)})));
        s.slots_used = 0;
    }
    return s.slabs.back() + s.slots_used++;
}

inline Box* find_box(const Store& s, WorldCoord x, WorldCoord y) {
    x &= ~7u;
    y &= ~7u;
    for (Box* b = s.hash_table[chain_of(x, y, s.hash_table.size())]; b != nullptr; b = b->hash_next)
        if (b->x == x && b->y == y) return b;
    return nullptr;
}

inline Box* find_or_create_box(Store& s, WorldCoord x, WorldCoord y) {
    if (Box* found = find_box(s, x, y)) return found;
    Box* box = s.free_boxes;
    if (box != nullptr)
        s.free_boxes = box->list_next;
    else
        box = new_record(s);
    std::memset(static_cast<void*>(box), 0, sizeof(Box));
    box->x = x & ~7u;
    box->y = y & ~7u;
    box->list_next = s.live_boxes;
    if (s.live_boxes != nullptr) s.live_boxes->list_prev = box;
    s.live_boxes = box;
    s.box_count++;
    if (s.box_count > 3 * s.hash_table.size())
        double_hash_table(s);
    else
        push_on_chain(s, box);
    return box;
}

inline void free_box(Store& s, Box* box) {
    if (box == s.live_boxes)
        s.live_boxes = box->list_next;
    else
        box->list_prev->list_next = box->list_next;
    if (box->list_next != nullptr) box->list_next->list_prev = box->list_prev;
    Box*& head = s.hash_table[chain_of(box->x, box->y, s.hash_table.size())];
    if (box == head)
        head = box->hash_next;
    else
        box->hash_prev->hash_next = box->hash_next;
    if (box->hash_next != nullptr) box->hash_next->hash_prev = box->hash_prev;
    if (box->right != nullptr) box->right->left = nullptr;
    if (box->left != nullptr) box->left->right = nullptr;
    if (box->up != nullptr) box->up->down = nullptr;
    if (box->down != nullptr) box->down->up = nullptr;
    box->list_next = s.free_boxes;
    s.free_boxes = box;
    s.box_count--;
}

inline uint64_t box_cells(const Box* b) { return b->live_lo | static_cast<uint64_t>(b->live_hi) << 32; }
inline uint64_t box_previous_cells(const Box* b) { return b->prev_lo | static_cast<uint64_t>(b->prev_hi) << 32; }

inline void box_put_cell(Box* b, int dx, int dy, int alive) {
    uint32_t& word = dy <= 3 ? b->live_lo : b->live_hi;
    const uint32_t bit = 1u << (8 * (dy & 3) + dx);
    word = alive ? word | bit : word & ~bit;
}

inline void set_cell(Store& s, WorldCoord x, WorldCoord y) {
    Box* b = find_or_create_box(s, x, y);
    b->idle_generations = 0;
    box_put_cell(b, x & 7, y & 7, 1);
}

inline void clear_cell(Store& s, WorldCoord x, WorldCoord y) {
    if (Box* b = find_box(s, x, y)) box_put_cell(b, x & 7, y & 7, 0);
}

inline void forget_previous_state(Box* b) {
    b->prev_lo = 0;
    b->prev_hi = 0;
}

// Every box back to the heap, an empty table, the counters zeroed and
// box_lifetime as at the start.
inline void clear(Store& s) {
    s.release_slabs();
    s.hash_table.assign(first_hash_heads, nullptr);
    s.live_boxes = s.free_boxes = nullptr;
    s.box_count = s.generation = s.cell_count = s.change_count = 0;
    s.box_lifetime = start_box_lifetime;
}

}  // namespace reference
