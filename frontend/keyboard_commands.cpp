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
#include "frontend/view_commands.h"

namespace {

// The digits are taken by their key symbols, so a digit never reaches the
// character table.
const KeysymCommand keysym_table[] = {
    {XK_8, [] { move_view(0, -1); }},
    {XK_KP_8, [] { move_view(0, -1); }},
    {XK_Up, [] { move_view(0, -1); }},
    {XK_2, [] { move_view(0, 1); }},
    {XK_KP_2, [] { move_view(0, 1); }},
    {XK_Down, [] { move_view(0, 1); }},
    {XK_4, [] { move_view(-1, 0); }},
    {XK_KP_4, [] { move_view(-1, 0); }},
    {XK_Left, [] { move_view(-1, 0); }},
    {XK_6, [] { move_view(1, 0); }},
    {XK_KP_6, [] { move_view(1, 0); }},
    {XK_Right, [] { move_view(1, 0); }},
    {XK_7, [] { move_view(-1, -1); }},
    {XK_KP_7, [] { move_view(-1, -1); }},
    {XK_9, [] { move_view(1, -1); }},
    {XK_KP_9, [] { move_view(1, -1); }},
    {XK_1, [] { move_view(-1, 1); }},
    {XK_KP_1, [] { move_view(-1, 1); }},
    {XK_3, [] { move_view(1, 1); }},
    {XK_KP_3, [] { move_view(1, 1); }},
    {XK_5, center_on_average},
    {XK_KP_5, center_on_average},
    {XK_0, center_on_median},
    {XK_KP_0, center_on_median},
    {XK_Tab, step_and_redraw},
    {XK_Return, redraw_in_place},
    {XK_Help, show_help},
};

const CharacterCommand character_table[] = {
    // View and display
    {'+', zoom_in},
    {'=', zoom_in},
    {'-', zoom_out},
    {'.', center_on_pointer},
    {'(', [] { set_marker(0); }},
    {')', [] { set_marker(1); }},
    {'{', [] { set_marker(2); }},
    {'}', [] { set_marker(3); }},
    {'<', [] { jump_to_marker(0); }},
    {'>', [] { jump_to_marker(1); }},
    {'[', [] { jump_to_marker(2); }},
    {']', [] { jump_to_marker(3); }},
    {'O', set_coord_origin},
    {'J', ask_jump},
    {'a', show_bounding_box},
    {'r', redraw_in_place},
    {'\r', redraw_in_place},
    {'L', toggle_grid},
    {'~', cycle_representation},
    {'p', toggle_position},
    {'c', toggle_cell_count},
    {'$', toggle_change_count},
    // Run control and settings
    {'g', toggle_run},
    {'h', toggle_hidden},
    {'o', step_and_redraw},
    {'\t', step_and_draw_changes},
    {'n', ask_generations_to_run},
    {'t', ask_trace_period},
    {'f', set_speed_fast},
    {'m', set_speed_medium},
    {'s', set_speed_slow},
    {'i', ask_image_format},
    {'R', ask_rules},
    {'^', ask_random_seed},
    {'@', run_benchmark},
    // Cells and patterns
    {'C', clear_all},
    {'%', randomize_view},
    {'b', copy_box_to_file},
    {'d', delete_box},
    {'B', copy_back_box},
    {'M', move_box},
    {'T', save_box_to_file},
    {'*', random_fill_box},
    {'I', incorporate_and_redraw},
    {'U', undo_and_clear},
    {'u', undo_manipulation},
    {'G', generate_and_redraw},
    // Files, script and other
    {'l', [] { load_pattern("", nullptr); }},
    {'S', save_universe},
    {'F', list_pattern_files},
    {'N', rename_pattern},
    {'A', add_comments},
    {'V', view_comments},
    {'W', save_load_script},
    {'D', discard_script_and_pattern},
    {'!', run_shell_command},
    {'?', show_help},
    {'Q', quit},
};

}  // namespace

void (*keysym_command(KeySym symbol))() {
    for (const KeysymCommand& entry : keysym_table)
        if (entry.symbol == symbol) return entry.command;
    return nullptr;
}

void (*character_command(char key))() {
    // Codes above 126 (negative as signed bytes) are never commands.
    if (static_cast<signed char>(key) < 0 || key > 126) return nullptr;
    for (const CharacterCommand& entry : character_table)
        if (entry.key == key) return entry.command;
    return nullptr;
}

int handle_keysym(KeySym symbol) {
    void (*command)() = keysym_command(symbol);
    if (!command) return 0;
    command();
    return 1;
}

void handle_key_text(char* text) {
    if (text[0] != 0) {
        if (void (*command)() = character_command(text[0]))
            command();
        else
            show_unknown_key(text);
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

void quit() { exit(0); }
