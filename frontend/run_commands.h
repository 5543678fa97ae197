// Run control, the settings asked at a prompt (generations, period, save
// format, rule, random seed), the benchmark, and the commands that clear or
// randomise the universe.
#pragma once

#include <cstdint>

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
// reply not starting with one of A R D P M X gives 'M' (X: the standard
// run-length text that Ctrl+C copies).
void ask_image_format();
char read_image_format(const char* reply);

// R: shows the rule and asks for a new one.
void ask_rules();
// Sets the rule the reply holds and returns true. A blank reply changes
// nothing; one that is no rule changes nothing and shows "Unknown rule: "
// with it; both return false.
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

void clear_all();              // C: asks first when unsaved work would be lost
void randomize_view();         // %: random fill of the visible area
