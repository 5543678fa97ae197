#include "engine/generation.h"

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

inline uint32_t row_byte(uint32_t word, int r) { return (word >> (8 * r)) & 0xFF; }

// Column `c` of the four rows of a word as a nibble, bit r = row r: the
// multiplication moves bit 8r + c to bit 24 + r without carries.
inline uint32_t column_nibble(uint32_t word, int c) {
    return (((word >> c) & 0x01010101u) * 0x01020408u) >> 24;
}

Box* ensure_up(Box* p, Box* u) {
    if (u == nullptr) {
        u = find_or_create_box(p->x, p->y - 8);
        u->down = p;
    }
    return u;
}

Box* ensure_down(Box* p, Box* d) {
    if (d == nullptr) {
        d = find_or_create_box(p->x, p->y + 8);
        d->up = p;
    }
    return d;
}

Box* ensure_left(Box* p, Box* l) {
    if (l == nullptr) {
        l = find_or_create_box(p->x - 8, p->y);
        l->right = p;
    }
    return l;
}

Box* ensure_right(Box* p, Box* r) {
    if (r == nullptr) {
        r = find_or_create_box(p->x + 8, p->y);
        r->left = p;
    }
    return r;
}

// The corner neighbour above or below a side neighbour, linked to it.
Box* ensure_corner_up(Box* side) {
    if (side->up == nullptr) side->up = find_or_create_box(side->x, side->y - 8);
    side->up->down = side;
    return side->up;
}

Box* ensure_corner_down(Box* side) {
    if (side->down == nullptr) side->down = find_or_create_box(side->x, side->y + 8);
    side->down->up = side;
    return side->down;
}

// Adds an edge column to a side neighbour's counts: nibble w of the spread
// column (its triple count) is the number of live edge cells beside row w.
inline void add_edge_column(Box* side, uint32_t column, uint32_t one) {
    uint32_t spread = count_tables.triple_counts[column];
    for (int w = 0; w < 8; w++) side->count[w] += ((spread >> (4 * w)) & 15) * one;
}

// The counts one box with live cells gives to itself and its neighbours.
// The box creations keep the order up, down, left, up-left, down-left, right,
// up-right, down-right: it decides the order of the box list.
void count_box(Box* p) {
    const uint32_t lo = p->live_lo;
    const uint32_t hi = p->live_hi;
    Box* u = p->up;
    Box* d = p->down;
    Box* l = p->left;
    Box* r = p->right;
    const uint32_t* triple = count_tables.triple_counts;
    const uint32_t* pair = count_tables.pair_counts;

    uint32_t row[8];
    for (int i = 0; i < 4; i++) {
        row[i] = row_byte(lo, i);
        row[i + 4] = row_byte(hi, i);
    }

    if (row[0] != 0) {
        u = ensure_up(p, u);
        u->count[7] += triple[row[0]];
    }
    if (row[7] != 0) {
        d = ensure_down(p, d);
        d->count[0] += triple[row[7]];
    }

    const uint32_t left_column = column_nibble(lo, 0) | column_nibble(hi, 0) << 4;
    if (left_column != 0) {
        l = ensure_left(p, l);
        if (left_column & 0x01) ensure_corner_up(l)->count[7] += column7_one;
        if (left_column & 0x80) ensure_corner_down(l)->count[0] += column7_one;
        add_edge_column(l, left_column, column7_one);
    }
    const uint32_t right_column = column_nibble(lo, 7) | column_nibble(hi, 7) << 4;
    if (right_column != 0) {
        r = ensure_right(p, r);
        if (right_column & 0x01) ensure_corner_up(r)->count[7] += column0_one;
        if (right_column & 0x80) ensure_corner_down(r)->count[0] += column0_one;
        add_edge_column(r, right_column, column0_one);
    }

    // Empty rows read entry 0 of both tables, so every word is summed
    // without branches.
    p->count[0] += pair[row[0]] + triple[row[1]];
    for (int i = 1; i < 7; i++) p->count[i] += triple[row[i - 1]] + pair[row[i]] + triple[row[i + 1]];
    p->count[7] += triple[row[6]] + pair[row[7]];

    p->up = u;
    p->down = d;
    p->left = l;
    p->right = r;
}

void count_neighbours() {
    for (Box* p = universe.live_boxes; p != nullptr; p = p->list_next)
        if ((p->live_lo | p->live_hi) != 0) count_box(p);
}

// New states of four rows from their count words. A half-row whose four
// counts are all 0 becomes dead whatever the table says; the mask does that
// without a branch.
inline uint32_t next_rows(uint32_t* count, uint32_t old) {
    uint32_t result = 0;
    for (int r = 0; r < 4; r++) {
        const uint32_t word = count[r];
        count[r] = 0;
        const uint32_t states = old >> (8 * r);
        const uint32_t n0 = word & 0xFFFF;
        const uint32_t n1 = word >> 16;
        const uint32_t cells0 = rule_table[n0 << 4 | (states & 15)] & -static_cast<uint32_t>(n0 != 0);
        const uint32_t cells1 = rule_table[n1 << 4 | ((states >> 4) & 15)] & -static_cast<uint32_t>(n1 != 0);
        result |= (cells0 | cells1 << 4) << (8 * r);
    }
    return result;
}

void apply_rule() {
    const bool count_changes = show_change_count != 0;
    const bool count_cells = show_cell_count != 0 || period_length != 0;
    Box* next;
    for (Box* b = universe.live_boxes; b != nullptr; b = next) {
        next = b->list_next;
        const uint32_t old_lo = b->live_lo;
        const uint32_t old_hi = b->live_hi;
        b->prev_lo = old_lo;
        b->prev_hi = old_hi;
        const uint32_t lo = next_rows(b->count, old_lo);
        const uint32_t hi = next_rows(b->count + 4, old_hi);
        b->live_lo = lo;
        b->live_hi = hi;
        if (count_changes)
            universe.change_count += __builtin_popcount(lo ^ old_lo) + __builtin_popcount(hi ^ old_hi);
        if (count_cells) universe.cell_count += __builtin_popcount(lo) + __builtin_popcount(hi);
        if ((lo | hi) != 0)
            b->idle_generations = 0;
        else if (++b->idle_generations > universe.box_lifetime)
            free_box(b);
    }
}

}  // namespace

void next_generation() {
    universe.cell_count = 0;
    universe.change_count = 0;
    universe.generation++;
    count_neighbours();
    apply_rule();
}
