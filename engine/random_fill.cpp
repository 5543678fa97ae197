// Scattering random cells over a rectangle of the world.
#include "engine/random_fill.h"

void scatter_random_cells(WorldCoord x, WorldCoord y, uint32_t w, uint32_t h, uint64_t count) {
    // An empty rectangle has no cell to choose.
    if (w == 0 || h == 0) return;
    for (uint64_t i = 0; i < count; i++) {
        uint32_t row = next_random();
        uint32_t column = next_random();
        set_cell(x + column % w, y + row % h);
    }
}
