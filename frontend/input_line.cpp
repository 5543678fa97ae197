// The input window: messages, prompts and the line editor with its own
// event loop.
#include "frontend/input_line.h"

#include <X11/keysym.h>

#include <cstdio>
#include <cstring>

#include "frontend/cell_display.h"
#include "frontend/screen.h"
#include "frontend/selections.h"

int32_t prompt_length;
int32_t typed_start;
void (*serve_event_for_editor)();

namespace {
// While set, a typed X abandons the question as Escape does.
bool x_abandons = false;
char kept_message[message_size];
}  // namespace

void keep_message_until_key(const char* text) {
    snprintf(kept_message, sizeof kept_message, "%s", text);
    show_message(kept_message);
}

bool show_kept_message() {
    if (!kept_message[0]) return false;
    show_message(kept_message);
    return true;
}

void forget_kept_message() { kept_message[0] = 0; }

namespace {

constexpr int max_message_length = message_size - 1;

// The same events the main loop waits for.
constexpr long editor_event_mask = KeyPressMask | ButtonPressMask | PointerMotionMask |
                                   Button1MotionMask | Button3MotionMask | ExposureMask |
                                   StructureNotifyMask;

bool is_modifier(KeySym symbol) {
    return (symbol >= XK_Shift_L && symbol <= XK_Hyper_R) || symbol == XK_Mode_switch ||
           symbol == XK_Num_Lock;
}

// The prompt part of `message` as the editor may trust it: never beyond the
// text actually held.
int prompt_end() {
    int length = static_cast<int>(strlen(message));
    if (prompt_length < 0) return 0;
    return prompt_length < length ? prompt_length : length;
}

int scroll_for(int length, int visible) { return length > visible ? length - visible : 0; }

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A typed part that begins at a root or at a home directory names a file by
// itself: the offered text in front of it is dropped. The drive letter is
// only recognised once its ":" follows it.
void drop_offered_text_before(char c) {
    int start = prompt_end();
    int length = static_cast<int>(strlen(message));
    if (typed_start <= start || typed_start > length) return;
    if (length == typed_start && (c == '/' || c == '\\' || c == '~')) {
        message[start] = 0;
        typed_start = start;
    } else if (length == typed_start + 1 && c == ':' && is_letter(message[typed_start])) {
        message[start] = message[typed_start];
        message[start + 1] = 0;
        typed_start = start;
    }
}

// The keypad's digit keys with Num Lock off give the navigation symbols;
// they act as the digits printed on them, as with Num Lock on.
struct KeypadDigit {
    KeySym navigation;
    KeySym digit;
    char text;
};
const KeypadDigit keypad_digits[] = {
    {XK_KP_Insert, XK_KP_0, '0'}, {XK_KP_End, XK_KP_1, '1'},   {XK_KP_Down, XK_KP_2, '2'},
    {XK_KP_Next, XK_KP_3, '3'},   {XK_KP_Left, XK_KP_4, '4'},  {XK_KP_Begin, XK_KP_5, '5'},
    {XK_KP_Right, XK_KP_6, '6'},  {XK_KP_Home, XK_KP_7, '7'},  {XK_KP_Up, XK_KP_8, '8'},
    {XK_KP_Prior, XK_KP_9, '9'},
};

// The handlers may write into `message` (a redraw writes the status line
// there); the prompt and reply being edited survive them.
void serve_event_keeping_message() {
    if (!serve_event_for_editor) return;
    char saved_message[message_size];
    memcpy(saved_message, message, sizeof saved_message);
    serve_event_for_editor();
    memcpy(message, saved_message, sizeof saved_message);
}

}  // namespace

void draw_message_from(int scroll, bool clear) {
    if (clear) XClearWindow(display, input_window);
    int length = static_cast<int>(strlen(message));
    if (scroll < 0) scroll = 0;
    if (scroll > length) scroll = length;
    XDrawString(display, input_window, gc_text, 2, 13, message + scroll, length - scroll);
}

void init_input_line() {
    message[0] = 0;
    kept_message[0] = 0;
    prompt_length = 0;
    typed_start = 0;
}

void begin_reply(const char* prompt, const char* offered) {
    snprintf(message, message_size, "%s", prompt);
    prompt_length = static_cast<int32_t>(strlen(message));
    snprintf(message + prompt_length, message_size - prompt_length, "%s", offered);
    typed_start = static_cast<int32_t>(strlen(message));
}

// Long work reads no events until its next halt poll, which may be a long
// line of a file away: the text goes out now.
void show_progress(const char* text) {
    if (!progress_shown) return;
    show_message(text);
    XFlush(display);
}

void show_message(const char* text) {
    if (text != message) {
        strncpy(message, text, max_message_length);
        message[max_message_length] = 0;
    }
    draw_message_from(0, true);
}

void clear_input_window() { XClearWindow(display, input_window); }

int visible_characters() {
    int visible = (viewport.width - 4 - 162 * position_on) / 8;
    return visible > 0 ? visible : 0;
}

EditAction edit_key(KeySym symbol, const char* text, int visible, int* scroll) {
    if (is_modifier(symbol)) return EditIgnored;
    if (symbol == XK_Return || symbol == XK_Linefeed || symbol == XK_KP_Enter) return EditFinished;
    if (symbol == XK_Escape) return EditAbandoned;
    if (x_abandons && (text[0] == 'X' || text[0] == 'x')) return EditAbandoned;
    if (visible < 0) visible = 0;

    int length = static_cast<int>(strlen(message));
    if (symbol == XK_BackSpace || symbol == XK_Delete) {
        if (length <= prompt_length) return EditIgnored;
        message[length - 1] = 0;
        // Erasing into the offered text makes what is left of it the
        // user's own: it is kept whatever is typed next.
        if (typed_start > length - 1) typed_start = prompt_end();
        *scroll = scroll_for(length, visible);
        return EditClearDrawn;
    }

    bool clear = false;
    if (text[0] != 0) {
        drop_offered_text_before(text[0]);
        int shorter = static_cast<int>(strlen(message));
        clear = shorter != length;
        length = shorter;
    }
    if (text[0] != 0 && length < max_message_length) {
        message[length++] = text[0];
        message[length] = 0;
    }
    *scroll = scroll_for(length, visible);
    return clear || *scroll != 0 ? EditClearDrawn : EditDrawn;
}

int look_up_key() {
    int n = XLookupString(&event.xkey, key_text, sizeof key_text - 1, &key_symbol, nullptr);
    key_text[n > 0 ? n : 0] = 0;
    for (const KeypadDigit& key : keypad_digits) {
        if (key_symbol != key.navigation) continue;
        key_symbol = key.digit;
        key_text[0] = key.text;
        key_text[1] = 0;
        return 1;
    }
    return n;
}

bool edit_line() {
    if (prompt_length > max_message_length) prompt_length = max_message_length;
    message[max_message_length] = 0;
    int scroll = 0;
    run_state = Stopped;
    for (;;) {
        wait_for_event(editor_event_mask, &event);
        // The position display follows the pointer while the prompt is
        // open, but the command that asked keeps the pointer it was given:
        // a click while typing a file name must not move where it loads.
        int32_t command_x = pointer_x, command_y = pointer_y;
        serve_event_keeping_message();
        if (position_on) show_position();
        pointer_x = command_x;
        pointer_y = command_y;
        if (event.type != KeyPress) {
            draw_message_from(scroll, true);
            continue;
        }
        if (look_up_key() <= 0) continue;
        int visible = visible_characters();
        WindowRole role = window_role(event.xkey.window);
        if (role != InputWindow && role != LifeWindow) continue;
        switch (edit_key(key_symbol, key_text, visible, &scroll)) {
            case EditFinished:
                XClearWindow(display, input_window);
                return true;
            case EditAbandoned:
                // Nothing of the reply is kept; the status line comes back.
                message[0] = 0;
                show_status();
                return false;
            case EditDrawn:
                draw_message_from(scroll, false);
                break;
            case EditClearDrawn:
                draw_message_from(scroll, true);
                break;
            case EditIgnored:
                break;
        }
    }
}

const char* prompt_line(const char* prompt, const char* offered) {
    static char reply[message_size];
    begin_reply(prompt, offered);
    draw_message_from(0, true);
    if (!edit_line()) return nullptr;
    snprintf(reply, sizeof reply, "%s", message + prompt_end());
    // The question is over: an exposure leaves the input window blank.
    message[0] = 0;
    return reply;
}

namespace {
const char hit_return[] = "Hit   R e t u r n   to continue";
}  // namespace

// Escape ends the wait as Return does.
void wait_for_return() { prompt_line(hit_return); }

bool ask_to_continue() {
    x_abandons = true;
    bool going_on = prompt_line(hit_return) != nullptr;
    x_abandons = false;
    return going_on;
}
