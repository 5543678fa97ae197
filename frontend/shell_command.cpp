// The shell command "!": a directory change handled here, anything else run
// through the shell with its output paged in the life window.
#include "frontend/shell_command.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "frontend/input_line.h"
#include "patternfiles/pattern_text.h"

namespace {

// Blanks, control characters and bytes of 128 and above: as signed 8-bit
// values, everything from 1 up to 32 and every negative one.
bool is_filler(char c) { return c != 0 && static_cast<signed char>(c) <= 32; }

// Failures are silent: the prompt line has no room for a reason.
void change_directory(const std::string& path) {
    std::error_code ignored;
    std::filesystem::current_path(path, ignored);
}

// HOME where it is set; else the account's home, where "~" leads (on
// Windows the profile folder: HOME is seldom set there).
const char* home_directory() {
    if (const char* home = getenv("HOME")) return home;
    const passwd* user = getpwuid(getuid());
    return user ? user->pw_dir : nullptr;
}

// The folder named after "cd ": a name in a pair of double or single
// quotes, which a name with blanks needs in a shell, is the name inside.
std::string cd_target(const char* text) {
    while (*text == ' ') ++text;
    std::string name = text;
    size_t n = name.size();
    if (n >= 2 && (name[0] == '"' || name[0] == '\'') && name[n - 1] == name[0]) return name.substr(1, n - 2);
    return name;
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
        // Without any home there is nowhere to go: stay.
        if (const char* home = home_directory()) change_directory(home);
    } else if (strncmp(command, "cd ", 3) == 0) {
        change_directory(cd_target(command + 3));
    } else {
        // The paging asks questions of its own, which may rewrite the reply.
        char text[message_size];
        snprintf(text, sizeof text, "%s", command);
        show_command_output("exec 2>&1 <&- ; ", text, "&", "");
    }
}
