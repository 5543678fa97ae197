// The shell command "!": a directory change handled here, anything else run
// through the shell with its output paged in the life window.
#pragma once

// !: asks for a command; "cd" and "cd DIR" change the working directory
// (plain "cd" goes to HOME, or where HOME is unset to the account's home as
// "~" does: the profile folder on Windows; a DIR in quotes is the name
// inside them), anything else runs through the shell with its output paged
// in the life window.
void run_shell_command();
void run_shell_reply(char* reply);
// Cuts blanks and control or non-ASCII bytes from both ends, in place.
char* trim_shell_reply(char* reply);
