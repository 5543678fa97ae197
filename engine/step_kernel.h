// The kernel of the generation step: the new cells of whole boxes from their
// own cells and their eight neighbours' cells, all 64 cells of a box at once,
// several boxes per instruction where the processor allows. It knows nothing
// of the box store; generation.cpp gathers the cells and keeps the books.
#pragma once

#include <cstdint>

// The 64 cells of a box as one word: cell (dx, dy) is bit 8*dy + dx.
using BoxCells = uint64_t;

constexpr BoxCells column_0 = 0x0101010101010101ull;
constexpr BoxCells column_7 = 0x8080808080808080ull;

// Live cells of a word, without the processor's own count (not every
// processor the builds run on has one).
inline uint32_t cells_in(BoxCells cells) {
    cells -= (cells >> 1) & 0x5555555555555555ull;
    cells = (cells & 0x3333333333333333ull) + ((cells >> 2) & 0x3333333333333333ull);
    cells = (cells + (cells >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<uint32_t>((cells * 0x0101010101010101ull) >> 56);
}

// Which of its eight neighbours a box's cells touch, bit by bit: the row
// above, the row below, the left and right columns, and the corner cells
// (those boxes lie beside the left and right neighbours, above or below).
enum TouchBits : uint8_t {
    touches_up = 1,
    touches_down = 2,
    touches_left = 4,
    touches_right = 8,
    touches_up_left = 16,
    touches_down_left = 32,
    touches_up_right = 64,
    touches_down_right = 128,
};

// The TouchBits of the cells, for one word or for a vector of them.
template <typename W>
constexpr W neighbours_touched(W cells) {
    const auto nonzero = [](W x) { return (x | (W{} - x)) >> 63; };
    return nonzero(cells & 0xFF) | nonzero(cells >> 56) << 1 | nonzero(cells & column_0) << 2 |
           nonzero(cells & column_7) << 3 | (cells & 1) << 4 | (cells >> 56 & 1) << 5 | (cells >> 7 & 1) << 6 |
           (cells >> 63) << 7;
}

// The boxes one kernel call works on.
constexpr int kernel_lanes = 16;

// The cells of kernel_lanes boxes and of their neighbours, lane by lane; a
// missing neighbour holds no cells.
struct Neighbourhoods {
    BoxCells centre[kernel_lanes];
    BoxCells up[kernel_lanes];
    BoxCells down[kernel_lanes];
    BoxCells left[kernel_lanes];
    BoxCells right[kernel_lanes];
    BoxCells up_left[kernel_lanes];
    BoxCells up_right[kernel_lanes];
    BoxCells down_left[kernel_lanes];
    BoxCells down_right[kernel_lanes];
};

// The rule in the form the kernel evaluates. A cell with c live neighbours
// and state s becomes on_birth[c] ^ (s & flips[c]) (all bits one or zero).
// Counts run to 8 only, so bits 9 and up of the masks never matter.
struct RuleForm {
    bool life;                // 23/3: evaluated in three operations on the count bits
    bool zero_counts_matter;  // 0 is a birth or survival digit
    uint64_t on_birth[9];
    uint64_t flips[9];
};

RuleForm compile_rule_form(uint32_t survival_mask, uint32_t birth_mask);

// A group of four cells of a row (bits 4k .. 4k+3 of a box's word) whose
// four counts are all 0 becomes dead whatever the rule says: births and
// survivals on 0 happen only beside a counted cell.

enum class KernelVariant { Portable, Avx2, Avx512 };
constexpr KernelVariant kernel_variants[] = {KernelVariant::Portable, KernelVariant::Avx2, KernelVariant::Avx512};

const char* kernel_name(KernelVariant variant);

// Whether this processor (and its operating system) runs the variant.
bool kernel_available(KernelVariant variant);

// The variant a setting of TAMSO_KERNEL asks for: the one it names
// ("portable", "avx2", "avx512"), or the best available one when it is
// unset (null). A name of no variant, or of one this processor does not
// run, is said on standard error and gets the best available one.
KernelVariant kernel_for_setting(const char* wanted);

// The variant the step uses: the one TAMSO_KERNEL asks for, unless
// use_kernel forced one.
KernelVariant active_kernel();

// Forces a variant, which must be available.
void use_kernel(KernelVariant variant);

// The most empty steps a box may survive: idle counts are bytes, and one
// past this still fits.
constexpr uint32_t most_box_lifetime = 200;

// Where the kernel leaves what it works out for the kernel_lanes boxes of a
// block, lane k at index k: the new cells, the neighbours they touch
// (TouchBits), and the idle counts, which it reads and writes: 0 for a box
// with live cells, one more for an empty one, and 0 again once past
// `lifetime` (at most most_box_lifetime), when the box is to be freed. Unless `differing` is null, bit k
// of it tells whether lane k's new cells differ from what `next` held.
struct KernelOutput {
    BoxCells* next;
    uint8_t* touched;
    uint8_t* idle;
    uint32_t lifetime;
    uint32_t* differing = nullptr;
};

// The new cells of the kernel_lanes boxes of `in`; returns the lanes whose
// idle count passed the lifetime, bit k for lane k.
uint32_t run_kernel(const Neighbourhoods& in, const KernelOutput& out, const RuleForm& rule);

// The variants themselves, each in a file compiled for its instruction set.
uint32_t kernel_portable(const Neighbourhoods& in, const KernelOutput& out, const RuleForm& rule);
uint32_t kernel_avx2(const Neighbourhoods& in, const KernelOutput& out, const RuleForm& rule);
uint32_t kernel_avx512(const Neighbourhoods& in, const KernelOutput& out, const RuleForm& rule);
