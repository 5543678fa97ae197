// The keyboard commands: the two dispatch tables (key symbols first, then
// the character a key typed) and the commands that belong to the front end
// itself. Commands that ask a question are split in two: the asking part
// runs the line editor, the `apply_*` / `read_*` part acts on a reply text,
// so the effect of a reply can be had without a keyboard.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

// One entry of the key-symbol table (16 bytes on 64-bit hosts).
struct KeysymCommand {
    KeySym symbol;
    void (*command)();
};

// One entry of the character table (16 bytes on 64-bit hosts).
struct CharacterCommand {
    char key;
    void (*command)();
};

// First dispatch of a key press: 1 when the key symbol is in the table (the
// command has run), else 0.
int handle_keysym(KeySym symbol);

// Second dispatch, on the first character of `text` as a signed 8-bit value;
// a character not in the table gets the unknown-key message. Afterwards the
// first byte of `text` is 0.
void handle_key_text(char* text);

// The command a key symbol or a character reaches; null for none.
void (*keysym_command(KeySym symbol))();
void (*character_command(char key))();

// "unknown key: " and the key text (or its code for control and non-ASCII
// characters) into `message`, shown in the input window.
void show_unknown_key(const char* text);

// --- View and display --------------------------------------------------

// Moves the view by a quarter of the main window per step: dx and dy are
// -1, 0 or 1 (screen directions, y downward). Clears and redraws.
void move_view(int dx, int dy);

// + and -: zoom keeping the cell under the pointer; nothing at the limits.
void zoom_in();
void zoom_out();

// .: the cell under the pointer becomes the centre of the view.
void center_on_pointer();

// Keys 5 and 0: centre on the mean, or the per-axis median, of the origins
// of the boxes that are alive.
void center_on_average();
void center_on_median();

// ( ) { } and < > [ ]: markers 0 ... 3.
void set_marker(int index);
void jump_to_marker(int index);

// O: the cell under the pointer becomes the coordinate origin.
void set_coord_origin();

// J: asks for "x,y" and puts that cell (counted from the coordinate origin)
// under the pointer. apply_jump_reply returns false (and does nothing) when
// the reply holds no "x,y".
void ask_jump();
bool apply_jump_reply(const char* reply);

// a: the smallest rectangle holding every live cell into the pattern box
// corners; with no live cell the corners are x1 = y1 = 0xFFFFFFFF and
// x2 = y2 = 0. show_bounding_box is the whole command with its message.
void find_bounding_box();
void show_bounding_box();

// r, carriage return and the Return key: refresh the position display and
// redraw without clearing.
void redraw_in_place();

void toggle_grid();            // L
void cycle_representation();   // ~: 1 -> 2 -> 0 -> 1
void toggle_position();        // p
void toggle_cell_count();      // c
void toggle_change_count();    // $

// --- Run control and settings ------------------------------------------

void toggle_run();             // g
void toggle_hidden();          // h
void step_and_redraw();        // o and the Tab key: one generation, clear, redraw
void step_and_draw_changes();  // a tab character: one generation, changes only

// n: generations a run performs (0 = unlimited).
void ask_generations_to_run();
void apply_generations_reply(const char* reply);

// t: the period tracing length; replies above 999 (or without a number)
// switch tracing off.
void ask_trace_period();
uint32_t read_trace_period(const char* reply);

void set_speed_fast();         // f
void set_speed_medium();       // m
void set_speed_slow();         // s

// i: the format for saving; an empty reply gives 0 (the writer's choice), a
// reply not starting with one of A R D P M gives 'M'.
void ask_image_format();
char read_image_format(const char* reply);

// R: shows the rule and asks for a new one.
void ask_rules();
// A blank reply changes nothing and returns false.
bool apply_rules_reply(const char* reply);

// ^: seeds the random generator with the number typed (low word) and the
// number from the tenth character on (high word).
void ask_random_seed();
void read_random_seed(const char* reply, uint32_t* high, uint32_t* low);

// @: times a number of generations without drawing. A reply without a
// number, or a negative one, runs none. Typing X halts it.
void run_benchmark();
uint64_t read_benchmark_count(const char* reply);

// What a benchmark did: the seconds taken and the generations performed.
struct BenchmarkRun {
    double seconds;
    uint64_t generations;
};
// Performs `count` generations back to back, looking for a typed X every
// 100 generations (which ends the run early).
BenchmarkRun time_generations(uint64_t count);

// The benchmark's result line; it names the generations run when a halt cut
// the run short.
void format_benchmark_result(char* text, const BenchmarkRun& run, uint64_t count);

// --- Cells, files and others -------------------------------------------

void clear_all();              // C
void randomize_view();         // %: random fill of the visible area

// !: asks for a command; "cd" and "cd DIR" change the working directory
// (plain "cd" goes to HOME and does nothing when HOME is unset), anything
// else runs through the shell with its output paged in the life window.
void run_shell_command();
void run_shell_reply(char* reply);
// Cuts blanks and control or non-ASCII bytes from both ends, in place.
char* trim_shell_reply(char* reply);

void quit();                   // Q: exit status 0
