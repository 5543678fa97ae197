// Mouse buttons and dragging in the life window.
#pragma once

// A ButtonPress in `event`: buttons 1-3 draw, centre, erase, or move, flip
// and rotate a floating pattern; the wheel (buttons 4 and 5) zooms in and
// out.
void handle_button();

// A MotionNotify in `event`: with button 1 or 3 held, draws or erases every
// cell on the line from where the drag last stood, as far as it lies in the
// life window.
void handle_motion();

// Draws the cell at the pointer live or dead and sets or clears it.
void draw_cell_at_pointer(bool alive);
