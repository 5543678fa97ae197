// The clipboard keys. Ctrl+C offers the pattern box (or the whole universe)
// to other programs as standard run-length text; Ctrl+V reads the text of the
// clipboard and floats the pattern it holds at the pointer, as "l" floats a
// file.
#pragma once

#include <string>

// Ctrl+C: incorporates a floating pattern, as the box commands do, and
// offers the box's cells (every cell when no box is chosen).
void copy_to_clipboard();

// Ctrl+V: the clipboard's text as a floating pattern at the pointer. Text
// that holds no pattern, an empty clipboard or an owner that does not answer
// shows why and changes nothing.
void paste_from_clipboard();

// Whether pasted text can be a pattern: apart from empty lines, comments and
// headers ("#", "!", "x" or "[" first), every line is run-length data, a
// picture row or numbers, and some line names a live cell (or includes a
// file). Prose is not, nor a text of headers alone.
bool text_may_hold_pattern(const std::string& text);
