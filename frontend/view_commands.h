// Commands that move, zoom and centre the view, the markers and the
// coordinate origin, the bounding box, and the display toggles.
#pragma once

// Moves the view by a quarter of the main window per step: dx and dy are
// -1, 0 or 1 (screen directions, y downward). Clears and redraws.
void move_view(int dx, int dy);

// The directions of the view keys, y downward.
enum ViewDirection { North, South, West, East, NorthWest, NorthEast, SouthWest, SouthEast };

// The view keys: move_view toward a ViewDirection.
void move_view_toward(int direction);

// + and -: zoom keeping the cell under the pointer; nothing at the limits.
void zoom_in();
void zoom_out();

// .: the cell under the pointer becomes the centre of the view.
void center_on_pointer();

// Keys 5 and 0: centre on the mean, or the per-axis median, of the origins
// of the boxes that are alive.
void center_on_average();
void center_on_median();

// ( ) { } and < > [ ]: markers 0 ... 3.
void set_marker(int index);
void jump_to_marker(int index);

// O: the cell under the pointer becomes the coordinate origin.
void set_coord_origin();

// J: asks for "x,y" and puts that cell (counted from the coordinate origin)
// under the pointer. apply_jump_reply returns false (and does nothing) when
// the reply holds no "x,y".
void ask_jump();
bool apply_jump_reply(const char* reply);

// a: the smallest rectangle on the wrapping world holding every live cell
// into the pattern box corners (x2 lies before x1 when it crosses the
// world's edge); false, the corners meaningless, with no live cell.
// show_bounding_box is the whole command with its message.
bool find_bounding_box();
void show_bounding_box();

// r, carriage return and the Return key: refresh the position display and
// redraw without clearing.
void redraw_in_place();

void toggle_grid();            // L
void cycle_representation();   // ~: 1 -> 2 -> 0 -> 1
void toggle_position();        // p
void toggle_cell_count();      // c
void toggle_change_count();    // $
