// Commands that move, zoom and centre the view, the markers and the
// coordinate origin, the bounding box, and the display toggles.
#include "frontend/view_commands.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include "engine/generation.h"
#include "engine/universe.h"
#include "frontend/cell_display.h"
#include "frontend/input_line.h"
#include "frontend/screen.h"
#include "frontend/viewport.h"
#include "patternfiles/number_text.h"
#include "patternfiles/pattern_box.h"
#include "patternfiles/writer.h"

namespace {

// The next idle step rewrites the coordinate window even when the cell under
// the pointer shows the same numbers.
void force_position_refresh() { position_stale = true; }

// The sum wraps modulo 2^32 like the world itself, so a view lying across the world's edge still
// names the right cell. The result holds for the current origin and scale only.
WorldCoord pointer_cell_x() { return viewport.origin_x + static_cast<WorldCoord>(cells_spanned(pointer_x)); }
WorldCoord pointer_cell_y() { return viewport.origin_y + static_cast<WorldCoord>(cells_spanned(pointer_y)); }

// Cells spanned by half the main window; the halving truncates toward zero.
WorldCoord half_width_cells() { return static_cast<WorldCoord>(cells_spanned(viewport.width / 2)); }
WorldCoord half_height_cells() { return static_cast<WorldCoord>(cells_spanned(viewport.height / 2)); }

// The middle of the arc first..last on a wrapping axis.
WorldCoord middle_of(WorldCoord first, WorldCoord last) { return first + (last - first) / 2; }

// A double-precision position truncated toward zero, keeping the low 32 bits.
WorldCoord low_bits(double value) { return static_cast<WorldCoord>(static_cast<int64_t>(value)); }

}  // namespace

void move_view(int dx, int dy) {
    // A quarter of the window in pixels is turned into cells at the current scale, so a step looks
    // equally long on the screen at every zoom.
    WorldCoord step_x = static_cast<WorldCoord>(cells_spanned(viewport.width / 4));
    WorldCoord step_y = static_cast<WorldCoord>(cells_spanned(viewport.height / 4));
    clear_life_window();
    // A dx of -1 becomes 0xFFFFFFFF as an unsigned coordinate; times a step of 50 it wraps to
    // minus 50, so one addition serves both directions.
    viewport.origin_x += static_cast<WorldCoord>(dx) * step_x;
    viewport.origin_y += static_cast<WorldCoord>(dy) * step_y;
    redraw_screen();
}

void move_view_toward(int direction) {
    // North, South, West, East, NorthWest, NorthEast, SouthWest, SouthEast.
    static const int step_x[] = {0, 0, -1, 1, -1, 1, -1, 1};
    static const int step_y[] = {-1, 1, 0, 0, -1, -1, 1, 1};
    move_view(step_x[direction], step_y[direction]);
}

void zoom_in() {
    if (viewport.scale >= max_scale) return;
    clear_life_window();
    zoom_viewport_at(viewport.scale + 1, pointer_x, pointer_y);
    force_position_refresh();
    redraw_screen();
}

void zoom_out() {
    if (viewport.scale <= min_scale) return;
    clear_life_window();
    zoom_viewport_at(viewport.scale - 1, pointer_x, pointer_y);
    force_position_refresh();
    redraw_screen();
}

void center_on_pointer() {
    clear_life_window();
    // The distance from the window's middle is signed: a pointer at 100 in a window 800 wide is
    // 300 pixels left of it, and the origin moves left by that many pixels' worth of cells.
    viewport.origin_x += static_cast<WorldCoord>(cells_spanned(pointer_x - viewport.width / 2));
    viewport.origin_y += static_cast<WorldCoord>(cells_spanned(pointer_y - viewport.height / 2));
    redraw_screen();
}

void center_on_average() {
    clear_life_window();
    // Box origins, each box once: accurate to a box, cheap on big patterns.
    // They count, signed, from the middle of the live cells' shortest bounds,
    // so that a pattern across the world's edge has its middle there, not on
    // the far side of the world.
    const CellBounds bounds = live_cell_bounds(0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu);
    const WorldCoord base_x = bounds.cells ? middle_of(bounds.xmin, bounds.xmax) : coord_origin_x;
    const WorldCoord base_y = bounds.cells ? middle_of(bounds.ymin, bounds.ymax) : coord_origin_y;
    // Summed as whole numbers, so that the order of the boxes cannot change
    // the sums.
    int64_t sum_x = 0, sum_y = 0;
    uint32_t n = 0;
    for_each_box([&](Box b) {
        if (box_idle_generations(b) != 0) return;
        sum_x += static_cast<int32_t>(box_x(b) - base_x);
        sum_y += static_cast<int32_t>(box_y(b) - base_y);
        ++n;
    });
    const double target_x = n ? static_cast<double>(sum_x) / n : 0, target_y = n ? static_cast<double>(sum_y) / n : 0;
    viewport.origin_x = base_x + low_bits(std::floor(target_x - cells_spanned(viewport.width / 2)));
    viewport.origin_y = base_y + low_bits(std::floor(target_y - cells_spanned(viewport.height / 2)));
    redraw_screen();
}

void center_on_median() {
    std::vector<WorldCoord> xs, ys;
    try {
        xs.reserve(universe.box_count);
        ys.reserve(universe.box_count);
    } catch (const std::bad_alloc&) {
        return;
    }
    for_each_box([&](Box b) {
        if (box_idle_generations(b) != 0 || box_cells(b) == 0) return;
        xs.push_back(box_x(b));
        ys.push_back(box_y(b));
    });
    clear_life_window();
    size_t n = xs.size();
    if (n > 0) {
        // The two axes are sorted apart: the target need not be a box.
        std::sort(xs.begin(), xs.end());
        std::sort(ys.begin(), ys.end());
        viewport.origin_x = xs[n / 2];
        viewport.origin_y = ys[n / 2];
    } else {
        viewport.origin_x = coord_origin_x;
        viewport.origin_y = coord_origin_y;
    }
    viewport.origin_x -= half_width_cells();
    viewport.origin_y -= half_height_cells();
    redraw_screen();
}

// A marker keeps world coordinates, not a window position, so later moves and zooms leave it on
// its cell. The index goes unchecked into the marker arrays and must be 0 to 3.
void set_marker(int index) {
    show_message("Marker set to current cell");
    marker_x[index] = pointer_cell_x();
    marker_y[index] = pointer_cell_y();
}

void jump_to_marker(int index) {
    clear_life_window();
    // This solves pointer_cell_x for the origin: once the span up to the pointer is taken off, the
    // marked cell lies under the pointer, not in the middle of the window.
    viewport.origin_x = marker_x[index] - static_cast<WorldCoord>(cells_spanned(pointer_x));
    viewport.origin_y = marker_y[index] - static_cast<WorldCoord>(cells_spanned(pointer_y));
    redraw_screen();
}


// The view stays where it is; what changes is the zero point for jump replies and the bounding box
// message, and the fallback target of the two centring commands.
void set_coord_origin() {
    show_message("Origin set to current cell");
    coord_origin_x = pointer_cell_x();
    coord_origin_y = pointer_cell_y();
}

void ask_jump() {
    const char* reply = prompt_line("Jump to x,y : ");
    if (reply) apply_jump_reply(reply);  // null: abandoned with Escape
}

bool apply_jump_reply(const char* reply) {
    // "x,y": the comma right after the first number; the world wraps, so the
    // numbers count modulo 2^32.
    int64_t x, y;
    // read_number moves reply past the digits, so the comma test looks at the very next character:
    // "12,-5" passes and "12 ,5" does not. The view is touched only after both numbers are read.
    if (!read_number(reply, &x) || *reply++ != ',' || !read_number(reply, &y)) return false;
    clear_life_window();
    // With a reply of 10, a coordinate origin at 1000 and 40 cells to the pointer, the view starts
    // at 970, and the pointer's cell is 970 + 40 = 1010.
    viewport.origin_x = static_cast<WorldCoord>(low_32_bits(x)) + coord_origin_x -
                        static_cast<WorldCoord>(cells_spanned(pointer_x));
    viewport.origin_y = static_cast<WorldCoord>(low_32_bits(y)) + coord_origin_y -
                        static_cast<WorldCoord>(cells_spanned(pointer_y));
    redraw_screen();
    return true;
}

bool find_bounding_box() {
    const CellBounds bounds = live_cell_bounds(0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu);
    box_x1 = bounds.xmin;
    box_y1 = bounds.ymin;
    box_x2 = bounds.xmax;
    box_y2 = bounds.ymax;
    return bounds.cells != 0;
}

void show_bounding_box() {
    if (!find_bounding_box()) {
        show_message("   Life is extinct");
        return;
    }
    char text[message_size];
    snprintf(text, sizeof text, "   Life is inside   %ld <= x <= %ld  %ld <= y <= %ld",
             static_cast<long>(static_cast<int32_t>(box_x1 - coord_origin_x)),
             static_cast<long>(static_cast<int32_t>(box_x2 - coord_origin_x)),
             static_cast<long>(static_cast<int32_t>(box_y1 - coord_origin_y)),
             static_cast<long>(static_cast<int32_t>(box_y2 - coord_origin_y)));
    show_message(text);
}

void redraw_in_place() {
    force_position_refresh();
    redraw_screen();
}

void toggle_grid() {
    show_grid = !show_grid;
    clear_and_redraw();
}

void cycle_representation() {
    representation = representation == 2 ? 0 : representation + 1;
    if (representation == 1) clear_and_redraw();
}

void toggle_position() {
    if (position_on) {
        position_on = 0;
    } else {
        // Marked stale so that the next idle step writes the numbers even if the pointer has not
        // moved.
        position_stale = true;
        position_on = 1;
    }
    // position_on must be exactly 0 or 1, as it multiplies the 162 pixels given up to the position
    // display: a window 800 wide leaves 796 with it off and 634 with it on.
    XResizeWindow(display, input_window,
                  static_cast<unsigned>(viewport.width - 4 - 162 * position_on), 20);
}

void toggle_cell_count() { show_cell_count ^= 1; }

void toggle_change_count() { show_change_count ^= 1; }
