// The pattern's name and comments (N, A, V), the listing of pattern files
// (F), and the paged output that both the listing and the shell command show
// in the life window.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Offered after "Filenames:": the pattern directory at start-up, then the
// directory part of the last answer. At most 99 characters.
extern char list_prompt_default[100];

// `directory` offered after "Filenames:".
void init_pattern_text(const char* directory);

// The prompt of "N": "Old Name: %s, New Name: " with the name shown cut to
// 99 characters, or "New Name: " when there is none. `out` holds 256 bytes.
void rename_prompt(char* out);
// Keeps `reply` as one more comment; false when the questions should stop
// (an empty reply, or the 49th comment kept).
bool add_comment_reply(const char* reply);

// Whether a page of comments ends after the line at page line k (0 at the
// top), in a main window `height` pixels high: when the next line would not
// lie wholly inside the life window.
bool comment_page_full(int k, int height);
// Whether a page of output is full when the next line would go to page line
// k (2 for the first line), in a main window `height` pixels high.
bool output_page_full(int k, int height);

// True when `name` matches `pattern` as a shell matches a file name: "*"
// stands for any run of characters, "?" for any one, "[...]" for one of a
// set ("[a-c]" ranges, "[!...]" or "[^...]" negated); every other
// character stands for itself.
bool name_matches(const char* pattern, const char* name);
// The names in the directory part of `pattern` whose names match its last
// part, without the directory, in ascending byte order, each once; names
// beginning with "." only when that part does too. A pattern without "/"
// lists the current directory. No shell is involved.
std::vector<std::string> list_directory(const char* pattern);
// What "F" lists for the answer typed after "Filenames:": the answer less
// its double quotes, with the characters " ;>|<&" removed where no quotes
// enclose them and "~" expanded, matched by list_directory as it is when it
// ends with a suffix the reader reads, else with each of those suffixes
// ("*" first when it names a directory alone); when nothing matches, the one
// line "No file matches '...'". The answer's directory part becomes
// list_prompt_default, quoted when it holds one of those characters.
std::vector<std::string> listing_for_reply(const char* reply);

// Runs prefix + text + suffix through popen, with every character of
// `forbidden` removed from `text` (the command is cut to 254 characters), and
// shows its output page by page. Nothing is shown when popen fails.
void show_command_output(const char* prefix, const char* text, const char* forbidden,
                         const char* suffix);
// The command show_command_output runs; `out` holds 255 bytes.
void build_command(const char* prefix, const char* text, const char* forbidden,
                   const char* suffix, char* out);

// Shows lines page by page in the life window, waiting for Return after each
// full page and after the last one.
void show_output_lines(const std::vector<std::string>& lines);
