// Buttons and dragging in the life window.
#include "frontend/mouse.h"

#include <X11/Xlib.h>

#include "engine/universe.h"
#include "frontend/cell_display.h"
#include "frontend/screen.h"
#include "patternfiles/load_mode.h"

namespace {

bool pattern_floating() { return loaded_pattern.live_boxes != nullptr; }

// Button 2 outside load mode: the clicked cell becomes the centre of the view.
void centre_on_pointer() {
    XClearWindow(display, life_window);
    viewport.origin_x += static_cast<uint32_t>(cells_spanned(pointer_x - viewport.width / 2));
    viewport.origin_y += static_cast<uint32_t>(cells_spanned(pointer_y - viewport.height / 2));
    redraw_screen();
}

}  // namespace

void draw_cell_at_pointer(bool alive) {
    int s = viewport.scale;
    if (s > 0) {
        int cell_mask = ~((1 << s) - 1);
        draw_cell_square(pointer_x & cell_mask, pointer_y & cell_mask, alive);
    } else {
        draw_cell_point(pointer_x, pointer_y, alive);
    }
    WorldCoord x = window_to_world_x(pointer_x), y = window_to_world_y(pointer_y);
    if (alive)
        set_cell(x, y);
    else
        clear_cell(x, y);
}

void handle_button() {
    pointer_x = event.xbutton.x;
    pointer_y = event.xbutton.y;
    if (window_index(event.xbutton.window) == 2) {
        switch (event.xbutton.button) {
            case 1:
                if (pattern_floating()) {
                    move_pattern();
                } else {
                    draw_cell_at_pointer(true);
                    universe.cell_count += 1;
                }
                break;
            case 2:
                if (pattern_floating())
                    flip_pattern();
                else
                    centre_on_pointer();
                break;
            case 3:
                if (pattern_floating()) {
                    rotate_pattern();
                } else {
                    draw_cell_at_pointer(false);
                    // The count follows clicks, not cells; it must not wrap
                    // round to four billion below zero.
                    if (universe.cell_count > 0) universe.cell_count -= 1;
                }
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
    if (window_index(event.xmotion.window) == 2) {
        if (event.xmotion.state & Button1Mask)
            draw_cell_at_pointer(true);
        else if (event.xmotion.state & Button3Mask)
            draw_cell_at_pointer(false);
    }
    XFlush(display);
}
