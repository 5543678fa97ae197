// Start-up of the explorer: command line, windows, graphics contexts, fonts,
// cursor and icon, the start values of every setting, and the event loop.
#include "frontend/startup.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <sys/select.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/generation.h"
#include "engine/quadtree.h"
#include "engine/period_trace.h"
#include "engine/rules.h"
#include "engine/universe.h"
#include "frontend/cell_display.h"
#include "frontend/file_commands.h"
#include "frontend/input_line.h"
#include "frontend/keyboard_commands.h"
#include "frontend/long_work.h"
#include "frontend/mouse.h"
#include "frontend/screen.h"
#include "frontend/viewport.h"
#include "frontend/selections.h"
#include "frontend/unsaved_work.h"
#include "patternfiles/load_mode.h"
#include "patternfiles/load_script.h"
#include "patternfiles/pattern_box.h"
#include "patternfiles/path_names.h"
#include "patternfiles/pattern_text.h"
#include "patternfiles/reader.h"

namespace {

const char* const window_title = "Tamso: the game of bit manipulation, version 3.52";
const char* const icon_title = "Tamso";
const char* const start_up_line = "Tamso 3.52 - ? for help";

// The window manager's close protocol.
Atom wm_protocols = 0;
Atom wm_delete_window = 0;

constexpr long main_loop_event_mask = KeyPressMask | ButtonPressMask | PointerMotionMask |
                                      Button1MotionMask | Button3MotionMask | ExposureMask |
                                      StructureNotifyMask;
constexpr long life_window_events = KeyPressMask | ButtonPressMask | PointerMotionMask |
                                    Button1MotionMask | Button3MotionMask | ExposureMask;

// The pointer: a one-pixel cross (source) inside a three-pixel cross (mask),
// 16 x 16, two bytes a row, least significant bit leftmost.
const unsigned char cursor_source[32] = {
    0x80, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00,
    0x80, 0x00, 0xff, 0x7f, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00,
    0x80, 0x00, 0x80, 0x00, 0x80, 0x00, 0x00, 0x00};
const unsigned char cursor_mask[32] = {
    0xc0, 0x01, 0xc0, 0x01, 0xc0, 0x01, 0xc0, 0x01, 0xc0, 0x01, 0xc0, 0x01,
    0xff, 0x7f, 0xff, 0x7f, 0xff, 0x7f, 0xc0, 0x01, 0xc0, 0x01, 0xc0, 0x01,
    0xc0, 0x01, 0xc0, 0x01, 0xc0, 0x01, 0x00, 0x00};

// The icon, drawn at half size: every character is a 2 x 2 block of the
// 64 x 64 bitmap, so each glider cell below is 4 x 4 pixels.
const char* const icon_picture[32] = {
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    ".#####..###..#...#..####..###...",
    "...#...#...#.##.##.#.....#...#..",
    "...#...#...#.#.#.#.#.....#...#..",
    "...#...#####.#...#..###..#...#..",
    "...#...#...#.#...#.....#.#...#..",
    "...#...#...#.#...#.....#.#...#..",
    "...#...#...#.#...#.####...###...",
    "................................",
    "................................",
    "................................",
    "................................",
    ".............##.................",
    ".............##.................",
    "................................",
    "................##..............",
    "................##..............",
    "................................",
    "..........##.##.##..............",
    "..........##.##.##..............",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
};

constexpr int icon_size = 64;


// The window manager properties stay valid for the life of the program.
XTextProperty window_name;
XTextProperty icon_name;

// The picture as an X bitmap: rows of 8 bytes, least significant bit leftmost.
void make_icon_bits(unsigned char* bits) {
    memset(bits, 0, icon_size * icon_size / 8);
    for (int y = 0; y < icon_size; ++y)
        for (int x = 0; x < icon_size; ++x)
            if (icon_picture[y / 2][x / 2] == '#')
                bits[y * (icon_size / 8) + x / 8] |= static_cast<unsigned char>(1u << (x % 8));
}

bool is_option(const char* argument, const char* name) { return strcmp(argument, name) == 0; }

// Window sizes that every window system accepts: the life, input and
// coordinate windows need a few pixels each.
constexpr int min_main_width = 168;
constexpr int min_main_height = 30;
constexpr int max_main_size = 32767;

unsigned clamp_size(long size, long low) {
    if (size < low) return static_cast<unsigned>(low);
    if (size > max_main_size) return max_main_size;
    return static_cast<unsigned>(size);
}

unsigned child_size(long size) { return size < 1 ? 1u : static_cast<unsigned>(size); }

unsigned input_window_width(int main_width) {
    return child_size(main_width - 4 - 162 * position_on);
}

GC make_gc(unsigned long mask, int function, unsigned long foreground, unsigned long background) {
    XGCValues values;
    memset(&values, 0, sizeof values);
    values.function = function;
    values.foreground = foreground;
    values.background = background;
    return XCreateGC(display, main_window, mask, &values);
}

void wait_microseconds(long seconds, long microseconds) {
    timeval timeout;
    timeout.tv_sec = seconds;
    timeout.tv_usec = microseconds;
    select(32, nullptr, nullptr, nullptr, &timeout);
}

void report_period(uint32_t period) {
    char text[message_size];
    if (period > 1)
        snprintf(text, sizeof text, "periodicity %d in number of alive cells", static_cast<int>(period));
    else if (universe.cell_count != 0)
        snprintf(text, sizeof text, "constant number of alive cells");
    else
        snprintf(text, sizeof text, "no only alive cell");
    show_message(text);
    run_state = Stopped;
}

void open_display(const CommandLine& line) {
    const char* display_name = line.display_name ? line.display_name : getenv("DISPLAY");
    if (!display_name) fatal_error("no display defined\n");
    display = XOpenDisplay(display_name);
    if (!display) fatal_error("can't open display\n");
}

// Where the main window goes and how large it is: the whole screen less the
// border, unless -geometry says otherwise, with the hints that tell the
// window manager which of the two the user chose.
struct MainWindowPlace {
    int x, y;
    unsigned width, height;
    long hint_flags;
    int gravity;  // the corner the position is counted from
};

// A position counted from the right or bottom edge keeps that edge in place
// when a window manager adds its frame.
int corner_gravity(int geometry_mask) {
    bool right = geometry_mask & XNegative, bottom = geometry_mask & YNegative;
    if (right) return bottom ? SouthEastGravity : NorthEastGravity;
    return bottom ? SouthWestGravity : NorthWestGravity;
}

MainWindowPlace place_main_window(const CommandLine& line) {
    int screen = DefaultScreen(display);
    int screen_width = DisplayWidth(display, screen);
    int screen_height = DisplayHeight(display, screen);
    int bw = line.border_width;

    MainWindowPlace place = {0, 0, clamp_size(screen_width - 2L * bw, min_main_width),
                             clamp_size(screen_height - 2L * bw, min_main_height), PPosition | PSize,
                             NorthWestGravity};
    if (line.geometry) {
        int mask = XParseGeometry(line.geometry, &place.x, &place.y, &place.width, &place.height);
        place.width = clamp_size(place.width, min_main_width);
        place.height = clamp_size(place.height, min_main_height);
        if (mask & XNegative) place.x += screen_width - static_cast<int>(place.width) - 2 * bw;
        if (mask & YNegative) place.y += screen_height - static_cast<int>(place.height) - 2 * bw;
        if (mask & (XValue | YValue))
            place.hint_flags = (place.hint_flags | USPosition | PWinGravity) & ~PPosition;
        if (mask & (WidthValue | HeightValue)) place.hint_flags = (place.hint_flags | USSize) & ~PSize;
        place.gravity = corner_gravity(mask);
    }
    return place;
}

// The main window with its icon, names, size hints and class.
void create_main_window(const MainWindowPlace& place, int bw, int argc, char** argv) {
    int screen = DefaultScreen(display);
    unsigned long white = WhitePixel(display, screen);
    unsigned long black = BlackPixel(display, screen);
    // Created where it is wanted: without a window manager nobody else
    // places it; a window manager reads the same position from the hints.
    main_window = XCreateSimpleWindow(display, RootWindow(display, screen), place.x, place.y,
                                      place.width, place.height, bw, white, black);
    if (!main_window) fatal_error("Can't open main window");

    unsigned char icon_bits[icon_size * icon_size / 8];
    make_icon_bits(icon_bits);
    Pixmap icon = XCreateBitmapFromData(display, main_window, reinterpret_cast<char*>(icon_bits),
                                        icon_size, icon_size);
    char* window_names[1] = {const_cast<char*>(window_title)};
    char* icon_names[1] = {const_cast<char*>(icon_title)};
    if (!XStringListToTextProperty(window_names, 1, &window_name)) {
        fprintf(stderr, "%s: structure allocation for windowName failed.\n", argv[0]);
        exit(-1);
    }
    if (!XStringListToTextProperty(icon_names, 1, &icon_name)) {
        fprintf(stderr, "%s: structure allocation for iconName failed.\n", argv[0]);
        exit(-1);
    }

    XSizeHints size_hints;
    memset(&size_hints, 0, sizeof size_hints);
    size_hints.flags = place.hint_flags;
    size_hints.x = place.x;
    size_hints.y = place.y;
    size_hints.width = static_cast<int>(place.width);
    size_hints.height = static_cast<int>(place.height);
    size_hints.win_gravity = place.gravity;
    XWMHints wm_hints;
    memset(&wm_hints, 0, sizeof wm_hints);
    wm_hints.flags = InputHint | StateHint | IconPixmapHint;
    wm_hints.input = True;
    wm_hints.initial_state = NormalState;
    wm_hints.icon_pixmap = icon;
    char class_name[] = "Basicwin";
    XClassHint class_hints;
    class_hints.res_name = argv[0];
    class_hints.res_class = class_name;
    XSetWMProperties(display, main_window, &window_name, &icon_name, argv, argc, &size_hints,
                     &wm_hints, &class_hints);
    // The window manager's close button asks the program instead of ending
    // it, so that unsaved work can be kept.
    wm_protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    wm_delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, main_window, &wm_delete_window, 1);
}

void create_graphics_contexts() {
    int screen = DefaultScreen(display);
    unsigned long white = WhitePixel(display, screen);
    unsigned long black = BlackPixel(display, screen);
    gc_erase = make_gc(GCForeground | GCBackground, GXcopy, black, black);
    gc_text = make_gc(GCForeground | GCBackground, GXcopy, white, black);
    gc_bold = make_gc(GCForeground | GCBackground, GXcopy, white, black);
    gc_cell = make_gc(GCForeground | GCBackground, GXcopy, white, black);
    gc_invert = make_gc(GCFunction | GCForeground | GCBackground, GXinvert, white, black);
}

void load_fonts() {
    text_font = XLoadQueryFont(display, "8x13");
    if (text_font) bold_font = XLoadQueryFont(display, "8x13bold");
    if (!text_font || !bold_font) fatal_error("Can't load font\n");
    XSetFont(display, gc_text, text_font->fid);
    XSetFont(display, gc_bold, bold_font->fid);
}

void define_cursor() {
    Colormap colormap = DefaultColormap(display, DefaultScreen(display));
    XColor white_colour, black_colour, exact;
    XAllocNamedColor(display, colormap, "white", &white_colour, &exact);
    XAllocNamedColor(display, colormap, "black", &black_colour, &exact);
    Pixmap source = XCreateBitmapFromData(display, main_window,
                                          reinterpret_cast<const char*>(cursor_source), 16, 16);
    Pixmap mask = XCreateBitmapFromData(display, main_window,
                                        reinterpret_cast<const char*>(cursor_mask), 16, 16);
    Cursor cursor = XCreatePixmapCursor(display, source, mask, &white_colour, &black_colour, 7, 7);
    XDefineCursor(display, main_window, cursor);
}

// The life, coordinate and input windows inside a main window w x h, and
// the events each of the four windows reports.
void create_child_windows(int w, int h) {
    int screen = DefaultScreen(display);
    unsigned long white = WhitePixel(display, screen);
    unsigned long black = BlackPixel(display, screen);
    viewport.width = w;
    viewport.height = h;
    life_window = XCreateSimpleWindow(display, main_window, 0, 0, child_size(w - 4),
                                      child_size(h - 26), 2, white, black);
    coord_window = XCreateSimpleWindow(display, main_window, w - 164, h - 24, coord_window_width,
                                       20, 2, white, black);
    input_window = XCreateSimpleWindow(display, main_window, 0, h - 24, input_window_width(w), 20, 2,
                                       white, black);
    XSetWindowAttributes gravity;
    memset(&gravity, 0, sizeof gravity);
    gravity.win_gravity = SouthGravity;
    XChangeWindowAttributes(display, input_window, CWWinGravity, &gravity);
    XSelectInput(display, main_window, StructureNotifyMask | ExposureMask);
    XSelectInput(display, life_window, life_window_events);
    XSelectInput(display, coord_window, ExposureMask);
    XSelectInput(display, input_window, KeyPressMask | ExposureMask);
}

// True when the floating pattern is announced; else `message` says what
// went wrong, or shows the status line.
bool load_start_pattern(const char* name) {
    const char* failed = load_floating_pattern(name, CellPosition{viewport.origin_x, viewport.origin_y});
    if (failed || !load_mode_on()) return false;
    announce_floating_pattern(name);
    return true;
}

}  // namespace

CommandLine parse_command_line(int argc, char** argv, FILE* errors) {
    CommandLine line = {nullptr, nullptr, default_pattern_directory, nullptr, 2, false};
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        bool takes_value = is_option(a, "-geometry") || is_option(a, "-bw") ||
                           is_option(a, "-dir") || is_option(a, "-display");
        if (takes_value && i + 1 >= argc) {
            fprintf(errors, "option %s needs a value   -- ignored\n", a);
            break;
        }
        if (is_option(a, "-geometry")) {
            line.geometry = argv[++i];
        } else if (a[0] == '=') {
            line.geometry = a;
        } else if (is_option(a, "-bw")) {
            const char* value = argv[++i];
            char* end;
            errno = 0;
            long bw = strtol(value, &end, 10);
            if (end == value || *end != 0 || errno != 0 || bw < 0 || bw > 1000)
                fprintf(errors, "bad border width: %s   -- ignored\n", value);
            else
                line.border_width = static_cast<int>(bw);
        } else if (is_option(a, "-dir")) {
            line.directory = argv[++i];
        } else if (is_option(a, "-display")) {
            line.display_name = argv[++i];
        } else if (is_option(a, "-?")) {
            line.show_usage = true;
            break;
        } else if (a[0] != '-') {
            line.pattern_file = a;
            break;
        } else {
            fprintf(errors, "unknown option: %s   -- ignored\n", a);
        }
    }
    return line;
}

void fatal_error(const char* text) {
    fputs(text, stderr);
    exit(-22);
}

namespace {

// Who receives an event: the main loop, or the line editor waiting for a
// reply, which keeps its keys to itself.
enum EventReceiver { MainLoop, LineEditor };

void serve_event(EventReceiver receiver) {
    switch (event.type) {
        case KeyPress: {
            if (receiver == LineEditor) break;
            forget_kept_message();
            pointer_x = event.xkey.x;
            pointer_y = event.xkey.y;
            look_up_key();
            if (!handle_keysym(key_symbol)) handle_key_text(key_text);
            break;
        }
        case ButtonPress:
            pointer_x = event.xbutton.x;
            pointer_y = event.xbutton.y;
            handle_button();
            // A button's redraw writes the status line; a kept message
            // (what the buttons do to a floating pattern) stays.
            if (receiver == MainLoop) show_kept_message();
            break;
        case MotionNotify:
            pointer_x = event.xmotion.x;
            pointer_y = event.xmotion.y;
            // A drag draws cells, except in the main loop while a pattern
            // floats.
            if (receiver == LineEditor || !load_mode_on()) handle_motion();
            break;
        case Expose:
            handle_expose(window_role(event.xexpose.window));
            break;
        case ConfigureNotify:
            handle_resize();
            break;
        default:
            break;
    }
}

void serve_editor_event() { serve_event(LineEditor); }

}  // namespace

namespace {

// The machine's memory in bytes, 0 when the system does not tell.
uint64_t physical_memory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGESIZE);
    return pages > 0 && page_size > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size) : 0;
}

}  // namespace

void set_start_values(const char* given_directory) {
    // The directory is offered in front of the names the user types, so it
    // must end with a separator.
    char directory[name_size];
    size_t n = strlen(given_directory);
    bool closed = n == 0 || is_directory_separator(given_directory[n - 1]);
    snprintf(directory, sizeof directory, "%s%s", given_directory, closed ? "" : "/");
    init_universe();
    jump_memory_bound = default_jump_memory_bound(physical_memory());
    box_budget = box_budget_for(physical_memory());
    reset_period_trace(0);
    init_rules();
    init_counting_settings();
    init_reader(directory);
    init_pattern_text(directory);
    init_pattern_box();
    discard_pattern();
    discard_load_script();
    init_screen_settings();
    init_viewport();
    init_input_line();
    init_unsaved_work();
    serve_event_for_editor = serve_editor_event;
    halt_poll = halt_key_pressed;
    stop_poll = stop_key_pressed;
}

void handle_resize() {
    int width = event.xconfigure.width, height = event.xconfigure.height;
    resize_viewport(width, height);
    XResizeWindow(display, input_window, input_window_width(width), 20);
    XResizeWindow(display, life_window, child_size(width - 4), child_size(height - 26));
    XMoveWindow(display, input_window, 0, height - 24);
    XMoveWindow(display, coord_window, width - 164, height - 24);
    position_stale = true;
    // A text screen (help, comments, a listing, command output) stays over
    // the cells until it is left, and the cells come back then.
    if (redraw_on_expose) redraw_screen();
    else repaint_life_text();
    show_kept_message();
}

void handle_expose(WindowRole role) {
    if (role == LifeWindow) {
        // One repaint serves every exposure that is already waiting.
        while (XCheckMaskEvent(display, ExposureMask, &event)) {
        }
        // A text screen (help, comments, a listing, command output) is
        // painted again; the cells otherwise.
        if (redraw_on_expose) clear_and_redraw();
        else repaint_life_text();
        // The repaint wrote the status line; a kept message comes back.
        if (show_kept_message()) return;
    }
    // The coordinate window keeps no picture of its own.
    if (role == CoordWindow) position_stale = true;
    if (role == InputWindow || role == LifeWindow) draw_message_from(0, true);
}

void dispatch_event() {
    show_waiting_picture();
    serve_event(MainLoop);
}

void idle_step() {
    if (position_on && run_state == Stopped) show_position();
    if (run_state == Hidden || run_state == Running) {
        next_generation();
        draw_generation();
        const uint32_t period = period_length != 0 ? trace_period() : 0;
        if (generations_left != 0 && --generations_left == 0) run_state = Stopped;
        if (universe.box_count == 0) run_state = Stopped;
        // The run's last generation is shown whole, before what the period
        // check has to say.
        if (period != 0 || run_state == Stopped) show_waiting_picture();
        if (period != 0) report_period(period);
    } else {
        show_waiting_picture();
        wait_microseconds(0, 100000);
    }
    if (run_state == Running) {
        // A run slowed down shows every generation.
        if (delay.seconds != 0 || delay.microseconds != 0) {
            show_waiting_picture();
            wait_microseconds(delay.seconds, delay.microseconds);
        }
        if (viewport.scale < 0 && (delay.seconds != 0 || delay.microseconds >= 50000)) XFlush(display);
    }
}

namespace {

// While a run goes on and no event comes, the connection is read about
// this often (microseconds): reading it flushes the requests and asks the
// system, which costs more than a small pattern's generation.
constexpr long event_check_interval = 1000;

timeval last_event_check;
// Turns between two reads of the connection during a run, doubled while
// the reads come much sooner than the interval and back to one when they
// come much later, so that the clock too is read seldom.
uint32_t turns_between_checks = 1;
uint32_t turns_to_next_check;
// The last read found an event: the next turn reads again at once, so that
// events always go before generations.
bool events_coming;

bool event_check_due() {
    const bool running = run_state == Hidden || run_state == Running;
    if (running && !events_coming && turns_to_next_check > 1) {
        --turns_to_next_check;
        return false;
    }
    timeval now;
    gettimeofday(&now, nullptr);
    const long since = (now.tv_sec - last_event_check.tv_sec) * 1000000L + (now.tv_usec - last_event_check.tv_usec);
    if (running && !events_coming && since >= 0 && since < event_check_interval / 2 && turns_between_checks < (1u << 16))
        turns_between_checks *= 2;
    else if (!running || events_coming || since < 0 || since > 2 * event_check_interval)
        turns_between_checks = 1;
    turns_to_next_check = turns_between_checks;
    last_event_check = now;
    return true;
}

}  // namespace

void main_loop_turn() {
    if (event_check_due()) {
        serve_selections();
        events_coming = true;
        if (XCheckMaskEvent(display, main_loop_event_mask, &event)) {
            dispatch_event();
            return;
        }
        // A close asked for while a command runs waits here, in the queue.
        if (XCheckTypedEvent(display, ClientMessage, &event)) {
            handle_client_message();
            return;
        }
        events_coming = false;
    }
    idle_step();
}

bool start_explorer(int argc, char** argv) {
    CommandLine line = parse_command_line(argc, argv, stderr);
    if (line.show_usage) {
        printf("usage: %s [-display disp] [-geometry geom]\n", argv[0]);
        printf("       [-bw pixels] [-dir directory] [-?]\n");
        fflush(stdout);
        return false;
    }
    set_start_values(line.directory);

    open_display(line);
    MainWindowPlace place = place_main_window(line);
    create_main_window(place, line.border_width, argc, argv);
    create_graphics_contexts();
    load_fonts();
    define_cursor();
    // Laid out for the size the window got, which a window system that fits
    // new windows to the screen may have made smaller than asked: the view
    // then starts where it would have, with no resize to follow.
    XWindowAttributes made;
    if (!XGetWindowAttributes(display, main_window, &made)) {
        made.width = static_cast<int>(place.width);
        made.height = static_cast<int>(place.height);
    }
    create_child_windows(made.width, made.height);
    init_selections();

    // The first line a newcomer sees says where the keys are; a pattern
    // named on the command line says that it floats, or why it could not.
    if (!line.pattern_file) keep_message_until_key(start_up_line);
    else if (!load_start_pattern(line.pattern_file)) keep_message_until_key(message);

    XMapWindow(display, input_window);
    XMapWindow(display, life_window);
    XMapWindow(display, main_window);
    XMapWindow(display, coord_window);
    XFlush(display);
    return true;
}

bool stop_key_pressed() {
    XEvent waiting;
    while (XCheckMaskEvent(display, KeyPressMask | ExposureMask, &waiting)) {
        if (waiting.type == Expose) {
            handle_expose(window_role(waiting.xexpose.window));
            continue;
        }
        char text[16] = {0};
        KeySym symbol = 0;
        XLookupString(&waiting.xkey, text, sizeof text - 1, &symbol, nullptr);
        if (symbol == XK_Escape || text[0] == 'X' || text[0] == 'x') return true;
    }
    return false;
}

void handle_client_message() {
    if (event.xclient.message_type != wm_protocols) return;
    if (static_cast<Atom>(event.xclient.data.l[0]) != wm_delete_window) return;
    if (may_lose_unsaved_work("Quit")) exit(0);
}

void run_event_loop() {
    for (;;) main_loop_turn();
}

int tamso_main(int argc, char** argv) {
    if (!start_explorer(argc, argv)) return 0;
    run_event_loop();
}
