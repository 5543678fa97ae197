// The shell command "!": a directory change handled here, anything else run
// through the shell with its output paged in the life window.
#include "frontend/shell_command.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "frontend/input_line.h"
#include "patternfiles/pattern_text.h"

namespace {

// Blanks, control characters and bytes of 128 and above: as signed 8-bit
// values, everything from 1 up to 32 and every negative one.
bool is_filler(char c) { return c != 0 && static_cast<signed char>(c) <= 32; }

// Failures are silent: the prompt line has no room for a reason.
void change_directory(const char* path) {
    std::error_code ignored;
    std::filesystem::current_path(path, ignored);
}

}  // namespace

char* trim_shell_reply(char* reply) {
    size_t end = strlen(reply);
    while (end > 0 && is_filler(reply[end - 1])) --end;
    reply[end] = 0;
    while (is_filler(*reply)) ++reply;
    return reply;
}

void run_shell_command() {
    const char* typed = prompt_line("!");
    if (!typed) return;  // abandoned with Escape
    char reply[message_size];
    snprintf(reply, sizeof reply, "%s", typed);
    run_shell_reply(reply);
}

void run_shell_reply(char* reply) {
    const char* command = trim_shell_reply(reply);
    if (strcmp(command, "cd") == 0) {
        // With HOME unset there is nowhere to go: stay.
        if (const char* home = getenv("HOME")) change_directory(home);
    } else if (strncmp(command, "cd ", 3) == 0) {
        change_directory(command + 3);
    } else {
        // The paging asks questions of its own, which may rewrite the reply.
        char text[message_size];
        snprintf(text, sizeof text, "%s", command);
        show_command_output("exec 2>&1 <&- ; ", text, "&", "");
    }
}
