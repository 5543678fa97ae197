// The generation step: advances every box of the active set by one
// generation of the current rule.
#pragma once

#include <cstdint>

// Neighbour-count contributions of one row byte (bit i = column i live), as
// count words (nibble i = column i): 2 x 256 x 4 bytes.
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

// One generation of the active set: counts neighbours (creating boxes where
// live cells touch an edge), applies the RuleTable, keeps the previous
// states, frees boxes empty for more than box_lifetime steps.
void next_generation();
