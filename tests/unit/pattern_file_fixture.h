// Start state for the reader and writer tests: the program's start-up values,
// distinct window handles, and a fresh temporary working directory for the
// pattern files the tests write and read.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/universe.h"
#include "frontend/cell_display.h"
#include "frontend/input_line.h"
#include "frontend/startup.h"
#include "patternfiles/load_mode.h"
#include "patternfiles/load_script.h"
#include "patternfiles/reader.h"

class PatternFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        clear_universe();
        set_start_values(default_pattern_directory);
        viewport.width = 400;
        viewport.height = 300;
        main_window = 101;
        input_window = 102;
        life_window = 103;
        coord_window = 104;
        old_directory_ = std::filesystem::current_path();
        char name[] = "/tmp/tamso-patternfiles-XXXXXX";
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

    // A cell as an offset from the world centre.
    using Point = std::pair<int32_t, int32_t>;

    static std::vector<Point> cells_of(const Box* boxes) {
        std::vector<Point> cells;
        for (const Box* box = boxes; box; box = box->list_next)
            for (int j = 0; j < 8; j++)
                for (int i = 0; i < 8; i++)
                    if (box_cell(box, i, j))
                        cells.push_back({static_cast<int32_t>(box->x + i - world_centre),
                                         static_cast<int32_t>(box->y + j - world_centre)});
        std::sort(cells.begin(), cells.end());
        return cells;
    }

    // The floating pattern's cells in its own space, from its reference cell.
    static std::vector<Point> pattern_cells() { return cells_of(loaded_pattern.live_boxes); }
    static std::vector<Point> universe_cells() { return cells_of(universe.live_boxes); }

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
        loaded_pattern.placement = {world_centre + x, world_centre + y, 1, 0, 0, 1};
        const PlacementTransform centre = {world_centre, world_centre, 1, 0, 0, 1};
        queue_load(&loadqueue, 0, name.c_str(), 0, centre);
        process_load_queue(&loadqueue);
    }

    static void set_cells(const std::vector<Point>& cells) {
        for (auto [x, y] : cells) set_cell(world_centre + x, world_centre + y);
    }

    static void write_file(const std::string& name, const std::string& text) {
        std::filesystem::path path(name);
        if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
        std::ofstream(name, std::ios::binary) << text;
    }

    static std::string read_file(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path old_directory_;
    std::filesystem::path directory_;
};
