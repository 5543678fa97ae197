// The file keys: each asks its questions, then hands the work to the
// pattern-file mechanisms and tells the user how it went.
#include "frontend/file_commands.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "frontend/cell_display.h"
#include "frontend/input_line.h"
#include "frontend/screen.h"
#include "frontend/selections.h"
#include "frontend/unsaved_work.h"
#include "frontend/viewport.h"
#include "patternfiles/load_mode.h"
#include "patternfiles/load_script.h"
#include "patternfiles/pattern_box.h"
#include "patternfiles/path_names.h"
#include "patternfiles/pattern_text.h"
#include "patternfiles/writer.h"

namespace {

constexpr long corner_event_mask = KeyPressMask | ButtonPressMask | PointerMotionMask;

// The input window shows `text` without it becoming `message`.
void draw_input_text(const char* text) {
    XClearWindow(display, input_window);
    XDrawString(display, input_window, gc_text, 2, 13, text, static_cast<int>(strlen(text)));
}

// Looked up, not opened: opening a pipe for reading would wait for a writer.
bool file_exists(const char* name) {
    struct stat st;
    return stat(name, &st) == 0;
}

// True when `name` may be written: no such file yet, or the user answered
// the overwrite question with "y" or "Y" (Escape is a no).
bool may_write(const char* name) {
    if (!file_exists(name)) return true;
    const char* reply = prompt_line("File exists already!  Overwrite (yes/no) ? ");
    return reply && (reply[0] == 'y' || reply[0] == 'Y');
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

bool write_to_box_file() { return write_box_file(box_file_name, 'B'); }

// The cells "M" lifted out of the universe while they float: which floating
// pattern they are and where they were. U puts them back there.
struct Lift {
    uint64_t pattern = 0;  // floating_patterns_begun() of the lifted pattern; 0 for none
    PlacementTransform placement{};
};
Lift lift;

bool lifted_cells_float() {
    return lift.pattern != 0 && lift.pattern == floating_patterns_begun() && load_mode_on();
}

// Where the last save named by the user went, for the message after the
// redraw; empty when nothing was saved.
std::string saved_to;

// The file as a path from the root, so that the message says where it is
// whatever the current directory.
std::string full_path(const char* name) {
    if (is_absolute_path(name)) return name;
    char directory[4096];
    if (!getcwd(directory, sizeof directory)) return name;
    const char* rest = name;
    while (rest[0] == '.' && is_directory_separator(rest[1])) rest += 2;
    std::string path = directory;
    if (!path.empty() && !is_directory_separator(path.back())) path += windows_paths ? '\\' : '/';
    return path + rest;
}

void note_saved(const char* name) { saved_to = full_path(name); }

// What the save said on its way (a name it could not expand) stays.
void report_saved() {
    if (saved_to.empty()) return;
    std::string said = message[0] ? std::string(message) + " -- saved to " : "Saved to ";
    show_message((said + saved_to).c_str());
    saved_to.clear();
}

// b and T: the box is chosen and written by `write`, which returns false,
// with the reason in errno, for a failure to report.
void write_chosen_box(bool (*write)()) {
    clear_and_redraw();
    bool written = true;
    int error = 0;
    saved_to.clear();
    if (select_box() && incorporate_pattern()) {
        written = write();
        error = errno;
    }
    clear_and_redraw();
    if (!written) report_write_failure(error);
    else report_saved();
}

}  // namespace

void announce_floating_pattern(const char* name) {
    char text[message_size];
    snprintf(text, sizeof text, "Floating: %.120s -- I incorporates, U discards, buttons move/flip/rotate", name);
    keep_message_until_key(text);
}

void report_write_failure(int error) { show_message(write_failure_text(error)); }

void load_pattern(const char* name, const CellPosition* position) {
    CellPosition at;
    if (position) {
        at = *position;
    } else {
        at.x = window_to_world_x(pointer_x);
        at.y = window_to_world_y(pointer_y);
    }
    run_state = Stopped;

    char chosen[name_size];
    snprintf(chosen, sizeof chosen, "%s", name ? name : "");
    if (chosen[0] == '\0') {
        // Abandoned with Escape: nothing is loaded and a floating pattern
        // stays floating.
        const char* typed = prompt_line("Load from:", load_prompt_default);
        if (!typed) return;
        char reply[typed_name_size];
        snprintf(reply, sizeof reply, "%s", typed);
        expand_tilde(reply, chosen);
        snprintf(load_prompt_default, sizeof load_prompt_default, "%.*s",
                 static_cast<int>(sizeof load_prompt_default - 1), chosen);
        char base[name_size];
        split_directory(load_prompt_default, base);
        // A file the user names; the box reloads keep the name they had.
        restart_name_if_universe_empty();
    }

    if (!incorporate_pattern()) return;
    clear_and_redraw();
    if (!load_floating_pattern(chosen, at) && load_mode_on()) announce_floating_pattern(chosen);
}

void load_pattern_at_pointer() { load_pattern("", nullptr); }

void save_universe() {
    // A pattern that only floats is not part of the universe; the user says
    // whether it belongs in the file.
    bool with_pattern = false;
    if (load_mode_on()) {
        const char* answer = prompt_line("Incorporate the floating pattern first? (yes/no) ");
        if (!answer) return;
        with_pattern = answer[0] == 'y' || answer[0] == 'Y';
    }
    const char* typed = prompt_line("Save to:", "./");
    if (!typed) return;
    char reply[typed_name_size];
    snprintf(reply, sizeof reply, "%s", typed);
    char expanded[name_size];
    expand_tilde(reply, expanded);
    if (expanded[0] == '\0') return;
    char name[name_size + 8];
    snprintf(name, sizeof name, "%s%s", expanded, saved_suffix(expanded));
    if (!may_write(name)) return;
    if (with_pattern) incorporate_and_redraw();
    if (!save_universe_to(name, image_format)) {
        report_write_failure(errno);
        return;
    }
    mark_universe_saved();
    note_saved(name);
    report_saved();
}

void generate_pattern() {
    const char* reply = prompt_line("Number of generations to perform (default=1): ");
    if (reply) advance_pattern(read_generate_count(reply));
}

void incorporate_and_redraw() {
    if (!load_mode_on() || !incorporate_pattern()) return;
    // The anchor mark was drawn inverted over the cells; a full redraw
    // removes it.
    clear_and_redraw();
}

void undo_and_clear() {
    if (!load_mode_on()) return;
    // Cells lifted with M were part of the universe: undoing puts them back
    // where they were taken, unturned, instead of losing them.
    if (!lifted_cells_float())
        discard_pattern();
    else if (!put_pattern_back(lift.placement))
        return;
    lift.pattern = 0;
    clear_and_redraw();
}

void undo_manipulation() {
    if (!load_mode_on()) return;
    discard_pattern();
    CellPosition centre{box_centre_x(), box_centre_y()};
    load_pattern(box_load_name, &centre);
    clear_and_redraw();
    show_kept_message();
}

void generate_and_redraw() {
    generate_pattern();
    clear_and_redraw();
}

void save_load_script() {
    const char* typed = prompt_line("Save load script to:", "./");
    if (!typed) return;  // abandoned with Escape: the pattern still floats
    // A typed name is cut at 99 characters, as S and l cut it.
    char reply[typed_name_size];
    snprintf(reply, sizeof reply, "%s", typed);
    XClearWindow(display, input_window);

    // The reference cell is under the pointer when Return was typed.
    WorldCoord rx = window_to_world_x(event.xkey.x);
    WorldCoord ry = window_to_world_y(event.xkey.y);

    char expanded[name_size];
    expand_tilde(reply, expanded);
    char name[name_size + 8];
    snprintf(name, sizeof name, "%s%s", expanded, saved_suffix(expanded));

    if (!may_write(name)) return;
    // The script holds the floating pattern too.
    incorporate_and_redraw();
    if (!save_load_script_to(name, rx, ry)) {
        report_write_failure(errno);
        return;
    }
    mark_script_saved();
    note_saved(name);
    report_saved();
}

void discard_script_and_pattern() {
    discard_load_script();
    if (load_mode_on()) {
        discard_pattern();
        clear_and_redraw();
        show_message("Load script (and latest load) discarded");
    } else {
        show_message("Load script discarded");
    }
}

void rename_pattern() {
    char prompt[message_size];
    rename_prompt(prompt);
    const char* reply = prompt_line(prompt);
    if (!reply) return;
    snprintf(pattern_name, sizeof pattern_name, "%s", reply);
    XClearWindow(display, input_window);
}

void add_comments() {
    // Escape ends the comments as an empty line does, keeping those given
    // before it, and brings the status line back.
    for (;;) {
        const char* reply = prompt_line("Comment: ");
        if (!reply) return;
        if (!add_comment_reply(reply)) break;
    }
    XClearWindow(display, input_window);
}

void view_comments() {
    TextScreenGuard text_screen;
    clear_life_window();
    int k = 0;
    for (int i = 0; i < comment_count; i++) {
        draw_life_text(10, line_pitch * (k + 2) + 1, comments[i]);
        if (comment_page_full(k, viewport.height) || i == comment_count - 1) {
            if (!ask_to_continue()) break;
            clear_life_window();
            k = 0;
        } else {
            k++;
        }
    }
    XClearWindow(display, input_window);
    redraw_screen();
}

void list_pattern_files() {
    const char* reply = prompt_line("Filenames:", list_prompt_default);
    if (!reply) return;
    std::vector<std::string> names = listing_for_reply(reply);
    show_output_lines(names);
}

void draw_box_outline(WorldCoord corner_x, WorldCoord corner_y, WorldCoord start_x,
                      WorldCoord start_y) {
    WorldCoord x1, x2, y1, y2;
    order_box_axis(start_x, corner_x, &x1, &x2);
    order_box_axis(start_y, corner_y, &y1, &y2);
    int left = world_to_window_x(x1);
    int right = world_to_window_x(x2 + 1);
    int top = world_to_window_y(y1);
    int bottom = world_to_window_y(y2 + 1);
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
        wait_for_event(corner_event_mask, &event);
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

bool select_box() {
    WorldCoord x1, y1, x2, y2;
    draw_input_text("Click on first box corner   or  hit Escape to abort");
    bool aborted = pick_corner(&x1, &y1, 0, 0, false) != 0;
    if (!aborted) {
        draw_input_text("Click on second box corner   or  hit Escape to abort");
        aborted = pick_corner(&x2, &y2, x1, y1, true) != 0;
    }
    XClearWindow(display, input_window);
    // An abandoned selection keeps the last box, which "u" still reloads at.
    if (aborted) return false;
    set_box_from_clicks(x1, y1, x2, y2);
    if (!box_chosen()) return false;
    if (box_needs_wait_message()) {
        draw_input_text("Please wait ...");
        XFlush(display);
    }
    return true;
}

bool move_box_contents() {
    bool written = write_box_file(box_file_name, 'b');
    int error = errno;
    // What the universe's boxes hold, by origin, to be put back should the
    // load run out of memory (clearing frees no box, so they are all still
    // there then).
    std::vector<std::pair<Origin, uint64_t>> held;
    if (written) {
        try {
            held.reserve(universe.box_count);
        } catch (const std::bad_alloc&) {
            clear_and_redraw();
            show_message(insufficient_memory);
            return true;
        }
        for_each_box([&held](Box box) { held.push_back({origin_of(box_x(box), box_y(box)), box_cells(box)}); });
        clear_box_cells();
    }
    clear_and_redraw();
    if (!written) {
        errno = error;  // the redraw may have set its own
        return false;
    }
    CellPosition centre{box_centre_x(), box_centre_y()};
    load_pattern(box_load_name, &centre);
    if (load_ran_out_of_memory()) {
        for (auto [origin, cells] : held) {
            const Box box = find_box(origin_x(origin), origin_y(origin));
            if (box && box_cells(box) != cells) put_box_cells(box, cells);
        }
        clear_and_redraw();
        show_message(insufficient_memory);
    } else if (load_mode_on()) {
        lift = {floating_patterns_begun(), loaded_pattern.placement};
    }
    return true;
}

bool save_box() {
    const char* reply = prompt_line("Save to: ");
    if (!reply) return true;  // abandoned: nothing written, nothing to report
    char name[name_size];
    box_save_name(reply, name);
    if (!may_write(name)) return true;
    if (!write_box_file(name, 'B')) return false;
    note_saved(name);
    return true;
}

void copy_box_to_file() { write_chosen_box(write_to_box_file); }

void delete_box() {
    if (select_box() && incorporate_pattern()) {
        clear_box_cells();
        run_state = Stopped;
    }
    clear_and_redraw();
}

void copy_back_box() { load_pattern(box_load_name, nullptr); }

void move_box() {
    clear_and_redraw();
    if (!select_box()) {
        clear_and_redraw();
        return;
    }
    if (!incorporate_pattern()) return;
    if (!move_box_contents()) report_write_failure(errno);
    run_state = Stopped;
}

void save_box_to_file() { write_chosen_box(save_box); }

void random_fill_box() {
    bool filled = true;
    if (select_box() && incorporate_pattern()) filled = fill_box_at_random();
    clear_and_redraw();
    if (!filled) show_message(insufficient_memory);
}
