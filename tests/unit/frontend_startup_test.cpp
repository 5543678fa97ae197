#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/period_trace.h"
#include "engine/rules.h"
#include "frontend_fixture.h"
#include "patternfiles/pattern_text.h"

namespace {

struct Parsed {
    CommandLine line;
    std::string errors;
};

// Parses `args` (without the program name); the texts of the result point
// into `args`, which the caller keeps.
Parsed parse(std::vector<std::string>& args) {
    // Built like the argv of main: program name first and a null pointer last, which the count
    // passed below leaves out. The parser gets pointers to the characters of `args` themselves, so
    // those strings must outlive the result.
    std::vector<char*> argv = {const_cast<char*>("tamso")};
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    // The parser writes its complaints to a stream, so a temporary file collects them; it is
    // rewound and read back, up to 511 bytes, and vanishes when closed.
    FILE* errors = tmpfile();
    Parsed p;
    p.line = parse_command_line(static_cast<int>(argv.size()) - 1, argv.data(), errors);
    rewind(errors);
    char buffer[512];
    size_t n = fread(buffer, 1, sizeof buffer - 1, errors);
    buffer[n] = 0;
    fclose(errors);
    p.errors = buffer;
    return p;
}

// Makes a null text comparable: a std::string must not be built from a null pointer, and comparing
// the bare pointers would compare addresses instead of characters.
std::string text(const char* t) { return t ? t : "(none)"; }

TEST(CommandLineTest, OptionsAreComparedExactly) {
    struct Case {
        std::vector<std::string> args;
        const char* geometry;
        const char* pattern;
        const char* directory;
        const char* display;
        int border;
        bool usage;
        const char* errors;
    };
    // Parsing ends at the first argument that is not an option, which becomes the pattern: after
    // "glider" the "-?" has no effect, and an empty argument counts as a pattern too, so the later
    // "-bw 9" is not read. "-?" ends parsing as well, leaving "glider" unused. An unknown option
    // is skipped alone, without the argument after it. A missing or bad value leaves the earlier
    // setting in place, such as "=1x1" or the border width 2.
    const Case cases[] = {
        {{}, nullptr, nullptr, "./patterns/", nullptr, 2, false, ""},
        {{"-geometry", "300x200-0-0"}, "300x200-0-0", nullptr, "./patterns/", nullptr, 2, false, ""},
        {{"=300x200"}, "=300x200", nullptr, "./patterns/", nullptr, 2, false, ""},
        {{"-bw", "5", "-dir", "/p/", "-display", ":7"}, nullptr, nullptr, "/p/", ":7", 5, false, ""},
        {{"-geom", "glider", "-?"}, nullptr, "glider", "./patterns/", nullptr, 2, false,
         "unknown option: -geom   -- ignored\n"},
        {{"-x", "-?", "glider"}, nullptr, nullptr, "./patterns/", nullptr, 2, true,
         "unknown option: -x   -- ignored\n"},
        {{"-dir"}, nullptr, nullptr, "./patterns/", nullptr, 2, false,
         "option -dir needs a value   -- ignored\n"},
        {{"=1x1", "-geometry"}, "=1x1", nullptr, "./patterns/", nullptr, 2, false,
         "option -geometry needs a value   -- ignored\n"},
        {{"-bw", "wide", "-bw", "-3"}, nullptr, nullptr, "./patterns/", nullptr, 2, false,
         "bad border width: wide   -- ignored\nbad border width: -3   -- ignored\n"},
        {{"-bw", "0"}, nullptr, nullptr, "./patterns/", nullptr, 0, false, ""},
        {{"", "-bw", "9"}, nullptr, "", "./patterns/", nullptr, 2, false, ""},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += a + " ";
        SCOPED_TRACE(shown);
        // A copy, because the parser needs writable characters; it lives until the comparisons
        // below are done.
        std::vector<std::string> args = c.args;
        Parsed p = parse(args);
        EXPECT_EQ(text(p.line.geometry), text(c.geometry));
        EXPECT_EQ(text(p.line.pattern_file), text(c.pattern));
        EXPECT_STREQ(p.line.directory, c.directory);
        EXPECT_EQ(text(p.line.display_name), text(c.display));
        EXPECT_EQ(p.line.border_width, c.border);
        EXPECT_EQ(p.line.show_usage, c.usage);
        EXPECT_EQ(p.errors, c.errors);
    }
}

class StartupTest : public FrontendTest {};

TEST_F(StartupTest, SpeedDelays) {
    struct Case {
        unsigned ms;
        int seconds, microseconds;
    };
    // Whole seconds are split off, which keeps the microseconds below a million: 1999 ms is 1 s
    // and 999000 µs.
    const Case cases[] = {{0, 0, 0}, {100, 0, 100000}, {500, 0, 500000}, {1999, 1, 999000}};
    for (const Case& c : cases) {
        set_speed(c.ms);
        EXPECT_EQ(delay.seconds, c.seconds) << c.ms;
        EXPECT_EQ(delay.microseconds, c.microseconds) << c.ms;
    }
}

TEST_F(StartupTest, WindowRoles) {
    EXPECT_EQ(window_role(main_window), MainWindow);
    EXPECT_EQ(window_role(input_window), InputWindow);
    EXPECT_EQ(window_role(life_window), LifeWindow);
    EXPECT_EQ(window_role(coord_window), CoordWindow);
    EXPECT_EQ(window_role(999), OtherWindow);
}

TEST_F(StartupTest, StartValuesOfTheSettings) {
    // The fixture has already set the start values, so each setting is first moved away from its
    // own; otherwise the checks would pass even if the call did nothing.
    viewport.scale = 5;
    viewport.origin_x = 3;
    representation = 0;
    image_format = 'A';
    marker_x[2] = 17;
    position_on = 0;
    survival_mask = 0;
    set_start_values("/my/dir/");
    EXPECT_EQ(viewport.scale, 1);
    EXPECT_EQ(viewport.origin_x, world_centre);
    EXPECT_EQ(viewport.origin_y, world_centre);
    EXPECT_EQ(viewport.width, 400);  // the window size is kept
    EXPECT_EQ(representation, 1);
    EXPECT_EQ(image_format, 'M');
    EXPECT_EQ(marker_x[2], coord_origin_x);
    EXPECT_EQ(coord_origin_x, world_centre);
    EXPECT_EQ(position_on, 1);
    EXPECT_EQ(run_state, Stopped);
    EXPECT_EQ(survival_mask, default_survival_mask);
    EXPECT_EQ(period_length, 0u);
}

TEST_F(StartupTest, TheDirectoryOfferedEndsWithASeparator) {
    struct Case {
        const char* given;
        const char* offered;
    };
    const Case cases[] = {{"/my/dir", "/my/dir/"}, {"/my/dir/", "/my/dir/"}, {"", ""}, {"a", "a/"}};
    for (const Case& c : cases) {
        set_start_values(c.given);
        EXPECT_STREQ(load_prompt_default, c.offered) << c.given;
        EXPECT_STREQ(list_prompt_default, c.offered) << c.given;
    }
}

// A resize keeps the cell at the window's centre where it was, at every
// scale: at scale 7 a window 100 pixels wider moves the view by at most a
// cell, not by 50 cells.
TEST_F(StartupTest, ResizeKeepsTheCellAtTheCentre) {
    struct Case {
        int scale;
        int width, height;
        int32_t most_dx;  // the origin moves by at most this many columns
    };
    const Case cases[] = {
        {7, 500, 300, 0},   {7, 299, 199, 1},   {1, 500, 300, 25}, {-3, 500, 300, 400},
        {0, 401, 301, 0},   {1, 400, 300, 0},   {2, 20, 10, 48},   {-1, 1000, 31, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", " << c.width << "x" << c.height);
        viewport.width = 400;
        viewport.height = 300;
        viewport.origin_x = viewport.origin_y = 1000;
        viewport.scale = c.scale;
        const WorldCoord centre_x = window_to_world_x(200), centre_y = window_to_world_y(150);
        event.type = ConfigureNotify;
        event.xconfigure.window = main_window;
        event.xconfigure.width = c.width;
        event.xconfigure.height = c.height;
        handle_resize();
        EXPECT_EQ(viewport.width, c.width);
        EXPECT_EQ(viewport.height, c.height);
        EXPECT_EQ(window_to_world_x(c.width / 2), centre_x);
        EXPECT_EQ(window_to_world_y(c.height / 2), centre_y);
        EXPECT_LE(std::abs(static_cast<int32_t>(viewport.origin_x - 1000)), c.most_dx);
    }
}

TEST_F(StartupTest, StartUpMessageSurvivesTheFirstRepaint) {
    keep_message_until_key("Can't load nosuch");
    handle_expose(LifeWindow);  // the repaint writes the status line, then the message returns
    EXPECT_STREQ(message, "Can't load nosuch");
    event.xconfigure.width = viewport.width;  // a frame fitted to the screen
    event.xconfigure.height = viewport.height - 20;
    handle_resize();
    EXPECT_STREQ(message, "Can't load nosuch");
    forget_kept_message();  // the user's first key
    handle_expose(LifeWindow);
    EXPECT_STREQ(message, "Generations:      0, Boxes:      0");
}

TEST_F(StartupTest, RunsStopAfterTheirCountWhenAllDiesOrOnAPeriod) {
    // A blinker: three cells in a row.
    auto blinker = [] {
        // This row turns into the column x = 1, y = 0 to 2, so both phases lie in the box whose
        // corner is world_centre.
        for (int i = 0; i < 3; ++i) set_cell(world_centre + i, world_centre + 1);
    };
    auto run = [] {
        // The bound of 200 steps keeps a run that fails to stop from hanging the test. Each run
        // has to set `run_state` first, because the previous one leaves it Stopped and the loop
        // would end at once.
        for (int steps = 0; steps < 200 && run_state != Stopped; ++steps) idle_step();
    };

    blinker();
    generations_left = 5;
    run_state = Running;
    run();
    EXPECT_EQ(universe.generation, 5u);

    clear_universe();
    set_cell(world_centre, world_centre);  // a lone cell dies at once
    // Zero means no limit here: the run goes on until nothing is left.
    generations_left = 0;
    run_state = Hidden;
    run();
    EXPECT_EQ(universe.box_count, 0u);
    // The cell is gone after one generation, but the run lasts until its emptied box has been
    // freed too.
    EXPECT_GT(universe.generation, 1u);

    clear_universe();
    blinker();
    // The trace compares numbers of living cells, not shapes: a blinker alternates between two
    // shapes, but has three cells in both and so counts as constant.
    reset_period_trace(2);
    run_state = Running;
    run();
    EXPECT_STREQ(message, "constant number of alive cells");
    EXPECT_EQ(universe.generation, 14u);  // 2 to fill the ring, 12 repeats
}

}  // namespace
