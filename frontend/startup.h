// Start-up, windows and the main event loop of the explorer, and every
// front-end setting shared by the commands, the mouse, the display and the
// input line.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdio>

#include "engine/universe.h"

// The run control of the automaton.
enum RunState {
    Stopped = 0,  // no generations; the idle step waits 100 ms
    Hidden = 1,   // a generation at every idle step, only the status line drawn
    Running = 2,  // a generation at every idle step, drawn, then `delay`
};

// The wait after each generation while Running: whole seconds plus
// microseconds, two 32-bit integers (8 bytes).
struct Delay {
    int32_t seconds;
    int32_t microseconds;
};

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

// The four windows; the life, coordinate and input windows are children of
// the main window.
extern Display* display;
extern Window main_window;
extern Window life_window;
extern Window input_window;
extern Window coord_window;

// The five graphics contexts, created in this order.
extern GC gc_erase;   // black on black: dead cells
extern GC gc_text;    // white on black, "8x13": every text
extern GC gc_bold;    // white on black, "8x13bold": help headings
extern GC gc_cell;    // white on black: live cells and the grid
extern GC gc_invert;  // GXinvert: rubber band and the pattern anchor mark

extern XFontStruct* text_font;  // "8x13"
extern XFontStruct* bold_font;  // "8x13bold"

extern RunState run_state;
extern uint32_t generations_to_run;  // generations a run performs, 0 = unlimited
extern uint32_t generations_left;    // countdown of the current run, 0 = not counting
extern Delay delay;                  // set by set_speed

extern WorldCoord coord_origin_x;  // the cell shown as (0,0)
extern WorldCoord coord_origin_y;
extern WorldCoord marker_x[4];     // markers set by ( ) { }
extern WorldCoord marker_y[4];
extern int32_t shown_x;            // last coordinates written by the position display
extern int32_t shown_y;
extern int position_on;            // position display on (command p)
extern int show_grid;              // grid drawn (command L)
extern int representation;         // 0 keep traces, 1 normal, 2 changes only while Running
extern char image_format;          // one of A R D P M, or 0 for the writer's choice
extern int redraw_on_expose;       // 0 while a text screen fills the life window

extern XEvent event;          // every event is received here, by every loop
extern int32_t pointer_x;     // x, y of the latest key, button or motion event
extern int32_t pointer_y;
extern char key_text[16];     // text of the latest key press
extern KeySym key_symbol;     // key symbol of the latest key press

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

// main_window 0, input_window 1, life_window 2, coord_window 3, other -1.
int window_index(Window w);

// A ConfigureNotify of the main window (in `event`): new size, origin shift,
// children moved and resized, redraw.
void handle_resize();

// Keeps the input window's text (what the start-up load said) so that the
// repaints after the windows are mapped, exposures and resizes, show it
// again, until the user first presses a key or a button.
void keep_start_up_message();
void show_start_up_message_again();
void forget_start_up_message();

// An exposure of the window with this index.
void handle_expose(int index);

// `delay` <- milliseconds.
void set_speed(unsigned milliseconds);

// One pass of the main loop's idle step (position display, generation,
// period check, countdown, waits).
void idle_step();

// Hands one event (in `event`) to its handler as the main loop does.
void dispatch_event();
