// The generation step: advances every box of the active set by one
// generation of the current rule.
#pragma once

#include <cstdint>

// Neighbour-count contributions of one row byte (bit i = column i live), as
// count words (nibble i = column i): 2 x 256 x 4 bytes. The step itself
// counts with bit planes (step_kernel.h); the tables serve the step written
// out literally, which the tests and the benchmark compare it with.
struct CountTables {
    // +1 in nibbles i-1, i, i+1 for every live column i: for the rows above
    // and below.
    uint32_t triple_counts[256];
    // +1 in nibbles i-1 and i+1: for the row itself.
    uint32_t pair_counts[256];
};

extern const CountTables count_tables;

// When nonzero the step counts changed cells into universe.change_count.
extern int show_change_count;
// When nonzero (or period tracing is on) the step counts live cells into
// universe.cell_count.
extern int show_cell_count;

// Both counting settings off, as at start-up.
void init_counting_settings();

// One generation of the active set: creates and links the boxes live edge
// cells touch, works out every box's new cells under the current rule with
// the kernel the processor suits best, keeps the previous states, counts
// cells and changes when asked, frees boxes empty for more than
// box_lifetime steps (at most most_box_lifetime).
void next_generation();
