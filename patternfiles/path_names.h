// How file names are spelt and taken apart, for every command that takes
// one: directory separators, drive letters, the ":" before a block name,
// letter case, a leading "~", the pattern suffix, and the pattern library
// beside the program.
#pragma once

#include <cstddef>
#include <filesystem>

// Windows: "\" separates directories as "/" does, names ignore letter case,
// and the program's own folder holds a pattern library.
constexpr bool windows_paths = std::filesystem::path::preferred_separator == '\\';

constexpr int name_size = 256;  // names and paths: at most 255 characters

bool is_directory_separator(char c);

// Length of the directory part (up to and with the last separator) of the
// first `length` characters of `path`; 0 when there is none.
size_t directory_part_length(const char* path, size_t length);

// The ":" that starts a block name in `name`, or null. A ":" right after a
// single leading letter and followed by a separator ("Z:\", "c:/") belongs
// to the drive, on every platform: no block name begins with a separator.
const char* block_name_colon(const char* name);
char* block_name_colon(char* name);

// Begins at a root: a separator, or a drive letter with its separator.
bool is_absolute_path(const char* name);

// Whether two characters of file names are the same for the platform.
bool same_name_character(char a, char b);

// `text` ends with `tail`, letter case ignored where the platform's names
// ignore it.
bool name_ends_with(const char* text, const char* tail);

// The pattern library beside the program ("patterns" in its folder, with a
// closing separator) on Windows; empty elsewhere or when the program's
// location cannot be read.
const char* library_beside_program();

// A leading "~" or "~name" replaced by the home directory; at most 255
// characters. `out` holds name_size bytes. An unknown user is told in the
// input window, and the name is kept less its "~".
void expand_tilde(const char* text, char* out);

// The suffixes of the files the reader reads; the first is the default.
constexpr const char* readable_suffixes[] = {".life", ".lif", ".rle", ".cells", ".mc"};
// The suffixes of the files the writer writes in its own line syntax.
constexpr int written_suffix_count = 3;  // the first three above

// A name to load: "" when it ends with a readable suffix, else ".life".
const char* pattern_suffix(const char* name);
// A name to save: "" when it ends with ".life", ".lif" or ".rle", else
// ".life". A ".cells" or ".mc" name would read back in another format than
// the one written.
const char* saved_suffix(const char* name);

// Cuts `path` after its last separator (ignoring a ":block" part; empty when
// there is none) and copies the part after it, less the block, into `base`
// (name_size bytes).
void split_directory(char* path, char* base);
