#include "load_mode_fixture.h"

#include <cstdio>
#include <sstream>

#include "engine/generation.h"
#include "frontend/file_commands.h"
#include "frontend/input_line.h"
#include "patternfiles/load_mode.h"
#include "patternfiles/reader.h"

namespace {

using LoadScriptTest = LoadModeTest;

// The flip is the right-hand factor, so it acts before the turns: rotate 1 with flip -1 is [[0,
// -1], [1, 0]] x [[1, 0], [0, -1]] = [[0, 1], [1, 0]].
struct MatrixCase {
    int32_t xx, xy, yx, yy;
    int32_t rotate, flip;
};

// The matrices an "#I name x y rotate flip" line gives at the top level:
// [[c, -s], [s, c]] x [[1, 0], [0, flip]] for r quarter turns.
const MatrixCase matrix_cases[] = {
    {1, 0, 0, 1, 0, 1},    {0, -1, 1, 0, 1, 1},  {-1, 0, 0, -1, 2, 1}, {0, 1, -1, 0, 3, 1},
    {1, 0, 0, -1, 0, -1},  {0, 1, 1, 0, 1, -1},  {-1, 0, 0, 1, 2, -1}, {0, -1, -1, 0, 3, -1},
};

TEST_F(LoadScriptTest, EveryMatrixGivesTheRotationAndFlipThatRebuildIt) {
    for (const MatrixCase& c : matrix_cases) {
        Rotation r = matrix_to_rotation(c.xx, c.xy, c.yx, c.yy);
        EXPECT_EQ(r.rotate, c.rotate) << c.xx << c.xy << c.yx << c.yy;
        EXPECT_EQ(r.flip, c.flip) << c.xx << c.xy << c.yx << c.yy;
    }
}

// Text of the script with anchors measured from (rx, ry). The stream is written and then read,
// which needs the rewind in between; the temporary file goes away with fclose.
std::string written_script(WorldCoord rx, WorldCoord ry) {
    FILE* file = tmpfile();
    EXPECT_TRUE(write_load_script(file, rx, ry));
    rewind(file);
    std::string text;
    char line[512];
    while (fgets(line, sizeof line, file)) text += line;
    fclose(file);
    return text;
}

struct ScriptCase {
    uint32_t universe_generation;
    std::vector<int32_t> loadtimes;
    const char* lines;  // as written relative to the first anchor's cell
};

// A delay is the entry's loadtime less the smallest of all loadtimes and the universe's
// generation. Case two: min(0, 30, 40) = 0 gives 0 and 30. Case three: min(-50, 0, 0) = -50 gives
// 0 and 50. Case four: min(20, 25, 10) = 10 gives 10 and 15.
TEST_F(LoadScriptTest, DelaysCountFromTheEarliestOfTheLoadsAndTheUniverse) {
    const ScriptCase cases[] = {
        {0, {}, ""},
        {40, {0, 30}, "#I a 0 0 0 1 0\n#I b 3 -5 1 -1 30\n"},
        {0, {-50, 0}, "#I a 0 0 0 1 0\n#I b 3 -5 1 -1 50\n"},
        {10, {20, 25}, "#I a 0 0 0 1 10\n#I b 3 -5 1 -1 15\n"},
    };
    const PlacementTransform placements[] = {
        {world_centre, world_centre, 1, 0, 0, 1},
        {world_centre + 3, world_centre - 5, 0, 1, 1, 0},
    };
    const char* names[] = {"a", "b"};
    for (const ScriptCase& c : cases) {
        discard_load_script();
        universe.generation = c.universe_generation;
        for (size_t i = 0; i < c.loadtimes.size(); i++)
            append_script_entry(names[i], c.loadtimes[i], placements[i]);
        EXPECT_EQ(written_script(world_centre, world_centre), c.lines);
    }
}

// Differences are taken modulo 2^32 and read as signed: 0xFFFFFFFE - 1 = 0xFFFFFFFD is -3, and 2 -
// 0xFFFFFFFF is 3.
TEST_F(LoadScriptTest, AnchorsArePrintedAsSignedOffsetsAcrossTheWrap) {
    append_script_entry("far", 0, {0xFFFFFFFEu, 2, 1, 0, 0, 1});
    EXPECT_EQ(written_script(1, 0xFFFFFFFFu), "#I far -3 3 0 1 0\n");
}

TEST_F(LoadScriptTest, DiscardEmptiesTheScript) {
    append_script_entry("a", 0, {0, 0, 1, 0, 0, 1});
    append_script_entry("b", 5, {0, 0, 1, 0, 0, 1});
    discard_script_and_pattern();
    EXPECT_EQ(script_length(), 0);
    EXPECT_STREQ(message, "Load script discarded");
    EXPECT_EQ(written_script(0, 0), "");

    // With a pattern floating, D drops it too and says so.
    append_script_entry("c", 0, {0, 0, 1, 0, 0, 1});
    enter_pattern_set(true);
    set_cell(world_centre, world_centre);
    leave_pattern_set();
    discard_script_and_pattern();
    EXPECT_EQ(script_length(), 0);
    EXPECT_FALSE(load_mode_on());
    EXPECT_TRUE(live_cells().empty());
    EXPECT_STREQ(message, "Load script (and latest load) discarded");
}

// 255 characters are kept, and a terminating zero follows them.
TEST_F(LoadScriptTest, NamesAreCutAtTheirLimit) {
    std::string long_name(400, 'n');
    append_script_entry(long_name.c_str(), 0, {0, 0, 1, 0, 0, 1});
    EXPECT_EQ(std::string(load_script.last->name), std::string(255, 'n'));
}

// /dev/full opens normally and refuses the data with ENOSPC. One short line would sit in the stdio
// buffer, so the error shows up in the result only if the stream is flushed before
// write_load_script returns.
TEST_F(LoadScriptTest, AFailedWriteIsReported) {
    FILE* full = fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    append_script_entry("a", 0, {0, 0, 1, 0, 0, 1});
    errno = 0;
    EXPECT_FALSE(write_load_script(full, 0, 0));
    EXPECT_EQ(errno, ENOSPC);
    fclose(full);
}

// Runs the universe n generations.
void run(int n) {
    for (int i = 0; i < n; i++) next_generation();
}

TEST_F(LoadScriptTest, ReplayingTheScriptRebuildsTheSameCellsAtTheSameGenerations) {
    write_file("glider.life", "#P\n.*.\n..*\n***\n");
    write_file("blinker.life", "#P\n***\n");
    const CellPosition glider_at{world_centre + 40, world_centre + 40};
    const CellPosition blinker_at{world_centre + 10, world_centre + 60};
    const WorldCoord rx = world_centre + 25, ry = world_centre + 20;

    // A glider turned and mirrored, incorporated at generation 0; a blinker
    // advanced 3 generations on its own and incorporated at generation 30.
    load_pattern("glider", &glider_at);
    ASSERT_TRUE(load_mode_on());
    rotate_placement(&loaded_pattern.placement);
    flip_placement(&loaded_pattern.placement);
    ASSERT_TRUE(incorporate_pattern());
    run(30);
    load_pattern("blinker", &blinker_at);
    ASSERT_TRUE(load_mode_on());
    advance_pattern(3);
    ASSERT_TRUE(incorporate_pattern());
    run(10);
    const std::vector<Cell> original = live_cells();
    ASSERT_FALSE(original.empty());

    FILE* file = fopen("construction.life", "w");
    ASSERT_TRUE(write_load_script(file, rx, ry));
    fclose(file);
    EXPECT_EQ(read_file("construction.life"),
              "#I glider 15 20 3 -1 0\n#I blinker -15 40 0 1 27\n");

    clear_universe();
    discard_load_script();
    const CellPosition replay_at{rx, ry};
    load_pattern("construction", &replay_at);
    ASSERT_TRUE(load_mode_on());
    // The blinker was added 27 generations into the construction.
    EXPECT_EQ(loaded_pattern.generation, 27u);
    ASSERT_TRUE(incorporate_pattern());
    run(13);
    EXPECT_EQ(live_cells(), original);
    ASSERT_EQ(script_length(), 1);
    EXPECT_STREQ(load_script.last->name, "construction");
}

// A name with a blank is written in double quotes and read back whole, so
// a script of patterns in "My Games" loads again.
TEST_F(LoadScriptTest, NamesThatAreNotOneWordAreQuotedAndReadBack) {
    struct Case {
        const char* name;
        const char* line;
    } cases[] = {
        {"plain/g", "#I plain/g 0 0 0 1 0\n"},
        {"My Games/g", "#I \"My Games/g\" 0 0 0 1 0\n"},
        {"C:\\My Games\\g.life", "#I \"C:\\My Games\\g.life\" 0 0 0 1 0\n"},
        {"tab\there", "#I \"tab\there\" 0 0 0 1 0\n"},
        {"\"quote", "#I \"\"quote\" 0 0 0 1 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        discard_load_script();
        append_script_entry(c.name, 0, {0, 0, 1, 0, 0, 1});
        EXPECT_EQ(written_script(0, 0), c.line);
    }

    write_file("My Games/glider.life", "#P\n.*.\n..*\n***\n");
    write_file("dir with blank/top.life", "#I \"part two\" 3 4\n");
    write_file("dir with blank/part two.life", "#P\n**\n");
    discard_load_script();
    const CellPosition at{world_centre + 5, world_centre + 6};
    load_pattern("My Games/glider", &at);
    ASSERT_TRUE(incorporate_pattern());
    load_pattern("dir with blank/top", &at);
    ASSERT_TRUE(incorporate_pattern());
    const std::vector<Cell> original = live_cells();
    ASSERT_EQ(original.size(), 7u) << "a quoted inclusion is read";

    FILE* file = fopen("script.life", "w");
    ASSERT_TRUE(write_load_script(file, at.x, at.y));
    fclose(file);
    EXPECT_EQ(read_file("script.life"), "#I \"My Games/glider\" 0 0 0 1 0\n#I \"dir with blank/top\" 0 0 0 1 0\n");
    clear_universe();
    discard_load_script();
    load_pattern("script", &at);
    ASSERT_TRUE(incorporate_pattern());
    EXPECT_EQ(live_cells(), original);
}

}  // namespace
