// Cells on the life window, placed through the viewport: the picture of the
// cells in the client-side image of the window, and the marks drawn over it.
#include "frontend/cell_display.h"

#include <sys/time.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "engine/generation.h"
#include "engine/random_fill.h"
#include "engine/universe.h"
#include "frontend/life_image.h"
#include "frontend/screen.h"

namespace {

// Side of a live cell's square at a positive scale: 2 at scale 1, else
// 2^scale - 1 so that a one-pixel gap separates neighbours.
int cell_side(int scale) { return scale == 1 ? 2 : (1 << scale) - 1; }

// The world cell of a pattern cell at local offset (u, v) from the pattern's
// centre, through the PlacementTransform; all modulo 2^32.
WorldCoord place_x(uint32_t u, uint32_t v) {
    const PlacementTransform& t = loaded_pattern.placement;
    return t.anchor_x + static_cast<uint32_t>(t.xx) * u + static_cast<uint32_t>(t.xy) * v;
}
WorldCoord place_y(uint32_t u, uint32_t v) {
    const PlacementTransform& t = loaded_pattern.placement;
    return t.anchor_y + static_cast<uint32_t>(t.yx) * u + static_cast<uint32_t>(t.yy) * v;
}

// Columns of cells from the window's origin to a cell, as a signed number:
// the visibility test keeps it small for every cell that is drawn.
int32_t cells_right(WorldCoord x) { return static_cast<int32_t>(x - viewport.origin_x); }
int32_t cells_down(WorldCoord y) { return static_cast<int32_t>(y - viewport.origin_y); }

// The pixel column or row of a cell column or row; at negative scales the
// pixel that holds it (an arithmetic shift rounds down). A cell far outside
// the window (a view jumped far away) has a pixel beyond int's range at high
// scales: the product is taken in 64 bits and held to a range that every
// later sum still fits, where it stays outside any window.
int cell_pixel(int32_t cells) {
    const int s = viewport.scale;
    const int64_t pixel = s >= 0 ? static_cast<int64_t>(cells) * (int64_t{1} << s) : cells >> -s;
    constexpr int64_t far = int64_t{1} << 29;
    return static_cast<int>(std::clamp(pixel, -far, far));
}

// The visibility test's bounds for the current viewport, computed once per
// draw_boxes rather than once per box. Box origins from 7 cells before the window's origin to 7 after its span
// pass: measured from the first of them, modulo 2^32, so that a view across
// the world's edge shows the boxes there.
struct VisibleRange {
    WorldCoord left, top;   // the first box origins that pass
    uint32_t columns, rows;  // how many pass from there
};

VisibleRange visible_range() {
    const Viewport& v = viewport;
    return {v.origin_x - 7, v.origin_y - 7, span_columns() + 15, span_rows() + 15};
}

bool inside(const VisibleRange& r, WorldCoord x, WorldCoord y) {
    return x - r.left < r.columns && y - r.top < r.rows;
}

}  // namespace

bool box_visible(WorldCoord x, WorldCoord y) { return inside(visible_range(), x, y); }

uint8_t box_row(Box box, int row, bool live) {
    return static_cast<uint8_t>((live ? box_cells(box) : box_previous_cells(box)) >> (8 * row));
}

namespace {

// What a changed cell does to the picture in one draw_boxes call.
enum class Paint {
    Normal,       // live cells lit, dead cells dark
    Trace,        // representation 0: cells that are born light up, none goes dark
    ChangesOnly,  // representation 2 while running: the picture starts dark,
                  // every changed cell lights up
};

Paint paint_mode() {
    if (representation == 0) return Paint::Trace;
    if (representation == 2 && run_state == Running) return Paint::ChangesOnly;
    return Paint::Normal;
}

// The rows and columns of a box that hold set bits of `cells` (nonzero).
struct CellSpan {
    int first_column, last_column, first_row, last_row;
};

CellSpan span_of(uint64_t cells) {
    uint64_t columns = cells | cells >> 32;
    columns |= columns >> 16;
    columns |= columns >> 8;
    unsigned byte = static_cast<unsigned>(columns & 0xFF);
    return {__builtin_ctz(byte), 31 - __builtin_clz(byte), __builtin_ctzll(cells) >> 3,
            (63 - __builtin_clzll(cells)) >> 3};
}

// The thick grid line of every fifth cell (scale 3 and up) runs through the
// last column or row of that cell's square: an erased square gives it back,
// so that the picture stays what a full redraw draws.
void restore_thick_grid(int px, int py, int side) {
    int pitch = 1 << viewport.scale, thick_pitch = 5 << viewport.scale;
    auto on_thick_line = [&](int p) { return ((p + pitch) % thick_pitch + thick_pitch) % thick_pitch == 0; };
    if (on_thick_line(px)) fill_image(px + side - 1, py, 1, side, true);
    if (on_thick_line(py)) fill_image(px, py + side - 1, side, 1, true);
}

// One cell at scale 0 or above, its square at (px, py); the caller records
// the change.
void paint_cell(int px, int py, bool lit) {
    int s = viewport.scale;
    if (s == 0) {
        if (inside_image(px, py)) set_image_pixel(px, py, lit);
        return;
    }
    int side = cell_side(s);
    paint_image(px, py, side, side, lit);
    if (!lit && show_grid && s > 2) restore_thick_grid(px, py, side);
}

// A row byte of eight cells widened to its pixels at scales 1 and 2: at
// scale 1 each cell's bit twice (its square fills its two pixels), at scale
// 2 three times and then a clear bit (the gap, which a cell never writes).
struct WidenedRows {
    uint16_t scale1[256];
    uint32_t scale2[256];
};

WidenedRows make_widened_rows() {
    WidenedRows w{};
    for (unsigned byte = 0; byte < 256; ++byte)
        for (int i = 0; i < 8; ++i)
            if (byte >> i & 1) {
                w.scale1[byte] = static_cast<uint16_t>(w.scale1[byte] | 3u << (2 * i));
                w.scale2[byte] |= 7u << (4 * i);
            }
    return w;
}

const WidenedRows widened_rows = make_widened_rows();

// The pixels of one row of cells at scales 0 to 2 (8, 16 or 32 bits), from
// a row byte of the box.
uint32_t widened(unsigned byte, int scale) {
    return scale == 0 ? byte : scale == 1 ? widened_rows.scale1[byte] : widened_rows.scale2[byte];
}

// `bytes` bytes of a row from `at` on, bit i of the words being bit i % 8
// of byte i / 8: written where `mask` is set, every byte written whatever
// its mask, so that the work does not depend on the cells.
template <int bytes>
void write_bytes(uint8_t* at, uint64_t value, uint64_t mask) {
    for (int i = 0; i < bytes; ++i) {
        const uint8_t m = static_cast<uint8_t>(mask >> (8 * i));
        at[i] = static_cast<uint8_t>((at[i] & ~m) | (value >> (8 * i) & m));
    }
}

// A box wholly inside the picture at scale s (0 to 2) with its pixels from
// `shift` bits into the byte at `at`: the pixel rows of every row of cells
// (1, 2 or 3 of them; at scale 2 the fourth is the gap) written.
template <int bytes>
void write_box_rows(uint8_t* at, int shift, uint64_t shown, uint64_t changed, int s) {
    const int stride = life_image.stride, lines = s == 2 ? 3 : 1 << s;
    for (int r = 0; r < 8; ++r) {
        const uint64_t value = static_cast<uint64_t>(widened(shown >> (8 * r) & 0xFF, s)) << shift;
        const uint64_t mask = static_cast<uint64_t>(widened(changed >> (8 * r) & 0xFF, s)) << shift;
        uint8_t* row = at + static_cast<size_t>(r << s) * stride;
        for (int line = 0; line < lines; ++line) write_bytes<bytes>(row + static_cast<size_t>(line) * stride, value, mask);
    }
}

// A box wholly inside the picture in the normal representation at scale 0
// or 1, its pixels starting a byte: every pixel of its rows shows its cell,
// so the rows are stored whole. Nonzero when a pixel changed.
uint8_t store_box_rows(uint8_t* at, uint64_t live, int s) {
    const size_t stride = static_cast<size_t>(life_image.stride);
    uint8_t changed = 0;
    auto store = [&changed](uint8_t& pixels, uint8_t value) {
        changed |= pixels ^ value;
        pixels = value;
    };
    for (int r = 0; r < 8; ++r) {
        const uint8_t byte = static_cast<uint8_t>(live >> (8 * r));
        if (s == 0) {
            store(at[r * stride], byte);
        } else {
            const uint16_t pixels = widened_rows.scale1[byte];
            uint8_t* row = at + 2 * r * stride;
            store(row[0], static_cast<uint8_t>(pixels));
            store(row[stride], static_cast<uint8_t>(pixels));
            store(row[1], static_cast<uint8_t>(pixels >> 8));
            store(row[stride + 1], static_cast<uint8_t>(pixels >> 8));
        }
    }
    return changed;
}

// Scales 0 to 2: the pixel rows of every row of cells written at once, the
// changed cells' pixels from `shown` (a set bit: lit); `normal`: the normal
// representation, where every cell's pixels show it.
void paint_box_rows(uint64_t shown, uint64_t changed, int px, int py, bool normal) {
    const int s = viewport.scale, side = 8 << s;
    if (px >= 0 && py >= 0 && px + side <= life_image.width && py + side <= life_image.height) {
        uint8_t* at = image_row(py) + (px >> 3);
        const int shift = px & 7;
        if (normal && shift == 0 && s <= 1) {
            store_box_rows(at, shown, s);
            return;
        }
        // Pixels from a byte's start fill whole bytes; else one more is touched.
        switch (s * 2 + (shift != 0)) {
        case 0: write_box_rows<1>(at, shift, shown, changed, s); return;
        case 1: write_box_rows<2>(at, shift, shown, changed, s); return;
        case 2: write_box_rows<2>(at, shift, shown, changed, s); return;
        case 3: write_box_rows<3>(at, shift, shown, changed, s); return;
        case 4: write_box_rows<4>(at, shift, shown, changed, s); return;
        default: write_box_rows<5>(at, shift, shown, changed, s); return;
        }
    }
    const int lines = s == 2 ? 3 : 1 << s;
    for (int r = 0; r < 8; ++r) {
        const unsigned mask = static_cast<unsigned>(changed >> (8 * r) & 0xFF);
        if (!mask) continue;
        const unsigned value = static_cast<unsigned>(shown >> (8 * r) & 0xFF);
        for (int line = 0; line < lines; ++line)
            write_pixels(px, py + (r << s) + line, widened(value, s), widened(mask, s));
    }
}

// Scale 0 and above: every changed cell has pixels of its own.
// Scale 3 and above: the changed cells' squares one by one, few as the
// boxes in the window are. Kept out of the loop over the boxes.
__attribute__((noinline)) void paint_large_cells(uint64_t shown, uint64_t changed, int32_t dx, int32_t dy) {
    const int pitch = 1 << viewport.scale;
    const int px = cell_pixel(dx), py = cell_pixel(dy);
    const CellSpan span = span_of(changed);
    mark_image_changed(cell_pixel(dx + span.first_column), cell_pixel(dy + span.first_row),
                       (span.last_column - span.first_column + 1) * pitch,
                       (span.last_row - span.first_row + 1) * pitch);
    do {
        int bit = __builtin_ctzll(changed);
        changed &= changed - 1;
        paint_cell(px + (bit & 7) * pitch, py + (bit >> 3) * pitch, shown >> bit & 1);
    } while (changed);
}

// A box whose cells changed: its origin and cells now and before (the
// step, or the picture).
struct ChangedBox {
    WorldCoord x, y;
    uint64_t live, previous;
};

void paint_box_cells(const ChangedBox& c, Paint mode) {
    const uint64_t live = c.live;
    uint64_t changed = live ^ c.previous;
    if (mode == Paint::Trace) changed &= live;
    if (!changed) return;
    int s = viewport.scale;
    int32_t dx = cells_right(c.x), dy = cells_down(c.y);
    int px = cell_pixel(dx), py = cell_pixel(dy);
    const uint64_t shown = mode == Paint::ChangesOnly ? changed : live;
    if (s <= 2) {
        // The box's whole square is recorded: at these scales that is
        // cheaper than finding the changed part, and a few pixels more.
        mark_image_changed(px, py, 8 << s, 8 << s);
        paint_box_rows(shown, changed, px, py, mode == Paint::Normal);
        return;
    }
    paint_large_cells(shown, changed, dx, dy);
}

// Negative scales: a box seen as the pixels it falls on. Up to five pixel
// columns and rows (scale -1 with an origin that splits the box's pairs);
// each pixel's cells are the bits of its row byte inside its column mask.
struct ZoomedBox {
    int left, top;  // pixel of the box's cell (0, 0)
    int columns, rows;
    uint8_t column_mask[5];
    uint8_t live[5];
    uint8_t changed[5];
};

ZoomedBox zoom_out(WorldCoord x, WorldCoord y, uint64_t live, uint64_t previous) {
    int k = -viewport.scale;
    int32_t dx = cells_right(x), dy = cells_down(y);
    ZoomedBox z{};
    z.left = dx >> k;
    z.top = dy >> k;
    z.columns = ((dx + 7) >> k) - z.left + 1;
    z.rows = ((dy + 7) >> k) - z.top + 1;
    for (int i = 0; i < 8; ++i) z.column_mask[((dx + i) >> k) - z.left] |= static_cast<uint8_t>(1u << i);
    for (int r = 0; r < 8; ++r) {
        int row = ((dy + r) >> k) - z.top;
        const uint8_t now = static_cast<uint8_t>(live >> (8 * r)), before = static_cast<uint8_t>(previous >> (8 * r));
        z.live[row] |= now;
        z.changed[row] |= now ^ before;
    }
    return z;
}

// With the origin on box corners each pixel's cells lie in one box: the
// box's 64 cells fold into its pixels by OR within the word. The result
// keeps bit 8 * (row << k) + (column << k) for pixel (column, row).
uint64_t fold_into_pixels(uint64_t cells, int k) {
    static const uint64_t kept_rows[] = {0, 0x00FF00FF00FF00FFull, 0x000000FF000000FFull, 0xFFull};
    static const uint64_t kept_bits[] = {0, 0x0055005500550055ull, 0x0000001100000011ull, 0x1ull};
    for (int i = 0; i < k; ++i) cells |= cells >> (8 << i);
    cells &= kept_rows[k];
    for (int i = 0; i < k; ++i) cells |= cells >> (1 << i);
    return cells & kept_bits[k];
}

// For each byte, bit c set when any of its bits c << k ... ((c + 1) << k) - 1
// is: the pixels of eight cells in a row at scale -k, or of a row byte
// folded by fold_into_pixels (whose pixel c is its bit c << k).
struct PixelGroups {
    uint8_t of[4][256];
};

PixelGroups make_pixel_groups() {
    PixelGroups g{};
    for (int k = 0; k <= 3; ++k)
        for (unsigned byte = 0; byte < 256; ++byte)
            for (int i = 0; i < 8; ++i)
                if (byte >> i & 1) g.of[k][byte] = static_cast<uint8_t>(g.of[k][byte] | 1u << (i >> k));
    return g;
}

const PixelGroups pixel_groups = make_pixel_groups();

// A box wholly inside the picture at an aligned origin: 8 >> k rows of
// 8 >> k pixels. In the normal representation every one of them shows
// whether a cell of it lives.
void paint_folded_box(uint64_t live, uint64_t previous, Paint mode, int px, int py) {
    const int k = -viewport.scale, side = 8 >> k;
    const uint64_t lit = fold_into_pixels(live, k);
    const uint64_t changed = mode == Paint::Normal ? 0 : fold_into_pixels(live ^ previous, k);
    mark_image_changed(px, py, side, side);
    const int shift = px & 7;
    const size_t stride = static_cast<size_t>(life_image.stride);
    uint8_t* at = image_row(py) + (px >> 3);
    for (int row = 0; row < side; ++row, at += stride) {
        const int from = 8 * (row << k);
        unsigned value = pixel_groups.of[k][lit >> from & 0xFF];
        unsigned mask = mode == Paint::Normal ? (1u << side) - 1 : pixel_groups.of[k][changed >> from & 0xFF];
        if (mode == Paint::Trace) mask &= value;
        if (mode == Paint::ChangesOnly) value = mask;
        if (shift + side > 8) {
            // With the origin off a multiple of 8 cells, rows may reach into the next byte.
            write_pixels(px, py + row, value, mask);
            continue;
        }
        const uint8_t m = static_cast<uint8_t>(mask << shift);
        *at = static_cast<uint8_t>((*at & ~m) | (value << shift & m));
    }
}

// A box that the picture's edge cuts: pixel by pixel (in the trace and the
// changes-only representations, whose pixels light up only). Kept out of
// the loop over the boxes, which it would only slow down.
__attribute__((noinline)) void paint_zoomed_box_by_pixels(const ChangedBox& c, Paint mode) {
    const ZoomedBox z = zoom_out(c.x, c.y, c.live, c.previous);
    for (int row = 0; row < z.rows; ++row) {
        if (!z.changed[row]) continue;
        int y = z.top + row;
        for (int column = 0; column < z.columns; ++column) {
            uint8_t mask = z.column_mask[column];
            int x = z.left + column;
            if (!(z.changed[row] & mask) || !inside_image(x, y)) continue;
            bool any_live = z.live[row] & mask;
            if (mode == Paint::ChangesOnly) {
                set_image_pixel(x, y, true);
            } else if (mode == Paint::Trace) {
                if (any_live) set_image_pixel(x, y, true);
            } else {
                set_image_pixel(x, y, any_live);
            }
        }
    }
    mark_image_changed(z.left, z.top, z.columns, z.rows);
}

void paint_zoomed_box(const ChangedBox& c, Paint mode) {
    int k = -viewport.scale;
    int px = cells_right(c.x) >> k, py = cells_down(c.y) >> k;
    if (((cells_right(c.x) | cells_down(c.y)) & ((1 << k) - 1)) == 0 && px >= 0 && py >= 0 &&
        px + (8 >> k) <= life_image.width && py + (8 >> k) <= life_image.height) {
        paint_folded_box(c.live, c.previous, mode, px, py);
        return;
    }
    paint_zoomed_box_by_pixels(c, mode);
}

// Where the anchor mark was drawn over the picture, if it was.
struct MarkArea {
    bool shown;
    int x, y, w, h;
};
MarkArea mark_area;

// Every visible box whose cells changed in the last step, in the store's
// order of places (the list order does not matter to the picture). For the
// trace and the changes-only representations, which show steps, not states.
template <typename PaintBox>
void paint_changed_boxes(const VisibleRange& range, PaintBox paint_box) {
    for_each_changed_box([&](WorldCoord x, WorldCoord y, uint64_t cells, uint64_t previous) {
        if (inside(range, x, y)) paint_box(ChangedBox{x, y, cells, previous});
    });
}

// What the picture shows of the universe in the normal representation, place
// by place of the active set: the origin and the cells of the box it was
// painted from (no cells: nothing of it is shown). A picture then paints
// only the boxes whose cells differ from what it shows, however many steps
// went by since the last one, and darkens what boxes freed since then left.
struct PaintedBox {
    Origin origin;
    uint64_t cells;
};

// The view and the picture the boxes were painted on: any change of them
// starts afresh.
using PaintedView = std::tuple<int32_t, WorldCoord, WorldCoord, int, int, unsigned long>;

PaintedView view_now() {
    return {viewport.scale, viewport.origin_x, viewport.origin_y, life_image.width, life_image.height,
            life_image.clears};
}

struct PaintedState {
    std::vector<PaintedBox> boxes;
    bool valid;
    PaintedView view;
};

PaintedState painted;

// Zoomed out with the window's origin inside a pixel's cells, pixels
// straddle boxes: for each pixel of the picture, how many boxes shown have
// a live cell on it (at most four). A pixel is lit while its count is not
// zero, so a box that changes never has to ask its neighbours.
std::vector<uint8_t> pixel_counts;

bool painted_state_current() { return painted.valid && painted.view == view_now(); }

// Nothing shown: every box is painted again from its cells, over the
// picture as it stands.
void reset_painted_state() {
    PaintedState& p = painted;
    p.boxes.assign(active_place_count(), PaintedBox{0, 0});
    p.valid = true;
    p.view = view_now();
    if (viewport.scale < 0) pixel_counts.assign(static_cast<size_t>(life_image.width) * life_image.height, 0);
}

// The boxes shown whose place no longer holds them (freed, or the places
// laid out again) painted as empty and forgotten, before any box is
// painted where they were.
template <typename PaintBox>
void erase_vanished_boxes(PaintBox paint_box) {
    const uint32_t count = active_place_count();
    for (uint32_t p = 1; p < painted.boxes.size(); ++p) {
        PaintedBox& shown = painted.boxes[p];
        if (shown.cells == 0) continue;
        if (p < count) {
            const PlaceView now = active_place(p);
            if (now.holds_box && origin_of(now.x, now.y) == shown.origin) continue;
        }
        paint_box(ChangedBox{origin_x(shown.origin), origin_y(shown.origin), 0, shown.cells});
        shown.cells = 0;
    }
    painted.boxes.resize(std::max<size_t>(count, 1), PaintedBox{0, 0});
}

// Every visible box whose cells differ from what the picture shows of it,
// painted from that (`previous`) to its cells now.
template <typename PaintBox>
void repaint_boxes(const VisibleRange& range, PaintBox paint_box) {
    PaintedBox* shown = painted.boxes.data();
    const uint32_t count = active_place_count();
    for (uint32_t p = 1; p < count; ++p) {
        const PlaceView now = active_place(p);
        if (now.cells == shown[p].cells) continue;  // unchanged, or nothing there and nothing shown
        if (!inside(range, now.x, now.y)) continue;
        const ChangedBox c{now.x, now.y, now.cells, shown[p].cells};
        shown[p] = {origin_of(now.x, now.y), now.cells};
        paint_box(c);
    }
}

// erase_vanished_boxes, then repaint_boxes.
template <typename PaintBox>
void paint_boxes_since_last_picture(const VisibleRange& range, PaintBox paint_box) {
    erase_vanished_boxes(paint_box);
    repaint_boxes(range, paint_box);
}


// A box's cells as the pixels they fall on at scale -k, counted from the
// pixel that holds its cell (0, 0), which `sx` columns and `sy` rows of
// cells of that pixel precede: byte j is pixel row j, bit i pixel column i
// (at most five of each, at scale -1 with both shifts 1).
uint64_t fold_shifted(uint64_t cells, int k, int sx, int sy) {
    uint64_t pixels = 0;
    for (int r = 0; r < 8; ++r) {
        const unsigned row = static_cast<unsigned>(cells >> (8 * r) & 0xFF) << sx;
        if (!row) continue;
        const unsigned lit = pixel_groups.of[k][row & 0xFF] | static_cast<unsigned>(pixel_groups.of[k][row >> 8]) << (8 >> k);
        pixels |= static_cast<uint64_t>(lit) << (8 * ((sy + r) >> k));
    }
    return pixels;
}

// The normal representation below scale 0 at any origin: the box folded
// with the origin's shift inside a pixel, now and as shown, and only the
// pixels that differ written. Where pixels straddle boxes their counts
// decide.
void paint_shifted_box(const ChangedBox& c) {
    const int k = -viewport.scale;
    const int32_t dx = cells_right(c.x), dy = cells_down(c.y);
    const int left = dx >> k, top = dy >> k, sx = dx & ((1 << k) - 1), sy = dy & ((1 << k) - 1);
    const uint64_t now = fold_shifted(c.live, k, sx, sy);
    uint64_t changed = now ^ fold_shifted(c.previous, k, sx, sy);
    if (!changed) return;
    const bool straddling = (sx | sy) != 0;
    const int width = life_image.width;
    for (; changed; changed &= changed - 1) {
        const int bit = __builtin_ctzll(changed);
        const int x = left + (bit & 7), y = top + (bit >> 3);
        if (!inside_image(x, y)) continue;
        bool lit = now >> bit & 1;
        if (straddling) {
            uint8_t& boxes_lit = pixel_counts[static_cast<size_t>(y) * width + x];
            boxes_lit = static_cast<uint8_t>(lit ? boxes_lit + 1 : boxes_lit - 1);
            lit = boxes_lit != 0;
        }
        set_image_pixel(x, y, lit);
    }
    mark_image_changed(left, top, ((sx + 7) >> k) + 1, ((sy + 7) >> k) + 1);
}

// The usual view of a run: the normal representation at scales 1 to -3
// with the window's origin on a box corner, so that a box inside the
// picture covers whole bytes (scales 1 and 0) or part of one (below 0) of
// each of its rows, and lies in one band and one tile of the change
// record. Such a box stores its rows whole and records its tile itself; a
// box the picture's edge cuts goes the general way.
template <int scale>
void paint_aligned_boxes(const VisibleRange& range) {
    constexpr int k = scale < 0 ? -scale : 0;
    constexpr int side = scale >= 0 ? 8 << scale : 8 >> k;  // pixels
    constexpr unsigned row_mask = (1u << (side < 8 ? side : 8)) - 1;
    const LifeImage& li = life_image;
    // Copied, since every byte stored might otherwise have changed them.
    const size_t stride = static_cast<size_t>(li.stride);
    const int width = li.width, height = li.height, tile_shift = li.tile_shift;
    uint8_t* const bits = li.bits;
    uint64_t* const band_tiles = life_image.band_tiles.data();
    const WorldCoord origin_x = viewport.origin_x, origin_y = viewport.origin_y;
    paint_boxes_since_last_picture(range, [&](const ChangedBox& c) __attribute__((always_inline)) {
        const int32_t dx = static_cast<int32_t>(c.x - origin_x), dy = static_cast<int32_t>(c.y - origin_y);
        const int px = scale >= 0 ? dx << (scale > 0 ? scale : 0) : dx >> k;
        const int py = scale >= 0 ? dy << (scale > 0 ? scale : 0) : dy >> k;
        if (px < 0 || py < 0 || px + side > width || py + side > height) {
            if (scale >= 0)
                paint_box_cells(c, Paint::Normal);
            else
                paint_zoomed_box(c, Paint::Normal);
            return;
        }
        uint8_t* at = bits + static_cast<size_t>(py) * stride + (px >> 3);
        uint8_t changed = 0;
        if (scale >= 0) {
            changed = store_box_rows(at, c.live, scale > 0 ? scale : 0);
        } else {
            const uint64_t lit = fold_into_pixels(c.live, k);
            // The picture shows the previous cells: where they fold into the
            // same pixels, its pixels need not be read.
            if (lit == fold_into_pixels(c.previous, k)) return;
            const int shift = px & 7;
            const uint8_t m = static_cast<uint8_t>(row_mask << shift);
            for (int row = 0; row < side; ++row, at += stride) {
                const unsigned value = pixel_groups.of[k][lit >> (8 * (row << k)) & 0xFF];
                const uint8_t pixels = static_cast<uint8_t>((*at & ~m) | (value << shift & m));
                changed |= *at ^ pixels;
                *at = pixels;
            }
        }
        // Only a box whose pixels changed goes out: zoomed out, most cells
        // that change leave their pixels as they were.
        if (changed) band_tiles[py / image_band_height] |= 1ull << (px >> tile_shift);
    });
}

// Below scale 0 a pattern box turned through the placement covers an 8 x 8
// square of world cells as well: its cells are turned into that square's
// word and folded into the pixels there, which they light.
void draw_folded_pattern_box(Box box) {
    const PlacementTransform& t = loaded_pattern.placement;
    // The turned box's corner: where the placement takes the least column
    // and the least row.
    const int corner_x = 7 * (std::min(t.xx, 0) + std::min(t.xy, 0));
    const int corner_y = 7 * (std::min(t.yx, 0) + std::min(t.yy, 0));
    uint64_t turned = 0;
    for (uint64_t live = box_cells(box); live; live &= live - 1) {
        const int bit = __builtin_ctzll(live), i = bit & 7, j = bit >> 3;
        const int x = t.xx * i + t.xy * j - corner_x, y = t.yx * i + t.yy * j - corner_y;
        turned |= uint64_t{1} << (8 * y + x);
    }
    if (!turned) return;
    const uint32_t u = box_x(box) - world_centre, v = box_y(box) - world_centre;
    const int32_t dx = cells_right(place_x(u, v) + static_cast<uint32_t>(corner_x));
    const int32_t dy = cells_down(place_y(u, v) + static_cast<uint32_t>(corner_y));
    const int k = -viewport.scale;
    const int left = dx >> k, top = dy >> k, sx = dx & ((1 << k) - 1), sy = dy & ((1 << k) - 1);
    for (uint64_t lit = fold_shifted(turned, k, sx, sy); lit; lit &= lit - 1) {
        const int bit = __builtin_ctzll(lit), x = left + (bit & 7), y = top + (bit >> 3);
        if (inside_image(x, y)) set_image_pixel(x, y, true);
    }
    mark_image_changed(left, top, ((sx + 7) >> k) + 1, ((sy + 7) >> k) + 1);
}

// Pattern cells go one by one through the placement; every live one lights
// its pixel (its previous state is zero after a redraw).
void draw_pattern_box(Box box, Paint mode) {
    uint64_t live = box_cells(box);
    uint64_t changed = live ^ box_previous_cells(box);
    if (mode == Paint::Trace || viewport.scale < 0) changed &= live;
    uint32_t u = box_x(box) - world_centre;
    uint32_t v = box_y(box) - world_centre;
    while (changed) {
        int bit = __builtin_ctzll(changed);
        changed &= changed - 1;
        uint32_t cu = u + (bit & 7), cv = v + (bit >> 3);
        int px = cell_pixel(cells_right(place_x(cu, cv)));
        int py = cell_pixel(cells_down(place_y(cu, cv)));
        bool on = mode == Paint::ChangesOnly || (live >> bit & 1);
        if (viewport.scale > 0) {
            paint_cell(px, py, on);
            mark_image_changed(px, py, 1 << viewport.scale, 1 << viewport.scale);
        } else if (inside_image(px, py)) {
            set_image_pixel(px, py, on);
            mark_image_changed(px, py, 1, 1);
        }
    }
}

}  // namespace

void show_status() {
    int n = snprintf(message, message_size, "Generations: %6lu, Boxes: %6lu",
                     static_cast<unsigned long>(universe.generation),
                     static_cast<unsigned long>(universe.box_count));
    if (show_cell_count && n >= 0 && n < message_size)
        n += snprintf(message + n, message_size - n, ", Cells: %7lu ",
                      static_cast<unsigned long>(universe.cell_count));
    if (show_change_count && n >= 0 && n < message_size)
        snprintf(message + n, message_size - n, ", Changes: %7lu ",
                 static_cast<unsigned long>(universe.change_count));
    if (!progress_shown) return;
    XClearWindow(display, input_window);
    XDrawString(display, input_window, gc_text, 2, 13, message, static_cast<int>(strlen(message)));
}

// The picture has the life window's size: the main window's, 4 pixels
// narrower and 26 shorter, at least 1 x 1.
void fit_picture() { fit_life_image(std::max(1, viewport.width - 4), std::max(1, viewport.height - 26)); }

namespace {

timeval last_paint;  // when paint_changes last ran

// The normal representation: every box whose cells differ from what the
// picture shows of it.
void paint_normal(const VisibleRange& range) {
    if (!painted_state_current()) reset_painted_state();
    const bool aligned = ((viewport.origin_x | viewport.origin_y) & 7) == 0;
    if (aligned && viewport.scale <= 1) {
        switch (viewport.scale) {
        case 1: paint_aligned_boxes<1>(range); break;
        case 0: paint_aligned_boxes<0>(range); break;
        case -1: paint_aligned_boxes<-1>(range); break;
        case -2: paint_aligned_boxes<-2>(range); break;
        default: paint_aligned_boxes<-3>(range); break;
        }
    } else if (viewport.scale >= 0) {
        paint_boxes_since_last_picture(range, [](const ChangedBox& c) { paint_box_cells(c, Paint::Normal); });
    } else {
        paint_boxes_since_last_picture(range, paint_shifted_box);
    }
}

// The universe into the picture, and the pattern over it: in the normal
// representation what changed since the last picture; in the others what
// the last step changed.
void paint_changes() {
    gettimeofday(&last_paint, nullptr);
    fit_picture();
    const Paint mode = paint_mode();
    const VisibleRange range = visible_range();
    if (mode == Paint::Normal) {
        paint_normal(range);
    } else {
        // What these show is not what the boxes are: the next normal
        // picture starts afresh.
        painted.valid = false;
        if (mode == Paint::ChangesOnly) clear_life_image();
        if (viewport.scale >= 0)
            paint_changed_boxes(range, [mode](const ChangedBox& c) { paint_box_cells(c, mode); });
        else
            paint_changed_boxes(range, [mode](const ChangedBox& c) { paint_zoomed_box(c, mode); });
    }
    for_each_pattern_box([&](Box b) {
        uint32_t u = box_x(b) - world_centre, v = box_y(b) - world_centre;
        if (!inside(range, place_x(u, v), place_y(u, v))) return;
        if (viewport.scale < 0 && mode != Paint::ChangesOnly)
            draw_folded_pattern_box(b);
        else
            draw_pattern_box(b, mode);
    });
}

// Changes not yet sent (or not yet painted) because the server was still
// drawing.
bool picture_waiting;

// The picture's changes to the window with the anchor mark over them (drawn
// once: where it stood, the picture goes out again first). With `may_wait`
// they are sent only if the server has drawn the last picture; else they
// wait for the next one or for show_waiting_picture.
void show_picture(bool may_wait) {
    if (mark_area.shown) mark_image_changed(mark_area.x, mark_area.y, mark_area.w, mark_area.h);
    mark_area.shown = false;
    if (may_wait) {
        picture_waiting = !offer_image_changes();
    } else {
        send_image_changes();
        picture_waiting = false;
    }
    if (!picture_waiting && load_mode_on() && viewport.scale >= 0) {
        const PlacementTransform& t = loaded_pattern.placement;
        const int px = cell_pixel(cells_right(t.anchor_x)), py = cell_pixel(cells_down(t.anchor_y));
        // X keeps 16 bits of a coordinate: a mark far outside would wrap in.
        const int side = 1 << viewport.scale;
        if (px > -side && py > -side && px < life_image.width && py < life_image.height) draw_pattern_origin(px, py);
    }
    XFlush(display);
}

// While a run goes at full speed, pictures and the status line come at most
// this often (microseconds): as often as a screen shows them, and far less
// often than a fast step makes generations.
constexpr long screen_interval = 20000;

long microseconds_since(const timeval& then) {
    timeval now;
    gettimeofday(&now, nullptr);
    return (now.tv_sec - then.tv_sec) * 1000000L + (now.tv_usec - then.tv_usec);
}

// Whether `then` lies less than the interval back (a clock set back counts
// as long ago).
bool too_soon(const timeval& then) {
    const long since = microseconds_since(then);
    return since >= 0 && since < screen_interval;
}

timeval last_status;  // when show_status last ran for a run
// The status line and the position display, and the picture, are behind
// the run: show_waiting_picture brings them up to date.
bool status_waiting;
bool picture_unpainted;

void show_run_status() {
    gettimeofday(&last_status, nullptr);
    show_status();
    if (position_on) show_position();
    status_waiting = false;
}

}  // namespace

void draw_boxes() {
    show_status();
    status_waiting = false;
    if (run_state == Hidden) {
        XFlush(display);
        return;
    }
    paint_changes();
    picture_unpainted = false;
    show_picture(false);
}

void draw_generation() {
    const bool status_due = !too_soon(last_status);
    if (status_due)
        show_run_status();
    else
        status_waiting = true;
    // In the normal representation a picture shows every change since the
    // last one, so a generation that comes too soon after it, or while the
    // server still draws it, is not painted at all; the trace and the
    // changes-only pictures show each step, and are painted every time.
    if (run_state == Hidden ||
        (run_state == Running && paint_mode() == Paint::Normal && (too_soon(last_paint) || !image_sendable()))) {
        if (run_state == Running) picture_unpainted = picture_waiting = true;
        if (status_due) XFlush(display);
        return;
    }
    paint_changes();
    picture_unpainted = false;
    show_picture(run_state == Running);
}

void show_waiting_picture() {
    if (status_waiting) {
        show_run_status();
        if (!picture_waiting) XFlush(display);
    }
    if (!picture_waiting) return;
    if (picture_unpainted) paint_changes();
    picture_unpainted = false;
    show_picture(false);
}

namespace {

// The text drawn over the life window since it was last cleared while a
// text screen covers the cells: what an exposure paints again.
struct LifeText {
    int x, y;
    bool bold;
    std::string text;
};
std::vector<LifeText> life_texts;

void draw_text_line(const LifeText& line) {
    XDrawString(display, life_window, line.bold ? gc_bold : gc_text, line.x, line.y, line.text.data(),
                static_cast<int>(std::min<size_t>(line.text.size(), INT_MAX)));
}

void draw_and_keep(int x, int y, const char* text, size_t length, bool bold) {
    LifeText line{x, y, bold, std::string(text, length)};
    draw_text_line(line);
    if (!redraw_on_expose) life_texts.push_back(std::move(line));
}

}  // namespace

void clear_life_window() {
    life_texts.clear();
    fit_picture();
    clear_life_image();
    XClearWindow(display, life_window);
    mark_area.shown = false;
    picture_waiting = picture_unpainted = false;
}

void redraw_screen() {
    fit_picture();
    // The picture stays as the window's content would (a trace keeps its
    // cells); all of it goes out again, over any text or outline drawn on
    // the window since. Callers that want a clean window clear it first.
    mark_image_changed(0, 0, life_image.width, life_image.height);
    if (show_grid) draw_grid();
    for_each_box(forget_previous_state);
    for_each_pattern_box(forget_previous_state);
    painted.valid = false;
    draw_boxes();
}

void clear_and_redraw() {
    clear_life_window();
    redraw_screen();
}

bool load_mode_on() { return pattern_loaded(); }


void draw_life_text(int x, int y, const char* text) { draw_life_text(x, y, text, strlen(text)); }

void draw_life_text(int x, int y, const char* text, size_t length) { draw_and_keep(x, y, text, length, false); }

void draw_life_heading(int x, int y, const char* text) { draw_and_keep(x, y, text, strlen(text), true); }

void repaint_life_text() {
    for (const LifeText& line : life_texts) draw_text_line(line);
}

bool random_fill(WorldCoord x, WorldCoord y, uint32_t w, uint32_t h) {
    // A box may span most of the world: the area is taken in 64 bits.
    const uint64_t count = (uint64_t{w} * h) >> (7 - viewport.scale);
    // Room first: a box for every cell at most, and no more than the
    // rectangle's boxes; then the scattering cannot run out of memory.
    const uint64_t spanned = (uint64_t{w} / 8 + 2) * (uint64_t{h} / 8 + 2);
    if (!reserve_boxes(std::min<uint64_t>(count, spanned))) return false;
    scatter_random_cells(x, y, w, h, count);
    draw_boxes();
    return true;
}


namespace {

// Whether a cell other than the one under (px, py) lives in the pixel
// there, at a negative scale.
bool another_cell_lives(int px, int py) {
    uint32_t n = 1u << -viewport.scale;
    WorldCoord own_x = window_to_world_x(px), own_y = window_to_world_y(py);
    WorldCoord x0 = viewport.origin_x + (cells_right(own_x) & ~static_cast<int32_t>(n - 1));
    WorldCoord y0 = viewport.origin_y + (cells_down(own_y) & ~static_cast<int32_t>(n - 1));
    for (uint32_t dy = 0; dy < n; ++dy)
        for (uint32_t dx = 0; dx < n; ++dx) {
            WorldCoord x = x0 + dx, y = y0 + dy;
            if ((x != own_x || y != own_y) && cell_alive(x, y).live) return true;
        }
    return false;
}

}  // namespace

// A pixel that a dead cell shares with a live one stays lit.
void draw_cell_point(int px, int py, bool alive) {
    fit_picture();
    if (!inside_image(px, py)) return;
    bool lit = alive || (viewport.scale < 0 && another_cell_lives(px, py));
    set_image_pixel(px, py, lit);
    mark_image_changed(px, py, 1, 1);
    send_image_changes();
}

void draw_cell_square(int px, int py, bool alive) {
    fit_picture();
    paint_cell(px, py, alive);
    mark_image_changed(px, py, 1 << std::max(viewport.scale, 0), 1 << std::max(viewport.scale, 0));
    send_image_changes();
}

// Lines at offset `at` within every `pitch` pixels across the picture.
static void grid_lines(int pitch, int at) {
    for (int x = 0; x < viewport.width; x += pitch) fill_image(x + at, 0, 1, life_image.height, true);
    for (int y = 0; y < viewport.height; y += pitch) fill_image(0, y + at, life_image.width, 1, true);
}

void draw_grid() {
    fit_picture();
    int s = viewport.scale;
    if (s > 1) grid_lines(1 << s, (1 << s) - 1);
    if (s > 2) grid_lines(5 << s, (5 << s) - 2);
}

// Drawn on the window over the picture, not into it.
void draw_pattern_origin(int px, int py) {
    int s = viewport.scale;
    if (s == 0) {
        XDrawPoint(display, life_window, gc_cell, px, py);
        mark_area = {true, px, py, 1, 1};
    } else if (s >= 2) {
        int c = (1 << s) - 1;
        XDrawLine(display, life_window, gc_invert, px, py, px + c - 1, py + c - 1);
        XDrawLine(display, life_window, gc_invert, px, py + c - 1, px + c - 1, py);
        XDrawPoint(display, life_window, gc_invert, px + c / 2, py + c / 2);
        mark_area = {true, px, py, c, c};
    }
}

void format_position(char* text, long x, long y, long scale) {
    char coordinates[32], scale_text[16];
    snprintf(coordinates, sizeof coordinates, "(%ld,%ld)", x, y);
    snprintf(scale_text, sizeof scale_text, " S=%ld", scale);
    // Coordinates too wide for the window are cut, marked "..", so that the
    // scale stays in view.
    int room = position_text_length - static_cast<int>(strlen(scale_text));
    if (static_cast<int>(strlen(coordinates)) > room)
        snprintf(text, 50, "%.*s..%s", room - 2, coordinates, scale_text);
    else
        snprintf(text, 50, "%s%s", coordinates, scale_text);
}

void show_position() {
    int32_t x = static_cast<int32_t>(window_to_world_x(pointer_x) - coord_origin_x);
    int32_t y = static_cast<int32_t>(window_to_world_y(pointer_y) - coord_origin_y);
    if (!position_stale && x == shown_x && y == shown_y && viewport.scale == shown_scale) return;
    position_stale = false;
    shown_x = x;
    shown_y = y;
    shown_scale = viewport.scale;
    char text[50];
    format_position(text, x, y, viewport.scale);
    XClearWindow(display, coord_window);
    XDrawString(display, coord_window, gc_text, 2, 13, text, static_cast<int>(strlen(text)));
}
