#include "patternfiles/load_mode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/generation.h"
#include "frontend/cell_display.h"
#include "frontend/input_line.h"
#include "frontend/long_work.h"
#include "frontend/screen.h"
#include "frontend/viewport.h"
#include "patternfiles/load_script.h"
#include "patternfiles/number_text.h"
#include "patternfiles/reader.h"

WorldCoord transform_x(const PlacementTransform& placement, WorldCoord px, WorldCoord py) {
    uint32_t u = px - world_centre, v = py - world_centre;
    return placement.anchor_x + static_cast<uint32_t>(placement.xx) * u +
           static_cast<uint32_t>(placement.xy) * v;
}

WorldCoord transform_y(const PlacementTransform& placement, WorldCoord px, WorldCoord py) {
    uint32_t u = px - world_centre, v = py - world_centre;
    return placement.anchor_y + static_cast<uint32_t>(placement.yx) * u +
           static_cast<uint32_t>(placement.yy) * v;
}

void rotate_placement(PlacementTransform* p) {
    int32_t xx = p->xx, xy = p->xy, yx = p->yx, yy = p->yy;
    p->xx = -yx;
    p->xy = -yy;
    p->yx = xx;
    p->yy = xy;
}

void flip_placement(PlacementTransform* p) {
    p->yx = -p->yx;
    p->yy = -p->yy;
}

void move_pattern() {
    loaded_pattern.placement.anchor_x = window_to_world_x(pointer_x);
    loaded_pattern.placement.anchor_y = window_to_world_y(pointer_y);
    clear_and_redraw();
}

void flip_pattern() {
    flip_placement(&loaded_pattern.placement);
    clear_and_redraw();
}

void rotate_pattern() {
    rotate_placement(&loaded_pattern.placement);
    clear_and_redraw();
}

void incorporate_pattern() {
    if (!load_mode_on()) return;
    const PlacementTransform& placement = loaded_pattern.placement;
    int32_t loadtime = static_cast<int32_t>(universe.generation - loaded_pattern.generation);
    append_script_entry(last_load_name, loadtime, placement);

    // Each box of the pattern goes back as soon as its cells are placed.
    drain_pattern_boxes(
        [](const Box* box, void* context) {
            // A box that ended a generation empty holds no live cell.
            if (box_idle_generations(box) != 0) return;
            const PlacementTransform& placement = *static_cast<const PlacementTransform*>(context);
            for (int j = 0; j < 8; j++)
                for (int i = 0; i < 8; i++)
                    if (box_cell(box, i, j)) {
                        WorldCoord px = box->x + i, py = box->y + j;
                        set_cell(transform_x(placement, px, py), transform_y(placement, px, py));
                    }
        },
        &loaded_pattern.placement);
}

void discard_pattern() { release_pattern_boxes(); }

int32_t read_generate_count(const char* reply) {
    int64_t count;
    if (!read_number(reply, &count)) return 1;
    // A count beyond 32 bits asks for more than can ever be run: the most
    // there is, which X halts; a negative one runs none.
    return static_cast<int32_t>(std::clamp<int64_t>(count, INT32_MIN, INT32_MAX));
}

void advance_pattern(int32_t count) {
    enter_pattern_set(false);
    if (count > 0) advance_with_progress(static_cast<uint32_t>(count), StepsShown::AfterStep);
    leave_pattern_set();
}

void restart_name_if_universe_empty() {
    for (const Box* box = universe.live_boxes; box; box = box->list_next)
        if (box_cells(box) != 0) return;
    pattern_name[0] = '\0';
}
