// The pattern file writer: exact lines of every format, the header and rule
// lines, round trips through the reader, and failed writes.

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/rules.h"
#include "frontend/file_commands.h"
#include "patternfiles/load_mode.h"
#include "patternfiles/writer.h"
#include "pattern_file_fixture.h"

namespace {

using Points = std::vector<std::pair<int32_t, int32_t>>;
using Lines = std::vector<std::string>;

// Regions include both corners, so 0 to these values covers the whole world.
const WorldCoord whole_x2 = 0xFFFFFFFFu, whole_y2 = 0xFFFFFFFFu;

class WriterTest : public PatternFileTest {
protected:
    // The line feeds are dropped, but a carriage return would stay in the line and fail an exact
    // comparison.
    static Lines lines_of(const std::string& text) {
        Lines lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // Saves the region and returns the file's lines. The file is closed before it is read back, so
    // that buffered text has reached it. The checks are EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    static Lines save(char format, WorldCoord x1 = 0, WorldCoord y1 = 0, WorldCoord x2 = whole_x2,
                      WorldCoord y2 = whole_y2, const char* name = "out.life") {
        FILE* file = std::fopen(name, "w");
        EXPECT_NE(file, nullptr);
        EXPECT_TRUE(save_pattern(file, format, x1, y1, x2, y2));
        std::fclose(file);
        return lines_of(read_file(name));
    }

    // The lines after the owner line (all of them when there is none).
    static Lines body(const Lines& lines) {
        // Only a line that begins with the owner tag counts. Comment and rule lines come after it,
        // so they remain in the result when a test sets them.
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].rfind("#O ", 0) == 0) return Lines(lines.begin() + i + 1, lines.end());
        return lines;
    }
};

// Offsets from the world centre as x, y with y growing downwards: ".*.", "..*", "***".
const Points glider = {{1, 0}, {2, 1}, {0, 2}, {1, 2}, {2, 2}};

struct FormatCase {
    char format;
    Lines lines;
};

// In 'D' the first pair is a position and each later one a step from the cell before: 0 2, then +1
// -2 gives 1 0, +0 +2 gives 1 2, +1 -1 gives 2 1 and +0 +1 gives 2 2. The header of 'R' and 'B' is
// minus half the size, 3 / 2 = 1.
TEST_F(WriterTest, GliderInEveryFormat) {
    const FormatCase cases[] = {
        {'M', {"#M  x = 3 , y = 3", "bo$2bo$3o!"}},
        {'P', {"#P", ".*.", "..*", "***"}},
        {'R', {"#R -1 -1", "0 2", "1 0", "1 2", "2 1", "2 2"}},
        {'D', {"#D", "0 2", "1 -2", "0 2", "1 -1", "0 1"}},
        {'A', {"#A", "0 2", "1 0", "1 2", "2 1", "2 2"}},
        {'\0', {"#P", ".*.", "..*", "***"}},  // 9 is not greater than 6 * 5
        {'B', {"#P -1 -1", ".*.", "..*", "***"}},
    };
    set_cells(glider);
    for (const FormatCase& c : cases) {
        // The automatic format is the null character, which is shown as '0' to keep it out of the
        // trace text.
        SCOPED_TRACE(std::string("format ") + (c.format ? c.format : '0'));
        Lines lines = save(c.format);
        EXPECT_EQ(body(lines), c.lines);
        // The owner line is not part of the expected lines, so a file that has one is longer than
        // they are.
        bool has_owner = lines.size() > c.lines.size();
        EXPECT_EQ(has_owner, c.format != 'B') << "box pictures have no header";
    }
}

// The automatic format lists cells when the bounding area exceeds six times the number of live
// cells, and draws a picture otherwise. The second pattern also fixes the order of the list: the
// other order would read "13 0", "-13 0".
TEST_F(WriterTest, SparsePatternsAreListedAndOthersPictured) {
    set_cells({{0, 0}, {6, 0}});  // 7 x 1 = 7 is not greater than 12
    EXPECT_EQ(body(save('\0')), (Lines{"#P", "*.....*"}));
    clear_universe();
    set_cells({{13, 0}, {0, 0}});  // 14 x 1 is greater than 12; the newer box is listed first
    EXPECT_EQ(body(save('\0')), (Lines{"#D", "0 0", "13 0"}));
}

TEST_F(WriterTest, HeaderAndRuleLines) {
    std::strcpy(pattern_name, " my\rglider\r");
    // One comment has a leading blank and the other has none. Both come out with exactly one blank
    // after the tag and one at the end, so the writer adds the first only where it is missing.
    std::strcpy(comments[0], " first");
    std::strcpy(comments[1], "second");
    comment_count = 2;
    set_rule("23/36");
    set_cells(glider);
    Lines lines = save('M');
    // Seven lines: name, owner, two comments, rule, size and cells, in that order.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "#N myglider") << "the name's own leading blank separates it from the tag";
    EXPECT_STREQ(pattern_name, " myglider") << "carriage returns are removed from the name itself";
    const struct passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    // The user name comes from the same lookup the test makes; what follows it varies between
    // machines, so only the quotes and the "@" are checked.
    EXPECT_EQ(lines[1].rfind("#O " + std::string(user->pw_name) + " \"", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find("\"@"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2], "#C first ");
    EXPECT_EQ(lines[3], "#C second ");
    EXPECT_EQ(lines[4], "#r 23/36");
    EXPECT_EQ(lines[5], "#M  x = 3 , y = 3");

    // The name and both comments are still set here, but a box save writes neither.
    set_rule("23/3");
    EXPECT_EQ(save('B'), (Lines{"#P -1 -1", ".*.", "..*", "***"})) << "no rule line for the default rule";
}

TEST_F(WriterTest, BoxPictureOffsets) {
    // 4 x 5: half the width and half the height, no extra row.
    set_cells({{0, 0}, {3, 4}});
    EXPECT_EQ(save('B')[0], "#P -2 -2");
    // A region whose centre lies right of and below the cells.
    EXPECT_EQ(save('b', world_centre - 2, world_centre - 2, world_centre + 20, world_centre + 11)[0], "#P -9 -5");
    // ... and one whose centre lies left of its first live cell.
    clear_universe();
    set_cells({{8, 0}});
    // Ten columns put the centre at 5, so a cell at 8 gives 3. The single row has half a height of
    // 0, which is written as "-0".
    EXPECT_EQ(save('b', world_centre, world_centre, world_centre + 9, world_centre)[0], "#P 3 -0");
}

// The region starts 100 cells from the centre and misses the glider. Each format still writes its
// header, and 'M' its closing "!", so that the file stays readable.
TEST_F(WriterTest, EmptyRegionWritesNoCells) {
    set_cells(glider);
    const WorldCoord x = world_centre + 100;
    EXPECT_EQ(body(save('M', x, x, x + 5, x + 5)), (Lines{"#M  x = 0 , y = 0", "!"}));
    EXPECT_EQ(body(save('P', x, x, x + 5, x + 5)), (Lines{"#P"}));
    EXPECT_EQ(body(save('R', x, x, x + 5, x + 5)), (Lines{"#R -0 -0"}));
}

// Cells scattered over a 40 x 30 area that straddles box edges.
Points random_pattern(uint32_t seed) {
    Points cells;
    for (int i = 0; i < 300; ++i) {
        // The generator is fixed, so a seed gives the same pattern in every run. The upper bits
        // are used because the low bits of such a generator repeat quickly. x falls in -13 to 26
        // and y in 7 to 36.
        seed = seed * 1103515245u + 12345u;
        int32_t x = static_cast<int32_t>((seed >> 16) % 40) - 13;
        seed = seed * 1103515245u + 12345u;
        int32_t y = static_cast<int32_t>((seed >> 16) % 30) + 7;
        cells.push_back({x, y});
    }
    // Cells can be drawn twice. unique removes only neighbouring duplicates, so the list must be
    // sorted first; the comparisons with the universe rely on that order too.
    std::sort(cells.begin(), cells.end());
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    return cells;
}

struct Bounds {
    int32_t xmin, ymin, width, height;
};

// The size counts both end cells. The list must not be empty, or the starting extremes would
// overflow in the subtraction.
Bounds bounds_of(const Points& cells) {
    int32_t x1 = INT32_MAX, y1 = INT32_MAX, x2 = INT32_MIN, y2 = INT32_MIN;
    for (auto [x, y] : cells) {
        x1 = std::min(x1, x);
        y1 = std::min(y1, y);
        x2 = std::max(x2, x);
        y2 = std::max(y2, y);
    }
    return {x1, y1, x2 - x1 + 1, y2 - y1 + 1};
}

// Where the cells of `original` land when saved in `format` and loaded at
// (ax, ay).
Points reloaded(char format, const Points& original, int32_t ax, int32_t ay) {
    if (format == 'A') return original;  // absolute: exactly where it was saved
    const Bounds b = bounds_of(original);
    // These two formats put the middle of the pattern at the load point, the rest its top-left
    // corner. At 300, -200 the glider's cell 1, 0 lands on 300, -201 when centred and on 301, -200
    // otherwise.
    bool centred = format == 'R' || format == 'B';
    int32_t dx = ax - b.xmin - (centred ? b.width / 2 : 0), dy = ay - b.ymin - (centred ? b.height / 2 : 0);
    Points out;
    for (auto [x, y] : original) out.push_back({x + dx, y + dy});
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(WriterTest, EveryFormatReadsBackWhereItsHeaderSays) {
    const int32_t ax = 300, ay = -200;  // the load point
    for (uint32_t seed : {1u, 2u, 3u}) {
        const Points original = random_pattern(seed);
        for (char format : {'A', 'R', 'D', 'P', 'M', 'X', '\0', 'B'}) {
            SCOPED_TRACE(std::string("seed ") + std::to_string(seed) + " format " + (format ? format : '0'));
            clear_universe();
            set_cells(original);
            save(format);
            clear_universe();
            load("out", ax, ay);
            EXPECT_TRUE(incorporate_pattern());
            EXPECT_EQ(universe_cells(), reloaded(format, original, ax, ay));
        }
    }
}

// The input must have plain line feeds; a line that already ends in CR LF would get a second
// carriage return.
std::string with_crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

TEST_F(WriterTest, WideRowsRoundTripExactlyWithEitherLineEnd) {
    const int32_t ax = 300, ay = -200;
    for (int32_t width : {1, 509, 510, 511, 512, 600, 5000}) {
        // Two rows, live at both ends, with gaps of every length up to 4.
        Points original;
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < width; ++x)
                if (x == 0 || x == width - 1 || (x * 7 + y * 3) % 5 < 2) original.push_back({x, y});
        original = sorted(original);
        for (bool crlf : {false, true}) {
            for (char format : {'A', 'R', 'D', 'P', 'M', 'X', '\0', 'B'}) {
                SCOPED_TRACE("width " + std::to_string(width) + (crlf ? " CR LF" : " LF") + " format " +
                             (format ? format : '0'));
                clear_universe();
                set_cells(original);
                save(format);
                if (crlf) write_file("out.life", with_crlf(read_file("out.life")));
                clear_universe();
                load("out", ax, ay);
                EXPECT_TRUE(incorporate_pattern());
                EXPECT_TRUE(universe_cells() == reloaded(format, original, ax, ay));
            }
        }
    }
}

TEST_F(WriterTest, PatternsAcrossTheWorldsEdgeKeepTheirShortestBounds) {
    const int32_t ax = 300, ay = -200;
    struct EdgeCase {
        const char* what;
        WorldCoord left, top;  // the glider's top-left cell
    };
    const EdgeCase cases[] = {
        {"across x = 0", 0xFFFFFFFFu, 0x40000000u},
        {"across y = 0", 0x40000000u, 0xFFFFFFFEu},
        {"across both", 0xFFFFFFFEu, 0xFFFFFFFFu},
        {"across the centre's opposite", world_centre - 1, world_centre - 1},
    };
    for (const EdgeCase& c : cases) {
        Points world;  // the glider's cells as offsets from the world centre
        for (auto [x, y] : glider)
            world.push_back({static_cast<int32_t>(c.left + x - world_centre), static_cast<int32_t>(c.top + y - world_centre)});
        world = sorted(world);
        for (char format : {'A', 'R', 'D', 'P', 'M', '\0', 'B'}) {
            SCOPED_TRACE(std::string(c.what) + " format " + (format ? format : '0'));
            clear_universe();
            for (auto [x, y] : glider) set_cell(c.left + x, c.top + y);
            Lines lines = body(save(format));
            if (format == 'P' || format == '\0') {
                EXPECT_EQ(lines, (Lines{"#P", ".*.", "..*", "***"}));
            } else if (format == 'M') {
                EXPECT_EQ(lines, (Lines{"#M  x = 3 , y = 3", "bo$2bo$3o!"}));
            } else if (format == 'R') {
                EXPECT_EQ(lines[0], "#R -1 -1");
            }
            clear_universe();
            load("out", ax, ay);
            EXPECT_TRUE(incorporate_pattern());
            EXPECT_EQ(universe_cells(), format == 'A' ? world : reloaded(format, glider, ax, ay));
        }
    }
}

TEST_F(WriterTest, AutomaticChoiceMultipliesInSixtyFourBits) {
    // 65536 x 65536 wraps to 0 in 32 bits, which would pick a 4 GiB picture.
    set_cell(world_centre, world_centre);
    // Both ends count, so the box is 65536 cells wide and high. Its area is far above 6 * 2 = 12,
    // and the list has its header and one line for each cell.
    set_cell(world_centre + 65535, world_centre + 65535);
    Lines lines = body(save('\0'));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "#D");
}

TEST_F(WriterTest, LiftedBoxLandsWhereItWasTaken) {
    const Points original = random_pattern(7);
    struct Region {
        int32_t x1, y1, x2, y2;
    };
    // Odd and even sizes, and a region that cuts through the pattern.
    for (Region r : {Region{-20, 0, 40, 50}, Region{-13, 7, 26, 36}, Region{-5, 10, 10, 20}}) {
        SCOPED_TRACE(std::to_string(r.x1) + "," + std::to_string(r.y1) + " " + std::to_string(r.x2) + "," +
                     std::to_string(r.y2));
        clear_universe();
        set_cells(original);
        WorldCoord x1 = world_centre + r.x1, y1 = world_centre + r.y1;
        WorldCoord x2 = world_centre + r.x2, y2 = world_centre + r.y2;
        save('b', x1, y1, x2, y2, ".boxcontents.life");
        for (WorldCoord y = y1; y <= y2; ++y)
            for (WorldCoord x = x1; x <= x2; ++x) clear_cell(x, y);
        WorldCoord cx = x1 + ((x2 - x1 + 1) >> 1), cy = y1 + ((y2 - y1 + 1) >> 1);
        load(".boxcontents", static_cast<int32_t>(cx - world_centre), static_cast<int32_t>(cy - world_centre));
        EXPECT_TRUE(incorporate_pattern());
        EXPECT_EQ(universe_cells(), original);
    }
}

// The form other Life programs exchange: name and comments, the header with
// the rule in B/S notation, no owner or rule line, the cells from the top-left
// of their bounds.
TEST_F(WriterTest, StandardRunLengthText) {
    std::strcpy(pattern_name, " glider\r");
    std::strcpy(comments[0], " a small spaceship");
    comment_count = 1;
    set_rule("23/36");
    set_cells(shifted(glider, -40, 7));
    std::string text;
    ASSERT_TRUE(standard_run_length_text(0, 0, whole_x2, whole_y2, &text));
    EXPECT_EQ(text, "#N glider\n#C a small spaceship\nx = 3, y = 3, rule = B36/S23\nbo$2bo$3o!\n");
    // Saved with the format letter, the file holds the same text.
    EXPECT_EQ(save('X'), lines_of(text));

    // Without a name or comments, in the default rule, and for a region that
    // holds no live cell.
    pattern_name[0] = '\0';
    comment_count = 0;
    set_rule("23/3");
    ASSERT_TRUE(standard_run_length_text(0, 0, whole_x2, whole_y2, &text));
    EXPECT_EQ(text, "x = 3, y = 3, rule = B3/S23\nbo$2bo$3o!\n");
    const WorldCoord far = world_centre + 1000;
    ASSERT_TRUE(standard_run_length_text(far, far, far + 9, far + 9, &text));
    EXPECT_EQ(text, "x = 0, y = 0, rule = B3/S23\n!\n");
}

// Data lines hold at most 70 characters and never split an item ("12o"
// stays whole); "!" goes to a line of its own when the last line is full.
TEST_F(WriterTest, StandardRunLengthLinesAreWrappedBetweenItems) {
    struct WrapCase {
        const char* what;
        Points cells;
    };
    Points alternating, counted, full_line;
    for (int32_t x = 0; x < 301; x += 2) alternating.push_back({x, 0});  // "obob...o"
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 12 + y % 3; ++x) counted.push_back({x + (y % 2) * 15, y});
    // "2ob" 23 times and "o": 70 characters, then "!".
    for (int32_t k = 0; k < 23; ++k) full_line.insert(full_line.end(), {{3 * k, 0}, {3 * k + 1, 0}});
    full_line.push_back({69, 0});
    const WrapCase cases[] = {
        {"single items", alternating},
        {"counted items over many rows", counted},
        {"a line full before the end mark", full_line},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.what);
        clear_universe();
        set_cells(c.cells);
        std::string text;
        ASSERT_TRUE(standard_run_length_text(0, 0, whole_x2, whole_y2, &text));
        Lines lines = lines_of(text);
        ASSERT_GE(lines.size(), 2u);
        for (size_t i = 1; i < lines.size(); ++i) {
            EXPECT_LE(lines[i].size(), 70u) << lines[i];
            EXPECT_FALSE(lines[i].empty());
            // A count is always followed by its tag on the same line.
            EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(lines[i].back()))) << lines[i];
        }
        EXPECT_EQ(lines.back().back(), '!');
        write_file("wrapped.rle", text);
        clear_universe();
        load("wrapped.rle");
        EXPECT_TRUE(incorporate_pattern());
        const Bounds b = bounds_of(c.cells);
        EXPECT_EQ(universe_cells(), shifted(sorted(c.cells), -b.xmin, -b.ymin));
    }
    clear_universe();
    set_cells(full_line);
    std::string text;
    ASSERT_TRUE(standard_run_length_text(0, 0, whole_x2, whole_y2, &text));
    EXPECT_EQ(lines_of(text).back(), "!") << "the 70th character was the last cell";
}

TEST_F(WriterTest, FailedWritesShowTheSystemError) {
    set_cells(glider);
    EXPECT_FALSE(save_universe_to("no-such-directory/x.life", 'M'));
    // errno carries the reason out of the failed save, so it has to be read before another call
    // can change it.
    EXPECT_EQ(errno, ENOENT);
    report_write_failure(errno);
    EXPECT_STREQ(message, std::strerror(ENOENT));
    // This device exists only on some systems, so the part is skipped where it cannot be opened.
    // It opens normally and refuses the data with ENOSPC, which tests failures that come after a
    // successful open.
    if (FILE* full = std::fopen("/dev/full", "w")) {
        std::fclose(full);
        // Emptied so that the text found below must come from the second report.
        message[0] = '\0';
        EXPECT_FALSE(save_universe_to("/dev/full", 'P'));
        EXPECT_EQ(errno, ENOSPC);
        report_write_failure(errno);
        EXPECT_STREQ(message, std::strerror(ENOSPC));
    }
    EXPECT_TRUE(save_universe_to("good.life", 'R'));
    // The 'R' header and one line for each of the five cells.
    EXPECT_EQ(body(lines_of(read_file("good.life"))).size(), 6u);
}

TEST_F(WriterTest, NameAndCommentsSurviveRepeatedSaveAndLoad) {
    // Blanks at either end are the hard cases, since the writer adds blanks around comments: if
    // the reader kept those, the text would grow with every round.
    const char* written[] = {"plain", " led by a blank", "ends with a blank "};
    for (const char* text : written) {
        SCOPED_TRACE(text);
        clear_universe();
        std::snprintf(pattern_name, sizeof pattern_name, "%s", text);
        std::snprintf(comments[0], sizeof comments[0], "%s", text);
        comment_count = 1;
        set_cells(glider);
        Lines first = save('M', 0, 0, whole_x2, whole_y2, "first.life");
        for (int round = 0; round < 3; ++round) {
            // Loading appends to the name and comments; start them empty so
            // the file alone decides what they hold.
            pattern_name[0] = '\0';
            comment_count = 0;
            load("first");
            // Only the name and comments are wanted from the file. The glider is still in the
            // universe, so the next save writes the same cells.
            discard_pattern();
            Lines again = save('M', 0, 0, whole_x2, whole_y2, "again.life");
            ASSERT_GE(again.size(), 2u);
            EXPECT_EQ(again.front(), first.front()) << "round " << round;
            EXPECT_EQ(again.back(), first.back());
            EXPECT_EQ(body(again), body(first));
            // The next round reads what this one wrote, so a small change in each pass would add
            // up, while the comparison stays with the very first save.
            write_file("first.life", read_file("again.life"));
        }
    }
}

}  // namespace
