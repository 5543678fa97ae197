// The incremental drawing of the universe and of the floating pattern onto
// the life window through the viewport, and the position display in the
// coordinate window.
#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <cstdint>

#include "engine/universe.h"
#include "frontend/screen.h"
#include "frontend/viewport.h"

// Whether a box with this origin may show any cell in the window (margins of
// 8 cells on every side).
bool box_visible(WorldCoord x, WorldCoord y);

// Row `row` of the box as a byte (bit i = column i); `live` selects the live
// or the previous words.
uint8_t box_row(Box box, int row, bool live);

// Status line, then the changed cells of the universe and of the pattern
// into the picture (in the normal representation every box that differs
// from what the picture shows of it, in the others the last step's
// changes), the changed bands of it to the window, the pattern's anchor
// mark over it (once), XFlush.
void draw_boxes();

// draw_boxes for a generation of the main loop, at a human pace: the status
// line and the position display at most every 20 ms; while a run is
// watched, a server still drawing the last picture is not sent this one,
// and in the normal representation a generation that comes within 20 ms of
// the last picture, or while the server still draws it, is not painted at
// all (the next picture shows every change since the last, however many
// steps went by). What is left waits for a later generation or
// show_waiting_picture, so that the run goes on at the step's pace and the
// window shows the newest generation the server and the screen keep up with.
void draw_generation();

// Shows the status line and paints and sends the picture that
// draw_generation left waiting, if any: before anything else is drawn or
// done, and when the run pauses or stops.
void show_waiting_picture();

// The grid if on, every box's previous state forgotten, draw_boxes, over
// the picture as it stands (what a trace has lit stays lit); the whole
// picture goes to the window, over whatever was drawn there. Callers that
// want a clean window call clear_life_window first.
void redraw_screen();

// The picture fitted to the life window's size (a new one starts dark).
void fit_picture();

// The picture dark and the life window cleared; what is drawn next starts
// from nothing.
void clear_life_window();

// (w * h) >> (7 - viewport.scale) random cells scattered over the w x h
// rectangle whose top-left cell is (x, y), then draw_boxes. False, with
// nothing changed, when the store has no room for the boxes they may need.
bool random_fill(WorldCoord x, WorldCoord y, uint32_t w, uint32_t h);

// Clears the life window, then redraw_screen.
void clear_and_redraw();

// Load mode is on while the floating pattern has boxes.
bool load_mode_on();

// One line of text in the life window, with gc_text at baseline y: the
// whole text, or its first `length` characters.
void draw_life_text(int x, int y, const char* text);
void draw_life_text(int x, int y, const char* text, size_t length);
// The same in gc_bold, for headings.
void draw_life_heading(int x, int y, const char* text);
// While a text screen covers the cells (redraw_on_expose is 0) the lines
// drawn are kept until the life window is cleared: an exposure draws them
// again with repaint_life_text.
void repaint_life_text();

// Formats the status line into `message` and draws it in the input window.
void show_status();

// One cell set or cleared by the mouse, into the picture and at once to the
// window: a point at scales 0 and below, the square at (px, py) above.
void draw_cell_point(int px, int py, bool alive);
void draw_cell_square(int px, int py, bool alive);
void draw_grid();
void draw_pattern_origin(int px, int py);

// Rewrites the coordinate window when the cell under the pointer or the
// scale changed, or when it is stale (exposed, uncovered, forced).
void show_position();

// Characters of the position text the coordinate window shows whole (one
// text at x = 2, 8 pixels a character).
constexpr int position_text_length = (coord_window_width - 2) / 8;

// Formats the position text "(x,y) S=s" into `text` (at least 50 bytes), at
// most position_text_length characters.
void format_position(char* text, long x, long y, long scale);
