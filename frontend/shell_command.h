// The shell command "!": a directory change handled here, anything else run
// through the shell with its output paged in the life window.
#pragma once

// !: asks for a command; "cd" and "cd DIR" change the working directory
// (plain "cd" goes to HOME and does nothing when HOME is unset), anything
// else runs through the shell with its output paged in the life window.
void run_shell_command();
void run_shell_reply(char* reply);
// Cuts blanks and control or non-ASCII bytes from both ends, in place.
char* trim_shell_reply(char* reply);
