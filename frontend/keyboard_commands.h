// The keyboard: the two dispatch tables (key symbols first, then the
// character a key typed) over the commands of view_commands.h,
// run_commands.h, shell_command.h, file_commands.h and help_screen.h.
// Commands that ask a question are split in two: the asking part runs the
// line editor, the `apply_*` / `read_*` part acts on a reply text, so the
// effect of a reply can be had without a keyboard.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

// One entry of the key-symbol table (32 bytes on 64-bit hosts): a command
// that takes nothing, or one that is given the entry's argument (a
// direction of the view, a marker index); the other is null.
struct KeysymCommand {
    KeySym symbol;
    void (*command)();
    void (*command_with_argument)(int);
    int argument;
};

// One entry of the character table (32 bytes on 64-bit hosts), as above.
struct CharacterCommand {
    char key;
    void (*command)();
    void (*command_with_argument)(int);
    int argument;
};

// First dispatch of a key press: 1 when the key symbol is in the table (the
// command has run), else 0.
int handle_keysym(KeySym symbol);

// Second dispatch, on the first character of `text` as a signed 8-bit value;
// a character not in the table gets the unknown-key message. Afterwards the
// first byte of `text` is 0.
void handle_key_text(char* text);

// The command without argument a key symbol or a character reaches; null
// for none and for a command given an argument.
void (*keysym_command(KeySym symbol))();
void (*character_command(char key))();

// "unknown key: " and the key text (or its code for control and non-ASCII
// characters) into `message`, shown in the input window.
void show_unknown_key(const char* text);

void quit();                   // Q: exit status 0, asking first when unsaved work would be lost
