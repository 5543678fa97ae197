// Start state shared by the unit tests of the front end and the pattern
// files: an empty universe, every setting at its start value, a 400 x 300
// main window and distinct window handles so that window_role can tell the
// windows apart. ScratchDirectoryTest adds a fresh temporary working
// directory for the files the commands read and write.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/universe.h"
#include "frontend/cell_display.h"
#include "frontend/input_line.h"
#include "frontend/startup.h"
#include "patternfiles/load_script.h"
#include "patternfiles/reader.h"

class FrontendTest : public ::testing::Test {
protected:
    void SetUp() override {
        clear_universe();
        if (!display) display = XOpenDisplay(nullptr);
        set_start_values(default_pattern_directory);
        viewport.width = 400;
        viewport.height = 300;
        main_window = 101;
        input_window = 102;
        life_window = 103;
        coord_window = 104;
    }
    void TearDown() override {
        clear_universe();
        discard_load_script();
    }

    static bool alive(WorldCoord x, WorldCoord y) { return cell_alive(x, y).live; }
};

class ScratchDirectoryTest : public FrontendTest {
protected:
    void SetUp() override {
        FrontendTest::SetUp();
        old_directory_ = std::filesystem::current_path();
        char name[] = "/tmp/tamso-test-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        directory_ = name;
        std::filesystem::current_path(directory_);
    }
    void TearDown() override {
        FrontendTest::TearDown();
        std::filesystem::current_path(old_directory_);
        std::filesystem::remove_all(directory_);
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
