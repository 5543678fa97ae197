// Buttons and dragging in the life window.
#include "frontend/mouse.h"

#include <X11/Xlib.h>

#include "engine/universe.h"
#include "frontend/cell_display.h"
#include "frontend/screen.h"
#include "frontend/view_commands.h"
#include "frontend/viewport.h"
#include "patternfiles/load_mode.h"

namespace {

// Where a drag with button 1 or 3 last stood in the life window (the
// press, then each motion), so that the next motion draws the line from
// there; none until such a press, and none after any other press or a
// motion without a button.
bool drag_known = false;
int drag_x, drag_y;

void drag_from(int px, int py) {
    drag_known = true;
    drag_x = px;
    drag_y = py;
}

// The life window is 4 pixels narrower and 26 lower than the main window.
// A drag keeps reporting the pointer after it has left the window; only
// cells at least partly in view may change.
bool inside_life_window(int px, int py) {
    return px >= 0 && py >= 0 && px < viewport.width - 4 && py < viewport.height - 26;
}

void draw_cell_at(int px, int py, bool alive) {
    int s = viewport.scale;
    if (s > 0) {
        int cell_mask = ~((1 << s) - 1);
        draw_cell_square(px & cell_mask, py & cell_mask, alive);
    } else {
        draw_cell_point(px, py, alive);
    }
    WorldCoord x = window_to_world_x(px), y = window_to_world_y(py);
    if (alive)
        set_cell(x, y);
    else
        clear_cell(x, y);
}

// Every cell the straight line from (x0, y0) to (x1, y1) crosses, the first
// one excepted (the event before drew it), as far as it lies in the life
// window. The line is walked a cell at a time, or a pixel at a time where a
// pixel holds several cells.
void draw_line_of_cells(int x0, int y0, int x1, int y1, bool alive) {
    int step = viewport.scale > 0 ? viewport.scale : 0;
    int cx = x0 >> step, cy = y0 >> step, ex = x1 >> step, ey = y1 >> step;
    int dx = ex > cx ? ex - cx : cx - ex, dy = ey > cy ? ey - cy : cy - ey;
    int sx = ex > cx ? 1 : -1, sy = ey > cy ? 1 : -1;
    int error = dx - dy;
    while (cx != ex || cy != ey) {
        int twice = 2 * error;
        if (twice > -dy) {
            error -= dy;
            cx += sx;
        }
        if (twice < dx) {
            error += dx;
            cy += sy;
        }
        int px = cx * (1 << step), py = cy * (1 << step);
        if (inside_life_window(px, py)) draw_cell_at(px, py, alive);
    }
}

}  // namespace

void draw_cell_at_pointer(bool alive) { draw_cell_at(pointer_x, pointer_y, alive); }

void handle_button() {
    pointer_x = event.xbutton.x;
    pointer_y = event.xbutton.y;
    drag_known = false;
    if (window_role(event.xbutton.window) == LifeWindow) {
        switch (event.xbutton.button) {
            case 1:
                if (load_mode_on()) {
                    move_pattern();
                } else {
                    draw_cell_at_pointer(true);
                    universe.cell_count += 1;
                    drag_from(pointer_x, pointer_y);
                }
                break;
            case 2:
                if (load_mode_on())
                    flip_pattern();
                else
                    center_on_pointer();
                break;
            case 3:
                if (load_mode_on()) {
                    rotate_pattern();
                } else {
                    draw_cell_at_pointer(false);
                    drag_from(pointer_x, pointer_y);
                    // The count follows clicks, not cells; it must not wrap
                    // round to four billion below zero.
                    if (universe.cell_count > 0) universe.cell_count -= 1;
                }
                break;
            // X reports a turn of the wheel as a press of button 4 (away
            // from the user) or 5; it zooms as + and - do, in load mode too,
            // keeping the cell under the pointer.
            case Button4:
                zoom_in();
                break;
            case Button5:
                zoom_out();
                break;
            default:
                break;
        }
    }
    XFlush(display);
}

void handle_motion() {
    pointer_x = event.xmotion.x;
    pointer_y = event.xmotion.y;
    if (window_role(event.xmotion.window) == LifeWindow) {
        unsigned int state = event.xmotion.state;
        if (state & (Button1Mask | Button3Mask)) {
            bool alive = state & Button1Mask;
            // A drag whose press was seen here fills in the line; one that
            // came in with its button already down paints where it is.
            if (drag_known) {
                draw_line_of_cells(drag_x, drag_y, pointer_x, pointer_y, alive);
                drag_from(pointer_x, pointer_y);
            } else if (inside_life_window(pointer_x, pointer_y)) {
                draw_cell_at_pointer(alive);
            }
        } else {
            drag_known = false;
        }
    }
    XFlush(display);
}
