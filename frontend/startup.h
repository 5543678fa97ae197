// The command line, start-up, the start values of every setting, and the
// main event loop of the explorer. Only the process entries and the tests
// need it; the shared screen state is in frontend/screen.h.
#pragma once

#include <cstdio>

#include "frontend/screen.h"

// What the command line asked for (four text pointers, the border width and
// a flag). Texts point into argv.
struct CommandLine {
    const char* geometry;      // "-geometry G" or "=G"; null when none
    const char* pattern_file;  // first argument not beginning with "-"; null when none
    const char* directory;     // "-dir D"; "./patterns/" by default
    const char* display_name;  // "-display S"; null when none
    int border_width;          // "-bw N"; 2 by default
    bool show_usage;           // "-?" seen (examination stopped there)
};

// The explorer: start-up, then the event loop. Returns only for "-?" (0);
// every other end is an exit.
int tamso_main(int argc, char** argv);

// Start-up up to the mapped windows: command line, display, windows, GCs,
// fonts, cursor, start values, the pattern named on the command line.
// Returns false when "-?" printed the usage; fatal failures exit.
bool start_explorer(int argc, char** argv);

// The main event loop; it never returns.
[[noreturn]] void run_event_loop();

// Examines the arguments after argv[0] in order. Unknown options and options
// missing their value are reported on `errors` and ignored.
CommandLine parse_command_line(int argc, char** argv, FILE* errors);

// Gives every setting of the front end and of the other areas the value it
// has at start-up; `directory` becomes the default of the load and listing
// prompts. Needs no display.
void set_start_values(const char* directory);

// Writes `text` unchanged to standard error and exits with status -22.
[[noreturn]] void fatal_error(const char* text);

// A ConfigureNotify of the main window (in `event`): new size, origin shift,
// children moved and resized, redraw.
void handle_resize();

// An exposure of one of the windows.
void handle_expose(WindowRole role);

// One pass of the main loop's idle step (position display, generation,
// period check, countdown, waits).
void idle_step();

// One turn of the main loop: the waiting event if there is one, else the
// idle step. The connection is read every turn while events come, else at
// most every millisecond, so that a fast run pays for it seldom while keys
// and buttons still answer within a few milliseconds.
void main_loop_turn();

// A ClientMessage (in `event`): the window manager's WM_DELETE_WINDOW ends
// the program, asking first when unsaved work would be lost.
void handle_client_message();

// The stop poll of long_work.h: serves every pending key press (true for
// Escape or X) and exposure.
bool stop_key_pressed();

// Hands one event (in `event`) to its handler as the main loop does.
void dispatch_event();
