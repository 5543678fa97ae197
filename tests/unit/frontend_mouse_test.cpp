/*
 * Simulates mouse input by filling in the global `event` and calling the button and motion
 * handlers directly, then looks at the universe, the viewport and the position display. Expected
 * cells are given relative to the viewport's origin. Tests that set no scale run at the start
 * scale 1, where two pixels make a cell.
 */
#include <cstring>

#include "frontend/mouse.h"
#include "frontend_fixture.h"

namespace {

class MouseTest : public FrontendTest {
protected:
    void press(Window w, unsigned button, int x, int y) {
        memset(&event, 0, sizeof event);
        event.type = ButtonPress;
        event.xbutton.window = w;
        event.xbutton.button = button;
        event.xbutton.x = x;
        event.xbutton.y = y;
        handle_button();
    }
    void drag(unsigned state, int x, int y) {
        memset(&event, 0, sizeof event);
        event.type = MotionNotify;
        event.xmotion.window = life_window;
        event.xmotion.state = state;
        event.xmotion.x = x;
        event.xmotion.y = y;
        handle_motion();
    }
    static WorldCoord X(int dx) { return viewport.origin_x + dx; }
    static WorldCoord Y(int dy) { return viewport.origin_y + dy; }
};

TEST_F(MouseTest, ButtonOneSetsTheCellUnderThePointerAtEveryKindOfScale) {
    struct Case {
        int scale, px, py, dx, dy;
    };
    // At scale 3 a cell is 8 pixels wide, so pixel 13 is in cell 1 and 21 in cell 2. At scale -2 a
    // pixel spans 4 cells, so pixel 10 names cell 40. At scale 7 a cell is 128 pixels wide, and
    // 300 falls in cell 2.
    const Case cases[] = {
        {3, 13, 21, 1, 2}, {-2, 10, 10, 40, 40}, {1, 5, 7, 2, 3}, {0, 9, 4, 9, 4}, {7, 300, 10, 2, 0},
    };
    for (const Case& c : cases) {
        clear_universe();
        viewport.scale = c.scale;
        press(life_window, 1, c.px, c.py);
        SCOPED_TRACE(testing::Message() << "scale " << c.scale);
        EXPECT_TRUE(alive(X(c.dx), Y(c.dy)));
        EXPECT_EQ(universe.box_count, 1u);
    }
}

TEST_F(MouseTest, CountFollowsEveryClickEvenOnTheSameCell) {
    press(life_window, 1, 20, 20);
    press(life_window, 1, 20, 20);
    EXPECT_EQ(universe.cell_count, 2u);
    EXPECT_TRUE(alive(X(10), Y(10)));
    // Pixel 21 lies in the same cell 10 as pixel 20. The cell dies at once, yet the count drops
    // only from 2 to 1, since it follows clicks and not living cells.
    press(life_window, 3, 21, 21);
    EXPECT_FALSE(alive(X(10), Y(10)));
    EXPECT_EQ(universe.cell_count, 1u);
    press(life_window, 3, 21, 21);
    press(life_window, 3, 21, 21);
    EXPECT_EQ(universe.cell_count, 0u);  // erasing never counts below zero
}

TEST_F(MouseTest, ClicksOutsideTheLifeWindowDoNothing) {
    press(input_window, 1, 20, 10);
    press(coord_window, 1, 20, 10);
    // Were this click taken for one in the life window, button two would move the origin.
    press(main_window, 2, 20, 10);
    EXPECT_EQ(universe.box_count, 0u);
    EXPECT_EQ(universe.cell_count, 0u);
    EXPECT_EQ(viewport.origin_x, world_centre);
}

TEST_F(MouseTest, ButtonTwoCentresOnTheClickedCell) {
    viewport.scale = 2;
    press(life_window, 2, 300, 50);
    // (300 - 200) pixels and (50 - 150) pixels at four pixels a cell.
    EXPECT_EQ(viewport.origin_x, world_centre + 25);
    EXPECT_EQ(viewport.origin_y, world_centre - 25);
}

TEST_F(MouseTest, DraggingPaintsAndErasesWithoutCounting) {
    drag(Button1Mask, 10, 10);
    drag(Button1Mask, 12, 10);
    // No button is held, so this motion must leave cell 7 alone.
    drag(0, 14, 10);
    EXPECT_TRUE(alive(X(5), Y(5)));
    EXPECT_TRUE(alive(X(6), Y(5)));
    EXPECT_FALSE(alive(X(7), Y(5)));
    drag(Button3Mask, 10, 10);
    EXPECT_FALSE(alive(X(5), Y(5)));
    EXPECT_EQ(universe.cell_count, 0u);
}

TEST_F(MouseTest, PositionDisplayRefreshesOnlyWhenTheCellChanges) {
    viewport.scale = 4;
    pointer_x = 17;
    pointer_y = 40;
    show_position();
    EXPECT_EQ(shown_x, 1);
    EXPECT_EQ(shown_y, 2);
    // Shown positions count from the coordinate origin. Moving it onto the pointer's cell (1, 2)
    // turns the display to (0, 0), although the pointer has not left that cell.
    coord_origin_x = world_centre + 1;
    coord_origin_y = world_centre + 2;
    pointer_x = 31;  // still the same cell, but counted from a new origin
    show_position();
    EXPECT_EQ(shown_x, 0);
    EXPECT_EQ(shown_y, 0);
}

TEST_F(MouseTest, PositionDisplayRefreshesForANewScaleOrWhenStale) {
    viewport.scale = 4;
    pointer_x = 17;
    show_position();
    // Zooming may keep the numbers of the cell under the pointer.
    viewport.scale = 3;
    // Pixel 17 at 16 pixels a cell and pixel 8 at 8 pixels a cell both give cell 1, so the scale
    // has to be compared as well as the cell.
    pointer_x = 8;
    show_position();
    EXPECT_EQ(shown_x, 1);
    EXPECT_EQ(shown_scale, 3);
    // Nothing else has changed since the last call, so the flag alone must cause the refresh,
    // which also resets it.
    position_stale = true;
    show_position();
    EXPECT_FALSE(position_stale);
}

TEST_F(MouseTest, PositionTextIsCutSoThatTheScaleStaysVisible) {
    // The text holds at most 19 characters, and the scale is kept whole. In the third case " S=3"
    // takes 4 and ".." takes 2, leaving 13 for "(123456,-7890". The longer " S=-3" of the last
    // case leaves only 12.
    const struct {
        long x, y, scale;
        const char* text;
    } cases[] = {
        {0, -123456, 4, "(0,-123456) S=4"},
        {5, -2147483647L - 1, 1, "(5,-2147483648) S=1"},  // 19 characters: just fits
        {123456, -7890123, 3, "(123456,-7890.. S=3"},
        {-2147483647L - 1, 2147483647L, -3, "(-2147483648.. S=-3"},
    };
    for (const auto& c : cases) {
        char text[50];
        format_position(text, c.x, c.y, c.scale);
        EXPECT_STREQ(text, c.text);
        EXPECT_LE(strlen(text), size_t(position_text_length));
    }
}

}  // namespace
