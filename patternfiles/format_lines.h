// The line-by-line formats other Life programs write, a line at a time:
// plaintext (".cells"), Life 1.05 and Life 1.06. Each function says what a
// line is; the reader puts its cells, comments and rules where they belong.
#pragma once

#include <cstdint>

// Plaintext: "!" lines are comments, "!Name:" gives the name, every other
// line is a row of cells, "." dead, "O" or "*" live.
enum class PlaintextLine { Name, Comment, Row, Damaged };
PlaintextLine plaintext_line(const char* line);
bool plaintext_live(char c);
constexpr char plaintext_name_tag[] = "!Name:";

// Life 1.05, after its "#Life 1.05" line: "#D" (and "#C") lines describe the
// pattern, "#N" asks for the normal rule 23/3, "#R" names a rule, "#P x y"
// begins a block whose first row has its left cell at (x, y); the rows are
// "." dead and "*" live. Other "#" lines mean nothing here.
enum class Life105Line { Description, NormalRule, Rule, Block, Row, Other, DamagedBlock, DamagedRow };
// For a Block, *x and *y receive its corner.
Life105Line life105_line(const char* line, int32_t* x, int32_t* y);

// Life 1.06, after its "#Life 1.06" line: each line is the "x y" of a live
// cell; "#D" and "#C" lines describe the pattern, other "#" lines and empty
// lines mean nothing.
enum class Life106Line { Cell, Description, Other, Damaged };
// For a Cell, *x and *y receive it.
Life106Line life106_line(const char* line, int32_t* x, int32_t* y);
