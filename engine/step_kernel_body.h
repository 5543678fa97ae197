// The kernel's arithmetic, written once for a plain 64-bit word and for
// vectors of them: each variant's file includes it and instantiates it for
// its own word type. Everything here has internal linkage, so code compiled
// for one instruction set is never shared with another file.
//
// For each cell the eight neighbours are summed as bit planes: the sums of
// three down the columns to its west and to its east (w, e), and the pair
// above and below it in its own column (p). The boxes around supply the
// cells beyond the edges and corners.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/step_kernel.h"

namespace {

constexpr uint64_t nibble_low_bits = 0x1111111111111111ull;

template <typename W>
inline W majority(W a, W b, W c) {
    return (a & b) | (c & (a ^ b));
}

// The neighbour count of every cell of the box, as four bit planes.
template <typename W>
struct Counts {
    W t0, t1, t2, t3;
    W four_or_more;  // t2 | t3
};

// Cells of `inside` with column 0 taken from `edge` instead.
template <typename W>
inline W splice_column_0(W inside, W edge) {
    return (inside & ~column_0) | (edge & column_0);
}

template <typename W>
inline Counts<W> count_neighbours(W x, W u, W d, W l, W r, W ul, W ur, W dl, W dr) {
    // Each cell's column: the cell above (row 7 of the box above for row 0)
    // and the cell below.
    const W n = (x << 8) | (u >> 56);
    const W s = (x >> 8) | (d << 56);
    const W v0 = n ^ x ^ s;  // n + x + s
    const W v1 = majority(n, x, s);
    const W p0 = n ^ s;  // n + s
    const W p1 = n & s;

    // The same sums of three for the columns beyond the edges: column 7 of
    // the left box and column 0 of the right box share one word, where no
    // bit of one meets a bit of the other, with the corner boxes' cells
    // above and below them.
    const W side = splice_column_0(l, r);
    const W side_n = (side << 8) | (splice_column_0(ul, ur) >> 56);
    const W side_s = (side >> 8) | (splice_column_0(dl, dr) << 56);
    const W o0 = side_n ^ side ^ side_s;
    const W o1 = majority(side_n, side, side_s);

    // The columns to the west and to the east of each cell.
    const W w0 = splice_column_0(v0 << 1, o0 >> 7);
    const W w1 = splice_column_0(v1 << 1, o1 >> 7);
    const W e0 = ((v0 >> 1) & ~column_7) | ((o0 << 7) & column_7);
    const W e1 = ((v1 >> 1) & ~column_7) | ((o1 << 7) & column_7);

    // w + e (0 .. 6), then + p (0 .. 8).
    const W a0 = w0 ^ e0;
    const W k0 = w0 & e0;
    const W a1 = w1 ^ e1 ^ k0;
    const W a2 = majority(w1, e1, k0);
    const W m0 = a0 & p0;
    const W m1 = majority(a1, p1, m0);
    return {a0 ^ p0, a1 ^ p1 ^ m0, a2 ^ m1, a2 & m1, a2 | m1};
}

template <typename W>
inline W select(W low, W high, W chooser) {
    return low ^ (chooser & (low ^ high));
}

// Any rule: the next state for each count (the live or the dead one's), then
// a tree of selections on the count bits. Count 8 is the only one with t3.
template <typename W>
inline W apply_rule(const Counts<W>& n, W x, const RuleForm& rule) {
    W leaf[9];
    for (int c = 0; c < 9; c++) leaf[c] = rule.on_birth[c] ^ (x & rule.flips[c]);
    const W l01 = select(leaf[0], leaf[1], n.t0);
    const W l23 = select(leaf[2], leaf[3], n.t0);
    const W l45 = select(leaf[4], leaf[5], n.t0);
    const W l67 = select(leaf[6], leaf[7], n.t0);
    const W l03 = select(l01, l23, n.t1);
    const W l47 = select(l45, l67, n.t1);
    return select(select(l03, l47, n.t2), leaf[8], n.t3);
}

// Groups of four cells with a nonzero count somewhere, as a mask of all four.
template <typename W>
inline W counted_groups(const Counts<W>& n) {
    const W counted = n.t0 | n.t1 | n.t2 | n.t3;
    W group = (counted | (counted >> 1) | (counted >> 2) | (counted >> 3)) & nibble_low_bits;
    group |= group << 1;
    group |= group << 2;
    return group;
}

template <typename W>
inline W load_lanes(const BoxCells* from) {
    W word;
    std::memcpy(&word, from, sizeof word);
    return word;
}

// The TouchBits of up to eight boxes, a byte each, from three masks of their
// rows, bit r of byte i for row r of box i: the rows that hold a live cell,
// those with a live cell in column 0 and those with one in column 7. The
// vector kernels get the masks from byte tests and leave the rest to the
// integer units.
constexpr uint64_t touched_from_rows(uint64_t rows, uint64_t west, uint64_t east) {
    constexpr uint64_t row_0 = 0x0101010101010101ull;
    constexpr uint64_t not_row_7 = 0x7F7F7F7F7F7F7F7Full;
    const auto any_row = [](uint64_t bits) { return ((bits | ((bits & not_row_7) + not_row_7)) >> 7) & row_0; };
    const auto last_row = [](uint64_t bits) { return (bits >> 7) & row_0; };
    const auto as = [](uint64_t bits, TouchBits bit) { return bits << __builtin_ctz(bit); };
    return as(rows & row_0, touches_up) | as(last_row(rows), touches_down) | as(any_row(west), touches_left) |
           as(any_row(east), touches_right) | as(west & row_0, touches_up_left) |
           as(last_row(west), touches_down_left) | as(east & row_0, touches_up_right) |
           as(last_row(east), touches_down_right);
}

// The masks of touched_from_rows for one box.
constexpr uint64_t row_mask(BoxCells cells, BoxCells column) {
    uint64_t rows = 0;
    for (int r = 0; r < 8; r++) rows |= static_cast<uint64_t>(((cells >> (8 * r)) & column & 0xFF) != 0) << r;
    return rows;
}

constexpr bool touched_from_rows_agrees() {
    for (int cell = 0; cell < 64; cell++) {
        const BoxCells cells = 1ull << cell;
        if (touched_from_rows(row_mask(cells, 0xFF), row_mask(cells, 0x01), row_mask(cells, 0x80)) !=
            neighbours_touched(cells))
            return false;
    }
    return true;
}
static_assert(touched_from_rows_agrees(), "touched_from_rows tells what neighbours_touched tells");

// The TouchBits of the `lanes` boxes of a word, a byte each.
template <typename W, int lanes>
inline void touched_of_lanes(W cells, uint8_t* touched) {
    const W bits = neighbours_touched(cells);
    uint64_t each[lanes];
    std::memcpy(each, &bits, sizeof bits);
    for (int k = 0; k < lanes; k++) touched[k] = static_cast<uint8_t>(each[k]);
}

// The idle counts of the `lanes` boxes of a word (see KernelOutput), and the
// mask of those past the lifetime.
template <typename W, int lanes>
inline uint32_t idle_of_lanes(W cells, uint8_t* idle, uint32_t lifetime) {
    uint64_t each[lanes];
    std::memcpy(each, &cells, sizeof cells);
    uint32_t doomed = 0;
    for (int k = 0; k < lanes; k++) {
        const uint32_t counted = each[k] != 0 ? 0 : idle[k] + 1;
        doomed |= static_cast<uint32_t>(counted > lifetime) << k;
        idle[k] = static_cast<uint8_t>(counted > lifetime ? 0 : counted);
    }
    return doomed;
}

// The lanes in which two words differ, bit k for lane k.
template <typename W, int lanes>
inline uint32_t differing_lanes(W a, W b) {
    uint64_t each[lanes];
    const W difference = a ^ b;
    std::memcpy(each, &difference, sizeof difference);
    uint32_t differing = 0;
    for (int k = 0; k < lanes; k++) differing |= static_cast<uint32_t>(each[k] != 0) << k;
    return differing;
}

// The kernel on every lane, `lanes` boxes per word of type W; `touches`,
// `count_idle` and `differ` keep the books of a word of new cells
// (touched_of_lanes, idle_of_lanes and differing_lanes, or what the
// instruction set does faster).
template <typename W, int lanes, void (*touches)(W, uint8_t*) = touched_of_lanes<W, lanes>,
          uint32_t (*count_idle)(W, uint8_t*, uint32_t) = idle_of_lanes<W, lanes>,
          uint32_t (*differ)(W, W) = differing_lanes<W, lanes>>
inline uint32_t kernel_on_lanes(const Neighbourhoods& in, const KernelOutput& out, const RuleForm& rule) {
    static_assert(kernel_lanes % lanes == 0 && kernel_lanes <= 32, "whole words per call, a bit per lane");
    uint32_t doomed = 0;
    uint32_t differing = 0;
    for (int i = 0; i < kernel_lanes; i += lanes) {
        const W x = load_lanes<W>(in.centre + i);
        const Counts<W> n = count_neighbours(x, load_lanes<W>(in.up + i), load_lanes<W>(in.down + i),
                                             load_lanes<W>(in.left + i), load_lanes<W>(in.right + i),
                                             load_lanes<W>(in.up_left + i), load_lanes<W>(in.up_right + i),
                                             load_lanes<W>(in.down_left + i), load_lanes<W>(in.down_right + i));
        W next;
        if (rule.life) {
            next = n.t1 & ~n.four_or_more & (n.t0 | x);
        } else {
            next = apply_rule(n, x, rule);
            if (rule.zero_counts_matter) next &= counted_groups(n);
        }
        if (out.differing != nullptr) differing |= differ(load_lanes<W>(out.next + i), next) << i;
        std::memcpy(out.next + i, &next, sizeof next);
        touches(next, out.touched + i);
        doomed |= count_idle(next, out.idle + i, out.lifetime) << i;
    }
    if (out.differing != nullptr) *out.differing = differing;
    return doomed;
}

}  // namespace
