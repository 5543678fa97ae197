// The clipboard commands: Ctrl+C offers the pattern box, or the whole
// universe, as standard run-length text; Ctrl+V floats the pattern of the
// clipboard's text at the pointer as "l" floats a file.
#include "frontend/clipboard.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/rules.h"
#include "engine/universe.h"
#include "frontend/cell_display.h"
#include "frontend/file_commands.h"
#include "frontend/input_line.h"
#include "frontend/screen.h"
#include "frontend/selections.h"
#include "patternfiles/load_mode.h"
#include "patternfiles/pattern_box.h"
#include "patternfiles/reader.h"
#include "patternfiles/writer.h"

namespace {

// Lines of each kind a pattern text may hold.
bool is_blank_or_control(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

bool all_of(const std::string& line, const char* allowed) {
    for (char c : line)
        if (!is_blank_or_control(c) && !std::strchr(allowed, c)) return false;
    return true;
}

// What one line of a pasted text is, as far as telling a pattern from prose
// goes.
enum class LineKind { Prose, Other, Cells };

LineKind kind_of_line(const std::string& line) {
    size_t first = 0;
    while (first < line.size() && is_blank_or_control(line[first])) ++first;
    if (first == line.size()) return LineKind::Other;
    char c = line[first];
    if (c == '#') return line[first + 1] == 'I' ? LineKind::Cells : LineKind::Other;  // an inclusion
    if (c == '!' || c == 'x' || c == '[') return LineKind::Other;  // comments, headers
    bool live = line.find_first_of("*oO%") != std::string::npos;
    if (all_of(line, "0123456789bo$!") || all_of(line, ".*oO%$"))  // run-length data, picture rows
        return live ? LineKind::Cells : LineKind::Other;
    if (!all_of(line, "0123456789-+")) return LineKind::Prose;
    // Numbers: a cell's x and y.
    size_t digits = line.find_first_of("0123456789");
    size_t gap = line.find_first_of(" \t", digits);
    return gap != std::string::npos && line.find_first_of("0123456789", gap) != std::string::npos
               ? LineKind::Cells
               : LineKind::Other;
}

void report_unpasted(const char* why) {
    char text[message_size];
    std::snprintf(text, sizeof text, "Can't load the clipboard: %s", why);
    show_message(text);
}

// What a load may change besides the pattern: put back when the text holds
// no cell.
struct PatternSettings {
    uint32_t survival, birth;
    char name[name_size];
    char saved_comments[comment_slots][name_size];
    int32_t count;
};

void keep_settings(PatternSettings* s) {
    s->survival = survival_mask;
    s->birth = birth_mask;
    std::memcpy(s->name, pattern_name, sizeof s->name);
    std::memcpy(s->saved_comments, comments, sizeof s->saved_comments);
    s->count = comment_count;
}

void restore_settings(const PatternSettings& s) {
    if (survival_mask != s.survival || birth_mask != s.birth) {
        survival_mask = s.survival;
        birth_mask = s.birth;
        build_rule_table();
    }
    std::memcpy(pattern_name, s.name, sizeof s.name);
    std::memcpy(comments, s.saved_comments, sizeof s.saved_comments);
    comment_count = s.count;
}

}  // namespace

void copy_to_clipboard() {
    if (!incorporate_pattern()) return;
    clear_and_redraw();
    WorldCoord x1 = 0, y1 = 0, x2 = 0xFFFFFFFFu, y2 = 0xFFFFFFFFu;
    if (box_chosen()) {
        x1 = box_x1;
        y1 = box_y1;
        x2 = box_x2;
        y2 = box_y2;
    }
    std::string text;
    if (!standard_run_length_text(x1, y1, x2, y2, &text)) {
        show_message(write_failure_text(errno));
        return;
    }
    // The header line says what was copied.
    size_t header = text.find("x = ");
    std::string said = "Copied to the clipboard: " + text.substr(header, text.find('\n', header) - header);
    if (!offer_clipboard_text(std::move(text), event_time(event))) {
        show_message("Can't copy: the clipboard could not be taken");
        return;
    }
    show_message(said.c_str());
}

bool text_may_hold_pattern(const std::string& text) {
    bool cells = false, run_length = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        size_t stop = line.find('!');
        if (run_length && stop != std::string::npos && all_of(line.substr(0, stop), "0123456789bo$")) {
            // The end of run-length data: what follows is free text.
            return cells || line.find('o') < stop;
        }
        LineKind kind = kind_of_line(line);
        if (kind == LineKind::Prose) return false;
        if (kind == LineKind::Cells) cells = true;
        if (line.find_first_not_of(" \t") == line.find('x') && line.find('=') != std::string::npos)
            run_length = true;
    }
    return cells;
}

void paste_from_clipboard() {
    CellPosition at{window_to_world_x(pointer_x), window_to_world_y(pointer_y)};
    std::string text;
    switch (read_clipboard_text(&text, event_time(event))) {
        case ClipboardRead::Empty:
            report_unpasted("it holds no text");
            return;
        case ClipboardRead::NoAnswer:
            report_unpasted("its owner did not answer");
            return;
        case ClipboardRead::TooLarge: {
            char why[40];
            std::snprintf(why, sizeof why, "its text is over %lu MB",
                          static_cast<unsigned long>(max_pasted_size >> 20));
            report_unpasted(why);
            return;
        }
        case ClipboardRead::Text:
            break;
    }
    if (!text_may_hold_pattern(text)) {
        report_unpasted("it holds no pattern");
        return;
    }
    if (!incorporate_pattern()) return;
    clear_and_redraw();
    run_state = Stopped;
    // Cells named may still come to none (a run past the limit, a missing
    // inclusion): what the text set is put back then.
    PatternSettings before;
    keep_settings(&before);
    const char* failed = load_floating_text(text, "clipboard", at);
    if (failed) return;
    if (!load_mode_on()) {
        restore_settings(before);
        report_unpasted("it holds no pattern");
        return;
    }
    announce_floating_pattern("clipboard");
}

