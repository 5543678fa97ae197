// The viewport that maps cells onto the life window at eleven zoom scales,
// the incremental drawing of the universe and of the floating pattern, and
// the position display in the coordinate window.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

#include "engine/universe.h"
#include "frontend/screen.h"

// Which cell lies under which pixel of the life window (20 bytes).
struct Viewport {
    int32_t scale;        // zoom exponent -3 ... 7: 2^scale pixels per cell side
    WorldCoord origin_x;  // cell under pixel column 0 of the life window
    WorldCoord origin_y;  // cell under pixel row 0
    int32_t width;        // main window width in pixels (life window is 4 less)
    int32_t height;       // main window height in pixels (life window is 26 less)
};

extern Viewport viewport;

constexpr int min_scale = -3;
constexpr int max_scale = 7;

// The number of cells spanned by `pixels` pixels at the current scale:
// (pixels * 8) >> (scale + 3), an arithmetic shift.
int32_t cells_spanned(int32_t pixels);

// Window pixel to world cell: origin + cells_spanned(pixel), modulo 2^32.
WorldCoord window_to_world_x(int32_t px);
WorldCoord window_to_world_y(int32_t py);

// World cell to window pixel, kept to 16 bits as X point fields keep it.
int16_t world_to_window_x(WorldCoord x);
int16_t world_to_window_y(WorldCoord y);

// Cells covered by the main window's width and height.
uint32_t span_columns();
uint32_t span_rows();

// Whether a box with this origin may show any cell in the window (margins of
// 8 cells on every side).
bool box_visible(WorldCoord x, WorldCoord y);

// Point and rectangle batches of one draw_boxes call. The thresholds leave
// room for one more box: points are flushed at 4000 (a box adds at most 63
// more), rectangles after 64 boxes of at most 64 cells each.
constexpr int point_batch_size = 4063;
constexpr int rect_batch_size = 4096;
constexpr int point_flush_threshold = 4000;
constexpr int boxes_per_rect_flush = 64;

// About 96 KiB: two point arrays of 4 bytes an element, two rectangle arrays
// of 8, and the four fill counts.
struct CellBatches {
    XPoint on_points[point_batch_size];
    XPoint off_points[point_batch_size];
    XRectangle on_rects[rect_batch_size];
    XRectangle off_rects[rect_batch_size];
    int on_point_count;
    int off_point_count;
    int on_rect_count;
    int off_rect_count;
};

extern CellBatches cell_batches;

// The GC that erases in the current draw_boxes call: gc_cell while Running
// with representation 2, else gc_erase.
extern GC off_gc;

void empty_batches();
void flush_points();
void flush_rects();

// One row of changed cells into the batches: bit i of `row` and `prev` is
// column x + i of row y.
void draw_row(uint8_t row, WorldCoord x, WorldCoord y, uint8_t prev);

// The changed cells of a universe box, rows combined by OR at negative scales.
void draw_box(const Box* box);

// The same for a box of the floating pattern, placed through its
// PlacementTransform.
void draw_pattern_box(const Box* box);

// Row `row` of the box as a byte (bit i = column i); `live` selects the live
// or the previous words.
uint8_t box_row(const Box* box, int row, bool live);

// Status line, then the changed cells of the universe and of the pattern,
// the pattern's anchor mark, XFlush.
void draw_boxes();

// Grid if on, forget every box's previous state, draw_boxes. Does not clear.
void redraw_screen();

// (w * h) >> (7 - viewport.scale) random cells scattered over the w x h
// rectangle whose top-left cell is (x, y), then draw_boxes.
void random_fill(WorldCoord x, WorldCoord y, uint32_t w, uint32_t h);

// Clears the life window, then redraw_screen.
void clear_and_redraw();

// Load mode is on while the floating pattern has boxes.
bool load_mode_on();

// One line of text in the life window, with gc_text at baseline y.
void draw_life_text(int x, int y, const char* text);

// Formats the status line into `message` and draws it in the input window.
void show_status();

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
