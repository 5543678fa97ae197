#include "engine/generation.h"

#include <cstring>
#include <vector>

#include "engine/period_trace.h"
#include "engine/rules.h"
#include "engine/universe.h"

int show_change_count = 0;
int show_cell_count = 0;

void init_counting_settings() {
    show_change_count = 0;
    show_cell_count = 0;
}

namespace {

constexpr CountTables make_count_tables() {
    CountTables tables{};
    for (uint32_t b = 0; b < 256; b++) {
        uint32_t triple = 0;
        uint32_t pair = 0;
        for (int i = 0; i < 8; i++) {
            if (!((b >> i) & 1)) continue;
            if (i >= 1) {
                triple += 1u << (4 * (i - 1));
                pair += 1u << (4 * (i - 1));
            }
            triple += 1u << (4 * i);
            if (i <= 6) {
                triple += 1u << (4 * (i + 1));
                pair += 1u << (4 * (i + 1));
            }
        }
        tables.triple_counts[b] = triple;
        tables.pair_counts[b] = pair;
    }
    return tables;
}

}  // namespace

constexpr CountTables count_tables = make_count_tables();

static_assert(count_tables.triple_counts[1] == 0x11 && count_tables.triple_counts[7] == 0x1232 &&
                  count_tables.triple_counts[255] == 0x23333332,
              "triple_counts");
static_assert(count_tables.pair_counts[1] == 0x10 && count_tables.pair_counts[7] == 0x1121 &&
                  count_tables.pair_counts[255] == 0x12222221,
              "pair_counts");

namespace {

// One neighbour in the count word of column 7 (left neighbour's side) or of
// column 0 (right neighbour's side).
constexpr uint32_t column7_one = 0x10000000;
constexpr uint32_t column0_one = 0x00000001;

// Column `c` of the four rows of a word as a nibble, bit r = row r: the
// multiplication moves bit 8r + c to bit 24 + r without carries.
inline uint32_t column_nibble(uint32_t word, int c) {
    return (((word >> c) & 0x01010101u) * 0x01020408u) >> 24;
}

// Creating a neighbour is rare next to finding it through a link, so the
// creating paths stay out of the loop.
[[gnu::noinline]] Box* create_up(Box* p) {
    Box* u = find_or_create_box(p->x, p->y - 8);
    u->down = p;
    return u;
}

[[gnu::noinline]] Box* create_down(Box* p) {
    Box* d = find_or_create_box(p->x, p->y + 8);
    d->up = p;
    return d;
}

[[gnu::noinline]] Box* create_left(Box* p) {
    Box* l = find_or_create_box(p->x - 8, p->y);
    l->right = p;
    return l;
}

[[gnu::noinline]] Box* create_right(Box* p) {
    Box* r = find_or_create_box(p->x + 8, p->y);
    r->left = p;
    return r;
}

// The corner neighbour above or below a side neighbour, linked to it.
inline Box* corner_up(Box* side) {
    if (side->up == nullptr) side->up = find_or_create_box(side->x, side->y - 8);
    side->up->down = side;
    return side->up;
}

inline Box* corner_down(Box* side) {
    if (side->down == nullptr) side->down = find_or_create_box(side->x, side->y + 8);
    side->down->up = side;
    return side->down;
}

// Count words are read and written four at a time, at the same two places
// of a box (words 0-3 and 4-7): a narrower store followed by a wider load of
// the same words would make the load wait until the store has left the core.
typedef uint32_t Words4 __attribute__((vector_size(16)));

inline Words4 load_words(const uint32_t* words) {
    Words4 v;
    std::memcpy(&v, words, sizeof v);
    return v;
}

inline void add_words(uint32_t* words, Words4 v) {
    const Words4 sum = load_words(words) + v;
    std::memcpy(words, &sum, sizeof sum);
}

// The count words an edge column gives to the side neighbour, in nibble 0
// (column 0 of a right neighbour): word w counts the live edge cells beside
// row w, nibble w of the column's triple count. A left neighbour takes the
// same words moved to nibble 7.
struct EdgeCounts {
    uint32_t words[256][8];
};

constexpr EdgeCounts make_edge_counts() {
    EdgeCounts edges{};
    for (uint32_t column = 0; column < 256; column++)
        for (int w = 0; w < 8; w++) edges.words[column][w] = (count_tables.triple_counts[column] >> (4 * w)) & 15;
    return edges;
}

constexpr EdgeCounts edge_counts = make_edge_counts();

// The counts one box with live cells gives to itself and its neighbours.
// The box creations keep the order up, down, left, up-left, down-left, right,
// up-right, down-right: it decides the order of the box list.
inline void count_box(Box* p) {
    const uint32_t lo = p->live_lo;
    const uint32_t hi = p->live_hi;
    const uint32_t* triple = count_tables.triple_counts;
    const uint32_t* pair = count_tables.pair_counts;

    const uint32_t r0 = lo & 0xFF, r1 = (lo >> 8) & 0xFF, r2 = (lo >> 16) & 0xFF, r3 = lo >> 24;
    const uint32_t r4 = hi & 0xFF, r5 = (hi >> 8) & 0xFF, r6 = (hi >> 16) & 0xFF, r7 = hi >> 24;
    const uint32_t t0 = triple[r0], t1 = triple[r1], t2 = triple[r2], t3 = triple[r3];
    const uint32_t t4 = triple[r4], t5 = triple[r5], t6 = triple[r6], t7 = triple[r7];

    if (r0 != 0) {
        if (p->up == nullptr) p->up = create_up(p);
        add_words(p->up->count + 4, Words4{0, 0, 0, t0});
    }
    if (r7 != 0) {
        if (p->down == nullptr) p->down = create_down(p);
        add_words(p->down->count, Words4{t7, 0, 0, 0});
    }

    const uint32_t left_column = column_nibble(lo, 0) | column_nibble(hi, 0) << 4;
    if (left_column != 0) {
        if (p->left == nullptr) p->left = create_left(p);
        Box* l = p->left;
        if (left_column & 0x01) add_words(corner_up(l)->count + 4, Words4{0, 0, 0, column7_one});
        if (left_column & 0x80) add_words(corner_down(l)->count, Words4{column7_one, 0, 0, 0});
        const uint32_t* edge = edge_counts.words[left_column];
        add_words(l->count, load_words(edge) << 28);
        add_words(l->count + 4, load_words(edge + 4) << 28);
    }
    const uint32_t right_column = column_nibble(lo, 7) | column_nibble(hi, 7) << 4;
    if (right_column != 0) {
        if (p->right == nullptr) p->right = create_right(p);
        Box* r = p->right;
        if (right_column & 0x01) add_words(corner_up(r)->count + 4, Words4{0, 0, 0, column0_one});
        if (right_column & 0x80) add_words(corner_down(r)->count, Words4{column0_one, 0, 0, 0});
        const uint32_t* edge = edge_counts.words[right_column];
        add_words(r->count, load_words(edge));
        add_words(r->count + 4, load_words(edge + 4));
    }

    // Empty rows read entry 0 of both tables, so every word is summed
    // without branches.
    add_words(p->count, Words4{pair[r0] + t1, t0 + pair[r1] + t2, t1 + pair[r2] + t3, t2 + pair[r3] + t4});
    add_words(p->count + 4, Words4{t3 + pair[r4] + t5, t4 + pair[r5] + t6, t5 + pair[r6] + t7, t6 + pair[r7]});
}

// The walk of the box list waits on memory, one box after the other. The
// first pass therefore follows the list a few boxes in front of its work,
// writing the boxes down and fetching them, and fetches the box above each
// (the one it adds row-0 counts to, which lies far ahead in the list) before
// the work reaches it. The second pass's list is the boxes the first pass
// created followed by exactly the boxes it wrote down, in the same order, so
// it walks that array and fetches well ahead. The array is kept as long as
// the boxes ever allocated, so it grows only when the store does.
constexpr uint32_t walk_ahead = 8;

std::vector<Box*> met_boxes;  // the first pass's walk
uint32_t met_count = 0;

inline void prefetch_box(const Box* box) {
    __builtin_prefetch(box);
    __builtin_prefetch(reinterpret_cast<const char*>(box) + 64);
}

void count_neighbours() {
    if (met_boxes.size() < boxes_allocated() + walk_ahead)
        met_boxes.resize(boxes_allocated() + walk_ahead + boxes_allocated() / 2);
    Box** met = met_boxes.data();
    uint32_t found = 0;
    Box* ahead = universe.live_boxes;
    while (ahead != nullptr && found < walk_ahead) {
        prefetch_box(ahead);
        met[found++] = ahead;
        ahead = ahead->list_next;
    }
    for (uint32_t n = 0; n < found; n++) {
        if (ahead != nullptr) {
            prefetch_box(ahead);
            met[found++] = ahead;
            ahead = ahead->list_next;
        }
        if (n + walk_ahead / 2 < found) {
            const Box* above = met[n + walk_ahead / 2]->up;
            if (above != nullptr) __builtin_prefetch(above);
        }
        Box* p = met[n];
        if ((p->live_lo | p->live_hi) != 0) count_box(p);
    }
    met_count = found;
}

// New states of four rows from their count words and old states, one table
// read per half-row; the eight indices are formed four at a time. A
// half-row whose four counts are all 0 becomes dead whatever the table says;
// when the rule has no births or survivals on 0 the table already says so
// and the mask is left out.
template <bool mask_zero_counts>
inline uint32_t next_four_rows(const uint32_t* count, uint32_t old) {
    const Words4 words = load_words(count);
    const Words4 rows = Words4{old, old >> 8, old >> 16, old >> 24} & 0xFF;
    const Words4 left = ((words << 4) & 0xFFFF0) | (rows & 15);
    const Words4 right = ((words >> 12) & 0xFFFF0) | (rows >> 4);
    uint32_t result = 0;
    for (int r = 0; r < 4; r++) {
        uint32_t l = rule_table[left[r]];
        uint32_t h = rule_table[right[r]];
        if (mask_zero_counts) {
            l &= -static_cast<uint32_t>((words[r] & 0xFFFF) != 0);
            h &= -static_cast<uint32_t>((words[r] >> 16) != 0);
        }
        result |= (l | h << 4) << (8 * r);
    }
    return result;
}

// The second pass on one box.
template <bool mask_zero_counts>
inline void step_box(Box* b, bool count_changes, bool count_cells, uint32_t lifetime) {
    const uint32_t old_lo = b->live_lo;
    const uint32_t old_hi = b->live_hi;
    b->prev_lo = old_lo;
    b->prev_hi = old_hi;
    uint32_t* count = b->count;
    uint32_t lo = 0;
    uint32_t hi = 0;
    // A box without counts (an idle one) becomes empty without lookups.
    if ((count[0] | count[1] | count[2] | count[3] | count[4] | count[5] | count[6] | count[7]) != 0) {
        lo = next_four_rows<mask_zero_counts>(count, old_lo);
        hi = next_four_rows<mask_zero_counts>(count + 4, old_hi);
        std::memset(count, 0, 8 * sizeof *count);
    }
    b->live_lo = lo;
    b->live_hi = hi;
    if (count_changes)
        universe.change_count += __builtin_popcount(lo ^ old_lo) + __builtin_popcount(hi ^ old_hi);
    if (count_cells) universe.cell_count += __builtin_popcount(lo) + __builtin_popcount(hi);
    if ((lo | hi) != 0) {
        b->idle_generations = 0;
    } else if (++b->idle_generations > lifetime) {
        free_box(b);
    }
}

template <bool mask_zero_counts>
void apply_rule() {
    const bool count_changes = show_change_count != 0;
    const bool count_cells = show_cell_count != 0 || period_length != 0;
    const uint32_t lifetime = universe.box_lifetime;
    // The boxes the first pass created, newest first, then the boxes it met.
    Box* const first_met = met_count != 0 ? met_boxes[0] : nullptr;
    Box* next;
    for (Box* b = universe.live_boxes; b != first_met; b = next) {
        next = b->list_next;
        step_box<mask_zero_counts>(b, count_changes, count_cells, lifetime);
    }
    for (uint32_t i = 0; i < met_count; i++) {
        if (i + walk_ahead < met_count) prefetch_box(met_boxes[i + walk_ahead]);
        step_box<mask_zero_counts>(met_boxes[i], count_changes, count_cells, lifetime);
    }
}

// Whether the rule table gives life to a group of four cells with no
// neighbours (birth or survival on 0).
bool zero_counts_give_life() {
    for (uint32_t states = 0; states < 16; states++)
        if (rule_table[states] != 0) return true;
    return false;
}

}  // namespace

void next_generation() {
    universe.cell_count = 0;
    universe.change_count = 0;
    universe.generation++;
    count_neighbours();
    if (zero_counts_give_life())
        apply_rule<true>();
    else
        apply_rule<false>();
}
