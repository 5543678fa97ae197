// The one-line input window: messages, prompts and the line editor.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

#include "frontend/screen.h"

// Number of prompt characters at the start of `message` while a line is
// edited; the editor never deletes into them.
extern int32_t prompt_length;
// Where the typed part of the reply begins: after the prompt and the offered
// text. A typed part that begins with "/", a backslash, "~" or a drive letter ("C:")
// replaces the offered text; anywhere else these are ordinary characters.
extern int32_t typed_start;

// An empty `message` and no prompt.
void init_input_line();

// `message` <- text (cut to 255 characters); clear and draw the input window.
void show_message(const char* text);

// What a command that found no room for its work shows, having changed
// nothing.
constexpr char insufficient_memory[] = "Insufficient memory";

// `message` <- prompt followed by `offered`, with prompt_length and
// typed_start set for the editor; nothing is drawn.
void begin_reply(const char* prompt, const char* offered);

// show_message of a text that only tells how work is getting on, when
// such texts are shown (progress_shown).
void show_progress(const char* text);

// The input window cleared; `message` is kept.
void clear_input_window();

// Asks a question: `message` <- prompt followed by `offered` (a reply the
// user may edit, character by character, like typed text), prompt_length <-
// the prompt's length, the input window cleared and drawn, edit_line. Returns
// the reply (valid until the next question); `message` is left empty. Null
// when the question was abandoned with Escape: the command that asked must
// then do nothing (the status line is back in the input window).
const char* prompt_line(const char* prompt, const char* offered = "");

// A message that stays in the input window until the user's next key in the
// main loop: the repaints and redraws that write the status line there
// (an exposure, a resize, a button) show it again.
void keep_message_until_key(const char* text);
// Shows the kept message again; false when none is kept.
bool show_kept_message();
void forget_kept_message();

// The question that waits for Return: "Hit   R e t u r n   to continue".
void wait_for_return();

// The same question between pages of output: true for Return, false when
// Escape or X ends the paging.
bool ask_to_continue();

// Collects a reply behind the prompt in `message` until Return (or the
// keypad's Enter): true. Escape abandons it: false, with the status line
// back in the input window and in `message`.
bool edit_line();

// XLookupString of the key press in `event` into `key_text` (terminated) and
// `key_symbol`, the keypad's digit keys read as digits whatever Num Lock
// says. Its result.
int look_up_key();

// Serves every event the line editor receives the way the main loop would,
// except that keys are left to the editor. Start-up sets it; while it is
// null the editor serves nothing but its own keys.
extern void (*serve_event_for_editor)();

// How the input window must be repainted after one key of the editor.
enum EditAction {
    EditIgnored,      // nothing changed
    EditFinished,     // Return: clear the window, the reply is complete
    EditAbandoned,    // Escape: the question is given up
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
