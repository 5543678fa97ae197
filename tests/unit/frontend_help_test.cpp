// The help screen's text and its layout in columns.

// GoogleTest comes first: the X headers define None, True and False as
// macros, which GoogleTest uses as names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontend/help_screen.h"

namespace {

TEST(HelpText, CommandLinesAlignTheirColonsAndHeadingsAreIndented) {
    int headings = 0, empty = 0, commands = 0;
    for (int i = 0; i < help_line_count; ++i) {
        std::string line = help_lines[i];
        if (line.empty()) {
            ++empty;
        } else if (line.find(':') != std::string::npos) {
            ++commands;
            EXPECT_EQ(line.find(':'), 19u) << line;
            EXPECT_EQ(line.substr(19, 2), ": ") << line;
            EXPECT_NE(line[0], ' ') << line;
        } else if (i == 0) {
            EXPECT_EQ(line, "  T a m s o   H e l p     V   3.52");
        } else {
            ++headings;
            EXPECT_EQ(line[0], ' ') << line;
            EXPECT_NE(line[1], ' ') << line;
        }
    }
    EXPECT_EQ(headings, 5);
    EXPECT_EQ(empty, 10);
    EXPECT_EQ(commands, help_line_count - 1 - headings - empty);
    EXPECT_STREQ(help_lines[help_line_count - 1], "");
    EXPECT_STREQ(help_lines[help_line_count - 2], "Quit               : Q");
}

TEST(HelpText, OnlyLinesWithAColonUseTheTextFont) {
    struct Case {
        int line;  // counted from 1
        bool bold;
    } cases[] = {
        {1, true}, {2, true}, {3, false}, {29, false}, {33, true}, {40, true}, {62, false}, {79, true},
    };
    for (const Case& c : cases) EXPECT_EQ(help_line_is_bold(help_lines[c.line - 1]), c.bold) << c.line;
}

// Rows are 13 pixels apart from y = 27; a column ends when the next row's
// bottom would pass H - 24.
TEST(HelpLayout, ColumnsForTheWindowHeight) {
    struct Case {
        int height;
        int first_column_lines;  // lines in the first column
    } cases[] = {
        {600, 42},
        {1064, 79},   // one column just fits (the empty last line starts none)
        {1063, 77},   // the last two lines move to a second column
        {2000, 79},
    };
    for (const Case& c : cases) {
        HelpLinePosition positions[help_line_count];
        EXPECT_EQ(layout_help(1000, c.height, positions), 1) << c.height;
        for (int i = 0; i < help_line_count; ++i) {
            int column = i < c.first_column_lines ? 0 : 1;
            int row = column == 0 ? i : i - c.first_column_lines;
            EXPECT_EQ(positions[i].x, 10 + 400 * column) << c.height << " line " << i + 1;
            EXPECT_EQ(positions[i].y, 27 + 13 * row) << c.height << " line " << i + 1;
        }
    }
}

TEST(HelpLayout, TooLowForTwoRowsEveryLineOpensAColumn) {
    HelpLinePosition positions[help_line_count];
    layout_help(400 * help_line_count, 60, positions);
    for (int i = 0; i < help_line_count - 1; ++i) {
        EXPECT_EQ(positions[i].x, 10 + 400 * i) << i;
        EXPECT_EQ(positions[i].y, 27) << i;
    }
}

// Columns that would not show whole go to further pages: every line lies
// inside the life window (4 pixels narrower, 26 lower than the main window),
// the pages hold the lines in order, and no page is empty.
TEST(HelpLayout, NarrowWindowsPageTheColumns) {
    struct Case {
        int width, height, pages;
    } cases[] = {
        {640, 400, 3},   // one column of 26 lines a page
        {800, 400, 2},   // two columns a page
        {797, 600, 2},   // the second column misses by a pixel
        {798, 600, 1},
        {300, 200, 8},   // 11 lines a column; a column wider than the window still shows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        HelpLinePosition positions[help_line_count];
        EXPECT_EQ(layout_help(c.width, c.height, positions), c.pages);
        std::vector<int> lines_on_page(c.pages, 0);
        for (int i = 0; i < help_line_count; ++i) {
            const HelpLinePosition& p = positions[i];
            ASSERT_GE(p.page, 0);
            ASSERT_LT(p.page, c.pages);
            ++lines_on_page[p.page];
            if (i > 0) {
                EXPECT_GE(p.page, positions[i - 1].page) << "line " << i + 1;
            }
            if (help_lines[i][0] == '\0') continue;
            EXPECT_LE(p.y + 2, c.height - 26) << "line " << i + 1 << " below the window";
            if (p.x > 10) {
                EXPECT_LE(p.x + 8 * static_cast<int>(std::strlen(help_lines[i])), c.width - 4)
                    << "line " << i + 1 << " beyond the right edge";
            }
        }
        for (int n : lines_on_page) EXPECT_GT(n, 0);
    }
}

// A heading stands above the lines it heads: it never ends a column while
// the next line opens another, unless it is a column's only line.
TEST(HelpLayout, NoHeadingIsLeftAloneAtTheFootOfAColumn) {
    const int sizes[][2] = {{300, 200}, {640, 400}, {640, 300}, {800, 250}, {1000, 480}, {1000, 560}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1]);
        HelpLinePosition positions[help_line_count];
        layout_help(size[0], size[1], positions);
        for (int i = 1; i + 1 < help_line_count; ++i) {
            const char* line = help_lines[i];
            if (line[0] == '\0' || !help_line_is_bold(line)) continue;
            const HelpLinePosition &here = positions[i], &next = positions[i + 1];
            const bool column_ends = next.page != here.page || next.x != here.x;
            const bool column_starts = positions[i - 1].page != here.page || positions[i - 1].x != here.x;
            EXPECT_FALSE(column_ends && !column_starts) << "alone at a column's foot: " << line;
        }
    }
}

}  // namespace
