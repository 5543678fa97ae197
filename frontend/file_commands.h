// The keys that put the pattern-file mechanisms to work: loading and
// saving, the load-mode keys, the load script's keys, the pattern's name
// and comments, the listing, and the pattern box keys with the two-click
// selection of the box.
#pragma once

#include "engine/universe.h"
#include "patternfiles/reader.h"

// Tells the user in the input window why a save failed, from the errno the
// writing left: write_failure_text.
void report_write_failure(int error);

// "Floating: NAME -- I incorporates, U discards, buttons move/flip/rotate",
// kept in the input window until the next key.
void announce_floating_pattern(const char* name);

// The load command: commits a floating pattern, asks for the name when
// `name` is empty, anchors the pattern at `position` (or at the cell under
// the pointer when `position` is null) and loads.
void load_pattern(const char* name, const CellPosition* position);

// "l": load_pattern asking for the name, at the cell under the pointer.
void load_pattern_at_pointer();

// The "S" command: while a pattern floats, asks whether to incorporate it
// first; asks for a name, asks before overwriting, saves the universe in
// image_format and says where; a failure shows the system's error text.
void save_universe();

// "G": asks for a number of generations (default 1) and advances the
// pattern on its own, stopping early when X is typed.
void generate_pattern();

// The load-mode keys of the character table.
void incorporate_and_redraw();  // I
void undo_and_clear();          // U: discard the pattern (cells lifted with M go back where they were), redraw
void undo_manipulation();       // u: reload the pattern box file at the box centre
void generate_and_redraw();     // G

// "W": incorporates a floating pattern, asks for a file name and writes the
// script relative to the cell under the pointer when the reply was entered.
void save_load_script();

// "D": discards the script, and the floating pattern if there is one.
void discard_script_and_pattern();

void rename_pattern();      // N
void add_comments();        // A
void view_comments();       // V
void list_pattern_files();  // F

// Two clicks choose the box: true when they chose one. The same cell clicked
// twice chooses no box; Escape abandons the selection and keeps the corners
// of the last box.
// Runs its own event loop.
bool select_box();

// Follows the pointer until a button is pressed (0) or Escape is typed (1);
// the corner is the cell under the pointer. With the outline, the rubber
// band from the start corner is drawn while the pointer moves.
int pick_corner(WorldCoord* corner_x, WorldCoord* corner_y, WorldCoord start_x,
                WorldCoord start_y, bool with_outline);

// The rubber band between two cells, drawn with gc_invert: a second drawing
// removes the first.
void draw_box_outline(WorldCoord corner_x, WorldCoord corner_y, WorldCoord start_x,
                      WorldCoord start_y);

// "M" without the selection: writes the box file, clears the box and floats
// the contents over the box centre. False (nothing cleared) when the file
// could not be written; errno tells why.
bool move_box_contents();

// "T" without the selection: asks "Save to: " and writes the box. True when
// saved or refused; false, with the reason in errno, for a failure to report.
bool save_box();

// The pattern box keys of the character table.
void copy_box_to_file();   // b
void delete_box();         // d
void copy_back_box();      // B
void move_box();           // M
void save_box_to_file();   // T
void random_fill_box();    // *
