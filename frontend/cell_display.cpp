// Cells on the life window: conversions, batches and incremental drawing.
#include "frontend/cell_display.h"

#include <cstdio>
#include <cstring>

#include "engine/generation.h"
#include "engine/random_fill.h"
#include "engine/universe.h"
#include "frontend/screen.h"

Viewport viewport = {1, world_centre, world_centre, 0, 0};
CellBatches cell_batches;
GC off_gc;

namespace {

// Side of a live cell's square at a positive scale: 2 at scale 1, else
// 2^scale - 1 so that a one-pixel gap separates neighbours.
int cell_side(int scale) { return scale == 1 ? 2 : (1 << scale) - 1; }

// Rows of a box that share one pixel row at the current scale.
int rows_per_pixel() { return viewport.scale < 0 ? 1 << -viewport.scale : 1; }

uint8_t combined_rows(const Box* box, int first, int count, bool live) {
    uint8_t bits = 0;
    for (int r = first; r < first + count; ++r) bits |= box_row(box, r, live);
    return bits;
}

// One changed cell into the batch of its kind.
void batch_cell(WorldCoord x, WorldCoord y, bool alive) {
    CellBatches& b = cell_batches;
    if (viewport.scale <= 0) {
        XPoint p = {world_to_window_x(x), world_to_window_y(y)};
        if (alive)
            b.on_points[b.on_point_count++] = p;
        else
            b.off_points[b.off_point_count++] = p;
    } else {
        unsigned short side = static_cast<unsigned short>(cell_side(viewport.scale));
        XRectangle r = {world_to_window_x(x), world_to_window_y(y), side, side};
        if (alive)
            b.on_rects[b.on_rect_count++] = r;
        else
            b.off_rects[b.off_rect_count++] = r;
    }
}

// After each drawn box: points are sent once a batch nears its capacity,
// rectangles after every 64 boxes. Returns the new count of boxes since the
// last flush.
int flush_if_due(int boxes_since_flush) {
    if (viewport.scale <= 0) {
        if (cell_batches.on_point_count >= point_flush_threshold ||
            cell_batches.off_point_count >= point_flush_threshold) {
            flush_points();
            return 0;
        }
    } else if (boxes_since_flush == boxes_per_rect_flush) {
        flush_rects();
        return 0;
    }
    return boxes_since_flush;
}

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

void forget_all(Box* list) {
    for (Box* b = list; b; b = b->list_next) forget_previous_state(b);
}

}  // namespace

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

static int16_t cells_to_pixels(uint32_t cells) {
    int s = viewport.scale;
    uint32_t pixels = s > 0 ? cells << s : cells >> -s;
    return static_cast<int16_t>(pixels & 0xFFFFu);
}

int16_t world_to_window_x(WorldCoord x) { return cells_to_pixels(x - viewport.origin_x); }
int16_t world_to_window_y(WorldCoord y) { return cells_to_pixels(y - viewport.origin_y); }

uint32_t span_columns() { return static_cast<uint32_t>(cells_spanned(viewport.width)); }
uint32_t span_rows() { return static_cast<uint32_t>(cells_spanned(viewport.height)); }

namespace {

// The visibility test's bounds for the current viewport, computed once per
// draw_boxes rather than once per box.
struct VisibleRange {
    WorldCoord left, right, top, bottom;  // exclusive bounds of box origins
};

VisibleRange visible_range() {
    const Viewport& v = viewport;
    return {v.origin_x - 8, v.origin_x + span_columns() + 8, v.origin_y - 8,
            v.origin_y + span_rows() + 8};
}

bool inside(const VisibleRange& r, WorldCoord x, WorldCoord y) {
    return x > r.left && x < r.right && y > r.top && y < r.bottom;
}

}  // namespace

bool box_visible(WorldCoord x, WorldCoord y) { return inside(visible_range(), x, y); }

void empty_batches() {
    cell_batches.on_point_count = cell_batches.off_point_count = 0;
    cell_batches.on_rect_count = cell_batches.off_rect_count = 0;
}

void flush_points() {
    CellBatches& b = cell_batches;
    if (b.off_point_count)
        XDrawPoints(display, life_window, off_gc, b.off_points, b.off_point_count, CoordModeOrigin);
    if (b.on_point_count)
        XDrawPoints(display, life_window, gc_cell, b.on_points, b.on_point_count, CoordModeOrigin);
    b.on_point_count = b.off_point_count = 0;
}

void flush_rects() {
    CellBatches& b = cell_batches;
    if (b.off_rect_count) XFillRectangles(display, life_window, off_gc, b.off_rects, b.off_rect_count);
    if (b.on_rect_count) XFillRectangles(display, life_window, gc_cell, b.on_rects, b.on_rect_count);
    b.on_rect_count = b.off_rect_count = 0;
}

uint8_t box_row(const Box* box, int row, bool live) {
    uint32_t word = row < 4 ? (live ? box->live_lo : box->prev_lo) : (live ? box->live_hi : box->prev_hi);
    return static_cast<uint8_t>(word >> (8 * (row & 3)));
}

// Called for every row of every visible box after each generation, so the
// pixel row is computed once and only the changed bits are visited.
void draw_row(uint8_t row, WorldCoord x, WorldCoord y, uint8_t prev) {
    unsigned changed = row ^ prev;
    if (!changed) return;
    CellBatches& b = cell_batches;
    int s = viewport.scale;
    uint32_t dx = x - viewport.origin_x, dy = y - viewport.origin_y;
    if (s <= 0) {
        int16_t py = static_cast<int16_t>(dy >> -s);
        do {
            int i = __builtin_ctz(changed);
            changed &= changed - 1;
            XPoint p = {static_cast<int16_t>((dx + i) >> -s), py};
            if (row >> i & 1)
                b.on_points[b.on_point_count++] = p;
            else
                b.off_points[b.off_point_count++] = p;
        } while (changed);
    } else {
        int16_t py = static_cast<int16_t>(dy << s);
        unsigned short side = static_cast<unsigned short>(cell_side(s));
        do {
            int i = __builtin_ctz(changed);
            changed &= changed - 1;
            XRectangle r = {static_cast<int16_t>((dx + i) << s), py, side, side};
            if (row >> i & 1)
                b.on_rects[b.on_rect_count++] = r;
            else
                b.off_rects[b.off_rect_count++] = r;
        } while (changed);
    }
}

// At scales 0 and up every cell has pixels of its own: the box's 64 change
// bits are walked in one word, bit 8 * row + column, which keeps the order
// row by row and column by column without a call per row.
static void draw_box_cells(const Box* box) {
    uint64_t live = static_cast<uint64_t>(box->live_hi) << 32 | box->live_lo;
    uint64_t changed = live ^ (static_cast<uint64_t>(box->prev_hi) << 32 | box->prev_lo);
    CellBatches& b = cell_batches;
    int s = viewport.scale;
    uint32_t dx = box->x - viewport.origin_x, dy = box->y - viewport.origin_y;
    if (s == 0) {
        do {
            int bit = __builtin_ctzll(changed);
            changed &= changed - 1;
            XPoint p = {static_cast<int16_t>(dx + (bit & 7)), static_cast<int16_t>(dy + (bit >> 3))};
            if (live >> bit & 1)
                b.on_points[b.on_point_count++] = p;
            else
                b.off_points[b.off_point_count++] = p;
        } while (changed);
        return;
    }
    unsigned short side = static_cast<unsigned short>(cell_side(s));
    do {
        int bit = __builtin_ctzll(changed);
        changed &= changed - 1;
        XRectangle r = {static_cast<int16_t>((dx + (bit & 7)) << s),
                        static_cast<int16_t>((dy + (bit >> 3)) << s), side, side};
        if (live >> bit & 1)
            b.on_rects[b.on_rect_count++] = r;
        else
            b.off_rects[b.off_rect_count++] = r;
    } while (changed);
}

void draw_box(const Box* box) {
    // Most boxes of a settled pattern did not change at all.
    if (box->live_lo == box->prev_lo && box->live_hi == box->prev_hi) return;
    int group = rows_per_pixel();
    if (group == 1) {
        draw_box_cells(box);
        return;
    }
    for (int r = 0; r < 8; r += group)
        draw_row(combined_rows(box, r, group, true), box->x, box->y + r,
                 combined_rows(box, r, group, false));
}

void draw_pattern_box(const Box* box) {
    uint32_t u = box->x - world_centre;
    uint32_t v = box->y - world_centre;
    int group = rows_per_pixel();
    for (int r = 0; r < 8; r += group) {
        uint8_t row = combined_rows(box, r, group, true);
        uint8_t prev = combined_rows(box, r, group, false);
        uint32_t w = v + r;
        unsigned changed = row ^ prev;
        for (uint32_t i = 0; changed; ++i, changed >>= 1)
            if (changed & 1) batch_cell(place_x(u + i, w), place_y(u + i, w), (row >> i) & 1);
    }
}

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
    XClearWindow(display, input_window);
    XDrawString(display, input_window, gc_text, 2, 13, message, static_cast<int>(strlen(message)));
}

void draw_boxes() {
    show_status();
    if (run_state == Hidden) return;

    empty_batches();
    bool changes_only = representation == 2 && run_state == Running;
    off_gc = changes_only ? gc_cell : gc_erase;
    if (changes_only) XClearWindow(display, life_window);

    int n = 0;
    const VisibleRange range = visible_range();
    for (const Box* b = universe.live_boxes; b; b = b->list_next) {
        __builtin_prefetch(b->list_next);
        if (!inside(range, b->x, b->y)) continue;
        draw_box(b);
        if (representation == 0) cell_batches.off_point_count = cell_batches.off_rect_count = 0;
        n = flush_if_due(n + 1);
    }
    for (const Box* b = loaded_pattern.live_boxes; b; b = b->list_next) {
        uint32_t u = b->x - world_centre, v = b->y - world_centre;
        if (!inside(range, place_x(u, v), place_y(u, v))) continue;
        draw_pattern_box(b);
        n = flush_if_due(n + 1);
    }
    if (n != 0) {
        if (viewport.scale <= 0)
            flush_points();
        else
            flush_rects();
    }
    if (load_mode_on() && viewport.scale >= 0) {
        const PlacementTransform& t = loaded_pattern.placement;
        int s = viewport.scale;
        draw_pattern_origin(static_cast<int32_t>((t.anchor_x - viewport.origin_x) << s),
                            static_cast<int32_t>((t.anchor_y - viewport.origin_y) << s));
    }
    XFlush(display);
}

void redraw_screen() {
    if (show_grid) draw_grid();
    forget_all(universe.live_boxes);
    forget_all(loaded_pattern.live_boxes);
    draw_boxes();
}

void clear_and_redraw() {
    XClearWindow(display, life_window);
    redraw_screen();
}

bool load_mode_on() { return loaded_pattern.live_boxes != nullptr; }

void draw_life_text(int x, int y, const char* text) {
    XDrawString(display, life_window, gc_text, x, y, text, static_cast<int>(strlen(text)));
}

void random_fill(WorldCoord x, WorldCoord y, uint32_t w, uint32_t h) {
    scatter_random_cells(x, y, w, h, (w * h) >> (7 - viewport.scale));
    draw_boxes();
}

void draw_cell_point(int px, int py, bool alive) {
    XDrawPoint(display, life_window, alive ? gc_cell : gc_erase, px, py);
}

void draw_cell_square(int px, int py, bool alive) {
    int side = viewport.scale > 0 ? cell_side(viewport.scale) : 1;
    XFillRectangle(display, life_window, alive ? gc_cell : gc_erase, px, py,
                   static_cast<unsigned>(side), static_cast<unsigned>(side));
}

// Lines at offset `at` within every `pitch` pixels across the window.
static void grid_lines(int pitch, int at) {
    for (int x = 0; x < viewport.width; x += pitch)
        XDrawLine(display, life_window, gc_cell, x + at, 0, x + at, viewport.height);
    for (int y = 0; y < viewport.height; y += pitch)
        XDrawLine(display, life_window, gc_cell, 0, y + at, viewport.width, y + at);
}

void draw_grid() {
    int s = viewport.scale;
    if (s > 1) grid_lines(1 << s, (1 << s) - 1);
    if (s > 2) grid_lines(5 << s, (5 << s) - 2);
}

void draw_pattern_origin(int px, int py) {
    int s = viewport.scale;
    if (s == 0) {
        XDrawPoint(display, life_window, gc_cell, px, py);
    } else if (s >= 2) {
        int c = (1 << s) - 1;
        XDrawLine(display, life_window, gc_invert, px, py, px + c - 1, py + c - 1);
        XDrawLine(display, life_window, gc_invert, px, py + c - 1, px + c - 1, py);
        XDrawPoint(display, life_window, gc_invert, px + c / 2, py + c / 2);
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
