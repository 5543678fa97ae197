// The keyboard commands without a display: which key reaches which command,
// and what the commands do to the view, the settings and the universe.

// GoogleTest comes first: the X headers define None, True and False as
// macros, which GoogleTest uses as names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <pwd.h>
#include <unistd.h>

#include "frontend_fixture.h"

#include "engine/generation.h"
#include "engine/period_trace.h"
#include "engine/rules.h"
#include "engine/universe.h"
#include "frontend/cell_display.h"
#include "frontend/file_commands.h"
#include "frontend/help_screen.h"
#include "frontend/input_line.h"
#include "frontend/keyboard_commands.h"
#include "frontend/run_commands.h"
#include "frontend/shell_command.h"
#include "frontend/unsaved_work.h"
#include "patternfiles/load_script.h"
#include "frontend/startup.h"
#include "frontend/view_commands.h"
#include "patternfiles/load_mode.h"
#include "patternfiles/load_script.h"
#include "patternfiles/pattern_box.h"
#include "patternfiles/pattern_text.h"
#include "patternfiles/writer.h"

namespace {

// Half of the 32-bit range, so the offsets used below stay far from wrapping in either direction.
// It is also a multiple of 8, which makes centre the origin of an 8 x 8 box: offsets 0 to 7 share
// that box and offset 8 begins the next.
constexpr WorldCoord centre = 0x80000000u;

// One less, wrapping as the position display's counter does.

// The start-up state on an 800 x 600 main window whose windows exist in the
// display-less subset, so that resizing the input window can be observed.
class Commands : public FrontendTest {
protected:
    // The base fixture has to run first, because the windows and the size set here replace part of
    // the state it prepares.
    void SetUp() override {
        FrontendTest::SetUp();
        display = XOpenDisplay(nullptr);
        main_window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 800, 600, 2, 0, 0);
        life_window = XCreateSimpleWindow(display, main_window, 0, 0, 796, 574, 2, 0, 0);
        // The input window starts at 634 pixels, leaving 162 for the position display.
        // PositionToggleResizesTheInputWindow expects the same width again after its second key
        // press.
        input_window = XCreateSimpleWindow(display, main_window, 0, 576, 800 - 4 - 162, 20, 2, 0, 0);
        viewport.width = 800;
        viewport.height = 600;
    }

    // Handling a key writes a zero over the first character, so the text must be in a writable
    // buffer and not in the string literal itself. Sixteen bytes are plenty for a single key;
    // longer text would be cut.
    static void press_text(const char* text) {
        char buffer[16];
        snprintf(buffer, sizeof buffer, "%s", text);
        handle_key_text(buffer);
    }

    // Stands in for pointer events: the commands take the position from these two globals, so a
    // test must call this before it presses a key that depends on the pointer.
    static void pointer_at(int x, int y) {
        pointer_x = x;
        pointer_y = y;
    }

    // These go through the frontend's own conversion, so they follow the current origin and scale.
    // Tests read them before and after a command and compare the cells, without working out the
    // origin by hand.
    static WorldCoord cell_under_pointer_x() { return window_to_world_x(pointer_x); }
    static WorldCoord cell_under_pointer_y() { return window_to_world_y(pointer_y); }

    // Asks the window for its width, so a toggle that changed its setting but never resized the
    // window would be noticed.
    static int input_window_width() {
        XWindowAttributes attributes;
        XGetWindowAttributes(display, input_window, &attributes);
        return attributes.width;
    }
};

// --- Dispatch ------------------------------------------------------------

// At scale 1 on 800 x 600 a quarter window is 100 columns and 75 rows.
TEST_F(Commands, UnsavedWorkIsWhatDiffersFromTheLastSave) {
    EXPECT_FALSE(universe_unsaved());  // empty: nothing to lose
    set_cell(world_centre, world_centre);
    EXPECT_TRUE(universe_unsaved());
    mark_universe_saved();
    EXPECT_FALSE(universe_unsaved());
    set_cell(world_centre + 1, world_centre);
    EXPECT_TRUE(universe_unsaved()) << "a cell drawn after the save";
    clear_cell(world_centre + 1, world_centre);
    EXPECT_FALSE(universe_unsaved()) << "back to what was saved";
    survival_mask = 0x08;
    EXPECT_TRUE(universe_unsaved()) << "the rule is saved with the cells";
    survival_mask = default_survival_mask;
    clear_universe();
    EXPECT_FALSE(universe_unsaved());

    EXPECT_FALSE(script_unsaved());
    append_script_entry("a", 0, PlacementTransform{});
    EXPECT_TRUE(script_unsaved());
    mark_script_saved();
    EXPECT_FALSE(script_unsaved());
    append_script_entry("b", 0, PlacementTransform{});
    EXPECT_TRUE(script_unsaved());
    discard_load_script();
    EXPECT_FALSE(script_unsaved());
}

// At scale 1 on 800 x 600 a quarter window is 100 columns and 75 rows.
TEST_F(Commands, MovementKeySymbolsMoveByAQuarterWindow) {
    // The steps are signs in window directions: y grows downwards, so Up is -1 and the 7 key, at
    // the upper left of the keypad, is (-1, -1).
    struct Case {
        KeySym symbol;
        int dx, dy;
    } cases[] = {
        {XK_8, 0, -1},  {XK_KP_8, 0, -1}, {XK_Up, 0, -1},   {XK_2, 0, 1},    {XK_KP_2, 0, 1},
        {XK_Down, 0, 1}, {XK_4, -1, 0},   {XK_KP_4, -1, 0}, {XK_Left, -1, 0}, {XK_6, 1, 0},
        {XK_KP_6, 1, 0}, {XK_Right, 1, 0}, {XK_7, -1, -1},  {XK_KP_7, -1, -1}, {XK_9, 1, -1},
        {XK_KP_9, 1, -1}, {XK_1, -1, 1},   {XK_KP_1, -1, 1}, {XK_3, 1, 1},    {XK_KP_3, 1, 1},
    };
    for (const Case& c : cases) {
        // Without this reset the moves would add up from case to case and the expected origins
        // would no longer hold.
        viewport.origin_x = viewport.origin_y = centre;
        EXPECT_EQ(handle_keysym(c.symbol), 1) << c.symbol;
        // A negative step becomes a large unsigned value and the sum wraps back: -100 turns into
        // 2^32 - 100, and adding it to centre gives centre - 100.
        EXPECT_EQ(viewport.origin_x, centre + static_cast<WorldCoord>(100 * c.dx)) << c.symbol;
        EXPECT_EQ(viewport.origin_y, centre + static_cast<WorldCoord>(75 * c.dy)) << c.symbol;
    }
}

TEST_F(Commands, QuarterWindowFollowsTheScale) {
    viewport.scale = -2;  // 4 cells a pixel: 200 pixels are 800 cells
    handle_keysym(XK_Right);
    EXPECT_EQ(viewport.origin_x, centre + 800);
    // A positive scale s means 2^s pixels a cell and a negative one 2^-s cells a pixel. The
    // quarter window is 150 pixels high, and 150 / 32 is 4.69, so the move is rounded down to 4
    // whole rows.
    viewport.scale = 5;  // 32 pixels a cell: 150 pixels are 4 rows
    handle_keysym(XK_Down);
    EXPECT_EQ(viewport.origin_y, centre + 4);
}

TEST_F(Commands, OtherKeySymbolsAreDeclined) {
    // Letters, punctuation and function keys go on to the character table.
    for (KeySym symbol : {KeySym{XK_a}, KeySym{XK_plus}, KeySym{XK_question}, KeySym{XK_F1},
                          KeySym{XK_Escape}, KeySym{XK_BackSpace}, KeySym{XK_KP_Enter}, KeySym{0}}) {
        // A result of 0 tells the caller that the key was not used, which lets its text be tried
        // as a character. Returning 1 here would swallow ordinary letters.
        EXPECT_EQ(handle_keysym(symbol), 0) << symbol;
        EXPECT_EQ(keysym_command(symbol), nullptr) << symbol;
    }
    EXPECT_EQ(viewport.origin_x, centre);
    EXPECT_EQ(viewport.origin_y, centre);
}

// Every key whose effect can be seen without a display is pressed by a test
// of its own in this file. The keys below ask a question, wait for clicks
// or leave the program, which cannot run here: only where the tables send
// them is checked.
TEST_F(Commands, KeysThatCannotRunHereReachTheirCommands) {
    struct SymbolCase {
        KeySym symbol;
        void (*command)();
    } symbols[] = {{XK_Help, show_help}};
    for (const SymbolCase& c : symbols) EXPECT_EQ(keysym_command(c.symbol), c.command) << c.symbol;

    struct CharacterCase {
        char key;
        void (*command)();
    } characters[] = {
        {'J', ask_jump},         {'n', ask_generations_to_run}, {'t', ask_trace_period},
        {'i', ask_image_format}, {'R', ask_rules},          {'^', ask_random_seed},
        {'@', run_benchmark},    {'!', run_shell_command},  {'?', show_help},
        {'Q', quit},             {'b', copy_box_to_file},   {'d', delete_box},
        {'B', copy_back_box},    {'M', move_box},           {'T', save_box_to_file},
        {'*', random_fill_box},  {'u', undo_manipulation},  {'G', generate_and_redraw},
        {'S', save_universe},    {'F', list_pattern_files}, {'N', rename_pattern},
        {'A', add_comments},     {'V', view_comments},      {'W', save_load_script},
    };
    for (const CharacterCase& c : characters) EXPECT_EQ(character_command(c.key), c.command) << c.key;
    EXPECT_NE(character_command('l'), nullptr);  // load with an empty name
}

TEST_F(Commands, DigitsAreTakenByTheirKeySymbols) {
    for (char digit = '0'; digit <= '9'; ++digit) {
        EXPECT_EQ(character_command(digit), nullptr) << digit;
        EXPECT_EQ(handle_keysym(static_cast<KeySym>(digit)), 1) << digit;
    }
}

TEST_F(Commands, LoadModeKeysActOnTheFloatingPattern) {
    auto float_one_cell = [] {
        enter_pattern_set(true);
        set_cell(world_centre, world_centre);
        leave_pattern_set();
        loaded_pattern.placement = {centre + 3, centre + 4, 1, 0, 0, 1};
    };
    float_one_cell();
    press_text("I");
    EXPECT_FALSE(load_mode_on());
    EXPECT_TRUE(alive(centre + 3, centre + 4)) << "I writes the pattern into the universe";
    EXPECT_EQ(script_length(), 1);

    float_one_cell();
    loaded_pattern.placement.anchor_x = centre + 9;
    press_text("U");
    EXPECT_FALSE(load_mode_on());
    EXPECT_FALSE(alive(centre + 9, centre + 4)) << "U drops the pattern unwritten";

    float_one_cell();
    press_text("D");
    EXPECT_FALSE(load_mode_on());
    EXPECT_EQ(script_length(), 0) << "D discards the script with the pattern";
    EXPECT_STREQ(message, "Load script (and latest load) discarded");
}

TEST_F(Commands, UnknownCharactersGiveTheUnknownKeyMessage) {
    // Printable characters are shown as they are, and the rest in hexadecimal, padded with a space
    // to two places, which is why code 1 reads "0x 1". The byte 0xe9 is -23 as a signed char, and
    // widening it to 32 bits gives ffffffe9.
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = {
        {"z", "unknown key: z"},
        {"X", "unknown key: X"},
        {"#", "unknown key: #"},
        {" ", "unknown key:  "},
        {"\x01", "unknown key: 0x 1"},
        {"\x1b", "unknown key: 0x1b"},
        {"\x7f", "unknown key: 0x7f"},
        // Codes above 126 are negative as signed bytes and print as such.
        {"\xe9", "unknown key: 0xffffffe9"},
    };
    for (const Case& c : cases) {
        char text[16];
        snprintf(text, sizeof text, "%s", c.text);
        handle_key_text(text);
        EXPECT_STREQ(message, c.shown);
        EXPECT_EQ(text[0], 0) << "the key text is used up";
    }
}

TEST_F(Commands, EmptyKeyTextDoesNothing) {
    // A marker text in the message buffer shows that empty input returns before the unknown-key
    // message is written.
    snprintf(message, message_size, "%s", "kept");
    char text[16] = "";
    handle_key_text(text);
    EXPECT_STREQ(message, "kept");
}

TEST_F(Commands, CommandsUseUpTheKeyText) {
    char text[16] = "c";
    // A recognised key is consumed just like an unknown one, so the same text cannot trigger its
    // command a second time.
    handle_key_text(text);
    EXPECT_EQ(text[0], 0);
    EXPECT_EQ(show_cell_count, 1);
}

// --- View ----------------------------------------------------------------

TEST_F(Commands, ZoomInAtThePointer) {
    // At scale 1 the pointer is over cell (50, 30) counted from the origin. At scale 2 the same
    // pixels are only 25 columns and 15 rows in, so the origin has to advance by (25, 15) to keep
    // that cell in place.
    pointer_at(100, 60);
    press_text("+");
    EXPECT_EQ(viewport.scale, 2);
    // c(100) = 25 and c(60) = 15 at the new scale 2.
    EXPECT_EQ(viewport.origin_x, centre + 25);
    EXPECT_EQ(viewport.origin_y, centre + 15);

    // With the pointer in the top left corner the fixed cell is the origin itself, so only the
    // scale may change.
    pointer_at(0, 0);
    WorldCoord x = viewport.origin_x, y = viewport.origin_y;
    press_text("=");
    EXPECT_EQ(viewport.scale, 3);
    EXPECT_EQ(viewport.origin_x, x);
    EXPECT_EQ(viewport.origin_y, y);
}

// The cell under the pointer stays under it at every step, up from the
// smallest scale to the largest and down again, wherever the pointer is
// (pixels that are multiples of 128 fall on cell edges at every scale; the
// others do not), and a step in and out again returns to the same origin.
TEST_F(Commands, ZoomKeepsTheCellUnderThePointerAtEveryScale) {
    struct Pointer {
        int x, y;
    };
    for (const Pointer& p : {Pointer{256, 384}, Pointer{301, 177}, Pointer{3, 5}, Pointer{399, 274}}) {
        SCOPED_TRACE(testing::Message() << "pointer " << p.x << "," << p.y);
        pointer_at(p.x, p.y);
        viewport.scale = min_scale;
        viewport.origin_x = centre - 1000;
        viewport.origin_y = 77;
        const WorldCoord x = cell_under_pointer_x(), y = cell_under_pointer_y();
        for (int step = 0; step < 2 * (max_scale - min_scale); ++step) {
            const bool in = step < max_scale - min_scale;
            const int scale = viewport.scale;
            const WorldCoord origin_x = viewport.origin_x, origin_y = viewport.origin_y;
            in ? zoom_in() : zoom_out();
            ASSERT_EQ(viewport.scale, in ? scale + 1 : scale - 1);
            EXPECT_EQ(cell_under_pointer_x(), x) << "zoom from " << scale;
            EXPECT_EQ(cell_under_pointer_y(), y) << "zoom from " << scale;
            in ? zoom_out() : zoom_in();
            EXPECT_EQ(viewport.origin_x, origin_x) << "back to " << scale;
            EXPECT_EQ(viewport.origin_y, origin_y) << "back to " << scale;
            in ? zoom_in() : zoom_out();
        }
    }
}

TEST_F(Commands, ZoomStopsAtTheLimits) {
    pointer_at(100, 60);
    struct Case {
        int scale;
        const char* key;
    } cases[] = {{max_scale, "+"}, {max_scale, "="}, {min_scale, "-"}};
    for (const Case& c : cases) {
        viewport.scale = c.scale;
        // A zoom that takes effect sets this flag, so it is cleared first; if it is still false
        // afterwards, the refused key left the display alone.
        position_stale = false;
        press_text(c.key);
        EXPECT_EQ(viewport.scale, c.scale);
        EXPECT_EQ(viewport.origin_x, centre);
        EXPECT_EQ(viewport.origin_y, centre);
        EXPECT_FALSE(position_stale) << "no refresh forced";
    }
}

TEST_F(Commands, ZoomForcesThePositionRefresh) {
    // The two keys go from scale 1 to 2 and back to 1, so neither press meets a limit and both
    // really zoom.
    for (const char* key : {"+", "-"}) {
        position_stale = false;
        press_text(key);
        EXPECT_TRUE(position_stale) << key;
    }
}

TEST_F(Commands, CentreOnThePointer) {
    pointer_at(100, 60);
    press_text(".");
    // c(100 - 400) = -150 and c(60 - 300) = -120 at scale 1.
    EXPECT_EQ(viewport.origin_x, centre - 150);
    EXPECT_EQ(viewport.origin_y, centre - 120);
}

TEST_F(Commands, EachMarkerBringsItsCellBackUnderThePointer) {
    const char* set_keys[] = {"(", ")", "{", "}"};
    const char* jump_keys[] = {"<", ">", "[", "]"};
    for (int i = 0; i < 4; ++i) {
        // Each marker gets its own cell, so mixed-up slots would show. For i = 3 the pointer is at
        // (130, 110), which at scale 1 is 65 columns and 55 rows from the origin, matching 5 + 20
        // * 3 and 10 + 15 * 3.
        pointer_at(10 + 40 * i, 20 + 30 * i);
        press_text(set_keys[i]);
        EXPECT_STREQ(message, "Marker set to current cell");
        EXPECT_EQ(marker_x[i], centre + 5 + 20 * i);
        EXPECT_EQ(marker_y[i], centre + 10 + 15 * i);
    }
    // The view is moved and rescaled between setting and jumping, so a jump that did nothing, or
    // that assumed the old scale, would fail.
    handle_keysym(XK_Right);
    handle_keysym(XK_Down);
    viewport.scale = 3;
    // The markers are recalled in reverse order with the pointer shifted by one cell, 8 pixels at
    // scale 3, so every jump has to move the view.
    for (int i = 3; i >= 0; --i) {
        pointer_at(500 - 8 * i, 300);
        press_text(jump_keys[i]);
        EXPECT_EQ(cell_under_pointer_x(), marker_x[i]) << jump_keys[i];
        EXPECT_EQ(cell_under_pointer_y(), marker_y[i]) << jump_keys[i];
    }
}

TEST_F(Commands, OriginIsTheCellUnderThePointer) {
    // A cell is 4 pixels wide at scale 2, so pixel 41 is in column 10 and pixel 9 in row 2; the
    // remainder of the division is dropped.
    viewport.scale = 2;
    pointer_at(41, 9);
    press_text("O");
    EXPECT_STREQ(message, "Origin set to current cell");
    EXPECT_EQ(coord_origin_x, centre + 10);
    EXPECT_EQ(coord_origin_y, centre + 2);
}

TEST_F(Commands, JumpPutsTheCellCountedFromTheOriginUnderThePointer) {
    coord_origin_x = centre + 1000;
    coord_origin_y = centre - 1000;
    pointer_at(200, 100);
    // The pointer is 100 columns and 50 rows into the window, so the view's origin must land at
    // centre + 1010 - 100 and centre - 1005 - 50.
    EXPECT_TRUE(apply_jump_reply("10,-5"));
    EXPECT_EQ(cell_under_pointer_x(), coord_origin_x + 10);
    EXPECT_EQ(cell_under_pointer_y(), coord_origin_y - 5);

    // A reply needs two numbers with a comma between them. One that cannot be read must leave the
    // view alone, even when its first number was valid, as in "10 5" or "7".
    WorldCoord x = viewport.origin_x, y = viewport.origin_y;
    for (const char* reply : {"10 5", "", "x,y", "7"}) {
        EXPECT_FALSE(apply_jump_reply(reply)) << reply;
        EXPECT_EQ(viewport.origin_x, x) << reply;
        EXPECT_EQ(viewport.origin_y, y) << reply;
    }
}

// Boxes at origins (c, c) and (c + 80, c + 40): the average of the origins,
// each box counted once, is (c + 40, c + 20).
TEST_F(Commands, CentreOnAverageOfTheBoxOrigins) {
    set_cell(centre + 3, centre + 3);
    // These six cells, columns 81 to 86, lie in a single box. Weighting by cells would pull the
    // average x to about centre + 68 instead of centre + 40.
    for (int i = 0; i < 6; ++i) set_cell(centre + 81 + i, centre + 43);
    handle_keysym(XK_5);
    // Half the window is 200 columns and 150 rows at scale 1.
    EXPECT_EQ(viewport.origin_x, centre + 40 - 200);
    EXPECT_EQ(viewport.origin_y, centre + 20 - 150);
}

TEST_F(Commands, CentreOnAverageSkipsBoxesThatDied) {
    // A block in the middle of one box lives on; a lone cell in another box
    // dies, and its box is idle after the step.
    for (WorldCoord dx : {3u, 4u})
        for (WorldCoord dy : {3u, 4u}) set_cell(centre + 800 + dx, centre + 400 + dy);
    set_cell(centre + 4, centre + 4);
    next_generation();
    // The dead cell's box is still in the count, so the command itself must pass over it.
    // Included, it would bring the average x down to centre + 400.
    ASSERT_EQ(universe.box_count, 2u);
    handle_keysym(XK_KP_5);
    EXPECT_EQ(viewport.origin_x, centre + 800 - 200);
    EXPECT_EQ(viewport.origin_y, centre + 400 - 150);
}

// Across the world's edge: cells at -5 and 4 (boxes at -8 and 0) lie 10
// columns apart, not 2^32 - 10; the average of the box origins is -4, and
// `a` and 5 show the short way round.
TEST_F(Commands, BoundsAndCentreAcrossTheWorldsEdge) {
    coord_origin_x = coord_origin_y = 0;
    set_cell(0u - 5, 0u - 3);
    set_cell(4, 6);
    press_text("a");
    EXPECT_STREQ(message, "   Life is inside   -5 <= x <= 4  -3 <= y <= 6");
    EXPECT_EQ(box_x1, 0u - 5);
    EXPECT_EQ(box_x2, 4u);
    handle_keysym(XK_5);
    // Half the window is 200 columns and 150 rows at scale 1.
    EXPECT_EQ(viewport.origin_x, 0u - 4 - 200);
    EXPECT_EQ(viewport.origin_y, 0u - 4 - 150);
}

TEST_F(Commands, CentreWithoutLifeGoesToTheCoordinateOrigin) {
    coord_origin_x = centre + 5000;
    coord_origin_y = 300;
    for (KeySym key : {KeySym{XK_5}, KeySym{XK_0}}) {
        // Both keys must move the view from zero by themselves; otherwise the second could pass on
        // the result of the first.
        viewport.origin_x = viewport.origin_y = 0;
        handle_keysym(key);
        EXPECT_EQ(viewport.origin_x, centre + 5000 - 200) << key;
        EXPECT_EQ(viewport.origin_y, 150u) << key;
    }
}

// The two axes are sorted apart, so the median need not be any box.
TEST_F(Commands, CentreOnMedianSortsEachAxisApart) {
    // The box origins in x are 0, 8 and 800 from centre, and in y 800, 0 and 8. Sorted separately
    // both give 8, although no box has its origin at (8, 8).
    set_cell(centre, centre + 800);
    set_cell(centre + 8, centre);
    set_cell(centre + 800, centre + 8);
    handle_keysym(XK_0);
    EXPECT_EQ(viewport.origin_x, centre + 8 - 200);
    EXPECT_EQ(viewport.origin_y, centre + 8 - 150);

    // With an even count the upper of the two middle values is taken.
    set_cell(centre + 1600, centre + 1600);
    handle_keysym(XK_KP_0);
    EXPECT_EQ(viewport.origin_x, centre + 800 - 200);
    EXPECT_EQ(viewport.origin_y, centre + 800 - 150);
}

TEST_F(Commands, CentreOnMedianSkipsEmptyBoxes) {
    set_cell(centre, centre);
    set_cell(centre + 80, centre + 80);
    set_cell(centre + 160, centre + 160);
    // A box emptied by hand is not idle, but holds nothing: counted, it
    // would move the median to the third box.
    set_cell(centre + 8000, centre + 8000);
    clear_cell(centre + 8000, centre + 8000);
    // Makes sure the emptied box is still present. If it had been removed, the test would pass
    // without the median ever having to skip it.
    ASSERT_EQ(universe.box_count, 4u);
    handle_keysym(XK_0);
    EXPECT_EQ(viewport.origin_x, centre + 80 - 200);
    EXPECT_EQ(viewport.origin_y, centre + 80 - 150);
}

TEST_F(Commands, BoundingBoxOfTheLiveCells) {
    // With no live cells the limits keep their starting values, lowest at the maximum and highest
    // at zero. Code that uses the box must expect this inverted form and not take it for a
    // rectangle.
    press_text("a");
    EXPECT_STREQ(message, "   Life is extinct");
    EXPECT_EQ(box_x1, 0xFFFFFFFFu);
    EXPECT_EQ(box_y1, 0xFFFFFFFFu);
    EXPECT_EQ(box_x2, 0u);
    EXPECT_EQ(box_y2, 0u);

    coord_origin_x = centre + 100;
    coord_origin_y = centre + 100;
    set_cell(centre + 103, centre + 98);
    set_cell(centre + 110, centre + 107);
    set_cell(centre + 95, centre + 101);
    press_text("a");
    // The message counts from the coordinate origin, so centre + 95 is shown as -5 and centre +
    // 110 as 10, while the box variables keep absolute coordinates.
    EXPECT_STREQ(message, "   Life is inside   -5 <= x <= 10  -2 <= y <= 7");
    EXPECT_EQ(box_x1, centre + 95);
    EXPECT_EQ(box_y1, centre + 98);
    EXPECT_EQ(box_x2, centre + 110);
    EXPECT_EQ(box_y2, centre + 107);
}

TEST_F(Commands, RedrawKeysForceThePositionRefresh) {
    position_stale = false;
    EXPECT_EQ(handle_keysym(XK_Return), 1);
    EXPECT_TRUE(position_stale);
    for (const char* key : {"r", "\r"}) {
        position_stale = false;
        press_text(key);
        EXPECT_TRUE(position_stale) << key;
    }
}

TEST_F(Commands, DisplayToggles) {
    struct Case {
        const char* key;
        int* setting;
        // The values also record the starting settings: representation begins at 1 and runs 2, 0,
        // 1, and the position display begins switched on, so its first press gives 0.
        int values[3];  // after one, two and three presses
    } cases[] = {
        {"L", &show_grid, {1, 0, 1}},
        {"c", &show_cell_count, {1, 0, 1}},
        {"$", &show_change_count, {1, 0, 1}},
        {"~", &representation, {2, 0, 1}},
        {"p", &position_on, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        for (int value : c.values) {
            press_text(c.key);
            EXPECT_EQ(*c.setting, value) << c.key;
        }
    }
}

TEST_F(Commands, PositionToggleResizesTheInputWindow) {
    press_text("p");
    EXPECT_EQ(position_on, 0);
    EXPECT_EQ(input_window_width(), 800 - 4);
    position_stale = false;
    press_text("p");
    EXPECT_EQ(position_on, 1);
    EXPECT_EQ(input_window_width(), 800 - 4 - 162);
    EXPECT_TRUE(position_stale) << "turning the display on refreshes it";
}

// --- Run control and settings ----------------------------------------------

TEST_F(Commands, GenerateAndHideSwitchTheRunState) {
    // The count to run (5) differs from the count left (2), so the result tells a fresh start from
    // a stop. Entering or changing to a running state reloads the count; stopping leaves the rest
    // as it was.
    generations_to_run = 5;
    struct Case {
        const char* key;
        RunState before;
        RunState after;
        bool count_reloaded;
    } cases[] = {
        {"g", Stopped, Running, true}, {"g", Running, Stopped, false}, {"g", Hidden, Running, true},
        {"h", Stopped, Hidden, true},  {"h", Running, Hidden, true},   {"h", Hidden, Stopped, false},
    };
    for (const Case& c : cases) {
        run_state = c.before;
        generations_left = 2;
        press_text(c.key);
        EXPECT_EQ(run_state, c.after) << c.key << " from " << c.before;
        EXPECT_EQ(generations_left, c.count_reloaded ? 5u : 2u) << c.key << " from " << c.before;
    }
}

TEST_F(Commands, SingleStepsKeepTheRunState) {
    set_cell(centre + 3, centre + 3);
    set_cell(centre + 4, centre + 3);
    set_cell(centre + 5, centre + 3);
    show_cell_count = 1;
    // The universe is not reset between the states, so the generation is compared with its value
    // at the start of each round. The three ways of stepping add 3 a round and 9 in all.
    for (RunState state : {Stopped, Running, Hidden}) {
        run_state = state;
        uint32_t generation = universe.generation;
        handle_keysym(XK_Tab);
        press_text("o");
        press_text("\t");
        EXPECT_EQ(universe.generation, generation + 3);
        EXPECT_EQ(run_state, state);
    }
    // A blinker has three cells in both of its phases, so the count holds after an odd number of
    // steps too.
    EXPECT_EQ(universe.cell_count, 3u) << "the blinker was stepped";
}

// The display remembers what it drew in each box's previous state: a full
// redraw forgets it, drawing only the changes keeps it.
TEST_F(Commands, TabKeyRedrawsAllButATabCharacterOnlyTheChanges) {
    set_cell(centre + 3, centre + 3);
    set_cell(centre + 4, centre + 3);
    set_cell(centre + 5, centre + 3);
    // A box is found again after every step, which may move it.
    auto box = [] { return find_box(centre, centre); };
    ASSERT_TRUE(box());
    const uint64_t before = box_cells(box());
    press_text("\t");
    ASSERT_TRUE(box());
    EXPECT_EQ(box_previous_cells(box()), before);
    EXPECT_NE(box_cells(box()), before);
    handle_keysym(XK_Tab);
    ASSERT_TRUE(box());
    EXPECT_EQ(box_cells(box()), before);
    EXPECT_EQ(box_previous_cells(box()), 0u);
}

TEST_F(Commands, SpeedKeysSetTheDelay) {
    // The delay is kept in two parts: half a second for slow, a tenth for medium and none for
    // fast.
    struct Case {
        const char* key;
        int32_t seconds, microseconds;
    } cases[] = {{"s", 0, 500000}, {"m", 0, 100000}, {"f", 0, 0}};
    for (const Case& c : cases) {
        press_text(c.key);
        EXPECT_EQ(delay.seconds, c.seconds) << c.key;
        EXPECT_EQ(delay.microseconds, c.microseconds) << c.key;
    }
}

TEST_F(Commands, PromptRepliesForCountsAndPeriods) {
    // Both readers skip leading blanks and stop at the first character that is no digit. They
    // differ above 999: a generation count is accepted and held at the 32-bit maximum, while a
    // trace period falls back to 0.
    struct Case {
        const char* reply;
        uint32_t generations;
        uint32_t period;
    } cases[] = {
        {"5", 5, 5},        {"", 0, 0},       {"abc", 0, 0},       {"999", 999, 999},
        {"1000", 1000, 0},  {" 12 trailing", 12, 12}, {"99999999999", 0xFFFFFFFFu, 0},
    };
    for (const Case& c : cases) {
        // Starting from 77 shows that an empty or unreadable reply really stores 0 and does not
        // just leave the old count.
        generations_to_run = 77;
        apply_generations_reply(c.reply);
        EXPECT_EQ(generations_to_run, c.generations) << c.reply;
        EXPECT_EQ(read_trace_period(c.reply), c.period) << c.reply;
    }
}

TEST_F(Commands, ImageFormatReplies) {
    struct Case {
        const char* reply;
        char format;
    } cases[] = {
        {"", 0},     {"A", 'A'},   {"R", 'R'}, {"D", 'D'}, {"P", 'P'},
        {"M", 'M'}, {"X", 'X'}, {"Pxyz", 'P'}, {"p", 'M'}, {"x", 'M'}, {" A", 'M'},
    };
    for (const Case& c : cases) EXPECT_EQ(read_image_format(c.reply), c.format) << c.reply;
}

// R reads the notations a rule line of a file does; a reply that is no rule
// is named and changes nothing, a blank one changes nothing silently.
TEST_F(Commands, RuleReplies) {
    struct Case {
        const char* reply;
        bool changed;
        const char* rule;     // afterwards, starting from 34/34
        const char* message;  // afterwards, starting from "-"
    } cases[] = {
        {"   ", false, "34/34", "-"},
        {"23/36", true, "23/36", "-"},
        {"B3/S23", true, "23/3", "-"},
        {"S23/B3", true, "23/3", "-"},
        {"b3s23", true, "23/3", "-"},
        {"B3/S23x", false, "34/34", "Unknown rule: B3/S23x"},
        {"9/9", false, "34/34", "Unknown rule: 9/9"},
        {"2 3/3", false, "34/34", "Unknown rule: 2 3/3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        ASSERT_TRUE(set_rule("34/34"));
        snprintf(message, message_size, "-");
        EXPECT_EQ(apply_rules_reply(c.reply), c.changed);
        EXPECT_EQ(format_rule(), c.rule);
        EXPECT_STREQ(message, c.message);
    }
}

TEST_F(Commands, RandomSeedReplies) {
    struct Case {
        const char* reply;
        uint32_t high, low;
    } cases[] = {
        {"", 0, 0},
        {"12345", 0, 12345},
        {"abc", 0, 0},
        // Ten characters or more: the high word from the tenth on; the low
        // word saturates as a 32-bit "%lu" does.
        {"1234567890", 0, 1234567890},
        {"9999999999123", 9123, 0xFFFFFFFFu},
        {"17       42", 42, 17},
    };
    for (const Case& c : cases) {
        // Both words start at 1, so the zeros expected for short or unreadable replies have to be
        // written by the function.
        uint32_t high = 1, low = 1;
        read_random_seed(c.reply, &high, &low);
        EXPECT_EQ(high, c.high) << c.reply;
        EXPECT_EQ(low, c.low) << c.reply;
    }
}

// Every numeric prompt takes any reply without undefined behaviour, and the
// same way on every platform: read into 64 bits, then counted as the command
// needs (J modulo 2^32, counts saturated, G within 32 bits).
TEST_F(Commands, AbsurdRepliesAtEveryNumericPrompt) {
    struct Case {
        const char* reply;
        uint32_t n;          // generations to run
        uint32_t t;          // trace period
        uint64_t bench;      // @
        int32_t generate;    // G
        uint32_t seed_low;   // ^
        bool jumps;          // J with ",7" after the reply
        int32_t jump_x;
    } cases[] = {
        {"-1", 0xFFFFFFFFu, 0, 0, -1, 0xFFFFFFFFu, true, -1},
        {"0", 0, 0, 0, 0, 0, true, 0},
        {"2147483648", 2147483648u, 0, 2147483648u, INT32_MAX, 2147483648u, true, INT32_MIN},
        {"3000000000", 3000000000u, 0, 3000000000u, INT32_MAX, 3000000000u, true, -1294967296},
        {"4294967296", 0xFFFFFFFFu, 0, 4294967296u, INT32_MAX, 0xFFFFFFFFu, true, 0},
        {"99999999999", 0xFFFFFFFFu, 0, 99999999999u, INT32_MAX, 0xFFFFFFFFu, true, 1215752191},
        {"99999999999999999999999", 0xFFFFFFFFu, 0, uint64_t{INT64_MAX}, INT32_MAX, 0xFFFFFFFFu, true, -1},
        {"12abc", 12, 12, 12, 12, 12, false, 0},
        {"", 0, 0, 0, 1, 0, false, 0},
    };
    coord_origin_x = centre;
    coord_origin_y = centre;
    pointer_at(200, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        apply_generations_reply(c.reply);
        EXPECT_EQ(generations_to_run, c.n);
        EXPECT_EQ(read_trace_period(c.reply), c.t);
        EXPECT_EQ(read_benchmark_count(c.reply), c.bench);
        EXPECT_EQ(read_generate_count(c.reply), c.generate);
        uint32_t high = 1, low = 1;
        read_random_seed(c.reply, &high, &low);
        EXPECT_EQ(low, c.seed_low);

        viewport.origin_x = viewport.origin_y = centre;
        EXPECT_EQ(apply_jump_reply((std::string(c.reply) + ",7").c_str()), c.jumps);
        if (c.jumps) {
            // The unsigned difference wraps, and reading it as signed recovers the offset, so a
            // target to the left of the origin comes out negative.
            EXPECT_EQ(static_cast<int32_t>(cell_under_pointer_x() - coord_origin_x), c.jump_x);
            EXPECT_EQ(static_cast<int32_t>(cell_under_pointer_y() - coord_origin_y), 7);
        }
    }
}

// A negative count used to become about four billion generations run
// without looking at events.
TEST_F(Commands, BenchmarkCountsAreNeverNegative) {
    struct Case {
        const char* reply;
        uint64_t count;
    } cases[] = {{"7", 7}, {"", 0}, {"x", 0}, {"-1", 0}, {"-4000000000", 0}, {"0", 0}};
    for (const Case& c : cases) EXPECT_EQ(read_benchmark_count(c.reply), c.count) << c.reply;

    // A lone cell dies in the first step, yet the run of 7 below still has to count and advance
    // all seven generations.
    set_cell(centre, centre);
    uint32_t generation = universe.generation;
    BenchmarkRun none = time_generations(read_benchmark_count("-3"));
    EXPECT_GE(none.seconds, 0.0);
    EXPECT_EQ(none.generations, 0u);
    EXPECT_EQ(universe.generation, generation);
    EXPECT_EQ(time_generations(read_benchmark_count("7")).generations, 7u);
    EXPECT_EQ(universe.generation, generation + 7);
}

TEST_F(Commands, BenchmarkResultNamesTheGenerationsOfAHaltedRun) {
    char text[message_size];
    // The last argument is the count asked for. The generations are named only when the run did
    // fewer: 300 of 300 gives the plain line, 1200 of 2000000000 the halted one.
    format_benchmark_result(text, BenchmarkRun{1.5, 300}, 300);
    EXPECT_STREQ(text, " Time: 1.500000 sec    Hit Return to continue");
    format_benchmark_result(text, BenchmarkRun{0.25, 1200}, 2000000000);
    EXPECT_STREQ(text, " Time: 0.250000 sec for 1200 generations (halted)    Hit Return to continue");
}

// --- Cells and the shell -------------------------------------------------

TEST_F(Commands, ClearEmptiesTheUniverseAndStops) {
    set_cell(centre, centre);
    set_cell(centre + 100, centre);
    next_generation();
    run_state = Running;
    generations_to_run = 9;
    marker_x[1] = 1234;
    press_text("C");
    EXPECT_TRUE(box_list().empty());
    EXPECT_EQ(universe.box_count, 0u);
    EXPECT_EQ(universe.generation, 0u);
    EXPECT_EQ(run_state, Stopped);
    EXPECT_STREQ(message, "Generations:      0, Boxes:      0");
    EXPECT_EQ(generations_to_run, 9u) << "settings survive the clear";
    EXPECT_EQ(marker_x[1], 1234u);
}

// At scale 1 on 800 x 600 the life window spans 398 x 287 cells; the fill
// places (398 * 287) >> 6 cells there and nowhere else.
TEST_F(Commands, RandomizeFillsTheVisibleArea) {
    viewport.origin_x = centre - 100;
    viewport.origin_y = 50;
    press_text("%");
    // In an empty universe the bounding box is inverted and the limits below would mean nothing,
    // so the test stops here if no cell was placed.
    ASSERT_GT(universe.box_count, 0u);
    find_bounding_box();
    EXPECT_GE(box_x1, centre - 100);
    EXPECT_LE(box_x2, centre - 100 + 397);
    EXPECT_GE(box_y1, 50u);
    EXPECT_LE(box_y2, 50u + 286);
    // With this many cells both far edges are reached.
    EXPECT_GT(box_x2, centre - 100 + 380);
    // The fill places 1784 cells, of which about 99 can be expected in the last 16 rows and about
    // 76 in the last 17 columns, so a random miss of either strip is practically ruled out.
    EXPECT_GT(box_y2, 50u + 270);
}

TEST_F(Commands, RandomizeInAWindowWithoutCellsPlacesNone) {
    // The life window is 4 pixels narrower and 26 lower than the main window, so this size leaves
    // -1 by -6. The cell count must come out as zero and not as a huge unsigned number.
    viewport.width = 3;
    viewport.height = 20;
    press_text("%");
    EXPECT_EQ(universe.box_count, 0u);
}

TEST_F(Commands, ShellReplyTrimming) {
    // Blanks, control characters and bytes that are negative as signed chars are cut from both
    // ends, but 0x7f is kept. Some literals are split because a hexadecimal escape would otherwise
    // take in the following letters, such as the "da" of "date".
    struct Case {
        const char* reply;
        const char* command;
    } cases[] = {
        {"ls -l", "ls -l"},
        {"  ls -l \t ", "ls -l"},
        {"\x01\x1f" "date\r\n", "date"},
        {"\xc3\xa9" "echo x\xff", "echo x"},
        {"echo \x7f", "echo \x7f"},
        {"   ", ""},
    };
    for (const Case& c : cases) {
        char text[64];
        snprintf(text, sizeof text, "%s", c.reply);
        EXPECT_STREQ(trim_shell_reply(text), c.command) << c.reply;
    }
}

// The working directory and HOME belong to the whole process, so this fixture saves both and puts
// them back; otherwise a cd made here would carry over into later tests.
class ShellDirectory : public Commands {
protected:
    void SetUp() override {
        Commands::SetUp();
        start = std::filesystem::current_path();
        // The process number keeps test processes that run at the same time out of each other's
        // directories.
        base = std::filesystem::temp_directory_path() / ("tamso-cd-" + std::to_string(getpid()));
        std::filesystem::create_directories(base / "sub");
        // The system reports the working directory with symbolic links resolved. If the temporary
        // directory is reached through a link, comparing against the unresolved path would fail
        // even after a correct cd.
        base = std::filesystem::canonical(base);
        const char* home = getenv("HOME");
        had_home = home != nullptr;
        // The value is copied because a later setenv may invalidate the pointer from getenv. The
        // separate flag tells an unset HOME from an empty one, and TearDown restores them
        // differently.
        if (had_home) saved_home = home;
    }
    void TearDown() override {
        // The process leaves the test directory before it is deleted, so it is never left standing
        // in a directory that no longer exists.
        std::filesystem::current_path(start);
        std::filesystem::remove_all(base);
        if (had_home)
            setenv("HOME", saved_home.c_str(), 1);
        else
            unsetenv("HOME");
        Commands::TearDown();
    }
    // Gives the command a writable copy of the reply, as the input line would; the buffer must
    // hold the whole temporary path, since a longer one would be cut.
    static void reply(const char* text) {
        char buffer[256];
        snprintf(buffer, sizeof buffer, "%s", text);
        run_shell_reply(buffer);
    }
    std::filesystem::path start, base;
    bool had_home = false;
    std::string saved_home;
};

TEST_F(ShellDirectory, CdChangesTheWorkingDirectory) {
    reply(("cd " + (base / "sub").string()).c_str());
    EXPECT_EQ(std::filesystem::current_path(), base / "sub");

    setenv("HOME", base.c_str(), 1);
    // After trimming only "cd" remains, which goes to HOME. This step also prepares the next one:
    // the relative "cd sub" works only from base.
    reply("  cd \t");
    EXPECT_EQ(std::filesystem::current_path(), base);

    reply("cd sub");
    EXPECT_EQ(std::filesystem::current_path(), base / "sub");
}

TEST_F(ShellDirectory, AFailedCdStaysPut) {
    std::filesystem::current_path(base);
    for (const std::string& missing : {(base / "missing").string(), "\"" + (base / "missing").string() + "\""}) {
        reply(("cd " + missing).c_str());
        EXPECT_EQ(std::filesystem::current_path(), base) << missing;
    }
}

// Where HOME is unset (as it mostly is on Windows), "cd" goes where "~" leads.
TEST_F(ShellDirectory, CdWithoutHomeGoesToTheAccountsHome) {
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    std::filesystem::current_path(base);
    unsetenv("HOME");
    reply("cd");
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(user->pw_dir));
}

TEST_F(ShellDirectory, AQuotedCdNameMayHoldBlanks) {
    std::filesystem::create_directories(base / "my games");
    std::filesystem::current_path(base);
    const struct {
        const char* reply;
        const char* lands_in;
    } cases[] = {
        {"cd \"my games\"", "my games"},
        {"cd 'my games'", "my games"},
        {"cd   \"sub\"  ", "sub"},
        {"cd my games", "my games"},  // unquoted: the whole rest is the name
    };
    for (const auto& c : cases) {
        std::filesystem::current_path(base);
        reply(c.reply);
        EXPECT_EQ(std::filesystem::current_path(), base / c.lands_in) << c.reply;
    }
}

}  // namespace
