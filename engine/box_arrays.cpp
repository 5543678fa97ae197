#include "engine/box_arrays.h"

namespace {

void* reallocate_block(void* block, size_t, size_t new_bytes) { return std::realloc(block, new_bytes); }

}  // namespace

ColumnBlockSource column_block_source = reallocate_block;

BoxArrays::BoxArrays() {
    // Place 0, the missing box: no cells, links to itself, no serial.
    for_each_column(*this, [](auto& column) { column.resize(1); });
    heads.resize(start_chain_heads);
}

void empty_set(BoxArrays& a) {
    for_each_column(a, [](auto& column) {
        column.resize(1);
        column[0] = {};
        column.trim();
    });
    a.heads.resize(start_chain_heads);
    std::memset(a.heads.data(), 0, start_chain_heads * sizeof(uint32_t));
    a.heads.trim();
    BoxArrays fresh{BoxArrays::Bare{}};
    swap_columns(fresh, a);
    a = std::move(fresh);
}

namespace {

inline void add_link_bits(BoxArrays& a, uint32_t p, int bits) {
    if (p != missing_place) a.link_bits[p] |= static_cast<uint8_t>(bits);
}

inline void drop_link_bits(BoxArrays& a, uint32_t p, int bits) { a.link_bits[p] &= static_cast<uint8_t>(~bits); }

// The live cells of the box in place p and of those beside it.
inline BoxCells row_of_three(const BoxArrays& a, uint32_t p) {
    const PlaceLinks& l = a.links[p];
    return a.cells[p] | a.cells[l.left] | a.cells[l.right];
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
    const PlaceLinks& l = a.links[left];
    const PlaceLinks& r = a.links[right];
    add_link_bits(a, right,
                  touches_left | (l.up != missing_place ? touches_up_left : 0) |
                      (l.down != missing_place ? touches_down_left : 0));
    add_link_bits(a, left,
                  touches_right | (r.up != missing_place ? touches_up_right : 0) |
                      (r.down != missing_place ? touches_down_right : 0));
}

// The partners lose the link bits of their links to it, and the boxes whose
// corner bits follow an up or down partner's link to it lose those. (Place
// 0's bits may be written; nothing reads them.)
void unlink_place(BoxArrays& a, uint32_t p) {
    const PlaceLinks l = a.links[p];
    if (l.right != missing_place) {
        a.links[l.right].left = missing_place;
        drop_link_bits(a, l.right, touches_left | touches_up_left | touches_down_left);
    }
    if (l.left != missing_place) {
        a.links[l.left].right = missing_place;
        drop_link_bits(a, l.left, touches_right | touches_up_right | touches_down_right);
    }
    if (l.up != missing_place) {
        a.links[l.up].down = missing_place;
        drop_link_bits(a, l.up, touches_down);
        drop_link_bits(a, a.links[l.up].left, touches_down_right);
        drop_link_bits(a, a.links[l.up].right, touches_down_left);
    }
    if (l.down != missing_place) {
        a.links[l.down].up = missing_place;
        drop_link_bits(a, l.down, touches_up);
        drop_link_bits(a, a.links[l.down].left, touches_up_right);
        drop_link_bits(a, a.links[l.down].right, touches_up_left);
    }
    a.links[missing_place] = PlaceLinks{};
    a.link_bits[missing_place] = 0;
}
