// Mouse buttons and dragging in the life window.
#pragma once

// A ButtonPress in `event`.
void handle_button();

// A MotionNotify in `event`.
void handle_motion();

// Draws the cell at the pointer live or dead and sets or clears it.
void draw_cell_at_pointer(bool alive);
