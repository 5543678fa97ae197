// Start state for the tests of load mode, the load script, the pattern box
// and the pattern text: the shared start state in a scratch directory, and
// ways to read back the cells of the universe and of the floating pattern.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include "frontend_fixture.h"

class LoadModeTest : public ScratchDirectoryTest {
protected:
    using Cell = std::pair<uint32_t, uint32_t>;

    // Every live cell of the active set, sorted.
    static std::vector<Cell> live_cells() {
        std::vector<Cell> cells;
        for (const Box box : box_list())
            for (int j = 0; j < 8; j++)
                for (int i = 0; i < 8; i++)
                    if (box_cell(box, i, j)) cells.push_back({box_x(box) + i, box_y(box) + j});
        std::sort(cells.begin(), cells.end());
        return cells;
    }

    // The floating pattern's cells in its own space.
    static std::vector<Cell> pattern_cells() {
        enter_pattern_set(false);
        std::vector<Cell> cells = live_cells();
        leave_pattern_set();
        return cells;
    }

    // Cells at offsets from (x, y), sorted.
    static std::vector<Cell> cells_at(uint32_t x, uint32_t y,
                                      const std::vector<std::pair<int, int>>& offsets) {
        std::vector<Cell> cells;
        for (auto [dx, dy] : offsets) cells.push_back({x + dx, y + dy});
        std::sort(cells.begin(), cells.end());
        return cells;
    }
};
