// A shell command run for its output: started in a process group of its
// own, its output read through a pipe without blocking the program, and
// stopped, with everything it started, when the user no longer wants it.
// The Windows build supplies these from the emulation layer.
#pragma once

#include <cstddef>

struct RunningCommand;

// Runs `command` through the system's shell, its input closed; null when it
// cannot be started. What the command text asks for (such as joining the
// error output to the output) is the shell's business.
RunningCommand* start_command(const char* command);

// Waits at most `milliseconds` for output: the number of bytes put into
// `buffer` (at most `size`), 0 when none came in that time, -1 once the
// output has ended.
long read_command_output(RunningCommand* command, char* buffer, size_t size, int milliseconds);

// Ends the command and releases it: with `stop`, the command and every
// process it started are ended at once; otherwise the command is waited for.
void end_command(RunningCommand* command, bool stop);
