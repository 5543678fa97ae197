// Load mode: the floating LoadedPattern is moved, flipped, rotated and run on
// its own before incorporate_pattern writes its cells into the universe.
#pragma once

#include <cstdint>

#include "engine/universe.h"

// Buttons 1, 2 and 3 in the life window while load mode is on. They act on
// the pointer position of the current event, then clear and redraw.
void move_pattern();    // the anchor goes to the cell under the pointer
void flip_pattern();    // mirrored top to bottom about the anchor's row
void rotate_pattern();  // a quarter turn clockwise about the anchor

// The matrix changes alone: rotation multiplies from the left by
// [[0, -1], [1, 0]], the flip negates the second row.
void rotate_placement(PlacementTransform* placement);
void flip_placement(PlacementTransform* placement);

// Where the pattern cell (px, py) lands through the placement.
WorldCoord transform_x(const PlacementTransform& placement, WorldCoord px, WorldCoord py);
WorldCoord transform_y(const PlacementTransform& placement, WorldCoord px, WorldCoord py);

// Records the load in the load script, sets the pattern's live cells in the
// universe through its placement and returns the pattern's boxes to the
// heap. Nothing happens when no pattern floats. False, with "Insufficient
// memory" shown, when the universe cannot get the room: the pattern then
// still floats, the universe and the script as they were.
[[nodiscard]] bool incorporate_pattern();

// Drops the pattern without writing or recording it.
void discard_pattern();

// Sets the pattern's live cells in the universe through `placement` and
// returns its boxes to the heap, recording nothing: cells lifted out of the
// universe go back. Nothing happens when no pattern floats. False as for
// incorporate_pattern.
[[nodiscard]] bool put_pattern_back(const PlacementTransform& placement);

// A file loaded into an empty universe begins a new construction: the
// pattern name starts afresh. Loads into a populated universe append to it.
void restart_name_if_universe_empty();

// The count a reply asks for: a leading decimal integer, else 1; one
// beyond 32 bits is the nearest 32-bit count.
int32_t read_generate_count(const char* reply);
// Advances the pattern `count` generations (none when count <= 0), with the
// progress message every 100 and the halt key after each one.
void advance_pattern(int32_t count);

