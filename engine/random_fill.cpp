// Built with the core rather than the engine: it draws through the display.
#include "engine/random_fill.h"

#include "frontend/cell_display.h"

void random_fill(WorldCoord x, WorldCoord y, uint32_t w, uint32_t h) {
    uint32_t n = (w * h) >> (7 - viewport.scale);
    for (uint32_t i = 0; i < n; i++) {
        uint32_t row = next_random();
        uint32_t column = next_random();
        set_cell(x + column % w, y + row % h);
    }
    draw_boxes();
}
