// Which cell lies under which pixel of the life window: the scale, the
// origin and the window's size, and the conversions between window pixels
// and world cells at the current scale. Everything that turns a pointer
// into a cell, or a cell into a place on the window, asks here; painting
// the cells is the cell display's business.
#pragma once

#include <cstdint>

#include "engine/universe.h"

// Which cell lies under which pixel of the life window (20 bytes).
struct Viewport {
    int32_t scale;        // zoom exponent -3 ... 7: 2^scale pixels per cell side
    WorldCoord origin_x;  // cell under pixel column 0 of the life window
    WorldCoord origin_y;  // cell under pixel row 0
    int32_t width;        // main window width in pixels (life window is 4 less)
    int32_t height;       // main window height in pixels (life window is 26 less)
};

extern Viewport viewport;

// Scale 1 with the world centre at the top-left corner; the window size is
// kept.
void init_viewport();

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

// The scale made `scale` with the cell under pixel (px, py) of the life
// window kept under it: origin := cell - cells_spanned(offset) at the new
// scale, so that zooming in and out again returns to the same cell.
void zoom_viewport_at(int32_t scale, int32_t px, int32_t py);

// The main window made width x height with the cell at the centre of the
// window kept there: the origin moves by the difference between the old
// and the new half window, in cells of the current scale.
void resize_viewport(int32_t width, int32_t height);

// Cells covered by the main window's width and height.
uint32_t span_columns();
uint32_t span_rows();
