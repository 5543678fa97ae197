#include "patternfiles/pattern_box.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/random_fill.h"
#include "frontend/cell_display.h"
#include "frontend/input_line.h"
#include "frontend/mouse.h"
#include "frontend/screen.h"
#include "patternfiles/load_mode.h"
#include "patternfiles/reader.h"
#include "patternfiles/writer.h"

WorldCoord box_x1;
WorldCoord box_y1;
WorldCoord box_x2;
WorldCoord box_y2;

const char* const box_file_name = ".boxcontents.life";
const char* const box_load_name = ".boxcontents";

namespace {

constexpr long corner_event_mask = KeyPressMask | ButtonPressMask | PointerMotionMask;

void clear_and_redraw() {
    XClearWindow(display, life_window);
    redraw_screen();
}

void draw_input_text(const char* text) {
    XClearWindow(display, input_window);
    XDrawString(display, input_window, gc_text, 2, 13, text, static_cast<int>(strlen(text)));
}

void report_error(int error) {
    if (error != 0) show_message(strerror(error));
}

bool file_exists(const char* name) {
    FILE* file = fopen(name, "r");
    if (file == nullptr) return false;
    fclose(file);
    return true;
}

// The window position an event of the corner loop carries.
void event_position(int* x, int* y) {
    switch (event.type) {
        case ButtonPress:
            *x = event.xbutton.x;
            *y = event.xbutton.y;
            break;
        case MotionNotify:
            *x = event.xmotion.x;
            *y = event.xmotion.y;
            break;
        default:
            *x = event.xkey.x;
            *y = event.xkey.y;
            break;
    }
}

}  // namespace

bool box_chosen() { return box_x1 != box_x2 || box_y1 != box_y2; }

// x1 + ((x2 - x1 + 1) >> 1), without the overflow of the + 1 for a box
// spanning the whole range.
static WorldCoord half_way(WorldCoord low, WorldCoord high) {
    uint32_t d = high - low;
    return low + (d >> 1) + (d & 1);
}

WorldCoord box_centre_x() { return half_way(box_x1, box_x2); }
WorldCoord box_centre_y() { return half_way(box_y1, box_y2); }

void order_box_corners() {
    if (box_x1 > box_x2) std::swap(box_x1, box_x2);
    if (box_y1 > box_y2) std::swap(box_y1, box_y2);
}

void apply_width_limit() {
    if (box_x2 - box_x1 >= max_box_span) box_x2 = box_x1 + max_box_span - 1;
}

bool box_needs_wait_message() {
    return static_cast<uint32_t>((box_x2 - box_x1) * (box_y2 - box_y1)) > wait_message_area;
}

void draw_box_outline(WorldCoord corner_x, WorldCoord corner_y, WorldCoord start_x,
                      WorldCoord start_y) {
    int left = world_to_window_x(std::min(corner_x, start_x));
    int right = world_to_window_x(std::max(corner_x, start_x) + 1);
    int top = world_to_window_y(std::min(corner_y, start_y));
    int bottom = world_to_window_y(std::max(corner_y, start_y) + 1);
    XDrawLine(display, life_window, gc_invert, left, top, left, bottom);
    XDrawLine(display, life_window, gc_invert, right, top, right, bottom);
    // The horizontal lines leave out the corners, so no pixel is inverted twice.
    XDrawLine(display, life_window, gc_invert, left + 1, top, right - 1, top);
    XDrawLine(display, life_window, gc_invert, left + 1, bottom, right - 1, bottom);
}

int pick_corner(WorldCoord* corner_x, WorldCoord* corner_y, WorldCoord start_x,
                WorldCoord start_y, bool with_outline) {
    *corner_x = start_x;
    *corner_y = start_y;
    for (;;) {
        if (with_outline) draw_box_outline(*corner_x, *corner_y, start_x, start_y);
        XMaskEvent(display, corner_event_mask, &event);
        if (event.type == KeyPress) {
            char text[16];
            KeySym symbol = 0;
            XLookupString(&event.xkey, text, sizeof text - 1, &symbol, nullptr);
            if (symbol == XK_Escape) return 1;
        }
        if (with_outline) draw_box_outline(*corner_x, *corner_y, start_x, start_y);
        event_position(&pointer_x, &pointer_y);
        *corner_x = window_to_world_x(pointer_x);
        *corner_y = window_to_world_y(pointer_y);
        if (event.type == ButtonPress) return 0;
        if (position_on) show_position();
    }
}

void select_box() {
    draw_input_text("Click on first box corner   or  hit Escape to abort");
    bool aborted = pick_corner(&box_x1, &box_y1, 0, 0, false) != 0;
    if (!aborted) {
        draw_input_text("Click on second box corner   or  hit Escape to abort");
        aborted = pick_corner(&box_x2, &box_y2, box_x1, box_y1, true) != 0;
    }
    if (aborted) {
        XClearWindow(display, input_window);
        box_x2 = box_x1;
        box_y2 = box_y1;
        return;
    }
    order_box_corners();
    if (box_needs_wait_message()) {
        draw_input_text("Please wait ...");
        XFlush(display);
    }
}

void clear_box_cells() {
    // Visiting the boxes instead of every position keeps a huge selection
    // (such as the bounding box of a far-flung pattern) cheap.
    for (Box* box = universe.live_boxes; box != nullptr; box = box->list_next)
        for (int j = 0; j < 8; j++)
            for (int i = 0; i < 8; i++)
                if (box_cell_in_rect(box, i, j, box_x1, box_y1, box_x2, box_y2))
                    box_put_cell(box, i, j, 0);
}

int write_box_file(const char* name, char format) {
    FILE* file = fopen(name, "w");
    if (file == nullptr) return errno;
    int error = 0;
    if (!save_pattern(file, format, box_x1, box_y1, box_x2, box_y2)) error = errno ? errno : EIO;
    if (fclose(file) != 0 && error == 0) error = errno;
    return error;
}

bool move_box_contents() {
    int error = write_box_file(box_file_name, 'b');
    if (error == 0) clear_box_cells();
    clear_and_redraw();
    if (error != 0) {
        errno = error;
        return false;
    }
    CellPosition centre{box_centre_x(), box_centre_y()};
    load_pattern(box_load_name, &centre);
    return true;
}

void fill_box_at_random() {
    if (box_chosen()) random_fill(box_x1, box_y1, box_x2 - box_x1, box_y2 - box_y1);
}

void box_save_name(const char* reply, char* out) {
    char answer[99];
    int n = 0;
    while (n < 98) {
        unsigned char c = static_cast<unsigned char>(reply[n]);
        if (c < 32 || c >= 128) break;
        answer[n++] = static_cast<char>(c);
    }
    answer[n] = 0;
    snprintf(out, name_size, "%s%s", answer, pattern_suffix(answer));
}

int save_box() {
    if (!prompt_line("Save to: ")) return 0;
    char name[name_size];
    box_save_name(message + 1, name);
    if (file_exists(name)) {
        if (!prompt_line("File exists already!  Overwrite (yes/no) ? ")) return 0;
        if (message[1] != 'y' && message[1] != 'Y') return 0;
    }
    return write_box_file(name, 'B');
}

void copy_box_to_file() {
    incorporate_pattern();
    clear_and_redraw();
    select_box();
    int error = 0;
    if (box_chosen()) {
        apply_width_limit();
        error = write_box_file(box_file_name, 'B');
    }
    clear_and_redraw();
    report_error(error);
}

void delete_box() {
    incorporate_pattern();
    select_box();
    if (box_chosen()) {
        clear_box_cells();
        run_state = Stopped;
    }
    clear_and_redraw();
}

void copy_back_box() { load_pattern(box_load_name, nullptr); }

void move_box() {
    incorporate_pattern();
    clear_and_redraw();
    select_box();
    if (!box_chosen()) {
        clear_and_redraw();
        return;
    }
    apply_width_limit();
    if (!move_box_contents()) report_error(errno);
    run_state = Stopped;
}

void save_box_to_file() {
    incorporate_pattern();
    clear_and_redraw();
    select_box();
    int error = 0;
    if (box_chosen()) {
        apply_width_limit();
        error = save_box();
    }
    clear_and_redraw();
    report_error(error);
}

void random_fill_box() {
    incorporate_pattern();
    select_box();
    fill_box_at_random();
    clear_and_redraw();
}
