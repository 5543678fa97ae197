#include "frontend/viewport.h"

Viewport viewport = {1, world_centre, world_centre, 0, 0};

void init_viewport() {
    viewport.scale = 1;
    viewport.origin_x = world_centre;
    viewport.origin_y = world_centre;
}

int32_t cells_spanned(int32_t pixels) {
    int32_t eighths = static_cast<int32_t>(static_cast<uint32_t>(pixels) << 3);
    return eighths >> (viewport.scale + 3);
}

WorldCoord window_to_world_x(int32_t px) {
    return viewport.origin_x + static_cast<uint32_t>(cells_spanned(px));
}
WorldCoord window_to_world_y(int32_t py) {
    return viewport.origin_y + static_cast<uint32_t>(cells_spanned(py));
}

namespace {

int16_t cells_to_pixels(uint32_t cells) {
    int s = viewport.scale;
    uint32_t pixels = s > 0 ? cells << s : cells >> -s;
    return static_cast<int16_t>(pixels & 0xFFFFu);
}

}  // namespace

int16_t world_to_window_x(WorldCoord x) { return cells_to_pixels(x - viewport.origin_x); }
int16_t world_to_window_y(WorldCoord y) { return cells_to_pixels(y - viewport.origin_y); }

uint32_t span_columns() { return static_cast<uint32_t>(cells_spanned(viewport.width)); }
uint32_t span_rows() { return static_cast<uint32_t>(cells_spanned(viewport.height)); }
