// The two dispatch tables of the keyboard: key symbols first (digits, keypad,
// arrows, Tab, Return, Help), then the character the key typed.
#include "frontend/keyboard_commands.h"

#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>

#include "frontend/clipboard.h"
#include "frontend/file_commands.h"
#include "frontend/help_screen.h"
#include "frontend/input_line.h"
#include "frontend/jump_command.h"
#include "frontend/run_commands.h"
#include "frontend/shell_command.h"
#include "frontend/unsaved_work.h"
#include "frontend/view_commands.h"

namespace {

// Control with a letter types the letter's code less 0x40.
constexpr char ctrl_c = 0x03;
constexpr char ctrl_v = 0x16;

// The digits are taken by their key symbols, so a digit never reaches the
// character table.
const KeysymCommand keysym_table[] = {
    {XK_8, nullptr, move_view_toward, North},
    {XK_KP_8, nullptr, move_view_toward, North},
    {XK_Up, nullptr, move_view_toward, North},
    {XK_2, nullptr, move_view_toward, South},
    {XK_KP_2, nullptr, move_view_toward, South},
    {XK_Down, nullptr, move_view_toward, South},
    {XK_4, nullptr, move_view_toward, West},
    {XK_KP_4, nullptr, move_view_toward, West},
    {XK_Left, nullptr, move_view_toward, West},
    {XK_6, nullptr, move_view_toward, East},
    {XK_KP_6, nullptr, move_view_toward, East},
    {XK_Right, nullptr, move_view_toward, East},
    {XK_7, nullptr, move_view_toward, NorthWest},
    {XK_KP_7, nullptr, move_view_toward, NorthWest},
    {XK_9, nullptr, move_view_toward, NorthEast},
    {XK_KP_9, nullptr, move_view_toward, NorthEast},
    {XK_1, nullptr, move_view_toward, SouthWest},
    {XK_KP_1, nullptr, move_view_toward, SouthWest},
    {XK_3, nullptr, move_view_toward, SouthEast},
    {XK_KP_3, nullptr, move_view_toward, SouthEast},
    {XK_5, center_on_average, nullptr, 0},
    {XK_KP_5, center_on_average, nullptr, 0},
    {XK_0, center_on_median, nullptr, 0},
    {XK_KP_0, center_on_median, nullptr, 0},
    {XK_Tab, step_and_redraw, nullptr, 0},
    {XK_Return, redraw_in_place, nullptr, 0},
    {XK_Help, show_help, nullptr, 0},
};

const CharacterCommand character_table[] = {
    // View and display
    {'+', zoom_in, nullptr, 0},
    {'=', zoom_in, nullptr, 0},
    {'-', zoom_out, nullptr, 0},
    {'.', center_on_pointer, nullptr, 0},
    {'(', nullptr, set_marker, 0},
    {')', nullptr, set_marker, 1},
    {'{', nullptr, set_marker, 2},
    {'}', nullptr, set_marker, 3},
    {'<', nullptr, jump_to_marker, 0},
    {'>', nullptr, jump_to_marker, 1},
    {'[', nullptr, jump_to_marker, 2},
    {']', nullptr, jump_to_marker, 3},
    {'O', set_coord_origin, nullptr, 0},
    {'J', ask_jump, nullptr, 0},
    {'a', show_bounding_box, nullptr, 0},
    {'r', redraw_in_place, nullptr, 0},
    {'\r', redraw_in_place, nullptr, 0},
    {'L', toggle_grid, nullptr, 0},
    {'~', cycle_representation, nullptr, 0},
    {'p', toggle_position, nullptr, 0},
    {'c', toggle_cell_count, nullptr, 0},
    {'$', toggle_change_count, nullptr, 0},
    // Run control and settings
    {'g', toggle_run, nullptr, 0},
    {'h', toggle_hidden, nullptr, 0},
    {'o', step_and_redraw, nullptr, 0},
    {'\t', step_and_draw_changes, nullptr, 0},
    {'n', ask_generations_to_run, nullptr, 0},
    {'t', ask_trace_period, nullptr, 0},
    {'f', set_speed_fast, nullptr, 0},
    {'m', set_speed_medium, nullptr, 0},
    {'s', set_speed_slow, nullptr, 0},
    {'i', ask_image_format, nullptr, 0},
    {'R', ask_rules, nullptr, 0},
    {'^', ask_random_seed, nullptr, 0},
    {'@', run_benchmark, nullptr, 0},
    {'j', jump_ahead, nullptr, 0},
    // Cells and patterns
    {'C', clear_all, nullptr, 0},
    {'%', randomize_view, nullptr, 0},
    {'b', copy_box_to_file, nullptr, 0},
    {'d', delete_box, nullptr, 0},
    {'B', copy_back_box, nullptr, 0},
    {'M', move_box, nullptr, 0},
    {'T', save_box_to_file, nullptr, 0},
    {'*', random_fill_box, nullptr, 0},
    {ctrl_c, copy_to_clipboard, nullptr, 0},
    {ctrl_v, paste_from_clipboard, nullptr, 0},
    {'I', incorporate_and_redraw, nullptr, 0},
    {'U', undo_and_clear, nullptr, 0},
    {'u', undo_manipulation, nullptr, 0},
    {'G', generate_and_redraw, nullptr, 0},
    // Files, script and other
    {'l', load_pattern_at_pointer, nullptr, 0},
    {'S', save_universe, nullptr, 0},
    {'F', list_pattern_files, nullptr, 0},
    {'N', rename_pattern, nullptr, 0},
    {'A', add_comments, nullptr, 0},
    {'V', view_comments, nullptr, 0},
    {'W', save_load_script, nullptr, 0},
    {'D', discard_script_and_pattern, nullptr, 0},
    {'!', run_shell_command, nullptr, 0},
    {'?', show_help, nullptr, 0},
    {'Q', quit, nullptr, 0},
};

// The result points into the constant table, so it stays valid for the whole run and must not be
// freed.
const KeysymCommand* keysym_entry(KeySym symbol) {
    for (const KeysymCommand& entry : keysym_table)
        if (entry.symbol == symbol) return &entry;
    return nullptr;
}

// Codes above 126 (negative as signed bytes) are never commands.
const CharacterCommand* character_entry(char key) {
    // The cast gives the same answer whether plain char is signed or not: byte 0xE9 becomes -23
    // and is refused. That leaves 127, the delete character, for the second test.
    if (static_cast<signed char>(key) < 0 || key > 126) return nullptr;
    for (const CharacterCommand& entry : character_table)
        if (entry.key == key) return &entry;
    return nullptr;
}

template <typename Entry>
void run_entry(const Entry& entry) {
    if (entry.command_with_argument)
        entry.command_with_argument(entry.argument);
    else
        entry.command();
}

}  // namespace

// Only looks the command up: nothing runs and key_argument keeps its old value. The pointer alone
// does not tell rows apart that share a command, such as XK_8 and XK_2.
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
    run_entry(*entry);
    return 1;
}

void handle_key_text(char* text) {
    if (text[0] != 0) {
        if (const CharacterCommand* entry = character_entry(text[0])) {
            run_entry(*entry);
        } else {
            show_unknown_key(text);
        }
    }
    text[0] = 0;
}

void show_unknown_key(const char* text) {
    // Read as signed, bytes from 128 up turn negative and fall under the test for codes below 32,
    // so they are shown as a number like control characters.
    int code = static_cast<signed char>(text[0]);
    // snprintf cuts a longer key text to this size and still terminates it.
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
