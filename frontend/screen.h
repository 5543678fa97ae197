// The shared state of the screen: the display with its windows, graphics
// contexts and fonts, the latest event with the pointer and key it carried,
// the run control, the markers and the coordinate origin, and the display
// toggles. Every part of the program that draws or reads input reaches the
// screen through these; they hold no behaviour of their own.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>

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

// The distance between two lines of text in the 8x13 fonts.
constexpr int line_pitch = 13;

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
extern int32_t shown_scale;        // and the scale written with them
extern bool position_stale;        // the coordinate window must be written again
extern int position_on;            // position display on (command p)
extern int show_grid;              // grid drawn (command L)
extern int representation;         // 0 keep traces, 1 normal, 2 changes only while Running
extern char image_format;          // one of A R D P M X, or 0 for the writer's choice
extern int redraw_on_expose;       // 0 while a text screen fills the life window
// Texts that only tell how work is getting on (a load's and the generator's
// progress, the status line) are shown; the batch runner's -q clears it.
// Reports and questions are shown whatever it says.
extern bool progress_shown;

constexpr int message_size = 256;  // at most 255 characters

constexpr int coord_window_width = 160;  // pixels, inside its border

// What the input window shows: a message, the status line, or a prompt
// followed by the reply being typed. Only the line editor and the status
// line write it.
extern char message[message_size];

extern XEvent event;          // every event is received here, by every loop
extern int32_t pointer_x;     // x, y of the latest key, button or motion event
extern int32_t pointer_y;
extern char key_text[16];     // text of the latest key press
extern KeySym key_symbol;     // key symbol of the latest key press

// `delay` <- milliseconds.
void set_speed(unsigned milliseconds);

// Every setting above at its start-up value: stopped, no count, no delay,
// the origin and the markers on the world centre, position display on, grid
// off, normal representation, format M, no key seen yet.
void init_screen_settings();

// Held while a text screen (help, comments, a listing, command output)
// fills the life window, so that an exposure does not paint the cells over
// the text: redraw_on_expose is 0 while it lives and gets its old value back
// after.
struct TextScreenGuard {
    TextScreenGuard() : kept(redraw_on_expose) { redraw_on_expose = 0; }
    ~TextScreenGuard() { redraw_on_expose = kept; }
    TextScreenGuard(const TextScreenGuard&) = delete;
    TextScreenGuard& operator=(const TextScreenGuard&) = delete;
    int kept;
};

// Which of the four windows an event came to.
enum WindowRole { MainWindow, InputWindow, LifeWindow, CoordWindow, OtherWindow };
WindowRole window_role(Window w);
