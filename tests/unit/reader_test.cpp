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
#include "patternfiles/load_script.h"
#include "patternfiles/writer.h"
#include "pattern_file_fixture.h"

namespace {

using Points = std::vector<std::pair<int32_t, int32_t>>;

// One file and the cells it must give. The text is the whole file, line ends included, and the
// cells may stand in any order because the test sorts them.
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
    {"#M multi-row skip", "#M\no3$o!\n", {{0, 0}, {0, 3}}},
    {"#M items eight at a time, then the rest one by one", "x = 0\n2o3b2o$bo2bo!ignored\n",
     {{0, 0}, {1, 0}, {5, 0}, {6, 0}, {1, 1}, {4, 1}}},
    {"#M a blank within a count", "#M\nbbbbbbb1 2o!\n",
     {{7, 0}, {8, 0}, {9, 0}, {10, 0}, {11, 0}, {12, 0}, {13, 0}, {14, 0}, {15, 0}, {16, 0}, {17, 0}, {18, 0}}},
    {"#M an unknown character among eight ends the line", "#M\n3o2bzoooooooo\no!\n", {{0, 0}, {1, 0}, {2, 0}, {0, 1}}},
    {"#M a count across eight bytes", "#M\nbbbbbb12o!\n",
     {{6, 0}, {7, 0}, {8, 0}, {9, 0}, {10, 0}, {11, 0}, {12, 0}, {13, 0}, {14, 0}, {15, 0}, {16, 0}, {17, 0}}},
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

// All rows reuse one file name; load discards the floating pattern first, so no cells carry over
// from the row before.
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
    EXPECT_TRUE(box_list().empty()) << "the universe is untouched until incorporation";
    ASSERT_TRUE(incorporate_pattern());
    EXPECT_EQ(universe_cells(), (Points{{100, -7}, {105, -6}}));
}

// An asymmetric L, so that every orientation is distinct.
const char l_shape[] = "#P\n***\n*..\n";

// The two orientation fields of an inclusion line and the cells they must give.
struct Orientation {
    int rotate, flip;
    Points cells;  // the L placed at (10, 20)
};

// A flip of -1 negates y, and a quarter turn then takes (x, y) to (-y, x). The L's cell (0, 1)
// goes to (-1, 0) with one turn alone; mirrored first it is (0, -1), and the turn takes it to (1,
// 0).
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
        // The fields after the name are x, y, rotate, flip and delay. The name "l" has no
        // directory, yet finds parts/l.life because it is looked up beside the including file.
        write_file("parts/top.life",
                   "#I l 10 20 " + std::to_string(o.rotate) + " " + std::to_string(o.flip) + " 0\n");
        load("parts/top");
        // The table's cells are relative to the L's reference cell, so they are moved to where the
        // inclusion puts it.
        EXPECT_EQ(pattern_cells(), shifted(o.cells, 10, 20));
    }
}

TEST_F(ReaderTest, InclusionFieldsBeyondThirtyTwoBitsCountModuloTwoToThe32) {
    // x 3000000000 is -1294967296; rotate and flip 4294967297 are 1; the
    // delay 4294967296 is 0, so the file is read without a generation.
    write_file("bar.life", "#P\n**\n");
    write_file("far.life", "#I bar 3000000000 7 4294967297 4294967297 4294967296\n");
    load("far");
    // One quarter turn stands the bar on end: its second cell goes from (1, 0) to (0, 1), hence
    // the rows 7 and 8.
    EXPECT_EQ(pattern_cells(), (Points{{-1294967296, 7}, {-1294967296, 8}}));
    EXPECT_EQ(loaded_pattern.generation, 0u);
}

TEST_F(ReaderTest, NestedInclusionsComposeTheirPlacements) {
    // top turns mid a quarter; mid turns the L another quarter 5 cells to
    // its right, which the first turn takes 5 cells down.
    write_file("top.life", "#I sub/mid 0 0 1 1\n");
    // Flip and delay are left out here, which reads as no mirroring and no delay. The name is
    // looked up in sub, the directory of mid, not in that of top.
    write_file("sub/mid.life", "#I l 5 0 1\n");
    write_file("sub/l.life", l_shape);
    load("top");
    // Two quarter turns make a half turn, so this is the L of rotate 2, flip 1, moved 5 down.
    EXPECT_EQ(pattern_cells(), shifted({{0, 0}, {-1, 0}, {-2, 0}, {0, -1}}, 0, 5));
    // Reading the nested files must not replace the name of the file that was asked for.
    EXPECT_EQ(std::string(last_load_name), "top");
}

TEST_F(ReaderTest, EqualDelaysAreReadInReverseOrderAndLaterDelaysAfterGenerations) {
    write_file("a.life", "#N A\n#C from a\n#P\n*\n");
    write_file("b.life", "#N B\n#C from b\n#P\n*\n");
    // Both delays default to 0, so b, listed last, is read first. Names are appended in reading
    // order, while the comments of a later file replace the earlier ones.
    write_file("same.life", "#I a 0 0\n#I b 10 0\n");
    load("same");
    EXPECT_STREQ(pattern_name, " B A");
    ASSERT_EQ(comment_count, 1);
    EXPECT_STREQ(comments[0], " from a") << "the last file read gives the comments";

    // Names are appended, so the old text is cleared to make the next expectation depend on this
    // load alone.
    pattern_name[0] = '\0';
    // The fifth number is the delay. b is read at generation 2, its lone cell dies in the step to
    // generation 3, and a is read then.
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
    // The 2x2 square is unchanged by the five generations. For the glider, follow its cell (2, 1):
    // mirrored it is (2, -1), the quarter turn makes it (1, 2), and the offset gives (11, 2).
    EXPECT_EQ(pattern_cells(),
              sorted({{-20, -20}, {-19, -20}, {-20, -19}, {-19, -19}, {10, 1}, {11, 2}, {12, 0}, {12, 1}, {12, 2}}));
}

TEST_F(ReaderTest, NegativeDelayIsReadAtOnce) {
    write_file("early.life", "#P\n*\n");
    // A lone cell dies in one generation, so finding both cells afterwards also shows that no
    // generation ran between the two reads.
    write_file("top.life", "#I early 0 0 0 1 -1\n#I early 3 0 0 1 -40\n");
    load("top");
    EXPECT_EQ(loaded_pattern.generation, 0u);
    EXPECT_EQ(pattern_cells(), (Points{{0, 0}, {3, 0}}));
}

TEST_F(ReaderTest, BlocksAreReadOnlyByName) {
    write_file("blocks.life", "#P\n*\n#B one\n#P 5 0\n*\n#E\n#B two\n#P 9 0\n**\n#E\n");
    // Asking for a block reads that block alone: neither the cell outside the blocks nor the one
    // in block "one" appears.
    load("blocks:two");
    EXPECT_EQ(pattern_cells(), (Points{{9, 0}, {10, 0}}));
    // Without a block name the blocks are skipped and the cell outside them is read.
    load("blocks");
    EXPECT_EQ(pattern_cells(), (Points{{0, 0}}));
    load("blocks:three");
    // A block that does not exist fails like a missing file, and the message keeps the block name.
    EXPECT_STREQ(message, "Can't load blocks:three");
}

// A skipped block ends at its "#E" line wherever the reading of the file
// breaks it: the "#E" line begins just before, at and just after the end of
// the first 64 KiB, behind a line of the block longer than that.
TEST_F(ReaderTest, ASkippedBlockEndsAtItsEndLineWhereverTheFileBreaks) {
    const std::string head = "#P\n*\n#B long\n";
    for (size_t end_line : {size_t{65534}, size_t{65535}, size_t{65536}, size_t{200000}}) {
        SCOPED_TRACE(end_line);
        const std::string long_line = std::string(end_line - head.size() - 1, '*') + "\n";
        write_file("long.life", head + long_line + "#E\n#P 3 0\n*\n");
        load("long");
        EXPECT_EQ(pattern_cells(), (Points{{0, 0}, {3, 0}}));
    }
}

// Each target file has its cell in a different column, so the cells tell which file was found: lib
// gives column 0, sub/deep column 1 and other column 2.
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
    // A name that already ends in ".rle" is used as it is, without ".life" added.
    load("c.rle");
    EXPECT_EQ(pattern_cells(), (Points{{0, 0}}));
    load("sub3/c");
    EXPECT_EQ(pattern_cells(), (Points{{2, 0}}));
}

// "Z:/..." is a path (on Windows a drive, here a folder named "Z:"), with or
// without a block after it; inclusions inside it stay relative to it.
TEST_F(ReaderTest, DriveLetterPathsAreNotBlockNames) {
    write_file("Z:/dir/g.life", "#P\n*\n#B two\n#P 4 0\n*\n#E\n");
    // Block "two" has its cell at x = 4, and the inclusion moves it by 1, which gives the (5, 0)
    // expected of top.
    write_file("Z:/dir/top.life", "#I g:two 1 0\n");
    load("Z:/dir/g");
    EXPECT_EQ(pattern_cells(), (Points{{0, 0}}));
    load("Z:/dir/g:two");
    EXPECT_EQ(pattern_cells(), (Points{{4, 0}}));
    // Here the drive-like directory comes from the including file, and the ":" in "g:two" must
    // still start a block name.
    load("Z:/dir/top");
    EXPECT_EQ(pattern_cells(), (Points{{5, 0}}));
}

TEST_F(ReaderTest, MissingFilesAreReportedByTheirShortName) {
    load("nothing");
    EXPECT_STREQ(message, "Can't load nothing");
    EXPECT_TRUE(pattern_box_list().empty());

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
        EXPECT_TRUE(pattern_box_list().empty());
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
    // Each level puts its cell one column further right, so no two coincide. The outer file is
    // level 0, which makes the number of cells one more than the depth limit.
    EXPECT_EQ(pattern_cells().size(), static_cast<size_t>(max_inclusion_depth + 1));

    // Through another file, and twice per level: must end, not multiply.
    write_file("ping.life", "#P\n*\n#I pong 0 1\n#I pong 1 0\n");
    // With two inclusions per file the reads would double at each level, up to 2 to the 64 at the
    // limit, so limiting the depth alone would not end this load in practice.
    write_file("pong.life", "#I ping 0 0\n#I ping 0 0\n");
    load("ping");
    // Twelve characters reach just past the "p", so the message may name either ping or pong.
    EXPECT_EQ(std::strncmp(message, "Can't load p", 12), 0) << message;
    EXPECT_GT(loaded_pattern.box_count, 0u);
}

TEST_F(ReaderTest, RuleLineSetsTheRuleOnlyWhenItHasText) {
    write_file("rule.life", "#r 34/34\n#P\n*\n");
    load("rule");
    EXPECT_EQ(survival_mask, (1u << 3) | (1u << 4));
    EXPECT_EQ(birth_mask, (1u << 3) | (1u << 4));
    // The blank "#r" changes nothing, and "5" has no slash, so its digit goes to survival. The
    // birth set comes from the previous load: loading a file does not restore the default rule.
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
    // The second name is refused because " first" has 6 characters and a blank with 95 times "n"
    // would bring the total to 102. The third still fits and is appended, with both of its blanks.
    std::string text = "#N first\n#N " + std::string(95, 'n') + "\n#N  second\n";
    for (int i = 0; i < 50; ++i) text += "#C comment " + std::to_string(i) + "\n";
    text += "#C" + std::string(400, 'c') + "\n";
    write_file("text.life", text);
    load("text");
    EXPECT_STREQ(pattern_name, " first  second") << "a name reaching 100 characters is ignored";
    ASSERT_EQ(comment_count, max_comments);
    EXPECT_STREQ(comments[0], " comment 0");
    EXPECT_STREQ(comments[48], " comment 48");
    // The file has 51 comment lines and the last is the long one. Finding it in slot 49, where "
    // comment 49" would belong, shows that a full array has its last slot overwritten.
    EXPECT_EQ(std::strlen(comments[49]), static_cast<size_t>(name_size - 1)) << "long comments are cut";
}

TEST_F(ReaderTest, LongLinesAreWholeAndLongNamesAreCut) {
    // A line of any length is one row, whatever line end it has.
    for (const char* end : {"\n", "\r\n"}) {
        SCOPED_TRACE(end[0] == '\r' ? "CR LF" : "LF");
        // The first row is 599 live cells and a dead one. If the reader split it at some buffer
        // size, the rest would land on row 1 and move the single cell of the next line down.
        write_file("wide.life", std::string("#P") + end + std::string(599, '*') + "." + end + "*" + end);
        load("wide");
        Points cells = pattern_cells();
        ASSERT_EQ(cells.size(), 600u);
        // The cells are sorted by x and then y, so the last is the end of row 0 and the second is
        // the cell of row 1 in column 0.
        EXPECT_EQ(cells.back(), (std::pair<int32_t, int32_t>{598, 0}));
        EXPECT_EQ(cells[1], (std::pair<int32_t, int32_t>{0, 1})) << "the next line is row 1";
    }

    std::string long_name(400, 'q');
    // One long name is a file and the other a block of this same file. Both must fail without harm
    // to the cell already read.
    write_file("names.life", "#P\n*\n#I " + long_name + " 0 0\n#I :" + long_name + " 0 0\n");
    load("names");
    EXPECT_EQ(pattern_cells(), (Points{{0, 0}}));
    EXPECT_EQ(std::string(message).rfind("Can't load ", 0), 0u);
    EXPECT_LE(std::strlen(message), static_cast<size_t>(message_size - 1));

    // A block name given on the load call itself is also cut to fit the message, which must still
    // begin with the file name and ":".
    load("names:" + std::string(300, 'b'));
    EXPECT_EQ(std::string(message).rfind("Can't load names:bbb", 0), 0u);
}

TEST_F(ReaderTest, LabelTextIsDrawnInTheLifeWindow) {
    write_file("label.life", "#L 1 2 hello there\n");
    // Drawn text is looked for on standard error, so the capture has to start before the load.
    testing::internal::CaptureStderr();
    load("label");
    std::string drawn = testing::internal::GetCapturedStderr();
    EXPECT_NE(drawn.find("hello there\n"), std::string::npos) << drawn;
}

TEST_F(ReaderTest, LoadMessagesShowTheNameAsWritten) {
    // A delay of 200 makes the load run 200 generations before it reads part. Progress is shown at
    // 200 and at 100 steps left, and not at 199.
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
    // Set to Running so that the Stopped found afterwards is the work of load_pattern.
    run_state = Running;
    const CellPosition at = {world_centre + 7, world_centre - 3};
    // This goes through the load command, which keeps the floating pattern by incorporating it,
    // whereas the fixture's load discards it.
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
    // The second command commits the pattern anchored at (7, -3), and the first one committed
    // stays in the universe.
    EXPECT_EQ(universe_cells(), (Points{{7, -3}, {40, 40}}));
    EXPECT_EQ(loaded_pattern.placement.anchor_x, viewport.origin_x + 5);
    EXPECT_EQ(loaded_pattern.placement.anchor_y, viewport.origin_y + 3);
}

// The formats other Life programs write: each one's cells, name, comments
// and rule, and a damaged file of each, which is refused whole with the line
// that is wrong and changes nothing.
struct FormatCase {
    const char* what;
    const char* file;
    std::string text;
    Points cells;
    const char* name;  // pattern_name afterwards, from empty
    std::vector<std::string> comments;  // from the one comment "before"
    const char* rule;  // from 34/34
    const char* message;  // "" when the load says nothing
};

// The pattern's boxes in list order with their cells and idle counts.
struct PatternBox {
    WorldCoord x, y;
    uint64_t cells;
    uint32_t idle;
    bool operator==(const PatternBox& o) const { return x == o.x && y == o.y && cells == o.cells && idle == o.idle; }
};

std::ostream& operator<<(std::ostream& out, const PatternBox& b) {
    return out << "(" << b.x << "," << b.y << " cells " << std::hex << b.cells << std::dec << " idle " << b.idle
               << ")";
}

std::vector<PatternBox> pattern_boxes() {
    std::vector<PatternBox> boxes;
    for (const Box b : pattern_box_list()) boxes.push_back({box_x(b), box_y(b), box_cells(b), box_idle_generations(b)});
    return boxes;
}

// Random cells in a 90 x 40 rectangle, and a run across it and beyond, as
// one run-length line whose counts have up to nine leading zeros (so that
// counts of every length, eight digits and more among them, meet the
// items); the cells in the order the file gives them.
struct RandomBlock {
    std::string text;
    Points cells;
};

RandomBlock random_block() {
    RandomBlock b;
    uint32_t seed = 2024;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    auto count = [&](uint32_t n) {
        std::string digits = std::to_string(n);
        const uint32_t zeros = next() % 10;
        return n == 1 && zeros == 0 ? std::string() : std::string(zeros, '0') + digits;
    };
    for (int32_t row = 0; row < 40; row++) {
        int32_t column = 0;
        while (column < 90) {
            const uint32_t gap = next() % 4, run = 1 + next() % 5;
            if (gap) b.text += count(gap) + "b";
            column += static_cast<int32_t>(gap);
            b.text += count(run) + "o";
            for (uint32_t k = 0; k < run; k++) b.cells.push_back({column + static_cast<int32_t>(k), row});
            column += static_cast<int32_t>(run);
        }
        b.text += "$";
    }
    // Longer than the pieces a run is placed in.
    b.text += "70001o!";
    for (int32_t k = 0; k < 70001; k++) b.cells.push_back({k, 40});
    return b;
}

// Loads one inclusion of the block, placed as `include` says, and the
// same cells set one by one through the same placement; both pattern sets
// must be alike box for box, in list order.
TEST_F(ReaderTest, RunsAreReadIntoTheBoxesSetCellWouldMakeInItsOrder) {
    const RandomBlock block = random_block();
    write_file("block.rle", "x = 0\n" + block.text + "\n");
    struct Turn {
        int rotate, flip;
        int32_t xx, xy, yx, yy;  // the placement they give
    } turns[] = {{0, 1, 1, 0, 0, 1},  {1, 1, 0, -1, 1, 0},  {2, 1, -1, 0, 0, -1},  {3, 1, 0, 1, -1, 0},
                 {0, -1, 1, 0, 0, -1}, {1, -1, 0, 1, 1, 0}, {2, -1, -1, 0, 0, 1}, {3, -1, 0, -1, -1, 0}};
    for (const Turn& t : turns)
        for (int32_t x : {0, 8, 5, -3}) {
            const int32_t y = 7 - x;
            SCOPED_TRACE(::testing::Message() << "rotate " << t.rotate << " flip " << t.flip << " at " << x << "," << y);
            write_file("top.life", "#I block.rle " + std::to_string(x) + " " + std::to_string(y) + " " +
                                       std::to_string(t.rotate) + " " + std::to_string(t.flip) + "\n");
            discard_pattern();
            enter_pattern_set(true);
            for (auto [u, v] : block.cells)
                set_cell(world_centre + static_cast<uint32_t>(x + t.xx * u + t.xy * v),
                         world_centre + static_cast<uint32_t>(y + t.yx * u + t.yy * v));
            leave_pattern_set();
            const std::vector<PatternBox> expected = pattern_boxes();

            load("top");
            EXPECT_EQ(pattern_boxes(), expected);
            EXPECT_EQ(loaded_pattern.box_count, expected.size());
            EXPECT_EQ(loaded_pattern.cell_count, block.cells.size());
        }
}

struct RowRunsCase {
    const char* what;
    const char* data;  // one run-length line
    struct Run {
        uint32_t u, v, n;  // n cells from file point (u, v) rightwards, modulo 2^32
    };
    std::vector<Run> runs;  // in file order
};

// Rows of runs go into the boxes as set_cell of each cell in file order
// would put them: same boxes, same cells, same list order, wherever a row
// runs to.
TEST_F(ReaderTest, RowsOfRunsGiveTheBoxesOfTheirCellsInOrder) {
    const RowRunsCase cases[] = {
        {"short runs across box edges, a long run among them", "3b2o4bo2b3o12o2bo$bo!",
         {{3, 0, 2}, {9, 0, 1}, {12, 0, 3}, {15, 0, 12}, {29, 0, 1}, {1, 1, 1}}},
        {"runs filling more than 64 cells of a row", "8o8o8o8o8o8o8o8o8o7bo56bo!", {{0, 0, 72}, {79, 0, 1}, {136, 0, 1}}},
        {"a run back round the world into a box between two given cells", "16bo23bo4294967281bo!",
         {{16, 0, 1}, {40, 0, 1}, {26, 0, 1}}},
        {"a row across the world's edge", "2147483644b3o2bo3o!",
         {{2147483644u, 0, 3}, {2147483649u, 0, 1}, {2147483650u, 0, 3}}},
        {"a row back round the world above the first", "o4294967295$o!", {{0, 0, 1}, {0, 4294967295u, 1}}},
    };
    for (const RowRunsCase& c : cases) {
        SCOPED_TRACE(c.what);
        discard_pattern();
        enter_pattern_set(true);
        size_t cells = 0;
        for (const RowRunsCase::Run& run : c.runs)
            for (uint32_t k = 0; k < run.n; k++, cells++) set_cell(world_centre + run.u + k, world_centre + run.v);
        leave_pattern_set();
        const std::vector<PatternBox> expected = pattern_boxes();

        write_file("rows.rle", std::string("x = 0\n") + c.data + "\n");
        load("rows.rle");
        EXPECT_EQ(pattern_boxes(), expected);
        EXPECT_EQ(loaded_pattern.cell_count, cells);
    }
}

// A row longer than a million cells, as the writer writes it, and a cell
// under it: every run the writer writes is read back.
TEST_F(ReaderTest, ARunAsLongAsTheWriterWritesReadsBack) {
    constexpr int32_t wide = 1048577;
    for (int32_t x = 0; x < wide; x++) set_cell(world_centre + x, world_centre);
    set_cell(world_centre, world_centre + 1);
    ASSERT_TRUE(save_universe_to("row.rle", 'M'));
    ASSERT_NE(read_file("row.rle").find("\n1048577o$o!\n"), std::string::npos);
    clear_universe();

    load("row.rle");
    EXPECT_FALSE(load_stopped_at_bound());
    EXPECT_EQ(loaded_pattern.cell_count, static_cast<uint32_t>(wide + 1));
    const Points cells = pattern_cells();
    ASSERT_EQ(cells.size(), static_cast<size_t>(wide + 1));
    EXPECT_EQ(cells.back(), (std::pair<int32_t, int32_t>{wide - 1, 0}));
    EXPECT_EQ(cells[1], (std::pair<int32_t, int32_t>{0, 1}));
}

struct BoundCase {
    const char* what;
    const char* file;     // top.life; it may include itself
    uint64_t bound;
    size_t cells_left;    // what floats once the load stopped
    const char* message;  // the input window's text; empty when the load did not stop
};

// A load stops at the bound on live cells as X stops it: what was read
// floats, the rest of the queue is dropped, and the message names the file
// being read and the bound.
TEST_F(ReaderTest, ALoadStopsAtTheBoundOnLiveCells) {
    const BoundCase cases[] = {
        {"a run as wide as the world", "x = 0\n4294967296o!\n", 100000, 65536,
         "Load stopped: top would hold more than 100000 live cells"},
        {"a run within the bound", "x = 0\n100000o!\n", 100000, 100000, ""},
        {"a file that includes itself twice at each level", "#P\n**\n#I top 2 0\n#I top 0 1\n", 100, 100,
         "Load stopped: top would hold more than 100 live cells"},
        {"a picture line, cell by cell", "#P\n.*.*.*.*\n", 3, 3,
         "Load stopped: top would hold more than 3 live cells"},
    };
    for (const BoundCase& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("top.life", c.file);
        load_cell_bound = c.bound;
        message[0] = '\0';
        load("top");
        load_cell_bound = 0;
        EXPECT_EQ(load_stopped_at_bound(), c.message[0] != '\0');
        EXPECT_EQ(pattern_cells().size(), c.cells_left);
        if (c.message[0] != '\0')
            EXPECT_STREQ(message, c.message);
        else
            EXPECT_EQ(std::strstr(message, "Load stopped"), nullptr) << message;
    }
}

struct NulCase {
    const char* what;
    std::string text;
    Points cells;
};

// A NUL byte is a character like any other: the line ends at its line feed.
TEST_F(ReaderTest, ANulByteIsAnOrdinaryCharacter) {
    using namespace std::string_literals;
    const NulCase cases[] = {
        {"a comment holding a NUL ends at its line feed", "#C a\0b\n1 1\n"s, {{1, 1}}},
        {"a line beginning with a NUL is a line of its own", "\0\n#P\n*\n"s, {{0, 0}}},
        {"in a picture a NUL is a dead cell", "#P\n*\0*\n.*\n"s, {{0, 0}, {1, 1}, {2, 0}}},
        {"a NUL ends a number", "#R\n1\0 2\n3 4\n"s, {{3, 4}}},
        {"in run-length data a NUL ends the line as an unknown item does", "x = 0\n2o\0o\n$o!\n"s,
         {{0, 0}, {1, 0}, {0, 2}}},
        {"so it does among eight items", "x = 0\nbo2bo\0oooooooo\n$o!\n"s, {{1, 0}, {4, 0}, {0, 2}}},
        {"NULs alone make dead rows", "#P\n\0\0\0\n*\n"s, {{0, 1}}},
    };
    for (const NulCase& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("nul.life", c.text);
        load("nul");
        EXPECT_EQ(pattern_cells(), sorted(c.cells));
    }
}

// A picture line of more than 2^31 characters (a file with a hole: NULs,
// dead cells, that take no room on the disk) counts its columns in 64
// bits: the live cell after them lies 2^31 + 1 columns on, modulo 2^32.
TEST_F(ReaderTest, APictureLineLongerThanTwoToThe31CountsOn) {
    const std::string head = "#P\n*";
    const off_t live_at = static_cast<off_t>(head.size()) + (off_t{1} << 31);
    write_file("long.life", head);
    FILE* file = std::fopen("long.life", "r+b");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(fseeko(file, live_at, SEEK_SET), 0);
    std::fputs("*\n*\n", file);
    std::fclose(file);

    load("long");
    EXPECT_EQ(pattern_cells(), sorted({{0, 0}, {INT32_MIN + 1, 0}, {0, 1}}));
}


// A macrocell square of level `top` holding two cells, its top-left one and
// its bottom-right one.
std::string two_far_cells(int top) {
    std::string text = "[M2]\n*$\n$$$$$$$.......*$\n";
    int nw = 1, se = 2, next = 3;
    for (int level = 4; level < top; ++level, next += 2) {
        text += std::to_string(level) + " " + std::to_string(nw) + " 0 0 0\n";
        text += std::to_string(level) + " 0 0 0 " + std::to_string(se) + "\n";
        nw = next;
        se = next + 1;
    }
    return text + std::to_string(top) + " " + std::to_string(nw) + " 0 0 " + std::to_string(se) + "\n";
}

// 64 * 4^(top - 3) live cells in a few lines.
std::string full_square(int top) {
    std::string text = "[M2]\n";
    for (int row = 0; row < 8; ++row) text += "********$";
    text += "\n";
    for (int level = 4; level <= top; ++level) {
        std::string n = std::to_string(level - 3);
        text += std::to_string(level) + " " + n + " " + n + " " + n + " " + n + "\n";
    }
    return text;
}

const std::vector<std::string> before = {"before"};

const FormatCase format_cases[] = {
    {"plaintext", "glider.cells", "!Name: glider\n!The smallest spaceship\n!\n.O.\n..O\nOOO\n",
     {{1, 0}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}, " glider", {"The smallest spaceship", ""}, "34/34", ""},
    {"plaintext known by its first line, * live, CR LF and empty rows", "row.life", "!Name: two\r\n*\r\n\r\n.O\r\n",
     {{0, 0}, {1, 2}}, " two", {}, "34/34", ""},
    {"plaintext damaged", "bad.cells", "!Name: bad\n.O.\n.X.\n", {}, "", before, "34/34",
     "Can't load bad.cells: line 3: not a row of '.', 'O' and '*'"},
    {"Life 1.05", "g.lif", "#Life 1.05\n#D A glider\n#D and a block\n#R 23/36\n#P -1 -1\n.*\n..*\n***\n#P 3 0\n**\n**\n",
     {{0, -1}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}, {3, 0}, {4, 0}, {3, 1}, {4, 1}}, "", {" A glider", " and a block"},
     "23/36", ""},
    {"Life 1.05 normal rule", "n.lif", "#Life 1.05\n#N\n#P 0 0\n*\n", {{0, 0}}, "", {}, "23/3", ""},
    {"Life 1.05 rule in letters", "l.lif", "#Life 1.05\r\n#R B36/S23\r\n#P 0 0\r\n*\r\n", {{0, 0}}, "", {}, "23/36", ""},
    {"Life 1.05 rule that is no rule", "u.lif", "#Life 1.05\n#R 2x3\n#P 0 0\n*\n", {{0, 0}}, "", {}, "34/34",
     "Unknown rule: 2x3"},
    {"Life 1.05 damaged block line", "b.lif", "#Life 1.05\n#D text\n#P 0\n*\n", {}, "", before, "34/34",
     "Can't load b.lif: line 3: #P without its x and y"},
    {"Life 1.05 damaged row", "r.lif", "#Life 1.05\n#N\n#P 0 0\n*x\n", {}, "", before, "34/34",
     "Can't load r.lif: line 4: not a row of '.' and '*'"},
    {"Life 1.06", "c.lif", "#Life 1.06\n#D three cells\n0 0\n1 0\n\n-1 -2\n", {{0, 0}, {1, 0}, {-1, -2}}, "",
     {" three cells"}, "34/34", ""},
    {"Life 1.06 damaged", "d.lif", "#Life 1.06\n0 0\n1 2 3\n", {}, "", before, "34/34",
     "Can't load d.lif: line 3: not the x and y of a cell"},
    {"macrocell leaf alone: its centre is the file's 0 0", "one.mc", "[M2] (test)\n#R B3/S23\n#C a glider\n.*$..*$***$\n",
     {{-3, -4}, {-2, -3}, {-4, -2}, {-3, -2}, {-2, -2}}, "", {" a glider"}, "23/3", ""},
    {"macrocell squares named twice", "tree.mc", "[M2]\n#N tree\n*$\n4 1 0 0 1\n5 0 2 2 0\n",
     {{0, -16}, {8, -8}, {-16, 0}, {-8, 8}}, " tree", {}, "34/34", ""},
    {"macrocell known by its first line", "tree.life", "[M2]\n$*$\n", {{-4, -3}}, "", {}, "34/34", ""},
    {"macrocell suffix without [M2]", "x.mc", "4 1 0 0 1\n", {}, "", before, "34/34",
     "Can't load x.mc: line 1: a macrocell file begins with [M2]"},
    {"macrocell square named before it is given", "f.mc", "[M2]\n#R 23/36\n*$\n4 1 0 0 3\n", {}, "", before, "34/34",
     "Can't load f.mc: line 4: a node names a square not given before it"},
    {"macrocell square of the wrong level", "w.mc", "[M2]\n*$\n4 1 0 0 1\n6 2 0 0 0\n", {}, "", before, "34/34",
     "Can't load w.mc: line 4: a node's squares are one level below it"},
    {"macrocell leaf row too long", "t.mc", "[M2]\n*********$\n", {}, "", before, "34/34",
     "Can't load t.mc: line 2: a leaf row of more than 8 cells"},
    {"macrocell of more cells than a load may hold", "big.mc", full_square(13), {}, "", before, "34/34",
     "Can't load big.mc: 67108864 live cells, more than the 16777216 a load may hold"},
    {"macrocell of the world's width fits", "wide.mc", two_far_cells(32),
     {{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}}, "", {}, "34/34", ""},
    {"macrocell wider than the world", "wider.mc", two_far_cells(33), {}, "", before, "34/34",
     "Can't load wider.mc: wider or higher than the world"},
};

TEST_F(ReaderTest, FormatsOfOtherProgramsGiveTheirCellsTextAndRule) {
    for (const FormatCase& c : format_cases) {
        SCOPED_TRACE(c.what);
        write_file(c.file, c.text);
        ASSERT_TRUE(set_rule("34/34"));
        pattern_name[0] = '\0';
        comment_count = 1;
        std::strcpy(comments[0], "before");
        message[0] = '\0';
        load(c.file);
        EXPECT_EQ(pattern_cells(), sorted(c.cells));
        EXPECT_STREQ(pattern_name, c.name);
        EXPECT_EQ(std::vector<std::string>(comments, comments + comment_count), c.comments);
        EXPECT_EQ(format_rule(), c.rule);
        if (c.message[0] != '\0')
            EXPECT_STREQ(message, c.message);
        else
            EXPECT_EQ(std::string(message).find("Can't load"), std::string::npos) << message;
    }
}

struct SuffixCase {
    const char* name;
    const char* loaded;  // what a name to load gets
    const char* saved;   // what a name to save gets
};

// The writer writes its own line syntax only, so a name of another format's
// suffix is saved with ".life" after it.
TEST(FileNames, PatternSuffix) {
    const SuffixCase cases[] = {{"glider", ".life", ".life"},  {"glider.life", "", ""}, {"g.lif", "", ""},
                                {"g.rle", "", ""},             {"g.cells", "", ".life"}, {"g.mc", "", ".life"},
                                {"life", ".life", ".life"},    {"", ".life", ".life"},  {"x.RLE", ".life", ".life"},
                                {"a.life.bak", ".life", ".life"}, {"cells", ".life", ".life"}, {"amc", ".life", ".life"}};
    for (const SuffixCase& c : cases) {
        EXPECT_STREQ(pattern_suffix(c.name), c.loaded) << c.name;
        EXPECT_STREQ(saved_suffix(c.name), c.saved) << c.name;
    }
}

TEST(FileNames, SplitDirectory) {
    struct Case {
        const char* path;
        const char* directory;
        const char* base;
    };
    // In "dir/f:x/y" the block begins at the ":", so the later "/" belongs to the block and does
    // not extend the directory. A single letter before ":/" is a drive, but "ab:/g" has two, so
    // its ":" starts a block and leaves "ab" as the base.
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
        // split_directory cuts path down to the directory in place and writes the base to the
        // second buffer, so each case needs its own writable copy.
        char path[name_size], base[name_size];
        std::strcpy(path, c.path);
        split_directory(path, base);
        EXPECT_STREQ(path, c.directory) << c.path;
        EXPECT_STREQ(base, c.base) << c.path;
    }
}

TEST(FileNames, ExpandTilde) {
    char out[name_size];
    // A "~" is expanded only at the start of the name; here it follows a "/" and stays.
    expand_tilde("plain/~x", out);
    EXPECT_STREQ(out, "plain/~x");
    // The pointer leads into storage that later getpw calls may overwrite, so home is used up
    // before root is looked up.
    const char* home = getpwuid(getuid())->pw_dir;
    expand_tilde("~", out);
    EXPECT_EQ(std::string(out), home);
    expand_tilde("~/p/q", out);
    EXPECT_EQ(std::string(out), std::string(home) + "/p/q");
    expand_tilde("~root/x", out);
    EXPECT_EQ(std::string(out), std::string(getpwnam("root")->pw_dir) + "/x");
    message[0] = '\0';
    expand_tilde("~no-such-user-here/x", out);
    // For an unknown user the "~" is dropped and the rest is kept as a plain relative path.
    EXPECT_STREQ(out, "no-such-user-here/x");
    EXPECT_STRNE(message, "") << "an unknown user is reported";
    expand_tilde(("~/" + std::string(400, 'z')).c_str(), out);
    // An expansion that is too long is cut to the buffer, with one byte kept for the terminator.
    EXPECT_EQ(std::strlen(out), static_cast<size_t>(name_size - 1));
}

}  // namespace

namespace {

// Text read as a file is: its header's rule and its name apply, its
// inclusions name files from the current directory, and nothing names it in
// the load script, as no file could replay it.
TEST_F(ReaderTest, TextReadsAsAFileFromTheCurrentDirectory) {
    write_file("part.life", "#P\n**\n");
    const std::string text = "#N from text\n#I part.life 5 0\nx = 1, y = 1, rule = B36/S23\no!\n";
    load_floating_text(text, "clipboard", CellPosition{world_centre, world_centre});
    EXPECT_EQ(pattern_cells(), (Points{{0, 0}, {5, 0}, {6, 0}}));
    EXPECT_STREQ(pattern_name, " from text");
    EXPECT_EQ(format_rule(), "23/36");
    ASSERT_TRUE(incorporate_pattern());
    EXPECT_EQ(script_length(), 0);
    // A file loaded afterwards is recorded again.
    load("part.life");
    ASSERT_TRUE(incorporate_pattern());
    EXPECT_EQ(script_length(), 1);
}

}  // namespace
