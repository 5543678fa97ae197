// The kernel's arithmetic, written once for a plain 64-bit word and for
// vectors of them: each variant's file includes it and instantiates it for
// its own word type. Everything here has internal linkage, so code compiled
// for one instruction set is never shared with another file.
//
// For each cell the eight neighbours are summed as bit planes: the left and
// right neighbours in the row (w, e), the sum of three across the row
// (h = w + x + e) taken from the row above and the row below, and the pair
// w + e of the row itself. The boxes around supply the cells beyond the
// edges and corners.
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

template <typename W>
inline Counts<W> count_neighbours(W x, W u, W d, W l, W r, W ul, W ur, W dl, W dr) {
    const W w = ((x << 1) & ~column_0) | ((l >> 7) & column_0);
    const W e = ((x >> 1) & ~column_7) | ((r << 7) & column_7);
    const W h0 = w ^ x ^ e;
    const W h1 = majority(w, x, e);
    const W p0 = w ^ e;
    const W p1 = w & e;

    // Row 7 of the box above, with the corners beside it, as row -1.
    const W above = u >> 56;
    const W above_w = ((above << 1) & 0xFE) | (ul >> 63);
    const W above_e = (above >> 1) | ((ur >> 49) & 0x80);
    // Row 0 of the box below as row 8.
    const W below = d & 0xFF;
    const W below_w = ((below << 1) & 0xFE) | ((dl >> 7) & 1);
    const W below_e = (below >> 1) | ((dr << 7) & 0x80);

    // The three-sums of the row above and of the row below each row.
    const W a0 = (h0 << 8) | (above_w ^ above ^ above_e);
    const W a1 = (h1 << 8) | majority(above_w, above, above_e);
    const W b0 = (h0 >> 8) | ((below_w ^ below ^ below_e) << 56);
    const W b1 = (h1 >> 8) | (majority(below_w, below, below_e) << 56);

    // a + b (0 .. 6), then + p (0 .. 8).
    const W s0 = a0 ^ b0;
    const W k0 = a0 & b0;
    const W q = a1 ^ b1;
    const W s1 = q ^ k0;
    const W s2 = (a1 & b1) | (q & k0);
    const W m0 = s0 & p0;
    const W v = s1 ^ p1;
    const W m1 = (s1 & p1) | (v & m0);
    return {s0 ^ p0, v ^ m0, s2 ^ m1, s2 & m1, s2 | m1};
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

// The kernel on every lane, `lanes` boxes per word of type W.
template <typename W, int lanes>
inline void kernel_on_lanes(const Neighbourhoods& in, KernelResults& out, const RuleForm& rule) {
    static_assert(kernel_lanes % lanes == 0, "whole words per call");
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
        std::memcpy(out.cells + i, &next, sizeof next);
        const W touched = neighbours_touched(next);
        std::memcpy(out.touched + i, &touched, sizeof touched);
    }
}

}  // namespace
