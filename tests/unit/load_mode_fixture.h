// Start state for the tests of load mode, the load script, the pattern box
// and the pattern text: the program's start-up values, a 400 x 300 main
// window, distinct window handles, and a fresh temporary working directory
// for the files the commands write.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/universe.h"
#include "frontend/cell_display.h"
#include "frontend/startup.h"
#include "patternfiles/load_script.h"

class LoadModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        clear_universe();
        set_start_values("./patterns/");
        viewport.width = 400;
        viewport.height = 300;
        main_window = 101;
        input_window = 102;
        life_window = 103;
        coord_window = 104;
        old_directory_ = std::filesystem::current_path();
        char name[] = "/tmp/tamso-loadmode-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        directory_ = name;
        std::filesystem::current_path(directory_);
    }
    void TearDown() override {
        clear_universe();
        discard_load_script();
        std::filesystem::current_path(old_directory_);
        std::filesystem::remove_all(directory_);
    }

    using Cell = std::pair<uint32_t, uint32_t>;

    // Every live cell of the active set, sorted.
    static std::vector<Cell> live_cells() {
        std::vector<Cell> cells;
        for (const Box* box = universe.live_boxes; box; box = box->list_next)
            for (int j = 0; j < 8; j++)
                for (int i = 0; i < 8; i++)
                    if (box_cell(box, i, j)) cells.push_back({box->x + i, box->y + j});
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

    static void write_file(const std::string& name, const std::string& text) {
        std::ofstream(name) << text;
    }

    static std::string read_file(const std::string& name) {
        std::ifstream in(name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path old_directory_;
    std::filesystem::path directory_;
};
