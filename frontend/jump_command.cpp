#include "frontend/jump_command.h"

#include <X11/Xlib.h>

#include <cstdio>

#include "engine/jump.h"
#include "engine/period_trace.h"
#include "frontend/cell_display.h"
#include "frontend/input_line.h"
#include "frontend/long_work.h"
#include "frontend/screen.h"
#include "patternfiles/load_mode.h"
#include "patternfiles/number_text.h"

namespace {

void show_jump_progress(uint64_t done, uint64_t count, void*) {
    char text[message_size];
    format_jump_progress(text, done, count);
    show_message(text);
    XFlush(display);
}

bool jump_halt_typed(void*) { return halt_typed(); }

bool is_blank(const char* text) {
    for (; *text != '\0'; ++text)
        if (*text != ' ' && *text != '\t') return false;
    return true;
}

}  // namespace

bool read_jump_reply(const char* reply, uint64_t* count) { return read_whole_count(reply, largest_jump, count); }

void format_jump_progress(char* text, uint64_t done, uint64_t count) {
    std::snprintf(text, message_size, "Jumping: generation %llu of %llu (type X to halt)",
                  static_cast<unsigned long long>(done), static_cast<unsigned long long>(count));
}

void jump_ahead() {
    if (!jump_serves_rule()) {
        show_message(jump_refusal);
        return;
    }
    const char* reply = prompt_line("Jump ahead how many generations: ");
    if (!reply || is_blank(reply)) return;
    uint64_t count = 0;
    if (!read_jump_reply(reply, &count)) {
        char text[message_size];
        std::snprintf(text, sizeof text, "Not a number of generations from 0 to %llu: %.100s",
                      static_cast<unsigned long long>(largest_jump), reply);
        show_message(text);
        return;
    }
    if (!incorporate_pattern()) return;
    show_jump_progress(0, count, nullptr);
    const JumpWatch watch{show_jump_progress, jump_halt_typed, nullptr};
    const JumpResult result = jump_generations(count, &watch);
    // The populations before the jump say nothing about those after it.
    reset_period_trace(period_length);
    clear_and_redraw();
    if (result.outcome == JumpOutcome::Outgrown) show_message(jump_outgrown);
}
