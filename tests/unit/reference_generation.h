// The generation step written out plainly, one rule of the algorithm after
// the other, with no shortcuts beyond the ones the algorithm itself takes,
// on a literal store of its own (reference_store.h). The rule, the counting
// settings and period tracing are the program's own, shared with the
// production step, so the two can be run on identical universes and
// compared after every generation; the benchmark runs it too, to show what
// the production step gains.
#pragma once

#include <cstdint>

#include "engine/generation.h"
#include "engine/period_trace.h"
#include "engine/rules.h"
#include "reference_store.h"

namespace reference {

// Each row is one byte, rows 0-3 in live_lo and rows 4-7 in live_hi, lowest byte first: row 5 is
// bits 8-15 of live_hi. r must stay within 0..7, or the shift leaves the word.
inline uint32_t row_of(const Box* p, int r) {
    return r <= 3 ? (p->live_lo >> (8 * r)) & 0xFF : (p->live_hi >> (8 * (r - 4))) & 0xFF;
}

inline bool column_live(const Box* p, int column, int r) { return (row_of(p, r) >> column) & 1; }

inline void ensure_up(Store& s, Box* p, Box*& u) {
    if (u == nullptr) {
        u = find_or_create_box(s, p->x, p->y - 8);
        u->down = p;
    }
}
inline void ensure_down(Store& s, Box* p, Box*& d) {
    if (d == nullptr) {
        d = find_or_create_box(s, p->x, p->y + 8);
        d->up = p;
    }
}
inline void ensure_left(Store& s, Box* p, Box*& l) {
    if (l == nullptr) {
        l = find_or_create_box(s, p->x - 8, p->y);
        l->right = p;
    }
}
inline void ensure_right(Store& s, Box* p, Box*& r) {
    if (r == nullptr) {
        r = find_or_create_box(s, p->x + 8, p->y);
        r->left = p;
    }
}

// A count word holds one row, four bits a cell with column 0 lowest, and last is included. A cell
// has at most eight neighbours, so no sum carries into the next cell. With 0x10000000, 1, 3 the
// cells of column 7 in rows 1 to 3 gain one each.
inline void add_to_words(Box* b, uint32_t amount, int first, int last) {
    for (int w = first; w <= last; w++) b->count[w] += amount;
}

inline void first_pass(Store& s) {
    const uint32_t* triple = count_tables.triple_counts;
    const uint32_t* pair = count_tables.pair_counts;
    for (Box* p = s.live_boxes; p != nullptr; p = p->list_next) {
        if (p->live_lo == 0 && p->live_hi == 0) continue;
        Box* u = p->up;
        Box* d = p->down;
        Box* l = p->left;
        Box* r = p->right;
        // 1. the row above
        if (row_of(p, 0) != 0) {
            ensure_up(s, p, u);
            u->count[7] += triple[row_of(p, 0)];
            p->count[1] += triple[row_of(p, 0)];
            p->count[0] += pair[row_of(p, 0)];
        }
        // 2. the row below
        if (row_of(p, 7) != 0) {
            ensure_down(s, p, d);
            d->count[0] += triple[row_of(p, 7)];
            p->count[6] += triple[row_of(p, 7)];
            p->count[7] += pair[row_of(p, 7)];
        }
        // 3. left edge, rows 0-3
        if ((p->live_lo & 0x01010101) != 0) {
            ensure_left(s, p, l);
            const uint32_t one = 0x10000000;
            if (column_live(p, 0, 0)) {
                add_to_words(l, one, 0, 1);
                if (l->up == nullptr) l->up = find_or_create_box(s, p->x - 8, p->y - 8);
                l->up->count[7] += one;
                l->up->down = l;
            }
            if (column_live(p, 0, 1)) add_to_words(l, one, 0, 2);
            if (column_live(p, 0, 2)) add_to_words(l, one, 1, 3);
            if (column_live(p, 0, 3)) add_to_words(l, one, 2, 4);
        }
        // 4. left edge, rows 4-7
        if ((p->live_hi & 0x01010101) != 0) {
            ensure_left(s, p, l);
            const uint32_t one = 0x10000000;
            if (column_live(p, 0, 4)) add_to_words(l, one, 3, 5);
            if (column_live(p, 0, 5)) add_to_words(l, one, 4, 6);
            if (column_live(p, 0, 6)) add_to_words(l, one, 5, 7);
            if (column_live(p, 0, 7)) {
                add_to_words(l, one, 6, 7);
                if (l->down == nullptr) l->down = find_or_create_box(s, p->x - 8, p->y + 8);
                l->down->count[0] += one;
                l->down->up = l;
            }
        }
        // 5. right edge, rows 0-3
        if ((p->live_lo & 0x80808080) != 0) {
            ensure_right(s, p, r);
            const uint32_t one = 1;
            if (column_live(p, 7, 0)) {
                add_to_words(r, one, 0, 1);
                if (r->up == nullptr) r->up = find_or_create_box(s, p->x + 8, p->y - 8);
                r->up->count[7] += one;
                r->up->down = r;
            }
            if (column_live(p, 7, 1)) add_to_words(r, one, 0, 2);
            if (column_live(p, 7, 2)) add_to_words(r, one, 1, 3);
            if (column_live(p, 7, 3)) add_to_words(r, one, 2, 4);
        }
        // 6. right edge, rows 4-7
        if ((p->live_hi & 0x80808080) != 0) {
            ensure_right(s, p, r);
            const uint32_t one = 1;
            if (column_live(p, 7, 4)) add_to_words(r, one, 3, 5);
            if (column_live(p, 7, 5)) add_to_words(r, one, 4, 6);
            if (column_live(p, 7, 6)) add_to_words(r, one, 5, 7);
            if (column_live(p, 7, 7)) {
                add_to_words(r, one, 6, 7);
                if (r->down == nullptr) r->down = find_or_create_box(s, p->x + 8, p->y + 8);
                r->down->count[0] += one;
                r->down->up = r;
            }
        }
        // 7. inner rows
        for (int row = 1; row <= 6; row++) {
            if (row_of(p, row) == 0) continue;
            p->count[row] += pair[row_of(p, row)];
            p->count[row - 1] += triple[row_of(p, row)];
            p->count[row + 1] += triple[row_of(p, row)];
        }
        // 8. keep the links
        p->up = u;
        p->down = d;
        p->left = l;
        p->right = r;
    }
}

inline uint32_t new_half_of_words(uint32_t* count, uint32_t old, int first_word) {
    const uint8_t* rule_table = current_rule_table();
    uint32_t result = 0;
    for (int r = 0; r < 4; r++) {
        for (int h = 0; h < 2; h++) {
            uint32_t n = (count[first_word + r] >> (16 * h)) & 0xFFFF;
            uint32_t s = (old >> (8 * r + 4 * h)) & 15;
            if (n != 0) result |= static_cast<uint32_t>(rule_table[n * 16 + s]) << (8 * r + 4 * h);
        }
        count[first_word + r] = 0;
    }
    return result;
}

inline uint32_t bits_set(uint32_t word) {
    uint32_t n = 0;
    for (; word != 0; word >>= 1) n += word & 1;
    return n;
}

inline void second_pass(Store& s) {
    Box* next;
    for (Box* b = s.live_boxes; b != nullptr; b = next) {
        next = b->list_next;
        b->prev_lo = b->live_lo;
        b->live_lo = new_half_of_words(b->count, b->prev_lo, 0);
        b->prev_hi = b->live_hi;
        b->live_hi = new_half_of_words(b->count, b->prev_hi, 4);
        if (show_change_count != 0)
            s.change_count += bits_set(b->live_lo ^ b->prev_lo) + bits_set(b->live_hi ^ b->prev_hi);
        if (show_cell_count != 0 || period_length != 0)
            s.cell_count += bits_set(b->live_lo) + bits_set(b->live_hi);
        if (b->live_lo != 0 || b->live_hi != 0) {
            b->idle_generations = 0;
        } else {
            b->idle_generations += 1;
            if (b->idle_generations > s.box_lifetime) free_box(s, b);
        }
    }
}

inline void next_generation(Store& s) {
    s.cell_count = 0;
    s.change_count = 0;
    s.generation = s.generation + 1;
    first_pass(s);
    second_pass(s);
}

}  // namespace reference
