// The pattern file reader: line kinds, the row rule, blocks, inclusions and
// their placement, delays, limits, failures and the file-name helpers.

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/rules.h"
#include "frontend/file_commands.h"
#include "frontend/long_work.h"
#include "patternfiles/load_mode.h"
#include "pattern_file_fixture.h"

namespace {

using Points = std::vector<std::pair<int32_t, int32_t>>;

struct LineCase {
    const char* what;
    const char* text;
    Points cells;  // in the pattern's space, from its reference cell
};

const LineCase line_cases[] = {
    {"relative list with offset", "#R 2 3\n0 0\n1 1\n", {{2, 3}, {3, 4}}},
    {"delta list steps from the previous cell", "#D\n1 1\n1 0\n-3 2\n", {{-1, 3}, {1, 1}, {2, 1}}},
    {"picture after #P with offset, first line is row 0", "#P 3 4\n.*\n", {{4, 4}}},
    {"picture rows and live characters", "#P\n*oO%.a\n.*\n", {{0, 0}, {1, 0}, {1, 1}, {2, 0}, {3, 0}}},
    {"picture after #R is offset; #R is row 0", "#R 5 5\n**\n", {{5, 6}, {6, 6}}},
    {"header-less: absolute pair then picture row 1", "1 2\n**\n", {{0, 1}, {1, 1}, {1, 2}}},
    {"#A ignores the relative offset", "#R 9 9\n#A\n3 4\n", {{3, 4}}},
    {"run-length header", "x = 3, y = 3\nbo$2bo$3o!\n", {{0, 2}, {1, 0}, {1, 2}, {2, 1}, {2, 2}}},
    {"run-length header without blank", "x=2,y=1\n2o!\n", {{0, 0}, {1, 0}}},
    {"#M column carries over the line end", "#M\n2o$o\nb2o!\n", {{0, 0}, {0, 1}, {1, 0}, {2, 1}, {3, 1}}},
    {"#M count continues on the next line", "#M\n1\n2o!\n",
     {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}, {10, 0}, {11, 0}}},
    {"#M '!' counts as a row and keeps the column", "#M\no!\no!\n", {{0, 0}, {1, 1}}},
    {"#M other character resets the column and counts", "#M\n2oz\no!\n", {{0, 0}, {0, 1}, {1, 0}}},
    {"#M a run too long for any pattern ends the line", "#M\n2o\n99999999o$o!\no!\n", {{0, 0}, {0, 1}, {1, 0}}},
    {"#M multi-row skip", "#M\no3$o!\n", {{0, 0}, {0, 3}}},
    {"after an x = header the ! ends the pattern", "x = 2, y = 1\n2o!\no a note\n#P\n*\n", {{0, 0}, {1, 0}}},
    {"a second pattern after ! is not laid over the first", "x = 1, y = 2\no$o!\nx = 2, y = 1\nb2o!\n",
     {{0, 0}, {0, 1}}},
    {"the ! may end a later line of the header's data", "x = 3, y = 2\n3o$\nobo!\n3o!\n",
     {{0, 0}, {0, 1}, {1, 0}, {2, 0}, {2, 1}}},
    {"skipped block counts as one row", "#P\n*\n#B x\n*\n*\n#E\n*\n", {{0, 0}, {0, 2}}},
    {"comments and rules are not rows", "#P\n*\n#C hi\n#r 23/3\n*\n", {{0, 0}, {0, 1}}},
    {"other x lines and unknown # lines are rows", "#P\n*\nxyz\n#O me\n*\n", {{0, 0}, {0, 3}}},
    {"#E ends the file", "#P\n*\n#E\n*\n", {{0, 0}}},
    {"carriage returns before line feeds are dropped", "#P\r\n*.*\r\n", {{0, 0}, {2, 0}}},
    {"a label is a row and makes no cell", "#P\n*\n#L 1 2 hello\n*\n", {{0, 0}, {0, 2}}},
};

class ReaderTest : public PatternFileTest {};

TEST_F(ReaderTest, EveryLineKindGivesItsCells) {
    for (const LineCase& c : line_cases) {
        SCOPED_TRACE(c.what);
        write_file("case.life", c.text);
        load("case");
        EXPECT_EQ(pattern_cells(), sorted(c.cells));
        EXPECT_EQ(std::string(message).find("Can't load"), std::string::npos) << message;
    }
}

TEST_F(ReaderTest, CellsAreCountedAndPlacedThroughTheRequest) {
    write_file("twice.life", "#R\n0 0\n0 0\n5 1\n");
    load("twice", 100, -7);
    EXPECT_EQ(pattern_cells(), (Points{{0, 0}, {5, 1}}));
    EXPECT_EQ(loaded_pattern.cell_count, 3u) << "a cell given twice counts twice";
    EXPECT_EQ(universe.live_boxes, nullptr) << "the universe is untouched until incorporation";
    incorporate_pattern();
    EXPECT_EQ(universe_cells(), (Points{{100, -7}, {105, -6}}));
}

// An asymmetric L, so that every orientation is distinct.
const char l_shape[] = "#P\n***\n*..\n";

struct Orientation {
    int rotate, flip;
    Points cells;  // the L placed at (10, 20)
};

const Orientation orientations[] = {
    {0, 1, {{0, 0}, {1, 0}, {2, 0}, {0, 1}}},
    {1, 1, {{0, 0}, {0, 1}, {0, 2}, {-1, 0}}},
    {2, 1, {{0, 0}, {-1, 0}, {-2, 0}, {0, -1}}},
    {3, 1, {{0, 0}, {0, -1}, {0, -2}, {1, 0}}},
    {0, -1, {{0, 0}, {1, 0}, {2, 0}, {0, -1}}},
    {1, -1, {{0, 0}, {0, 1}, {0, 2}, {1, 0}}},
    {2, -1, {{0, 0}, {-1, 0}, {-2, 0}, {0, 1}}},
    {3, -1, {{0, 0}, {0, -1}, {0, -2}, {-1, 0}}},
    {-1, 1, {{0, 0}, {0, -1}, {0, -2}, {1, 0}}},   // -1 quarter turn is 3
    {5, 7, {{0, 0}, {0, 1}, {0, 2}, {-1, 0}}},     // 5 is 1; a flip of 7 is 1
};

TEST_F(ReaderTest, InclusionsAreMirroredThenTurnedThenPlaced) {
    write_file("parts/l.life", l_shape);
    for (const Orientation& o : orientations) {
        SCOPED_TRACE("rotate " + std::to_string(o.rotate) + " flip " + std::to_string(o.flip));
        write_file("parts/top.life",
                   "#I l 10 20 " + std::to_string(o.rotate) + " " + std::to_string(o.flip) + " 0\n");
        load("parts/top");
        EXPECT_EQ(pattern_cells(), shifted(o.cells, 10, 20));
    }
}

TEST_F(ReaderTest, InclusionFieldsBeyondThirtyTwoBitsCountModuloTwoToThe32) {
    // x 3000000000 is -1294967296; rotate and flip 4294967297 are 1; the
    // delay 4294967296 is 0, so the file is read without a generation.
    write_file("bar.life", "#P\n**\n");
    write_file("far.life", "#I bar 3000000000 7 4294967297 4294967297 4294967296\n");
    load("far");
    EXPECT_EQ(pattern_cells(), (Points{{-1294967296, 7}, {-1294967296, 8}}));
    EXPECT_EQ(loaded_pattern.generation, 0u);
}

TEST_F(ReaderTest, NestedInclusionsComposeTheirPlacements) {
    // top turns mid a quarter; mid turns the L another quarter 5 cells to
    // its right, which the first turn takes 5 cells down.
    write_file("top.life", "#I sub/mid 0 0 1 1\n");
    write_file("sub/mid.life", "#I l 5 0 1\n");
    write_file("sub/l.life", l_shape);
    load("top");
    EXPECT_EQ(pattern_cells(), shifted({{0, 0}, {-1, 0}, {-2, 0}, {0, -1}}, 0, 5));
    EXPECT_EQ(std::string(last_load_name), "top");
}

TEST_F(ReaderTest, EqualDelaysAreReadInReverseOrderAndLaterDelaysAfterGenerations) {
    write_file("a.life", "#N A\n#C from a\n#P\n*\n");
    write_file("b.life", "#N B\n#C from b\n#P\n*\n");
    write_file("same.life", "#I a 0 0\n#I b 10 0\n");
    load("same");
    EXPECT_STREQ(pattern_name, " B A");
    ASSERT_EQ(comment_count, 1);
    EXPECT_STREQ(comments[0], " from a") << "the last file read gives the comments";

    pattern_name[0] = '\0';
    write_file("later.life", "#I a 0 0 0 1 3\n#I b 0 0 0 1 2\n");
    load("later");
    EXPECT_STREQ(pattern_name, " B A");
    EXPECT_EQ(loaded_pattern.generation, 3u);
    EXPECT_EQ(pattern_cells(), (Points{{0, 0}})) << "b's cell died in the generation before a was read";
}

TEST_F(ReaderTest, DelayedBlockInclusionAdvancesThePatternFirst) {
    // The still life stays; the glider block is read five generations later,
    // mirrored top to bottom, turned a quarter and placed 10 to the right.
    write_file("gun.life",
               "#I :glider 10 0 1 -1 5\n"
               "#P -20 -20\n**\n**\n"
               "#B glider\n.*.\n..*\n***\n#E\n");
    load("gun");
    EXPECT_EQ(loaded_pattern.generation, 5u);
    EXPECT_EQ(pattern_cells(),
              sorted({{-20, -20}, {-19, -20}, {-20, -19}, {-19, -19}, {10, 1}, {11, 2}, {12, 0}, {12, 1}, {12, 2}}));
}

TEST_F(ReaderTest, NegativeDelayIsReadAtOnce) {
    write_file("early.life", "#P\n*\n");
    write_file("top.life", "#I early 0 0 0 1 -1\n#I early 3 0 0 1 -40\n");
    load("top");
    EXPECT_EQ(loaded_pattern.generation, 0u);
    EXPECT_EQ(pattern_cells(), (Points{{0, 0}, {3, 0}}));
}

TEST_F(ReaderTest, BlocksAreReadOnlyByName) {
    write_file("blocks.life", "#P\n*\n#B one\n#P 5 0\n*\n#E\n#B two\n#P 9 0\n**\n#E\n");
    load("blocks:two");
    EXPECT_EQ(pattern_cells(), (Points{{9, 0}, {10, 0}}));
    load("blocks");
    EXPECT_EQ(pattern_cells(), (Points{{0, 0}}));
    load("blocks:three");
    EXPECT_STREQ(message, "Can't load blocks:three");
}

TEST_F(ReaderTest, FilesAreFoundInThreePlaces) {
    write_file("patterns/lib.life", "#P\n*\n");
    write_file("patterns/sub/deep.life", "#P\n.*\n");
    write_file("sub/a.life", "#I lib 0 0\n");                // only ./patterns/lib.life
    write_file("sub2/b.life", "#I sub/deep 0 0\n");          // ./patterns/sub/deep.life
    write_file("c.rle", "x = 1, y = 1\no!\n");
    write_file("other.life", "#P\n..*\n");
    write_file("sub3/c.life", "#I other 0 0\n");           // ./other.life
    load("lib");
    EXPECT_EQ(pattern_cells(), (Points{{0, 0}}));
    EXPECT_EQ(std::string(last_load_name), "lib");
    load("./patterns/lib");
    EXPECT_EQ(std::string(last_load_name), "lib") << "the pattern directory is not recorded";
    load("sub/a");
    EXPECT_EQ(pattern_cells(), (Points{{0, 0}}));
    load("sub2/b");
    EXPECT_EQ(pattern_cells(), (Points{{1, 0}}));
    load("c.rle");
    EXPECT_EQ(pattern_cells(), (Points{{0, 0}}));
    load("sub3/c");
    EXPECT_EQ(pattern_cells(), (Points{{2, 0}}));
}

// "Z:/..." is a path (on Windows a drive, here a folder named "Z:"), with or
// without a block after it; inclusions inside it stay relative to it.
TEST_F(ReaderTest, DriveLetterPathsAreNotBlockNames) {
    write_file("Z:/dir/g.life", "#P\n*\n#B two\n#P 4 0\n*\n#E\n");
    write_file("Z:/dir/top.life", "#I g:two 1 0\n");
    load("Z:/dir/g");
    EXPECT_EQ(pattern_cells(), (Points{{0, 0}}));
    load("Z:/dir/g:two");
    EXPECT_EQ(pattern_cells(), (Points{{4, 0}}));
    load("Z:/dir/top");
    EXPECT_EQ(pattern_cells(), (Points{{5, 0}}));
}

TEST_F(ReaderTest, MissingFilesAreReportedByTheirShortName) {
    load("nothing");
    EXPECT_STREQ(message, "Can't load nothing");
    EXPECT_EQ(loaded_pattern.live_boxes, nullptr);

    write_file("dir/top.life", "#P\n*\n#I gone 0 0\n#I first 0 0\n");
    load("dir/top");
    EXPECT_STREQ(message, "Can't load gone") << "only the last failure is reported";
    EXPECT_EQ(pattern_cells(), (Points{{0, 0}}));

    load("");
    EXPECT_EQ(std::string(message).find("Can't load"), std::string::npos) << "an empty name fails without a message";
}

// A pipe or a device would freeze the load for good, and a directory used to
// load as an empty pattern: each fails as a missing file does.
TEST_F(ReaderTest, OnlyRegularFilesAreRead) {
    ASSERT_EQ(mkfifo("pipe.life", 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", "zero.life"), 0);
    ASSERT_EQ(mkdir("folder.life", 0700), 0);
    write_file("real.life", "#P\n*\n");
    ASSERT_EQ(symlink("real.life", "link.life"), 0);
    for (const char* name : {"pipe", "zero", "folder"}) {
        SCOPED_TRACE(name);
        load(name);
        EXPECT_EQ(message, "Can't load " + std::string(name));
        EXPECT_EQ(loaded_pattern.live_boxes, nullptr);
    }
    write_file("includer.life", "#P\n*\n#I pipe 5 0\n#I folder 9 0\n");
    load("includer");
    EXPECT_EQ(pattern_cells(), (Points{{0, 0}})) << "an inclusion of a pipe is skipped";
    load("link");
    EXPECT_EQ(pattern_cells(), (Points{{0, 0}})) << "a link to a regular file is read";
}

TEST_F(ReaderTest, IncludingItselfStopsAtDepthSixtyFour) {
    write_file("self.life", "#P\n*\n#I self 1 0\n");
    load("self");
    EXPECT_STREQ(message, "Can't load self");
    EXPECT_EQ(pattern_cells().size(), static_cast<size_t>(max_inclusion_depth + 1));

    // Through another file, and twice per level: must end, not multiply.
    write_file("ping.life", "#P\n*\n#I pong 0 1\n#I pong 1 0\n");
    write_file("pong.life", "#I ping 0 0\n#I ping 0 0\n");
    load("ping");
    EXPECT_EQ(std::strncmp(message, "Can't load p", 12), 0) << message;
    EXPECT_GT(loaded_pattern.box_count, 0u);
}

TEST_F(ReaderTest, RuleLineSetsTheRuleOnlyWhenItHasText) {
    write_file("rule.life", "#r 34/34\n#P\n*\n");
    load("rule");
    EXPECT_EQ(survival_mask, (1u << 3) | (1u << 4));
    EXPECT_EQ(birth_mask, (1u << 3) | (1u << 4));
    write_file("blank.life", "#r \t\n#r 5\n");
    load("blank");
    EXPECT_EQ(survival_mask, 1u << 5) << "digits alone set the survival set";
    EXPECT_EQ(birth_mask, (1u << 3) | (1u << 4)) << "no slash keeps the birth mask";
}

// HighLife (survival 2 3, birth 3 6) as files from elsewhere write it, in a
// run-length header or a "#r" line; rules that are not understood change
// nothing and are named once.
TEST_F(ReaderTest, RulesInRunLengthHeadersAndLetterNotation) {
    const uint32_t s23 = (1u << 2) | (1u << 3), b36 = (1u << 3) | (1u << 6);
    struct Case {
        const char* text;
        bool understood;
        const char* message;  // after the load, when not understood
    } cases[] = {
        {"x = 21, y = 10, rule = B36/S23\nbo$2bo$3o!\n", true, ""},
        {"x = 3, y = 3, rule = s23/b36\r\nbo$2bo$3o!\r\n", true, ""},
        {"x=3,y=3,rule=23/36\nbo$2bo$3o!\n", true, ""},
        {"x = 3, y = 3, rule = B36S23\nbo$2bo$3o!\n", true, ""},
        {"#r B36/S23\n#P\n*\n", true, ""},
        {"#r S23/B36\n#P\n*\n", true, ""},
        {"x = 3, y = 3, rule = B3/S23:T10,10\no!\n", false, "Unknown rule: B3/S23:T10"},
        {"x = 3, y = 3, rule = B39/S23\no!\n", false, "Unknown rule: B39/S23"},
        {"#r Life\n#r B3/S2/B4\n#P\n*\n", false, "Unknown rule: Life"},
        {"#r 9/9\n#P\n*\n", false, "Unknown rule: 9/9"},
        {"#r 99/x\n#P\n*\n", false, "Unknown rule: 99/x"},
        {"#r 2 3/3\n#P\n*\n", false, "Unknown rule: 2 3/3"},
        {"#r 23/3x\r\n#P\n*\n", false, "Unknown rule: 23/3x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        init_rules();
        write_file("foreign.rle", c.text);
        message[0] = '\0';
        load("foreign.rle");
        EXPECT_EQ(survival_mask, c.understood ? s23 : default_survival_mask);
        EXPECT_EQ(birth_mask, c.understood ? b36 : default_birth_mask);
        if (c.understood)
            EXPECT_EQ(std::string(message).find("Unknown rule"), std::string::npos) << message;
        else
            EXPECT_STREQ(message, c.message);
        EXPECT_FALSE(pattern_cells().empty());
    }
}

TEST_F(ReaderTest, NameAndCommentLimits) {
    std::string text = "#N first\n#N " + std::string(95, 'n') + "\n#N  second\n";
    for (int i = 0; i < 50; ++i) text += "#C comment " + std::to_string(i) + "\n";
    text += "#C" + std::string(400, 'c') + "\n";
    write_file("text.life", text);
    load("text");
    EXPECT_STREQ(pattern_name, " first  second") << "a name reaching 100 characters is ignored";
    ASSERT_EQ(comment_count, max_comments);
    EXPECT_STREQ(comments[0], " comment 0");
    EXPECT_STREQ(comments[48], " comment 48");
    EXPECT_EQ(std::strlen(comments[49]), static_cast<size_t>(name_size - 1)) << "long comments are cut";
}

TEST_F(ReaderTest, LongLinesAreWholeAndLongNamesAreCut) {
    // A line of any length is one row, whatever line end it has.
    for (const char* end : {"\n", "\r\n"}) {
        SCOPED_TRACE(end[0] == '\r' ? "CR LF" : "LF");
        write_file("wide.life", std::string("#P") + end + std::string(599, '*') + "." + end + "*" + end);
        load("wide");
        Points cells = pattern_cells();
        ASSERT_EQ(cells.size(), 600u);
        EXPECT_EQ(cells.back(), (std::pair<int32_t, int32_t>{598, 0}));
        EXPECT_EQ(cells[1], (std::pair<int32_t, int32_t>{0, 1})) << "the next line is row 1";
    }

    std::string long_name(400, 'q');
    write_file("names.life", "#P\n*\n#I " + long_name + " 0 0\n#I :" + long_name + " 0 0\n");
    load("names");
    EXPECT_EQ(pattern_cells(), (Points{{0, 0}}));
    EXPECT_EQ(std::string(message).rfind("Can't load ", 0), 0u);
    EXPECT_LE(std::strlen(message), static_cast<size_t>(message_size - 1));

    load("names:" + std::string(300, 'b'));
    EXPECT_EQ(std::string(message).rfind("Can't load names:bbb", 0), 0u);
}

TEST_F(ReaderTest, LabelTextIsDrawnInTheLifeWindow) {
    write_file("label.life", "#L 1 2 hello there\n");
    testing::internal::CaptureStderr();
    load("label");
    std::string drawn = testing::internal::GetCapturedStderr();
    EXPECT_NE(drawn.find("hello there\n"), std::string::npos) << drawn;
}

TEST_F(ReaderTest, LoadMessagesShowTheNameAsWritten) {
    write_file("dir/top.life", "#I part 0 0 0 1 200\n");
    write_file("dir/part.life", "#P\n*\n");
    testing::internal::CaptureStderr();
    load("dir/top");
    std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("Loading dir/top (type X to halt)\n"), std::string::npos);
    EXPECT_NE(shown.find("Generating: 200 steps left (type X to halt)\n"), std::string::npos);
    EXPECT_NE(shown.find("Generating: 100 steps left (type X to halt)\n"), std::string::npos);
    EXPECT_EQ(shown.find("Generating: 199 steps"), std::string::npos);
    EXPECT_NE(shown.find("Loading part (type X to halt)\n"), std::string::npos);
}

// The front end's poll answering "X typed" at its thirtieth question.
int polls_asked = 0;
bool halt_at_thirtieth_poll() { return ++polls_asked == 30; }

TEST_F(ReaderTest, XTypedWhileAnInclusionWaitsReadsItThenDropsTheRest) {
    write_file("top.life", "#I near 0 0 0 1 200\n#I far 10 0 0 1 300\n");
    write_file("near.life", "#P\n*\n");
    write_file("far.life", "#P\n*\n");
    polls_asked = 0;
    halt_poll = halt_at_thirtieth_poll;
    load("top");
    // Asked once after top was read, then after every generation.
    EXPECT_EQ(loaded_pattern.generation, 29u) << "the pattern ran until the poll said X";
    EXPECT_EQ(pattern_cells(), (Points{{0, 0}})) << "the waiting inclusion is read, the later one dropped";
}

TEST_F(ReaderTest, LoadCommandCommitsThePreviousPatternAndAnchorsTheNewOne) {
    write_file("dot.life", "#P\n*\n");
    load("dot", 40, 40);
    run_state = Running;
    const CellPosition at = {world_centre + 7, world_centre - 3};
    load_pattern("dot", &at);
    EXPECT_EQ(universe_cells(), (Points{{40, 40}})) << "the floating pattern was incorporated first";
    EXPECT_EQ(run_state, Stopped);
    EXPECT_EQ(loaded_pattern.placement.anchor_x, at.x);
    EXPECT_EQ(loaded_pattern.placement.anchor_y, at.y);
    EXPECT_EQ(pattern_cells(), (Points{{0, 0}}));

    // At scale 1 a cell is two pixels: the pointer at (10, 6) is cell (5, 3).
    pointer_x = 10;
    pointer_y = 6;
    load_pattern("dot", nullptr);
    EXPECT_EQ(universe_cells(), (Points{{7, -3}, {40, 40}}));
    EXPECT_EQ(loaded_pattern.placement.anchor_x, viewport.origin_x + 5);
    EXPECT_EQ(loaded_pattern.placement.anchor_y, viewport.origin_y + 3);
}

struct SuffixCase {
    const char* name;
    const char* suffix;
};

TEST(FileNames, PatternSuffix) {
    const SuffixCase cases[] = {{"glider", ".life"}, {"glider.life", ""}, {"g.lif", ""}, {"g.rle", ""},
                                {"life", ".life"},   {"", ".life"},       {"x.RLE", ".life"}, {"a.life.bak", ".life"}};
    for (const SuffixCase& c : cases) EXPECT_STREQ(pattern_suffix(c.name), c.suffix) << c.name;
}

TEST(FileNames, SplitDirectory) {
    struct Case {
        const char* path;
        const char* directory;
        const char* base;
    };
    const Case cases[] = {{"dir/file:block", "dir/", "file"},
                          {"file", "", "file"},
                          {"a/b/c.life", "a/b/", "c.life"},
                          {"./patterns/", "./patterns/", ""},
                          {"dir/f:x/y", "dir/", "f"},
                          // A drive's ":" is not a block's.
                          {"Z:/dir/g:blk", "Z:/dir/", "g"},
                          {"c:/g", "c:/", "g"},
                          {"ab:/g", "", "ab"}};
    for (const Case& c : cases) {
        char path[name_size], base[name_size];
        std::strcpy(path, c.path);
        split_directory(path, base);
        EXPECT_STREQ(path, c.directory) << c.path;
        EXPECT_STREQ(base, c.base) << c.path;
    }
}

TEST(FileNames, ExpandTilde) {
    char out[name_size];
    expand_tilde("plain/~x", out);
    EXPECT_STREQ(out, "plain/~x");
    const char* home = getpwuid(getuid())->pw_dir;
    expand_tilde("~", out);
    EXPECT_EQ(std::string(out), home);
    expand_tilde("~/p/q", out);
    EXPECT_EQ(std::string(out), std::string(home) + "/p/q");
    expand_tilde("~root/x", out);
    EXPECT_EQ(std::string(out), std::string(getpwnam("root")->pw_dir) + "/x");
    message[0] = '\0';
    expand_tilde("~no-such-user-here/x", out);
    EXPECT_STREQ(out, "no-such-user-here/x");
    EXPECT_STRNE(message, "") << "an unknown user is reported";
    expand_tilde(("~/" + std::string(400, 'z')).c_str(), out);
    EXPECT_EQ(std::strlen(out), static_cast<size_t>(name_size - 1));
}

}  // namespace
