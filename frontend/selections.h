// The X selections: CLIPBOARD owned with a text that other programs may ask
// for, and the text of CLIPBOARD or PRIMARY asked for from their owner. Both
// sides of the protocol, incremental transfers of large texts included.
#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <string>

// The atoms, and the window that owns the offered text and receives asked
// text: unmapped, made once the main window exists.
void init_selections();

// Takes CLIPBOARD with `text` from `time` (the event that asked for it) on;
// false when the server did not give it.
bool offer_clipboard_text(std::string text, Time time);

// What CLIPBOARD offers while it is ours; empty once another program took it.
const std::string& offered_clipboard_text();

// Answers other programs' requests for the offered text and notes when
// another program takes the clipboard. Every event loop calls it while it
// waits.
void serve_selections();

// XMaskEvent that serves the selections while it waits for an event of
// `mask`.
void wait_for_event(long mask, XEvent* into);

// Text beyond this is no pattern anyone means to paste.
constexpr size_t max_pasted_size = size_t{64} << 20;

// How asking for the clipboard's text went.
enum class ClipboardRead {
    Text,       // the owner gave text
    Empty,      // no owner, or no text offered
    NoAnswer,   // the owner did not answer in time
    TooLarge,   // more than max_pasted_size
};

// The text of CLIPBOARD, else of PRIMARY; what CLIPBOARD offers when it is
// ours. `time` is the event that asked for it.
ClipboardRead read_clipboard_text(std::string* text, Time time);

// Key and button events carry the time the protocol wants; others give
// CurrentTime.
Time event_time(const XEvent& e);
