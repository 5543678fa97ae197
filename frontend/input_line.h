// The one-line input window: messages, prompts and the line editor.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

#include "frontend/screen.h"

// Number of prompt characters at the start of `message` while a line is
// edited; the editor never deletes into them.
extern int32_t prompt_length;

// `message` <- text (cut to 255 characters); clear and draw the input window.
void show_message(const char* text);

// Shows the prompt and collects a reply; the reply is left at message + 1
// and message[0] is 0. False when the prompt was abandoned with Escape: the
// reply is then empty and the command that asked must do nothing.
bool prompt_line(const char* prompt);

// Collects a reply behind the prompt in `message` until Return (or the
// keypad's Enter): true. Escape abandons the prompt: false, with the status
// line back in the input window and in `message`.
bool edit_line();

// XLookupString of the key press in `event` into `key_text` (terminated) and
// `key_symbol`, the keypad's digit keys read as digits whatever Num Lock
// says. Its result.
int look_up_key();

// Serves every event the line editor receives the way the main loop would,
// except that keys are left to the editor and `message` is kept. Start-up
// sets it; while it is null the editor serves nothing but its own keys.
extern void (*serve_editor_event)();

// How the input window must be repainted after one key of the editor.
enum EditAction {
    EditIgnored,      // nothing changed
    EditFinished,     // Return: clear the window, the reply is complete
    EditAbandoned,    // Escape: the prompt is given up
    EditDrawn,        // draw `message` from the scroll position over itself
    EditClearDrawn,   // clear the window, then draw from the scroll position
};

// Applies one key to `message` by the editor's rules. `visible` is the number
// of characters the input window holds; `scroll` is the editor's count of
// leading characters not drawn and is updated.
EditAction edit_key(KeySym symbol, const char* text, int visible, int* scroll);

// Characters that fit in the input window at its current width.
int visible_characters();

// Redraws the input window: `message` from `scroll` on, after clearing it
// when `clear` is set.
void draw_message_from(int scroll, bool clear);
