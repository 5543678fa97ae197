// The clipboard through X selections: the owner's side answers requests for
// the offered text (in one property, or in pieces for a large text), the
// requestor's side asks the owner of CLIPBOARD or PRIMARY for text and takes
// it whole or in pieces.
#include "frontend/selections.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <sys/select.h>
#include <sys/time.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/screen.h"

namespace {

Window clipboard_window = 0;
Atom clipboard_atom, utf8_atom, targets_atom, text_atom, incr_atom, timestamp_atom;
// Where owners put the text they give us.
Atom paste_property;

std::string offered_text;  // what the clipboard holds while it is ours
bool owning = false;
Time owned_since = CurrentTime;

// An owner that takes longer than this to answer, or to send the next piece
// of a large text, is taken as gone.
constexpr long answer_wait_ms = 1500;
// Properties are read 4 MB at a time.
constexpr long read_chunk_longs = 1L << 20;
// Text larger than the largest request the server takes goes in pieces of
// this size, which fits in a request on every server.
constexpr size_t piece_size = 1u << 18;

size_t largest_property() {
    long units = XExtendedMaxRequestSize(display);
    if (units == 0) units = XMaxRequestSize(display);
    // Four bytes a unit, less room for the request's own fields.
    size_t bytes = static_cast<size_t>(units) * 4;
    return bytes > 1024 ? bytes - 1024 : piece_size;
}

// A large text being handed to another program in pieces: each time the
// requestor deletes the property, the next piece is written; an empty piece
// ends the transfer.
struct OutgoingTransfer {
    Window requestor;
    Atom property;
    Atom type;
    size_t offset;
    bool ended;  // the empty piece is written
};
std::vector<OutgoingTransfer> transfers;

long milliseconds_now() {
    timeval now;
    gettimeofday(&now, nullptr);
    return now.tv_sec * 1000L + now.tv_usec / 1000;
}

void pause_briefly() {
    timeval pause{0, 2000};
    select(0, nullptr, nullptr, nullptr, &pause);
}

// Requests to windows that have gone meanwhile fail; that must not end the
// program.
int ignore_error(Display*, XErrorEvent*) { return 0; }

template <typename Work>
void tolerating_errors(Work work) {
    XSync(display, False);
    XErrorHandler previous = XSetErrorHandler(ignore_error);
    work();
    XSync(display, False);
    XSetErrorHandler(previous);
}

bool is_ascii(const std::string& text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) > 127) return false;
    return true;
}

// ---- the owner's side

// Writes what the requestor asked for into its property; false when the
// target is not offered.
bool put_target(Window requestor, Atom property, Atom target) {
    if (target == targets_atom) {
        Atom offered[] = {targets_atom, utf8_atom, XA_STRING, text_atom, timestamp_atom};
        XChangeProperty(display, requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(offered), 5);
        return true;
    }
    if (target == timestamp_atom) {
        long since = static_cast<long>(owned_since);
        XChangeProperty(display, requestor, property, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&since), 1);
        return true;
    }
    Atom type;
    if (target == utf8_atom) type = utf8_atom;
    else if (target == XA_STRING) type = XA_STRING;
    else if (target == text_atom) type = is_ascii(offered_text) ? XA_STRING : utf8_atom;
    else return false;
    if (offered_text.size() > largest_property()) {
        XSelectInput(display, requestor, PropertyChangeMask);
        long size = static_cast<long>(offered_text.size());
        XChangeProperty(display, requestor, property, incr_atom, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&size), 1);
        transfers.push_back({requestor, property, type, 0, false});
        return true;
    }
    XChangeProperty(display, requestor, property, type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(offered_text.data()),
                    static_cast<int>(offered_text.size()));
    return true;
}

void answer_request(const XSelectionRequestEvent& request) {
    XSelectionEvent reply;
    std::memset(&reply, 0, sizeof reply);
    reply.type = SelectionNotify;
    reply.display = display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = None;
    // Old requestors name no property: the target's name serves.
    Atom property = request.property != None ? request.property : request.target;
    bool ours = owning && request.selection == clipboard_atom &&
                (request.time == CurrentTime || request.time >= owned_since);
    tolerating_errors([&] {
        if (ours && put_target(request.requestor, property, request.target)) reply.property = property;
        XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    });
}

// The requestor took the last piece: the next one, or the end.
void send_next_piece(OutgoingTransfer& t) {
    size_t n = std::min(piece_size, offered_text.size() - std::min(t.offset, offered_text.size()));
    tolerating_errors([&] {
        XChangeProperty(display, t.requestor, t.property, t.type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered_text.data() + t.offset),
                        static_cast<int>(n));
    });
    t.offset += n;
    if (n == 0) t.ended = true;
}

// A property event of a requestor window: the next piece when the
// requestor took the last one.
void serve_transfer_event(const XPropertyEvent& e) {
    for (size_t i = 0; i < transfers.size(); ++i) {
        OutgoingTransfer& t = transfers[i];
        if (e.window != t.requestor || e.atom != t.property || e.state != PropertyDelete) continue;
        if (!t.ended) {
            send_next_piece(t);
            return;
        }
        Window requestor = t.requestor;
        transfers.erase(transfers.begin() + static_cast<long>(i));
        tolerating_errors([&] { XSelectInput(display, requestor, NoEventMask); });
        return;
    }
}

// Another program holds the clipboard now: the copy is not needed.
void forget_copy(const XSelectionClearEvent& e) {
    if (e.selection != clipboard_atom) return;
    owning = false;
    offered_text.clear();
    offered_text.shrink_to_fit();
    transfers.clear();
}

// One event of the owner's side.
void serve_owner_event(const XEvent& e) {
    switch (e.type) {
        case SelectionRequest: answer_request(e.xselectionrequest); break;
        case SelectionClear: forget_copy(e.xselectionclear); break;
        case PropertyNotify: serve_transfer_event(e.xproperty); break;
        default: break;
    }
}

// ---- the requestor's side

bool wait_for_notify(XSelectionEvent* notify) {
    long start = milliseconds_now();
    XEvent e;
    for (;;) {
        if (XCheckTypedWindowEvent(display, clipboard_window, SelectionNotify, &e)) {
            *notify = e.xselection;
            return true;
        }
        serve_selections();
        if (milliseconds_now() - start > answer_wait_ms) return false;
        pause_briefly();
    }
}

// The next new value of the paste property (a piece of a large text).
bool wait_for_new_value() {
    long start = milliseconds_now();
    XEvent e;
    for (;;) {
        while (XCheckTypedWindowEvent(display, clipboard_window, PropertyNotify, &e))
            if (e.xproperty.atom == paste_property && e.xproperty.state == PropertyNewValue) return true;
        serve_selections();
        if (milliseconds_now() - start > answer_wait_ms) return false;
        pause_briefly();
    }
}

// What the paste property holds, appended to `data`; false when there is no
// such property. Deleted after reading when `remove` is set.
bool take_property(std::string* data, Atom* type, bool remove) {
    long offset = 0;
    bool found = false;
    for (;;) {
        Atom actual = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* bytes = nullptr;
        if (XGetWindowProperty(display, clipboard_window, paste_property, offset, read_chunk_longs,
                               False, AnyPropertyType, &actual, &format, &items, &after,
                               &bytes) != Success)
            break;
        if (actual != None) {
            found = true;
            *type = actual;
            // Items of 32 bits are longs in memory.
            size_t unit = format == 8 ? 1 : format == 16 ? sizeof(short) : sizeof(long);
            if (bytes) data->append(reinterpret_cast<const char*>(bytes), items * unit);
            offset += static_cast<long>(items * static_cast<unsigned long>(format) / 32);
        }
        if (bytes) XFree(bytes);
        if (actual == None || after == 0 || data->size() > max_pasted_size) break;
    }
    if (remove) XDeleteProperty(display, clipboard_window, paste_property);
    return found;
}

// The pieces of a large text, each put in the property and taken from it,
// up to the empty piece that ends them.
ClipboardRead take_pieces(std::string* text) {
    XEvent stale;
    while (XCheckTypedWindowEvent(display, clipboard_window, PropertyNotify, &stale)) {
    }
    // Deleting the announcement asks for the first piece.
    XDeleteProperty(display, clipboard_window, paste_property);
    XFlush(display);
    for (;;) {
        if (!wait_for_new_value()) return ClipboardRead::NoAnswer;
        std::string piece;
        Atom type = None;
        if (!take_property(&piece, &type, true)) continue;  // already taken
        XFlush(display);
        if (piece.empty()) return text->empty() ? ClipboardRead::Empty : ClipboardRead::Text;
        if (text->size() + piece.size() > max_pasted_size) return ClipboardRead::TooLarge;
        *text += piece;
    }
}

// Asks the owner of `selection` for its text as `target`; Empty when the
// owner refuses that target.
ClipboardRead convert_selection(Atom selection, Atom target, Time time, std::string* text) {
    XDeleteProperty(display, clipboard_window, paste_property);
    XConvertSelection(display, selection, target, paste_property, clipboard_window, time);
    XFlush(display);
    XSelectionEvent notify;
    if (!wait_for_notify(&notify)) return ClipboardRead::NoAnswer;
    if (notify.property == None) return ClipboardRead::Empty;
    Atom type = None;
    text->clear();
    if (!take_property(text, &type, false)) return ClipboardRead::Empty;
    if (type == incr_atom) {
        text->clear();
        return take_pieces(text);
    }
    XDeleteProperty(display, clipboard_window, paste_property);
    if (text->size() > max_pasted_size) return ClipboardRead::TooLarge;
    if (type != utf8_atom && type != XA_STRING && type != text_atom) return ClipboardRead::Empty;
    return text->empty() ? ClipboardRead::Empty : ClipboardRead::Text;
}

}  // namespace

void init_selections() {
    clipboard_atom = XInternAtom(display, "CLIPBOARD", False);
    utf8_atom = XInternAtom(display, "UTF8_STRING", False);
    targets_atom = XInternAtom(display, "TARGETS", False);
    text_atom = XInternAtom(display, "TEXT", False);
    incr_atom = XInternAtom(display, "INCR", False);
    timestamp_atom = XInternAtom(display, "TIMESTAMP", False);
    paste_property = XInternAtom(display, "TAMSO_PASTE", False);
    int screen = DefaultScreen(display);
    clipboard_window = XCreateSimpleWindow(display, main_window, 0, 0, 1, 1, 0,
                                           BlackPixel(display, screen), BlackPixel(display, screen));
    XSelectInput(display, clipboard_window, PropertyChangeMask);
}

bool offer_clipboard_text(std::string text, Time time) {
    owned_since = time;
    XSetSelectionOwner(display, clipboard_atom, clipboard_window, time);
    if (XGetSelectionOwner(display, clipboard_atom) != clipboard_window) return false;
    offered_text = std::move(text);
    owning = true;
    transfers.clear();
    return true;
}

const std::string& offered_clipboard_text() { return offered_text; }

Time event_time(const XEvent& e) {
    switch (e.type) {
        case KeyPress: return e.xkey.time;
        case ButtonPress: return e.xbutton.time;
        default: return CurrentTime;
    }
}

ClipboardRead read_clipboard_text(std::string* text, Time time) {
    text->clear();
    Atom selection = clipboard_atom;
    Window owner = XGetSelectionOwner(display, selection);
    if (owner == None) {
        selection = XA_PRIMARY;
        owner = XGetSelectionOwner(display, selection);
    }
    if (owner == None) return ClipboardRead::Empty;
    if (owner == clipboard_window && selection == clipboard_atom && owning) {
        *text = offered_text;
        return text->empty() ? ClipboardRead::Empty : ClipboardRead::Text;
    }
    // Text in UTF-8 where the owner offers it, else in Latin-1.
    ClipboardRead got = convert_selection(selection, utf8_atom, time, text);
    if (got == ClipboardRead::Empty) got = convert_selection(selection, XA_STRING, time, text);
    return got;
}

void serve_selections() {
    XEvent e;
    while (XCheckTypedWindowEvent(display, clipboard_window, SelectionRequest, &e)) serve_owner_event(e);
    while (XCheckTypedWindowEvent(display, clipboard_window, SelectionClear, &e)) serve_owner_event(e);
    for (size_t i = 0; i < transfers.size(); ++i)
        while (i < transfers.size() && XCheckTypedWindowEvent(display, transfers[i].requestor, PropertyNotify, &e))
            serve_owner_event(e);
}

namespace {

struct WaitedEvents {
    long mask;
};

// Whether an event is one of those the mask selects, or one the clipboard
// must answer.
Bool wanted_event(Display*, XEvent* e, XPointer argument) {
    long mask = reinterpret_cast<WaitedEvents*>(argument)->mask;
    switch (e->type) {
        case KeyPress: return (mask & KeyPressMask) != 0;
        case ButtonPress: return (mask & ButtonPressMask) != 0;
        case MotionNotify:
            return (mask & (PointerMotionMask | Button1MotionMask | Button3MotionMask)) != 0;
        case Expose: return (mask & ExposureMask) != 0;
        case ConfigureNotify: return (mask & StructureNotifyMask) != 0;
        case SelectionRequest:
        case SelectionClear: return e->xany.window == clipboard_window;
        case PropertyNotify:
            for (const OutgoingTransfer& t : transfers)
                if (e->xproperty.window == t.requestor) return True;
            return False;
        default: return False;
    }
}

}  // namespace

void wait_for_event(long mask, XEvent* into) {
    WaitedEvents waited{mask};
    for (;;) {
        serve_selections();
        XIfEvent(display, into, wanted_event, reinterpret_cast<XPointer>(&waited));
        if (into->type != SelectionRequest && into->type != SelectionClear && into->type != PropertyNotify)
            return;
        serve_owner_event(*into);
    }
}
