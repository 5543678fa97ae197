// The display-less Xlib subset used by tamso-batch and the unit tests.
// There is no server behind it: windows, GCs, pixmaps and fonts are fresh
// identifiers, drawing does nothing, no event is ever pending, and every
// text drawn is written to standard error as one line.
#pragma once

#include <X11/Xlib.h>

// How a KeyPress given to XLookupString carries its key: the key symbol in
// bits 0-15 of `keycode` and the character it types in bits 16-23 (the same
// packing the Windows layer produces). Either may be 0; a printable Latin-1
// key symbol without a character types itself, and a printable character
// without a key symbol has its Latin-1 key symbol.
constexpr unsigned int null_display_keycode(KeySym symbol, unsigned char text) {
    return static_cast<unsigned int>(symbol & 0xFFFF) | (static_cast<unsigned int>(text) << 16);
}

// The size of the one screen.
constexpr int null_display_width = 1024;
constexpr int null_display_height = 768;
