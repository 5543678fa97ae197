// The help screen: every command listed in the life window in columns,
// shown until Return is typed.
#pragma once

constexpr int help_line_count = 79;

// The help text in order. Command lines hold a 19-character label, a colon
// and the keys; headings begin with one blank, the title with two.
extern const char* const help_lines[help_line_count];

// Where a help line's text starts: the page it is shown on (0 first), x and
// the baseline y in the life window.
struct HelpLinePosition {
    int page;
    int x;
    int y;
};

// Places the lines in 13-pixel rows from y = 27, starting a new column
// 400 pixels further right when the next row would pass the bottom of a
// main window `window_height` pixels high, and a new page when the column
// would not fit whole into the life window of a main window `window_width`
// pixels wide (every page holds one column at least). Returns the number of
// pages.
int layout_help(int window_width, int window_height, HelpLinePosition positions[help_line_count]);

// Lines holding a colon are drawn in the text font, the others (title,
// headings, empty lines) in the bold font.
bool help_line_is_bold(const char* line);

// Shows the help a page at a time, waiting for Return after each (Escape
// ends it), then restores the cells.
void show_help();
