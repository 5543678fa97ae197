// Start state for the reader and writer tests: the shared start state in a
// scratch directory for the pattern files the tests write and read, and ways
// to place and read back cells as offsets from the world centre.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "frontend_fixture.h"
#include "patternfiles/load_mode.h"

class PatternFileTest : public ScratchDirectoryTest {
protected:
    // A cell as an offset from the world centre.
    using Point = std::pair<int32_t, int32_t>;

    static std::vector<Point> cells_of(const std::vector<Box>& boxes) {
        std::vector<Point> cells;
        for (const Box box : boxes)
            for (int j = 0; j < 8; j++)
                for (int i = 0; i < 8; i++)
                    if (box_cell(box, i, j))
                        cells.push_back({static_cast<int32_t>(box_x(box) + i - world_centre),
                                         static_cast<int32_t>(box_y(box) + j - world_centre)});
        std::sort(cells.begin(), cells.end());
        return cells;
    }

    // The floating pattern's cells in its own space, from its reference cell.
    static std::vector<Point> pattern_cells() { return cells_of(pattern_box_list()); }
    static std::vector<Point> universe_cells() { return cells_of(box_list()); }

    static std::vector<Point> sorted(std::vector<Point> cells) {
        std::sort(cells.begin(), cells.end());
        return cells;
    }

    static std::vector<Point> shifted(const std::vector<Point>& cells, int32_t dx, int32_t dy) {
        std::vector<Point> out;
        for (auto [x, y] : cells) out.push_back({x + dx, y + dy});
        return sorted(out);
    }

    // Loads as the explorer's command line does, with the pattern's
    // reference cell on (x, y) from the world centre.
    static void load(const std::string& name, int32_t x = 0, int32_t y = 0) {
        discard_pattern();
        load_floating_pattern(name.c_str(), CellPosition{world_centre + x, world_centre + y});
    }

    static void set_cells(const std::vector<Point>& cells) {
        for (auto [x, y] : cells) set_cell(world_centre + x, world_centre + y);
    }
};
