// Start-up state and small helpers shared by the engine's tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/generation.h"
#include "engine/period_trace.h"
#include "engine/random_fill.h"
#include "engine/rules.h"
#include "engine/universe.h"

using Cell = std::pair<WorldCoord, WorldCoord>;
using Cells = std::vector<Cell>;

// The engine as the program starts it.
inline void reset_engine() {
    // The engine's state is global, so each piece is put back here, including the rule and the
    // counting settings. A test must therefore set its own rule and flags after this call. The
    // fixed seed makes random fills repeatable.
    init_universe();
    init_rules();
    init_counting_settings();
    reset_period_trace(0);
    seed_random(default_random_state_hi, default_random_state_lo);
}

// Resets on both sides of a test, so a rule or flag it changed does not reach the next one.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { reset_engine(); }
    void TearDown() override { reset_engine(); }
};

// Every live cell of the active set, sorted.
inline Cells live_cells() {
    Cells cells;
    for (const Box b : box_list())
        for (int dy = 0; dy < 8; dy++)
            for (int dx = 0; dx < 8; dx++)
                if (box_cell(b, dx, dy)) cells.emplace_back(box_x(b) + dx, box_y(b) + dy);
    std::sort(cells.begin(), cells.end());
    return cells;
}

// Sorts its result even if the input was not sorted, so it compares directly with live_cells().
inline Cells shifted(const Cells& cells, WorldCoord dx, WorldCoord dy) {
    Cells out;
    for (const Cell& c : cells) out.emplace_back(c.first + dx, c.second + dy);
    std::sort(out.begin(), out.end());
    return out;
}

// Adds to what the universe holds; it clears nothing.
inline void place(const Cells& cells) {
    for (const Cell& c : cells) set_cell(c.first, c.second);
}

inline std::vector<Cell> box_origins() {
    std::vector<Cell> origins;
    for (const Box b : box_list()) origins.emplace_back(box_x(b), box_y(b));
    return origins;
}

inline int list_length() { return static_cast<int>(box_list().size()); }
