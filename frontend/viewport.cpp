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

void zoom_viewport_at(int32_t scale, int32_t px, int32_t py) {
    const WorldCoord cell_x = window_to_world_x(px), cell_y = window_to_world_y(py);
    viewport.scale = scale;
    viewport.origin_x = cell_x - static_cast<uint32_t>(cells_spanned(px));
    viewport.origin_y = cell_y - static_cast<uint32_t>(cells_spanned(py));
}

void resize_viewport(int32_t width, int32_t height) {
    viewport.origin_x += static_cast<uint32_t>(cells_spanned(viewport.width / 2) - cells_spanned(width / 2));
    viewport.origin_y += static_cast<uint32_t>(cells_spanned(viewport.height / 2) - cells_spanned(height / 2));
    viewport.width = width;
    viewport.height = height;
}
