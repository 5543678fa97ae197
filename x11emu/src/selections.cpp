// Atoms, window properties and selections. CLIPBOARD is the Windows
// clipboard: text another program put there is offered by a stand-in owner,
// and text the core offers is asked for at once by a stand-in requestor and
// put there, as a clipboard manager does on X. Other selections stay
// between the core's own windows.

#include "emulation.h"

#include <X11/Xatom.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace {

struct PropertyValue {
    Atom type;
    int format;
    unsigned long items;
    std::vector<unsigned char> bytes;  // items as they lie in memory (format 32: longs)
};

std::map<std::pair<Window, Atom>, PropertyValue> properties;
std::map<Atom, Window> owners;

// The programs of the Windows clipboard, as one window that is no X11Wnd.
char windows_clipboard_object;
const Window windows_clipboard = reinterpret_cast<Window>(&windows_clipboard_object);

// The core offers CLIPBOARD and has not yet answered the request for it.
bool offer_pending = false;
// The clipboard's sequence number once the core's text was put there.
DWORD written_sequence = 0;

size_t unit_of(int format) { return format == 8 ? 1 : format == 16 ? sizeof(short) : sizeof(long); }

Atom clipboard_atom() { return atom_named("CLIPBOARD"); }
Atom utf8_atom() { return atom_named("UTF8_STRING"); }
Atom offer_property() { return atom_named("WINSHIM_CLIPBOARD"); }

void queue_event(const XEvent& e) { x11_app.layer_events.push_back(e); }

std::wstring wide_of(const std::string& text, UINT code_page) {
    int n = MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    if (n > 0) MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), &wide[0], n);
    return wide;
}

std::string bytes_of(const std::wstring& wide, UINT code_page) {
    int n = WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string text(static_cast<size_t>(n), '\0');
    if (n > 0)
        WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()), &text[0], n, nullptr,
                            nullptr);
    return text;
}

// Line ends: CR LF on the Windows clipboard, LF in X text.
std::string with_crlf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

std::string without_cr_before_lf(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

// The clipboard may be held a moment by another program.
bool open_clipboard(HWND owner) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (OpenClipboard(owner)) return true;
        Sleep(5);
    }
    winshim_log("Winshim: the clipboard could not be opened\n");
    return false;
}

bool set_clipboard_data(UINT format, const void* data, size_t size) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!memory) return false;
    void* target = GlobalLock(memory);
    std::memcpy(target, data, size);
    GlobalUnlock(memory);
    if (SetClipboardData(format, memory)) return true;
    GlobalFree(memory);
    return false;
}

// The text as Unicode and in the system's code page, with CR LF line ends.
void put_on_windows_clipboard(X11Wnd* owner, const std::string& utf8) {
    std::wstring wide = wide_of(with_crlf(utf8), CP_UTF8);
    std::string ansi = bytes_of(wide, CP_ACP);
    if (!open_clipboard(owner ? owner->hwnd : nullptr)) return;
    EmptyClipboard();
    set_clipboard_data(CF_UNICODETEXT, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
    set_clipboard_data(CF_TEXT, ansi.c_str(), ansi.size() + 1);
    CloseClipboard();
    written_sequence = GetClipboardSequenceNumber();
}

// The Windows clipboard's text in UTF-8 with LF line ends; false when it
// holds none.
bool windows_clipboard_text(std::string* text) {
    if (!open_clipboard(nullptr)) return false;
    bool found = false;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const wchar_t* wide = static_cast<const wchar_t*>(GlobalLock(data))) {
            *text = bytes_of(std::wstring(wide), CP_UTF8);
            GlobalUnlock(data);
            found = true;
        }
    } else if (HANDLE ansi = GetClipboardData(CF_TEXT)) {
        if (const char* bytes = static_cast<const char*>(GlobalLock(ansi))) {
            *text = bytes_of(wide_of(bytes, CP_ACP), CP_UTF8);
            GlobalUnlock(ansi);
            found = true;
        }
    }
    CloseClipboard();
    if (found) *text = without_cr_before_lf(*text);
    return found;
}

bool windows_clipboard_has_text() {
    return IsClipboardFormatAvailable(CF_UNICODETEXT) || IsClipboardFormatAvailable(CF_TEXT);
}

void store(Window w, Atom property, Atom type, int format, const void* data, unsigned long items) {
    PropertyValue& value = properties[{w, property}];
    value.type = type;
    value.format = format;
    value.items = items;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    value.bytes.assign(bytes, bytes + items * unit_of(format));
}

XEvent selection_notify(Window requestor, Atom selection, Atom target, Atom property, Time time) {
    XEvent e{};
    e.xselection.type = SelectionNotify;
    e.xselection.requestor = requestor;
    e.xselection.selection = selection;
    e.xselection.target = target;
    e.xselection.property = property;
    e.xselection.time = time;
    return e;
}

XEvent selection_request(Window owner, Window requestor, Atom selection, Atom target, Atom property,
                         Time time) {
    XEvent e{};
    e.xselectionrequest.type = SelectionRequest;
    e.xselectionrequest.owner = owner;
    e.xselectionrequest.requestor = requestor;
    e.xselectionrequest.selection = selection;
    e.xselectionrequest.target = target;
    e.xselectionrequest.property = property;
    e.xselectionrequest.time = time;
    return e;
}

// A conversion that the Windows clipboard's text answers.
Atom convert_windows_text(Atom target, Atom property, Window requestor) {
    Atom targets = atom_named("TARGETS");
    Atom text_atom = atom_named("TEXT");
    if (target == targets) {
        Atom offered[] = {targets, utf8_atom(), XA_STRING, text_atom};
        store(requestor, property, XA_ATOM, 32, offered, 4);
        return property;
    }
    if (target != utf8_atom() && target != XA_STRING && target != text_atom) return None;
    std::string text;
    if (!windows_clipboard_text(&text)) return None;
    if (target == XA_STRING) {
        // Latin-1: the first 256 code points are its characters.
        std::wstring wide = wide_of(text, CP_UTF8);
        text.clear();
        for (wchar_t c : wide) text += c < 256 ? static_cast<char>(c) : '?';
        store(requestor, property, XA_STRING, 8, text.data(), text.size());
    } else {
        store(requestor, property, utf8_atom(), 8, text.data(), text.size());
    }
    return property;
}

}  // namespace

// Another program wrote the Windows clipboard since the core's text went
// there: the core has lost CLIPBOARD.
void X11App::NoteClipboardChanges() {
    auto found = owners.find(clipboard_atom());
    if (found == owners.end() || found->second == None || found->second == windows_clipboard) return;
    if (offer_pending || GetClipboardSequenceNumber() == written_sequence) return;
    XEvent e{};
    e.xselectionclear.type = SelectionClear;
    e.xselectionclear.window = found->second;
    e.xselectionclear.selection = found->first;
    found->second = None;
    queue_event(e);
}

bool is_layer_window(Window w) { return w == windows_clipboard; }

extern "C" {

int XChangeProperty(Display*, Window w, Atom property, Atom type, int format, int mode,
                    const unsigned char* data, int nelements) {
    unsigned long items = nelements > 0 ? static_cast<unsigned long>(nelements) : 0;
    auto found = properties.find({w, property});
    if (mode == PropModeReplace || found == properties.end() || found->second.format != format) {
        store(w, property, type, format, data, items);
        return 1;
    }
    PropertyValue& value = found->second;
    std::vector<unsigned char> added(data, data + items * unit_of(format));
    if (mode == PropModeAppend) value.bytes.insert(value.bytes.end(), added.begin(), added.end());
    else value.bytes.insert(value.bytes.begin(), added.begin(), added.end());
    value.items += items;
    return 1;
}

int XDeleteProperty(Display*, Window w, Atom property) {
    properties.erase({w, property});
    return 1;
}

int XGetWindowProperty(Display*, Window w, Atom property, long long_offset, long long_length,
                       Bool delete_property, Atom, Atom* actual_type_return,
                       int* actual_format_return, unsigned long* nitems_return,
                       unsigned long* bytes_after_return, unsigned char** prop_return) {
    *actual_type_return = None;
    *actual_format_return = 0;
    *nitems_return = 0;
    *bytes_after_return = 0;
    *prop_return = nullptr;
    auto found = properties.find({w, property});
    if (found == properties.end()) return Success;
    const PropertyValue& value = found->second;
    // Offsets and lengths count 32-bit units of the protocol's bytes.
    size_t item_bytes = static_cast<size_t>(value.format) / 8;
    size_t first = static_cast<size_t>(long_offset < 0 ? 0 : long_offset) * 4 / item_bytes;
    if (first > value.items) first = value.items;
    size_t wanted = static_cast<size_t>(long_length < 0 ? 0 : long_length) * 4 / item_bytes;
    size_t count = std::min(wanted, static_cast<size_t>(value.items) - first);
    size_t unit = unit_of(value.format);
    unsigned char* copy = static_cast<unsigned char*>(std::malloc(count * unit + 1));
    if (!copy) return BadAlloc;
    if (count) std::memcpy(copy, value.bytes.data() + first * unit, count * unit);
    copy[count * unit] = 0;
    *actual_type_return = value.type;
    *actual_format_return = value.format;
    *nitems_return = count;
    *bytes_after_return = (value.items - first - count) * item_bytes;
    *prop_return = copy;
    if (delete_property && *bytes_after_return == 0) properties.erase(found);
    return Success;
}

int XSetSelectionOwner(Display*, Atom selection, Window owner, Time time) {
    Window previous = owners.count(selection) ? owners[selection] : None;
    owners[selection] = owner;
    if (previous != None && previous != owner && previous != windows_clipboard) {
        XEvent e{};
        e.xselectionclear.type = SelectionClear;
        e.xselectionclear.window = previous;
        e.xselectionclear.selection = selection;
        e.xselectionclear.time = time;
        queue_event(e);
    }
    if (selection == clipboard_atom() && owner != None) {
        // The Windows clipboard takes the text at once.
        offer_pending = true;
        queue_event(selection_request(owner, windows_clipboard, selection, utf8_atom(), offer_property(), time));
    }
    return 1;
}

Window XGetSelectionOwner(Display*, Atom selection) {
    x11_app.NoteClipboardChanges();
    auto found = owners.find(selection);
    Window owner = found != owners.end() ? found->second : None;
    if (selection != clipboard_atom() || (owner != None && owner != windows_clipboard)) return owner;
    return windows_clipboard_has_text() ? windows_clipboard : None;
}

int XConvertSelection(Display* display, Atom selection, Atom target, Atom property, Window requestor,
                      Time time) {
    Window owner = XGetSelectionOwner(display, selection);
    if (owner == windows_clipboard) {
        queue_event(selection_notify(requestor, selection, target,
                                     convert_windows_text(target, property, requestor), time));
    } else if (owner != None) {
        queue_event(selection_request(owner, requestor, selection, target, property, time));
    } else {
        queue_event(selection_notify(requestor, selection, target, None, time));
    }
    return 1;
}

Status XSendEvent(Display* display, Window w, Bool, long, XEvent* event_send) {
    if (w == windows_clipboard) {
        // The core's answer to the Windows clipboard's request.
        if (event_send->type != SelectionNotify) return 1;
        offer_pending = false;
        auto found = properties.find({windows_clipboard, offer_property()});
        if (event_send->xselection.property == None || found == properties.end()) return 1;
        const PropertyValue& value = found->second;
        auto owner = owners.find(event_send->xselection.selection);
        X11Wnd* window = owner != owners.end() ? window_of(owner->second) : nullptr;
        if (value.format == 8)
            put_on_windows_clipboard(window, std::string(value.bytes.begin(), value.bytes.end()));
        properties.erase(found);
        return 1;
    }
    XEvent e = *event_send;
    e.xany.send_event = True;
    e.xany.display = display;
    queue_event(e);
    return 1;
}

long XMaxRequestSize(Display*) { return 65535; }
// The layer takes properties of any size in one request.
long XExtendedMaxRequestSize(Display*) { return 1L << 28; }

}  // extern "C"
