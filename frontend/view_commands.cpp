// Commands that move, zoom and centre the view, the markers and the
// coordinate origin, the bounding box, and the display toggles.
#include "frontend/view_commands.h"

#include <X11/Xlib.h>

#include <algorithm>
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

namespace {

// The next idle step rewrites the coordinate window even when the cell under
// the pointer shows the same numbers.
void force_position_refresh() { position_stale = true; }

WorldCoord pointer_cell_x() { return viewport.origin_x + static_cast<WorldCoord>(cells_spanned(pointer_x)); }
WorldCoord pointer_cell_y() { return viewport.origin_y + static_cast<WorldCoord>(cells_spanned(pointer_y)); }

// Cells spanned by half the main window; the halving truncates toward zero.
WorldCoord half_width_cells() { return static_cast<WorldCoord>(cells_spanned(viewport.width / 2)); }
WorldCoord half_height_cells() { return static_cast<WorldCoord>(cells_spanned(viewport.height / 2)); }

// A double-precision position truncated toward zero, keeping the low 32 bits.
WorldCoord low_bits(double value) { return static_cast<WorldCoord>(static_cast<int64_t>(value)); }

}  // namespace

void move_view(int dx, int dy) {
    WorldCoord step_x = static_cast<WorldCoord>(cells_spanned(viewport.width / 4));
    WorldCoord step_y = static_cast<WorldCoord>(cells_spanned(viewport.height / 4));
    clear_life_window();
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
    viewport.scale += 1;
    viewport.origin_x += static_cast<WorldCoord>(cells_spanned(pointer_x));
    viewport.origin_y += static_cast<WorldCoord>(cells_spanned(pointer_y));
    force_position_refresh();
    redraw_screen();
}

void zoom_out() {
    if (viewport.scale <= min_scale) return;
    clear_life_window();
    viewport.origin_x -= static_cast<WorldCoord>(cells_spanned(pointer_x));
    viewport.origin_y -= static_cast<WorldCoord>(cells_spanned(pointer_y));
    viewport.scale -= 1;
    force_position_refresh();
    redraw_screen();
}

void center_on_pointer() {
    clear_life_window();
    viewport.origin_x += static_cast<WorldCoord>(cells_spanned(pointer_x - viewport.width / 2));
    viewport.origin_y += static_cast<WorldCoord>(cells_spanned(pointer_y - viewport.height / 2));
    redraw_screen();
}

void center_on_average() {
    clear_life_window();
    // Box origins, each box once: accurate to a box, cheap on big patterns.
    double sum_x = 0, sum_y = 0;
    uint32_t n = 0;
    for (const Box* b = universe.live_boxes; b; b = b->list_next) {
        if (box_idle_generations(b) != 0) continue;
        sum_x += b->x;
        sum_y += b->y;
        ++n;
    }
    double target_x = n ? sum_x / n : coord_origin_x;
    double target_y = n ? sum_y / n : coord_origin_y;
    viewport.origin_x = low_bits(target_x - static_cast<double>(cells_spanned(viewport.width / 2)));
    viewport.origin_y = low_bits(target_y - static_cast<double>(cells_spanned(viewport.height / 2)));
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
    for (const Box* b = universe.live_boxes; b; b = b->list_next) {
        if (box_idle_generations(b) != 0 || box_cells(b) == 0) continue;
        xs.push_back(b->x);
        ys.push_back(b->y);
    }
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

void set_marker(int index) {
    show_message("Marker set to current cell");
    marker_x[index] = pointer_cell_x();
    marker_y[index] = pointer_cell_y();
}

void jump_to_marker(int index) {
    clear_life_window();
    viewport.origin_x = marker_x[index] - static_cast<WorldCoord>(cells_spanned(pointer_x));
    viewport.origin_y = marker_y[index] - static_cast<WorldCoord>(cells_spanned(pointer_y));
    redraw_screen();
}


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
    if (!read_number(reply, &x) || *reply++ != ',' || !read_number(reply, &y)) return false;
    clear_life_window();
    viewport.origin_x = static_cast<WorldCoord>(low_32_bits(x)) + coord_origin_x -
                        static_cast<WorldCoord>(cells_spanned(pointer_x));
    viewport.origin_y = static_cast<WorldCoord>(low_32_bits(y)) + coord_origin_y -
                        static_cast<WorldCoord>(cells_spanned(pointer_y));
    redraw_screen();
    return true;
}

void find_bounding_box() {
    box_x1 = box_y1 = 0xFFFFFFFFu;
    box_x2 = box_y2 = 0;
    for (const Box* b = universe.live_boxes; b; b = b->list_next) {
        if (box_idle_generations(b) != 0) continue;
        for (int j = 0; j < 8; ++j) {
            for (int i = 0; i < 8; ++i) {
                if (!box_cell(b, i, j)) continue;
                WorldCoord x = b->x + static_cast<WorldCoord>(i);
                WorldCoord y = b->y + static_cast<WorldCoord>(j);
                box_x1 = std::min(box_x1, x);
                box_y1 = std::min(box_y1, y);
                box_x2 = std::max(box_x2, x);
                box_y2 = std::max(box_y2, y);
            }
        }
    }
}

void show_bounding_box() {
    find_bounding_box();
    if (box_x2 == 0 && box_y2 == 0) {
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
        position_stale = true;
        position_on = 1;
    }
    XResizeWindow(display, input_window,
                  static_cast<unsigned>(viewport.width - 4 - 162 * position_on), 20);
}

void toggle_cell_count() { show_cell_count ^= 1; }

void toggle_change_count() { show_change_count ^= 1; }
