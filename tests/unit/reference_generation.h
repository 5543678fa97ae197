// The generation step written out plainly, one rule of the algorithm after
// the other, with no shortcuts beyond the ones the algorithm itself takes.
// It works on the same box store as the production step, so the two can be
// run on identical universes and compared field by field; the benchmark runs
// it too, to show what the production step gains.
#pragma once

#include <cstdint>

#include "engine/generation.h"
#include "engine/period_trace.h"
#include "engine/rules.h"
#include "engine/universe.h"

namespace reference {

inline uint32_t row_of(const Box* p, int r) {
    return r <= 3 ? (p->live_lo >> (8 * r)) & 0xFF : (p->live_hi >> (8 * (r - 4))) & 0xFF;
}

inline bool column_live(const Box* p, int column, int r) { return (row_of(p, r) >> column) & 1; }

inline void ensure_up(Box* p, Box*& u) {
    if (u == nullptr) {
        u = find_or_create_box(p->x, p->y - 8);
        u->down = link_to(p);
    }
}
inline void ensure_down(Box* p, Box*& d) {
    if (d == nullptr) {
        d = find_or_create_box(p->x, p->y + 8);
        d->up = link_to(p);
    }
}
inline void ensure_left(Box* p, Box*& l) {
    if (l == nullptr) {
        l = find_or_create_box(p->x - 8, p->y);
        l->right = link_to(p);
    }
}
inline void ensure_right(Box* p, Box*& r) {
    if (r == nullptr) {
        r = find_or_create_box(p->x + 8, p->y);
        r->left = link_to(p);
    }
}

inline void add_to_words(Box* b, uint32_t amount, int first, int last) {
    for (int w = first; w <= last; w++) b->count[w] += amount;
}

inline void first_pass() {
    const uint32_t* triple = count_tables.triple_counts;
    const uint32_t* pair = count_tables.pair_counts;
    for (Box* p = universe.live_boxes; p != nullptr; p = p->list_next) {
        if (p->live_lo == 0 && p->live_hi == 0) continue;
        Box* u = linked_box(p->up);
        Box* d = linked_box(p->down);
        Box* l = linked_box(p->left);
        Box* r = linked_box(p->right);
        // 1. the row above
        if (row_of(p, 0) != 0) {
            ensure_up(p, u);
            u->count[7] += triple[row_of(p, 0)];
            p->count[1] += triple[row_of(p, 0)];
            p->count[0] += pair[row_of(p, 0)];
        }
        // 2. the row below
        if (row_of(p, 7) != 0) {
            ensure_down(p, d);
            d->count[0] += triple[row_of(p, 7)];
            p->count[6] += triple[row_of(p, 7)];
            p->count[7] += pair[row_of(p, 7)];
        }
        // 3. left edge, rows 0-3
        if ((p->live_lo & 0x01010101) != 0) {
            ensure_left(p, l);
            const uint32_t one = 0x10000000;
            if (column_live(p, 0, 0)) {
                add_to_words(l, one, 0, 1);
                if (l->up == no_link) l->up = link_to(find_or_create_box(p->x - 8, p->y - 8));
                linked_box(l->up)->count[7] += one;
                linked_box(l->up)->down = link_to(l);
            }
            if (column_live(p, 0, 1)) add_to_words(l, one, 0, 2);
            if (column_live(p, 0, 2)) add_to_words(l, one, 1, 3);
            if (column_live(p, 0, 3)) add_to_words(l, one, 2, 4);
        }
        // 4. left edge, rows 4-7
        if ((p->live_hi & 0x01010101) != 0) {
            ensure_left(p, l);
            const uint32_t one = 0x10000000;
            if (column_live(p, 0, 4)) add_to_words(l, one, 3, 5);
            if (column_live(p, 0, 5)) add_to_words(l, one, 4, 6);
            if (column_live(p, 0, 6)) add_to_words(l, one, 5, 7);
            if (column_live(p, 0, 7)) {
                add_to_words(l, one, 6, 7);
                if (l->down == no_link) l->down = link_to(find_or_create_box(p->x - 8, p->y + 8));
                linked_box(l->down)->count[0] += one;
                linked_box(l->down)->up = link_to(l);
            }
        }
        // 5. right edge, rows 0-3
        if ((p->live_lo & 0x80808080) != 0) {
            ensure_right(p, r);
            const uint32_t one = 1;
            if (column_live(p, 7, 0)) {
                add_to_words(r, one, 0, 1);
                if (r->up == no_link) r->up = link_to(find_or_create_box(p->x + 8, p->y - 8));
                linked_box(r->up)->count[7] += one;
                linked_box(r->up)->down = link_to(r);
            }
            if (column_live(p, 7, 1)) add_to_words(r, one, 0, 2);
            if (column_live(p, 7, 2)) add_to_words(r, one, 1, 3);
            if (column_live(p, 7, 3)) add_to_words(r, one, 2, 4);
        }
        // 6. right edge, rows 4-7
        if ((p->live_hi & 0x80808080) != 0) {
            ensure_right(p, r);
            const uint32_t one = 1;
            if (column_live(p, 7, 4)) add_to_words(r, one, 3, 5);
            if (column_live(p, 7, 5)) add_to_words(r, one, 4, 6);
            if (column_live(p, 7, 6)) add_to_words(r, one, 5, 7);
            if (column_live(p, 7, 7)) {
                add_to_words(r, one, 6, 7);
                if (r->down == no_link) r->down = link_to(find_or_create_box(p->x + 8, p->y + 8));
                linked_box(r->down)->count[0] += one;
                linked_box(r->down)->up = link_to(r);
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
        p->up = link_to(u);
        p->down = link_to(d);
        p->left = link_to(l);
        p->right = link_to(r);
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

inline void second_pass() {
    Box* next;
    for (Box* b = universe.live_boxes; b != nullptr; b = next) {
        next = b->list_next;
        b->prev_lo = b->live_lo;
        b->live_lo = new_half_of_words(b->count, b->prev_lo, 0);
        b->prev_hi = b->live_hi;
        b->live_hi = new_half_of_words(b->count, b->prev_hi, 4);
        if (show_change_count != 0)
            universe.change_count += bits_set(b->live_lo ^ b->prev_lo) + bits_set(b->live_hi ^ b->prev_hi);
        if (show_cell_count != 0 || period_length != 0)
            universe.cell_count += bits_set(b->live_lo) + bits_set(b->live_hi);
        if (b->live_lo != 0 || b->live_hi != 0) {
            b->idle_generations = 0;
        } else {
            b->idle_generations += 1;
            if (b->idle_generations > universe.box_lifetime) free_box(b);
        }
    }
}

inline void next_generation() {
    universe.cell_count = 0;
    universe.change_count = 0;
    universe.generation = universe.generation + 1;
    first_pass();
    second_pass();
    // Store housekeeping, not part of the step: the freed places of the
    // arrays are squeezed out as the production step does.
    compact_box_arrays();
}

}  // namespace reference
