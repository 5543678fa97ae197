// Which format a pattern file is in: by its first line where that is
// unmistakable, else by its name's suffix, else the explorer's own line
// syntax (which every file without such a mark is read in, as always).
#pragma once

enum class PatternFormat { Native, Plaintext, Life105, Life106, Macrocell };

// The first lines that mark a format.
constexpr char life105_header[] = "#Life 1.05";
constexpr char life106_header[] = "#Life 1.06";
constexpr char macrocell_header[] = "[M2]";

// `first_line` is the file's first line (its line end may be kept).
PatternFormat pattern_format(const char* name, const char* first_line);
