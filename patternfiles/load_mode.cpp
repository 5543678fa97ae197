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

// The offset from world_centre is multiplied by the matrix's first row modulo 2^32, where a -1
// entry simply subtracts. For the cell at offset (3, 1), a row of (0, -1) gives anchor_x - 1.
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

// All four entries are copied first, since each new row is built from the other old one. The
// identity becomes xx = 0, xy = -1, yx = 1, yy = 0, which sends offset (3, 0) to (0, 3), downward
// on the screen.
void rotate_placement(PlacementTransform* p) {
    int32_t xx = p->xx, xy = p->xy, yx = p->yx, yy = p->yy;
    p->xx = -yx;
    p->xy = -yy;
    p->yx = xx;
    p->yy = xy;
}

// Negating the second row acts after any rotation already held, so the mirror is top to bottom as
// seen on the screen, however the pattern is turned.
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

namespace {

// Cells of a box as one word, bit 8*j + i for cell (i, j).
using BoxWord = uint64_t;

// Cell (i, j) to (j, i).
BoxWord transposed(BoxWord x) {
    BoxWord t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
    x ^= t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
    x ^= t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
    return x ^ t ^ (t << 28);
}

// Cell (i, j) to (7 - i, j).
BoxWord mirrored(BoxWord x) {
    x = ((x >> 1) & 0x5555555555555555ull) | ((x & 0x5555555555555555ull) << 1);
    x = ((x >> 2) & 0x3333333333333333ull) | ((x & 0x3333333333333333ull) << 2);
    return ((x >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((x & 0x0F0F0F0F0F0F0F0Full) << 4);
}

// Cell (i, j) to (i, 7 - j).
BoxWord upside_down(BoxWord x) { return __builtin_bswap64(x); }

// Columns 0 ... n - 1 of every row, 0 <= n <= 8.
BoxWord left_columns(int n) { return (0xFFull >> (8 - n)) * 0x0101010101010101ull * (n != 0); }

// How a placement takes a pattern box into the world. The matrix turns the
// box into a square of 8 x 8 cells, `turned` gives its cells; since box
// origins are multiples of 8, every square lies the same (shift_x, shift_y)
// cells from the boxes of the world, so it falls into at most four of them:
// part 0 into the box of its top-left cell, 1 the box right of it, 2 below,
// 3 below right. `from_part` is which cells of a pattern box land in each.
struct BoxPlacing {
    PlacementTransform placement;
    bool transpose, mirror, flip;  // what `turned` does, in this order
    int corner_x, corner_y;        // the square's top-left cell from where the box's own lands
    int shift_x, shift_y;          // that cell's offset within its world box
    BoxWord from_part[4];
};

BoxWord turned(const BoxPlacing& b, BoxWord cells) {
    if (b.transpose) cells = transposed(cells);
    if (b.mirror) cells = mirrored(cells);
    if (b.flip) cells = upside_down(cells);
    return cells;
}

// The cells of the square `square` (turned) that land in part `part`, moved
// to their place in that box.
BoxWord part_cells(const BoxPlacing& b, BoxWord square, int part) {
    const int sx = b.shift_x, sy = b.shift_y;
    const BoxWord left = left_columns(8 - sx);
    BoxWord columns = part & 1 ? (sx == 0 ? 0 : (square & ~left) >> (8 - sx)) : (square & left) << sx;
    if (part & 2) return sy == 0 ? 0 : columns >> (8 * (8 - sy));
    return columns << (8 * sy);
}

BoxPlacing box_placing(const PlacementTransform& p) {
    BoxPlacing b{};
    b.placement = p;
    b.transpose = p.xx == 0;
    b.mirror = (b.transpose ? p.xy : p.xx) < 0;
    b.flip = (b.transpose ? p.yx : p.yy) < 0;
    b.corner_x = p.xx < 0 || p.xy < 0 ? -7 : 0;
    b.corner_y = p.yx < 0 || p.yy < 0 ? -7 : 0;
    b.shift_x = static_cast<int>((p.anchor_x + static_cast<uint32_t>(b.corner_x)) & 7);
    b.shift_y = static_cast<int>((p.anchor_y + static_cast<uint32_t>(b.corner_y)) & 7);
    for (int k = 0; k < 64; k++) {
        const BoxWord square = turned(b, BoxWord{1} << k);
        for (int part = 0; part < 4; part++)
            if (part_cells(b, square, part) != 0) b.from_part[part] |= BoxWord{1} << k;
    }
    return b;
}

// Sets the live cells of the pattern box at (pattern_x, pattern_y) in the
// universe, as set_cell of each in turn (rows from the top, each from the
// left) would: the world boxes they fall into are found or created in the
// order of their first cell.
void place_box(const BoxPlacing& b, WorldCoord pattern_x, WorldCoord pattern_y, BoxWord cells) {
    const PlacementTransform& p = b.placement;
    const WorldCoord x = transform_x(p, pattern_x, pattern_y) + static_cast<uint32_t>(b.corner_x);
    const WorldCoord y = transform_y(p, pattern_x, pattern_y) + static_cast<uint32_t>(b.corner_y);
    const WorldCoord left = x & ~7u, top = y & ~7u;
    if (b.shift_x == 0 && b.shift_y == 0) {
        add_box_cells(left, top, turned(b, cells));
        return;
    }
    struct Part {
        int first;  // the pattern box's first cell that lands there
        int part;
    } parts[4];
    int n = 0;
    for (int part = 0; part < 4; part++) {
        const BoxWord from = cells & b.from_part[part];
        if (from == 0) continue;
        // Into order as they come: there are four at most.
        int k = n++;
        for (; k > 0 && parts[k - 1].first > __builtin_ctzll(from); k--) parts[k] = parts[k - 1];
        parts[k] = {__builtin_ctzll(from), part};
    }
    const BoxWord square = turned(b, cells);
    for (int k = 0; k < n; k++) {
        const int part = parts[k].part;
        add_box_cells(left + (part & 1 ? 8 : 0), top + (part & 2 ? 8 : 0), part_cells(b, square, part));
    }
}

}  // namespace

namespace {

// Each box of the pattern goes back to the heap as soon as its cells are
// placed. The universe's room for every box they may fall into is asked for
// first, so that running out of memory leaves both as they were: false
// then, with "Insufficient memory" shown and the pattern still floating.
bool place_pattern_cells(const PlacementTransform& placement) {
    const BoxPlacing placing = box_placing(placement);
    const uint64_t boxes_per_box = (placing.shift_x != 0 ? 2 : 1) * (placing.shift_y != 0 ? 2 : 1);
    if (!reserve_boxes(boxes_per_box * loaded_pattern.box_count)) {
        show_message(insufficient_memory);
        return false;
    }
    drain_pattern_boxes(
        [](WorldCoord x, WorldCoord y, uint64_t cells, void* context) {
            if (cells != 0) place_box(*static_cast<const BoxPlacing*>(context), x, y, cells);
        },
        const_cast<BoxPlacing*>(&placing));
    return true;
}

}  // namespace

bool incorporate_pattern() {
    if (!load_mode_on()) return true;
    const PlacementTransform& placement = loaded_pattern.placement;
    if (!place_pattern_cells(placement)) return false;
    int32_t loadtime = static_cast<int32_t>(universe.generation - loaded_pattern.generation);
    // A pattern read from no file (a paste) has nothing to replay.
    if (last_load_from_file) append_script_entry(last_load_name, loadtime, placement);
    return true;
}

void discard_pattern() { release_pattern_boxes(); }

bool put_pattern_back(const PlacementTransform& placement) {
    if (!load_mode_on()) return true;
    loaded_pattern.placement = placement;
    return place_pattern_cells(placement);
}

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
    bool empty = true;
    for_each_box([&empty](Box box) { empty = empty && box_cells(box) == 0; });
    if (empty) pattern_name[0] = '\0';
}
