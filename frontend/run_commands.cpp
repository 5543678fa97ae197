// Run control, the settings asked at a prompt (generations, period, save
// format, rule, random seed), the benchmark, and the commands that clear or
// randomise the universe.
#include "frontend/run_commands.h"

#include <X11/Xlib.h>
#include <sys/time.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/generation.h"
#include "engine/period_trace.h"
#include "engine/random_fill.h"
#include "engine/rules.h"
#include "engine/universe.h"
#include "frontend/cell_display.h"
#include "frontend/input_line.h"
#include "frontend/long_work.h"
#include "frontend/screen.h"
#include "frontend/unsaved_work.h"
#include "patternfiles/load_mode.h"
#include "patternfiles/load_script.h"
#include "patternfiles/number_text.h"
#include "patternfiles/reader.h"
#include "patternfiles/writer.h"

namespace {

// A count typed at a prompt: a value too large for 32 bits (a negative one
// included) reads as the largest. False when the text holds no number.
bool read_unsigned(const char* text, uint32_t* value) {
    int64_t number;
    if (!read_number(text, &number)) return false;
    *value = count_of(number);
    return true;
}

}  // namespace

void toggle_run() {
    if (!incorporate_pattern()) return;
    run_state = run_state == Running ? Stopped : Running;
    if (run_state == Running) generations_left = generations_to_run;
    clear_and_redraw();
}

void toggle_hidden() {
    if (!incorporate_pattern()) return;
    if (run_state == Hidden) {
        run_state = Stopped;
        clear_and_redraw();
    } else {
        run_state = Hidden;
        generations_left = generations_to_run;
    }
}

void step_and_redraw() {
    if (!incorporate_pattern()) return;
    next_generation();
    clear_and_redraw();
}

void step_and_draw_changes() {
    if (!incorporate_pattern()) return;
    next_generation();
    draw_boxes();
}

// Every question below may be abandoned with Escape (a null reply): the
// setting then stays as it was.

void ask_generations_to_run() {
    const char* reply = prompt_line("Number of generations to perform (default= infinite): ");
    if (reply) apply_generations_reply(reply);
}

void apply_generations_reply(const char* reply) {
    uint32_t count = 0;
    read_unsigned(reply, &count);
    generations_to_run = count;
}

void ask_trace_period() {
    const char* reply = prompt_line("Period of number of cells to check (default= infinite): ");
    if (reply) reset_period_trace(read_trace_period(reply));
}

uint32_t read_trace_period(const char* reply) {
    uint32_t period = 0;
    read_unsigned(reply, &period);
    return period > max_period_length ? 0 : period;
}

void set_speed_fast() { set_speed(0); }
void set_speed_medium() { set_speed(100); }
void set_speed_slow() { set_speed(500); }

void ask_image_format() {
    const char* reply = prompt_line("Imageformat for saving patterns: A R D P M X (default=M): ");
    if (reply) image_format = read_image_format(reply);
}

char read_image_format(const char* reply) {
    // strchr finds the terminator too: an empty reply selects 0, the
    // writer's own choice of format.
    return strchr(save_formats, reply[0]) ? reply[0] : 'M';
}

void ask_rules() {
    std::string prompt = "Rules:   " + format_rule() + "   New Rules:  ";
    const char* reply = prompt_line(prompt.c_str());
    if (reply) apply_rules_reply(reply);
}

bool apply_rules_reply(const char* reply) {
    uint32_t survival = survival_mask, birth = birth_mask;
    switch (read_rule(reply, &survival, &birth)) {
        case RuleText::Blank:
            return false;
        case RuleText::NotARule:
            show_message(("Unknown rule: " + std::string(reply)).c_str());
            return false;
        case RuleText::Rule:
            break;
    }
    set_rule_masks(survival, birth);
    XClearWindow(display, input_window);
    return true;
}

void ask_random_seed() {
    const char* reply = prompt_line("Number for randomseed: ");
    if (!reply) return;
    uint32_t high, low;
    read_random_seed(reply, &high, &low);
    seed_random(high, low);
}

void read_random_seed(const char* reply, uint32_t* high, uint32_t* low) {
    *low = 0;
    *high = 0;
    read_unsigned(reply, low);
    if (strlen(reply) >= 10) read_unsigned(reply + 9, high);
}

void run_benchmark() {
    run_state = Stopped;
    const char* reply = prompt_line("Number of generations:");
    if (!reply) return;
    uint64_t count = read_benchmark_count(reply);

    static const char running[] = "Running ... (type X to halt)";
    XClearWindow(display, input_window);
    XDrawString(display, input_window, gc_text, 2, 13, running, sizeof running - 1);
    XFlush(display);
    BenchmarkRun run = time_generations(count);
    clear_and_redraw();

    char result[message_size];
    format_benchmark_result(result, run, count);
    prompt_line(result);  // Return or Escape
}

uint64_t read_benchmark_count(const char* reply) {
    int64_t count;
    if (!read_number(reply, &count) || count < 0) return 0;
    return static_cast<uint64_t>(count);
}

BenchmarkRun time_generations(uint64_t count) {
    timeval start, end;
    gettimeofday(&start, nullptr);
    uint64_t done = 0;
    // As a long load does: a typed X is looked for every 100 generations.
    while (done < count) {
        next_generation();
        ++done;
        if (done % 100 == 0 && halt_typed()) break;
    }
    gettimeofday(&end, nullptr);
    double microseconds = (end.tv_sec - start.tv_sec) * 1e6 + (end.tv_usec - start.tv_usec);
    return BenchmarkRun{microseconds / 1000000.0, done};
}

void format_benchmark_result(char* text, const BenchmarkRun& run, uint64_t count) {
    if (run.generations < count)
        snprintf(text, message_size, " %s: %f sec for %llu generations (halted)    Hit Return to continue",
                 "Time", run.seconds, static_cast<unsigned long long>(run.generations));
    else
        snprintf(text, message_size, " %s: %f sec    Hit Return to continue", "Time", run.seconds);
}

void clear_all() {
    if (!may_lose_unsaved_work("Clear")) return;
    clear_universe();
    discard_load_script();
    run_state = Stopped;
    clear_life_window();
    XClearWindow(display, input_window);
    show_status();
}

void randomize_view() {
    // A window narrower than 4 or lower than 26 pixels shows no cell; its
    // negative span must not turn into a huge unsigned one.
    int32_t w = (viewport.width * 8 - 32) >> (viewport.scale + 3);
    int32_t h = (viewport.height * 8 - 208) >> (viewport.scale + 3);
    if (!random_fill(viewport.origin_x, viewport.origin_y, w > 0 ? static_cast<uint32_t>(w) : 0,
                     h > 0 ? static_cast<uint32_t>(h) : 0))
        show_message(insufficient_memory);
}
