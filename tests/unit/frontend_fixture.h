// Start state shared by the front-end unit tests: an empty universe, every
// setting at its start value, a 400 x 300 main window and distinct window
// handles so that window_index can tell the windows apart.
#pragma once

#include <gtest/gtest.h>

#include "engine/universe.h"
#include "frontend/cell_display.h"
#include "frontend/input_line.h"
#include "frontend/startup.h"

class FrontendTest : public ::testing::Test {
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
    }
    void TearDown() override { clear_universe(); }

    static bool alive(WorldCoord x, WorldCoord y) { return cell_alive(x, y).live; }
};
