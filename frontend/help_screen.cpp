// The help screen: the command list in columns in the life window, kept
// until Return is typed in the input window.
#include "frontend/help_screen.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <algorithm>
#include <cstring>

#include "frontend/cell_display.h"
#include "frontend/input_line.h"
#include "frontend/screen.h"

const char* const help_lines[help_line_count] = {
    "  T a m s o   H e l p     V   3.52",
    "",
    "Move up            : 8, Up Arrow",
    "Move down          : 2, Down Arrow",
    "Move right         : 6, Right Arrow",
    "Move left          : 4, Left Arrow",
    "Move ul            : 7",
    "Move ur            : 9",
    "Move dl            : 1",
    "Move dr            : 3",
    "Center average     : 5",
    "Center median      : 0",
    "Center on cursor   : Button 2 ('.' in Load Mode)",
    "Zoom in            : =,+, Wheel up",
    "Zoom out           : -, Wheel down",
    "",
    "Generate on/off    : g",
    "One generation     : o, Tab",
    "No of generations  : n",
    "Trace period       : t",
    "Run benchmark      : @",
    "Jump ahead         : j",
    "Hide               : h",
    "",
    "Cell count on/off  : c",
    "Change count on/off: $",
    "Position on/off    : p",
    "Grid on/off        : L",
    "Toggle representati: ~",
    "New rules          : R",
    "Shell command      : !",
    "",
    " File Commands",
    "Load               : l",
    "Save (raw pattern) : S",
    "List lifefiles     : F",
    "Change patternname : N",
    "Add/View Comments  : A/V",
    "Select imageformat : i (A R D P M X)",
    " Load Script Commands",
    "Write to file      : W",
    "Discard            : D",
    "",
    "Clear              : C",
    "Draw               : Button 1 (Not in Load Mode)",
    "Delete             : Button 3 (Not in Load Mode)",
    "Randomize          : %",
    "Seed random        : ^",
    "Reset origin       : O",
    "Set marker         : ( ) { }",
    "Jump marker        : < > [ ]",
    "Jump to  (x,y)     : J",
    "Show x/y-min/max   : a",
    "",
    " Copy and Paste Patterns",
    "Select pattern box : b",
    "Delete pattern     : d",
    "Copy back pattern  : B",
    "Move pattern       : M",
    "Save pattern       : T",
    "Random pattern     : *",
    "Abort operation    : Escape",
    "Copy to clipboard  : Ctrl+C (box, else all)",
    "Paste (float it)   : Ctrl+V",
    "",
    " Manipulating Loaded Patterns (Load Mode)",
    "Move, Flip, Rotate : Buttons 1,2,3",
    "Generate           : G",
    "Undo & Clear       : U",
    "Undo manipulation  : u",
    "Incorporate        : I",
    "",
    " Speed Control",
    "Fast, Medium, Slow : f,m,s",
    "",
    "Redraw screen      : r, Return",
    "Help               : ?, Help Key",
    "Quit               : Q",
    "",
};

namespace {

constexpr int column_pitch = 400;
constexpr int first_column_x = 10;
constexpr int first_row = 2;

// Empty lines at the end start no column (nor page) of their own.
bool only_empty_lines_after(int i) {
    for (int k = i + 1; k < help_line_count; ++k)
        if (help_lines[k][0] != '\0') return false;
    return true;
}

// The widest line, in pixels of the 8-pixel font.
int widest_help_line() {
    size_t widest = 0;
    for (const char* line : help_lines) widest = std::max(widest, strlen(line));
    return static_cast<int>(widest) * 8;
}

}  // namespace

int layout_help(int window_width, int window_height, HelpLinePosition positions[help_line_count]) {
    // The life window is 4 pixels narrower than the main window.
    const int right_edge = window_width - 4;
    const int widest = widest_help_line();
    int page = 0, x = first_column_x, row = first_row;
    // The input window takes the bottom 24 pixels of the main window.
    auto column_ends_after = [&](int r) { return line_pitch * (r + 2) > window_height - 24; };
    auto next_column = [&] {
        x += column_pitch;
        row = first_row;
        if (x + widest > right_edge) {
            ++page;
            x = first_column_x;
        }
    };
    for (int i = 0; i < help_line_count; ++i) {
        // A heading stands above its group, never alone at a column's foot.
        if (i > 0 && help_line_is_bold(help_lines[i]) && help_lines[i][0] != '\0' && row > first_row &&
            column_ends_after(row))
            next_column();
        positions[i] = {page, x, line_pitch * row + 1};
        if (column_ends_after(row) && !only_empty_lines_after(i)) next_column();
        else ++row;
    }
    return page + 1;
}

// A heading given a colon would lose its bold font.
bool help_line_is_bold(const char* line) { return strchr(line, ':') == nullptr; }

void show_help() {
    HelpLinePosition positions[help_line_count];
    int pages = layout_help(viewport.width, viewport.height, positions);
    {
        // An exposure paints the text again, not the cells.
        TextScreenGuard text_screen;
        for (int page = 0; page < pages; ++page) {
            clear_life_window();
            for (int i = 0; i < help_line_count; ++i) {
                if (positions[i].page != page) continue;
                const char* line = help_lines[i];
                if (help_line_is_bold(line)) draw_life_heading(positions[i].x, positions[i].y, line);
                else draw_life_text(positions[i].x, positions[i].y, line);
            }
            if (!prompt_line("Hit   R e t u r n   to continue")) break;
        }
    }
    clear_and_redraw();
}
