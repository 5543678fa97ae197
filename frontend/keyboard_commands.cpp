// The two dispatch tables of the keyboard: key symbols first (digits, keypad,
// arrows, Tab, Return, Help), then the character the key typed.
#include "frontend/keyboard_commands.h"

#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>

#include "frontend/file_commands.h"
#include "frontend/help_screen.h"
#include "frontend/input_line.h"
#include "frontend/run_commands.h"
#include "frontend/shell_command.h"
#include "frontend/unsaved_work.h"
#include "frontend/view_commands.h"

namespace {

// The digits are taken by their key symbols, so a digit never reaches the
// character table.
const KeysymCommand keysym_table[] = {
    {XK_8, move_view_for_key, North},
    {XK_KP_8, move_view_for_key, North},
    {XK_Up, move_view_for_key, North},
    {XK_2, move_view_for_key, South},
    {XK_KP_2, move_view_for_key, South},
    {XK_Down, move_view_for_key, South},
    {XK_4, move_view_for_key, West},
    {XK_KP_4, move_view_for_key, West},
    {XK_Left, move_view_for_key, West},
    {XK_6, move_view_for_key, East},
    {XK_KP_6, move_view_for_key, East},
    {XK_Right, move_view_for_key, East},
    {XK_7, move_view_for_key, NorthWest},
    {XK_KP_7, move_view_for_key, NorthWest},
    {XK_9, move_view_for_key, NorthEast},
    {XK_KP_9, move_view_for_key, NorthEast},
    {XK_1, move_view_for_key, SouthWest},
    {XK_KP_1, move_view_for_key, SouthWest},
    {XK_3, move_view_for_key, SouthEast},
    {XK_KP_3, move_view_for_key, SouthEast},
    {XK_5, center_on_average, 0},
    {XK_KP_5, center_on_average, 0},
    {XK_0, center_on_median, 0},
    {XK_KP_0, center_on_median, 0},
    {XK_Tab, step_and_redraw, 0},
    {XK_Return, redraw_in_place, 0},
    {XK_Help, show_help, 0},
};

const CharacterCommand character_table[] = {
    // View and display
    {'+', zoom_in, 0},
    {'=', zoom_in, 0},
    {'-', zoom_out, 0},
    {'.', center_on_pointer, 0},
    {'(', set_marker_for_key, 0},
    {')', set_marker_for_key, 1},
    {'{', set_marker_for_key, 2},
    {'}', set_marker_for_key, 3},
    {'<', jump_to_marker_for_key, 0},
    {'>', jump_to_marker_for_key, 1},
    {'[', jump_to_marker_for_key, 2},
    {']', jump_to_marker_for_key, 3},
    {'O', set_coord_origin, 0},
    {'J', ask_jump, 0},
    {'a', show_bounding_box, 0},
    {'r', redraw_in_place, 0},
    {'\r', redraw_in_place, 0},
    {'L', toggle_grid, 0},
    {'~', cycle_representation, 0},
    {'p', toggle_position, 0},
    {'c', toggle_cell_count, 0},
    {'$', toggle_change_count, 0},
    // Run control and settings
    {'g', toggle_run, 0},
    {'h', toggle_hidden, 0},
    {'o', step_and_redraw, 0},
    {'\t', step_and_draw_changes, 0},
    {'n', ask_generations_to_run, 0},
    {'t', ask_trace_period, 0},
    {'f', set_speed_fast, 0},
    {'m', set_speed_medium, 0},
    {'s', set_speed_slow, 0},
    {'i', ask_image_format, 0},
    {'R', ask_rules, 0},
    {'^', ask_random_seed, 0},
    {'@', run_benchmark, 0},
    // Cells and patterns
    {'C', clear_all, 0},
    {'%', randomize_view, 0},
    {'b', copy_box_to_file, 0},
    {'d', delete_box, 0},
    {'B', copy_back_box, 0},
    {'M', move_box, 0},
    {'T', save_box_to_file, 0},
    {'*', random_fill_box, 0},
    {'I', incorporate_and_redraw, 0},
    {'U', undo_and_clear, 0},
    {'u', undo_manipulation, 0},
    {'G', generate_and_redraw, 0},
    // Files, script and other
    {'l', load_pattern_at_pointer, 0},
    {'S', save_universe, 0},
    {'F', list_pattern_files, 0},
    {'N', rename_pattern, 0},
    {'A', add_comments, 0},
    {'V', view_comments, 0},
    {'W', save_load_script, 0},
    {'D', discard_script_and_pattern, 0},
    {'!', run_shell_command, 0},
    {'?', show_help, 0},
    {'Q', quit, 0},
};

const KeysymCommand* keysym_entry(KeySym symbol) {
    for (const KeysymCommand& entry : keysym_table)
        if (entry.symbol == symbol) return &entry;
    return nullptr;
}

// Codes above 126 (negative as signed bytes) are never commands.
const CharacterCommand* character_entry(char key) {
    if (static_cast<signed char>(key) < 0 || key > 126) return nullptr;
    for (const CharacterCommand& entry : character_table)
        if (entry.key == key) return &entry;
    return nullptr;
}

}  // namespace

void (*keysym_command(KeySym symbol))() {
    const KeysymCommand* entry = keysym_entry(symbol);
    return entry ? entry->command : nullptr;
}

void (*character_command(char key))() {
    const CharacterCommand* entry = character_entry(key);
    return entry ? entry->command : nullptr;
}

int handle_keysym(KeySym symbol) {
    const KeysymCommand* entry = keysym_entry(symbol);
    if (!entry) return 0;
    key_argument = entry->argument;
    entry->command();
    return 1;
}

void handle_key_text(char* text) {
    if (text[0] != 0) {
        if (const CharacterCommand* entry = character_entry(text[0])) {
            key_argument = entry->argument;
            entry->command();
        } else {
            show_unknown_key(text);
        }
    }
    text[0] = 0;
}

void show_unknown_key(const char* text) {
    int code = static_cast<signed char>(text[0]);
    char line[message_size];
    if (code < 32 || code > 126)
        snprintf(line, sizeof line, "unknown key: 0x%2x", static_cast<unsigned>(code));
    else
        snprintf(line, sizeof line, "unknown key: %s", text);
    show_message(line);
}

void quit() {
    if (may_lose_unsaved_work("Quit")) exit(0);
}
