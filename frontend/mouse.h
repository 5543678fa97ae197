// Mouse buttons and dragging in the life window, and the position display in
// the coordinate window.
#pragma once

// A ButtonPress in `event`.
void handle_button();

// A MotionNotify in `event`.
void handle_motion();

// Refreshes the coordinate window when the cell under the pointer changed.
void show_position();

// Formats the position text "(x,y) S=s" into `text` (at least 50 bytes).
void format_position(char* text, long x, long y, long scale);

// Draws the cell at the pointer live or dead and sets or clears it.
void draw_cell_at_pointer(bool alive);
