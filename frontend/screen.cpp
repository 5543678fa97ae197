// The shared screen state and its two small helpers.
#include "frontend/screen.h"

// Defines the state that drawing, input and the event loop share. The X handles start out null and
// are filled in only after init_screen_settings has run, so that function must not make X calls.
Display* display;
Window main_window;
Window life_window;
Window input_window;
Window coord_window;
GC gc_erase;
GC gc_text;
GC gc_bold;
GC gc_cell;
GC gc_invert;
XFontStruct* text_font;
XFontStruct* bold_font;

RunState run_state = Stopped;
uint32_t generations_to_run;
uint32_t generations_left;
Delay delay;

WorldCoord coord_origin_x = world_centre;
WorldCoord coord_origin_y = world_centre;
WorldCoord marker_x[4];
WorldCoord marker_y[4];
int32_t shown_x = INT32_MIN;
int32_t shown_y = INT32_MIN;
int32_t shown_scale;
bool position_stale = true;
bool progress_shown = true;
int position_on = 1;
int show_grid;
int representation = 1;
char image_format = 'M';
int redraw_on_expose = 1;

char message[message_size];

XEvent event;
int32_t pointer_x;
int32_t pointer_y;
char key_text[16];
KeySym key_symbol;

// 1500 ms becomes 1 s and 500000 us; the remainder keeps the microseconds below one million, as
// select() requires.
void set_speed(unsigned milliseconds) {
    delay.seconds = static_cast<int32_t>(milliseconds / 1000);
    delay.microseconds = static_cast<int32_t>(milliseconds % 1000 * 1000);
}

WindowRole window_role(Window w) {
    if (w == main_window) return MainWindow;
    if (w == input_window) return InputWindow;
    if (w == life_window) return LifeWindow;
    if (w == coord_window) return CoordWindow;
    return OtherWindow;
}

void init_screen_settings() {
    run_state = Stopped;
    generations_to_run = 0;
    generations_left = 0;
    set_speed(0);
    coord_origin_x = coord_origin_y = world_centre;
    for (int i = 0; i < 4; ++i) {
        marker_x[i] = coord_origin_x;
        marker_y[i] = coord_origin_y;
    }
    shown_x = shown_y = INT32_MIN;
    position_stale = true;
    position_on = 1;
    show_grid = 0;
    representation = 1;
    image_format = 'M';
    redraw_on_expose = 1;
    progress_shown = true;
    pointer_x = pointer_y = 0;
    key_text[0] = 0;
}
