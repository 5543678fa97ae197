// The pattern box: a rectangle of the universe chosen with two clicks, whose
// contents are deleted, saved, randomised, or copied and moved through the
// pattern-box file.
#pragma once

#include <cstdint>

#include "engine/universe.h"

// Corners of the last selected box, inclusive. The box runs right from x1
// to x2 and down from y1 to y2, round the world's edge where x2 < x1 or
// y2 < y1. Equal corners mean no box was chosen.
extern WorldCoord box_x1;
extern WorldCoord box_y1;
extern WorldCoord box_x2;
extern WorldCoord box_y2;

// The pattern-box file in the current directory, and the name it is loaded by.
extern const char* const box_file_name;   // ".boxcontents.life"
extern const char* const box_load_name;   // ".boxcontents"

// A selection whose corner differences multiply to more than this shows
// "Please wait ..." while the command works.
constexpr uint32_t wait_message_area = 10000;

// Every corner 0: no box chosen.
void init_pattern_box();

bool box_chosen();
WorldCoord box_centre_x();
WorldCoord box_centre_y();

// The box between two clicked cells: along each axis the shorter way round
// the world from one to the other (the one the user saw drawn).
void set_box_from_clicks(WorldCoord x1, WorldCoord y1, WorldCoord x2, WorldCoord y2);
// The same ordering for one axis: `low` the cell where the shorter arc
// between a and b begins, `high` where it ends.
void order_box_axis(WorldCoord a, WorldCoord b, WorldCoord* low, WorldCoord* high);
bool box_needs_wait_message();

// The work of the box commands once a box is chosen.
void clear_box_cells();  // every live cell of the box dies
// Writes the box in `format` ('B' or 'b') to `name`. False when the file
// could not be written, with the reason in errno.
bool write_box_file(const char* name, char format);

// "*" without the selection: random cells in the box less its last column
// and row; nothing when no box is chosen. False, with nothing changed,
// when the store has no room for them.
bool fill_box_at_random();
// The answer to "Save to: " as a file name: cut at its first control or
// non-ASCII byte and to 98 characters, with the default suffix. `out` holds
// 256 bytes.
void box_save_name(const char* reply, char* out);

