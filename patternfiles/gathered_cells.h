// Cells on their way into the active set of boxes, gathered box by box.
// A file read cell by cell would look up a box for every cell; gathered, a
// box is looked up once for all the cells it receives while a few thousand
// boxes wait. They are set in the order their boxes were first given a cell, which is the order
// set_cell of each cell in turn would have created the boxes in (and so the
// box list's order).
#pragma once

#include <cstdint>

#include "engine/universe.h"

// The cells `cells` (bit 8*dy + dx for cell (dx, dy)) of the box at (x, y),
// a multiple of 8.
inline void gather_box_cells(WorldCoord x, WorldCoord y, uint64_t cells);

// The cell (x, y).
inline void gather_cell(WorldCoord x, WorldCoord y) {
    gather_box_cells(x & ~7u, y & ~7u, uint64_t{1} << (8 * (y & 7) + (x & 7)));
}

// `n` cells in a line from (x, y) one step of (dx, dy) apart (one of (1, 0),
// (-1, 0), (0, 1), (0, -1)), modulo 2^32: (x, y) first. At most 2^32 cells.
inline void gather_line(WorldCoord x, WorldCoord y, int dx, int dy, uint64_t n);
// gather_line's work when the line is not a short one to the right.
void gather_line_across_boxes(WorldCoord x, WorldCoord y, int dx, int dy, uint64_t n);

// Sets every cell gathered (add_box_cells, box by box) and starts afresh.
// What is gathered is set by itself whenever a few thousand boxes are
// waiting; callers set the rest before anything else reads or changes the
// active set.
void set_gathered_cells();

// Forgets what was gathered, setting nothing.
void drop_gathered_cells();

// Boxes waiting to be set.
uint32_t gathered_box_count();

// What gather_box_cells reads first: the box given cells last (consecutive
// cells most often fall into the same box).
struct LastGathered {
    uint64_t origin;  // x | y << 32; an origin no box has (not a multiple of 8) when none
    uint64_t* cells;
};
extern LastGathered last_gathered;

// The box's place among those waiting, a new one when it has none.
uint64_t* gathered_cells_of(uint64_t origin);

inline void gather_box_cells(WorldCoord x, WorldCoord y, uint64_t cells) {
    if (cells == 0) return;
    const uint64_t origin = x | static_cast<uint64_t>(y) << 32;
    if (origin != last_gathered.origin) last_gathered = {origin, gathered_cells_of(origin)};
    *last_gathered.cells |= cells;
}

// Short runs of one row given left to right, held as one word of the 64
// cells from a box's left edge and gathered a box's row (a byte) at a time:
// a row of short runs costs a shift and an or per run, and a lookup per box.
// Its cells reach the boxes at `flush`, which callers do before anything
// else gathers or sets what was gathered; a run that is not further right
// on the same row flushes first, so the boxes are given cells in the order
// of the runs.
struct RowCells {
    WorldCoord left = 0, y = 0;  // the word's first cell, a multiple of 8, and its row
    uint32_t filled = 0;         // the word's cells up to the end of the last run
    uint64_t cells = 0;

    // `n` cells, 1 <= n <= 8, from (x, y) rightwards.
    void add(WorldCoord x, WorldCoord row, uint32_t n) {
        uint32_t at = x - left;
        if (row != y || at < filled || at > 64 - n) {
            flush();
            left = x & ~7u;
            y = row;
            at = x & 7;
        }
        cells |= (~0ull >> (64 - n)) << at;
        filled = at + n;
    }

    void flush() {
        const int shift = 8 * static_cast<int>(y & 7);
        for (uint64_t rest = cells; rest != 0;) {
            const int k = __builtin_ctzll(rest) / 8;
            gather_box_cells(left + 8 * static_cast<WorldCoord>(k), y & ~7u, (rest >> (8 * k) & 0xFF) << shift);
            rest &= ~(0xFFull << (8 * k));
        }
        cells = 0;
        filled = 0;
    }
};

inline void gather_line(WorldCoord x, WorldCoord y, int dx, int dy, uint64_t n) {
    // Most runs of a file are short and run to the right within one box.
    const uint32_t column = x & 7;
    if (dx > 0 && n != 0 && n <= 8 - column) {
        const uint64_t row_cells = (0xFFu >> (8 - n)) << column;
        gather_box_cells(x & ~7u, y & ~7u, row_cells << (8 * (y & 7)));
        return;
    }
    gather_line_across_boxes(x, y, dx, dy, n);
}
