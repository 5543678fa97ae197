// The pattern box: a rectangle of the universe chosen with two clicks, whose
// contents are deleted, saved, randomised, or copied and moved through the
// pattern-box file.
#pragma once

#include <cstdint>

#include "engine/universe.h"

// Corners of the last selected box, inclusive; x1 <= x2 and y1 <= y2 after a
// completed selection. Equal corners mean no box was chosen.
extern WorldCoord box_x1;
extern WorldCoord box_y1;
extern WorldCoord box_x2;
extern WorldCoord box_y2;

// The pattern-box file in the current directory, and the name it is loaded by.
extern const char* const box_file_name;   // ".boxcontents.life"
extern const char* const box_load_name;   // ".boxcontents"

// A box 512 or more columns wide is cut to 511 columns before it is written.
constexpr uint32_t max_box_span = 511;
// A selection whose corner differences multiply to more than this shows
// "Please wait ..." while the command works.
constexpr uint32_t wait_message_area = 10000;

bool box_chosen();
WorldCoord box_centre_x();
WorldCoord box_centre_y();

// Swaps the corners so that x1 <= x2 and y1 <= y2.
void order_box_corners();
// The width limit; changes box_x2.
void apply_width_limit();
bool box_needs_wait_message();

// Two clicks choose the box; Escape aborts and leaves no box. Runs its own
// event loop.
void select_box();

// Follows the pointer until a button is pressed (0) or Escape is typed (1);
// the corner is the cell under the pointer. With the outline, the rubber
// band from the start corner is drawn while the pointer moves.
int pick_corner(WorldCoord* corner_x, WorldCoord* corner_y, WorldCoord start_x,
                WorldCoord start_y, bool with_outline);

// The rubber band between two cells, drawn with gc_invert: a second drawing
// removes the first.
void draw_box_outline(WorldCoord corner_x, WorldCoord corner_y, WorldCoord start_x,
                      WorldCoord start_y);

// The work of the box commands once a box is chosen.
void clear_box_cells();  // every live cell of the box dies
// Writes the box in `format` ('B' or 'b') to `name`. 0 on success, else the
// error number of the failed open, write or close.
int write_box_file(const char* name, char format);
// "M" without the selection: writes the box file, clears the box and floats
// the contents over the box centre. False (nothing cleared) when the file
// could not be written; errno tells why.
bool move_box_contents();

// "*" without the selection: random cells in the box less its last column
// and row; nothing when no box is chosen.
void fill_box_at_random();
// "T" without the selection: asks "Save to: " and writes the box. 0 when
// saved or refused, else the error number to report.
int save_box();
// The answer to "Save to: " as a file name: cut at its first control or
// non-ASCII byte and to 98 characters, with the default suffix. `out` holds
// 256 bytes.
void box_save_name(const char* reply, char* out);

// The keys of the character table.
void copy_box_to_file();   // b
void delete_box();         // d
void copy_back_box();      // B
void move_box();           // M
void save_box_to_file();   // T
void random_fill_box();    // *
