// The pattern file writer: the live cells of the universe, or of a rectangle
// of it, in one of five formats, plus the two pictures of the pattern box;
// and the "S" command that saves the whole universe.
#pragma once

#include <cstdio>
#include <string>

#include "engine/universe.h"

// Format letters: 'A' absolute list, 'R' relative list, 'D' delta list,
// 'P' picture, 'M' run-length, 'X' the standard run-length text other Life
// programs exchange, 0 for the automatic choice of 'P' or 'D', 'B' a picture
// centred on its own cells, 'b' a picture centred on the region.
constexpr char save_formats[] = "ARDPMX";
constexpr char standard_run_length_format = 'X';

// The bounds of the live cells inside x1..x2, y1..y2 (inclusive, unsigned)
// on the wrapping world: on each axis the shortest arc that holds them all,
// from its first position (xmin, ymin) to its last (xmax, ymax), which lies
// before the first when the arc crosses the world's edge. `cells` counts
// the cells; 0 when there are none, and the bounds then mean nothing.
struct CellBounds {
    WorldCoord xmin, ymin, xmax, ymax;
    uint32_t cells;
};
CellBounds live_cell_bounds(WorldCoord x1, WorldCoord y1, WorldCoord x2, WorldCoord y2);

// Writes the header, the rule line and the cells inside x1..x2, y1..y2
// (inclusive, unsigned) into a file opened for writing; the caller closes it.
// False when a write failed or the run-length box array could not be
// allocated (ENOMEM); errno tells why.
bool save_pattern(FILE* file, char format, WorldCoord x1, WorldCoord y1,
                  WorldCoord x2, WorldCoord y2);

// The cells inside x1..x2, y1..y2 as standard run-length text: a "#N" line
// when the pattern has a name, its "#C" comments, the header
// "x = W, y = H, rule = B3/S23" in the current rule, data lines of at most
// 70 characters, "!" at the end. The top-left cell of the live cells' bounds
// is the text's first cell. False (ENOMEM) when memory ran out.
bool standard_run_length_text(WorldCoord x1, WorldCoord y1, WorldCoord x2, WorldCoord y2,
                              std::string* text);

// Writes the universe to `name` in `format` and closes the file, replacing
// an old file only once the whole pattern is written. False when it could
// not, with the reason in errno.
bool save_universe_to(const char* name, char format);

// What the user is told when a save failed with `error` (an errno value):
// the system's error text, "Insufficient memory: Can't save configuration "
// when memory ran out, or "Can't save to a pipe, a socket or another
// special file" for a target that is none to save to.
const char* write_failure_text(int error);
