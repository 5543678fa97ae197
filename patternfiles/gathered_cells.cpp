#include "patternfiles/gathered_cells.h"

#include <algorithm>
#include <cstring>

namespace {

// A few thousand boxes: what they hold and the table that finds them stay
// in the processor's cache while a file is read.
constexpr uint32_t most_gathered = 2048;
constexpr uint32_t table_slots = 4 * most_gathered;  // a power of two, at most a quarter used
constexpr int table_shift = 64 - 13;
static_assert(table_slots == 1u << (64 - table_shift), "the shift picks a slot");

struct Gathered {
    uint64_t origins[most_gathered];  // x | y << 32, in the order first given a cell
    uint64_t cells[most_gathered];
    uint32_t slots[table_slots];      // 1 + the index of the box there, 0 for none
    uint32_t count = 0;
};

Gathered gathered;

constexpr uint64_t no_origin = 1;

inline uint32_t slot_of(uint64_t origin) {
    return static_cast<uint32_t>((origin * 0x9E3779B97F4A7C15ull) >> table_shift);
}

// The cells of rows `first` ... `first` + n - 1 of a box, 1 <= n <= 8.
inline uint64_t rows_mask(int first, int n) { return (~0ull >> (64 - 8 * n)) << (8 * first); }

// Columns `first` ... `first` + n - 1 of one row byte, 1 <= n <= 8.
inline uint64_t columns_mask(int first, int n) { return static_cast<uint64_t>(0xFFu >> (8 - n)) << first; }

constexpr uint64_t column_zero = 0x0101010101010101ull;

}  // namespace

LastGathered last_gathered{no_origin, nullptr};

uint64_t* gathered_cells_of(uint64_t origin) {
    Gathered& g = gathered;
    for (uint32_t s = slot_of(origin);; s = (s + 1) & (table_slots - 1)) {
        const uint32_t held = g.slots[s];
        if (held == 0) {
            if (g.count == most_gathered) {
                set_gathered_cells();
                return gathered_cells_of(origin);
            }
            g.origins[g.count] = origin;
            g.cells[g.count] = 0;
            g.slots[s] = ++g.count;
            return &g.cells[g.count - 1];
        }
        if (g.origins[held - 1] == origin) return &g.cells[held - 1];
    }
}

void gather_line_across_boxes(WorldCoord x, WorldCoord y, int dx, int dy, uint64_t n) {
    n = std::min<uint64_t>(n, uint64_t{1} << 32);
    while (n != 0) {
        const int column = static_cast<int>(x & 7), row = static_cast<int>(y & 7);
        // Cells of the line in this box: up to its edge in the line's direction.
        const int room = dx > 0 ? 8 - column : dx < 0 ? column + 1 : dy > 0 ? 8 - row : row + 1;
        const int m = static_cast<int>(std::min<uint64_t>(n, static_cast<uint64_t>(room)));
        uint64_t cells;
        if (dy == 0)
            cells = columns_mask(dx > 0 ? column : column - m + 1, m) << (8 * row);
        else
            cells = (column_zero << column) & rows_mask(dy > 0 ? row : row - m + 1, m);
        gather_box_cells(x & ~7u, y & ~7u, cells);
        x += static_cast<WorldCoord>(dx * m);
        y += static_cast<WorldCoord>(dy * m);
        n -= static_cast<uint64_t>(m);
    }
}

void set_gathered_cells() {
    Gathered& g = gathered;
    for (uint32_t i = 0; i < g.count; i++)
        add_box_cells(static_cast<WorldCoord>(g.origins[i]), static_cast<WorldCoord>(g.origins[i] >> 32), g.cells[i]);
    drop_gathered_cells();
}

void drop_gathered_cells() {
    Gathered& g = gathered;
    if (g.count != 0) std::memset(g.slots, 0, sizeof g.slots);
    g.count = 0;
    last_gathered = {no_origin, nullptr};
}

uint32_t gathered_box_count() { return gathered.count; }
