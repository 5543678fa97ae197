// The help screen's text and its layout in columns.

// GoogleTest comes first: the X headers define None, True and False as
// macros, which GoogleTest uses as names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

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
    EXPECT_STREQ(help_lines[76], "");
    EXPECT_STREQ(help_lines[75], "Quit               : Q");
}

TEST(HelpText, OnlyLinesWithAColonUseTheTextFont) {
    struct Case {
        int line;  // counted from 1
        bool bold;
    } cases[] = {
        {1, true}, {2, true}, {3, false}, {29, false}, {33, true}, {40, true}, {62, false}, {77, true},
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
        {1051, 77},   // one column just fits
        {1050, 76},   // the last line moves to a second column
        {2000, 77},
    };
    for (const Case& c : cases) {
        HelpLinePosition positions[help_line_count];
        layout_help(c.height, positions);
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
    layout_help(60, positions);
    for (int i = 0; i < help_line_count; ++i) {
        EXPECT_EQ(positions[i].x, 10 + 400 * i) << i;
        EXPECT_EQ(positions[i].y, 27) << i;
    }
}

}  // namespace
