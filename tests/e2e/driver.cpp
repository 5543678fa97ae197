/*
 * Starts the program as a child process, works it with simulated pointer and key events, and
 * judges it by the pixels it leaves on the screen. A session launches the process, finds its main
 * window by title, works out where the three areas inside lie, and from then on turns positions in
 * the life window into root coordinates. Input goes out through XTest and results come back as
 * grabs of the root window, read as text, ink or live cells. Since the program handles events in
 * its own time, checks are polled up to a limit, and the session's sync uses the position display
 * to tell that earlier events have been handled. The functions at the end compute on cell sets
 * alone, without a display.
 */
#include "driver.h"

#include "platform.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace e2e {

// Compared for equality with whole window titles, so it has to match the program's title character
// for character; otherwise a session waits in vain for its window.
const char* const main_window_name = "Tamso: the game of bit manipulation, version 3.52";

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------- files

TempDir::TempDir() {
    std::string base = fs::temp_directory_path().string() + "/tamso-e2e-XXXXXX";
    // mkdtemp overwrites the six X characters in place, so it needs a writable buffer that ends in
    // a null byte.
    std::vector<char> buf(base.begin(), base.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        throw std::runtime_error("mkdtemp failed");
    root = buf.data();
    // The program's working directory. Its captured output goes beside this directory, in root,
    // and so does not mix with the files it reads and writes.
    run = root + "/run";
    fs::create_directory(run);
}

TempDir::~TempDir() {
    // The overload with an error code does not throw when a removal fails, which matters in a
    // destructor.
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

// Directories named in the file name are created first. Binary mode keeps the line ends exactly as
// the text gives them.
void TempDir::write(const std::string& name, const std::string& text) const {
    fs::path p = path(name);
    if (p.has_parent_path())
        fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << text;
}

std::string TempDir::read(const std::string& name) const { return read_file(path(name)); }

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Accepts both kinds of line end: "a\r\nb\n" gives "a" and "b". A final line end adds no empty
// line, and empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// ---------------------------------------------------------------- processes

std::chrono::milliseconds timeout(int ms) {
    // Limits that pass through here stretch with the platform's factor; those written directly in
    // milliseconds, as in stop_program, do not.
    return std::chrono::milliseconds(ms * platform().timeout_factor);
}

// The condition is tested before the limit, so it runs at least once even with a limit of zero. It
// may run many times and has to bear that. The naps grow 2, 4, 8, 16, 32 and then stay at 40 ms.
bool poll_until(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
    auto end = Clock::now() + limit;
    // Short naps between polls: the check itself is what the test waits for.
    for (auto nap = std::chrono::milliseconds(2);; nap = std::min(nap * 2, std::chrono::milliseconds(40))) {
        if (pred())
            return true;
        // One last test after the deadline catches a condition that came true during the final
        // nap.
        if (Clock::now() >= end)
            return pred();
        std::this_thread::sleep_for(nap);
    }
}

// Returns right after the fork, without waiting for the program to come up. Failures in the child
// show later as an exit status: 126 when its files or directory could not be set up, 127 when the
// program could not be run. The output files are emptied at each start in the same directory.
ProgramRun start_program(const TempDir& dir, const std::vector<std::string>& args,
                         bool without_display) {
    std::vector<std::string> command = program_command();
    command.insert(command.end(), args.begin(), args.end());
    ProgramRun run;
    run.stdout_path = dir.root + "/stdout.txt";
    run.stderr_path = dir.root + "/stderr.txt";
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        // Parent and child both set the process group. Whichever runs first, the group exists by
        // the time start_program returns, and stop_program can signal it.
        setpgid(0, 0);
        int out = open(run.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(run.stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in = open("/dev/null", O_RDONLY);
        // _exit leaves without flushing the stdio buffers or running the exit handlers that the
        // child copied from the test process.
        if (out < 0 || err < 0 || in < 0 || chdir(dir.run.c_str()) != 0)
            _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (without_display)
            unsetenv("DISPLAY");
        std::vector<char*> argv;
        for (auto& word : command)
            argv.push_back(const_cast<char*>(word.c_str()));
        // execv needs a null pointer at the end of the list. It does not search PATH, so the first
        // word of the command has to be a path.
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only if execv failed. Descriptor 2 is the stderr file by now, so the message
        // turns up in describe_run.
        dprintf(2, "cannot run %s: %s\n", argv[0], strerror(errno));
        _exit(127);
    }
    setpgid(pid, pid);
    run.pid = pid;
    return run;
}

// Gives the exit status, or nothing if the program is still running at the limit. The status is
// stored in the run, because a child can be reaped just once; later calls return the stored value.
// A limit of zero makes this a check that does not wait.
std::optional<int> wait_exit(ProgramRun& run, std::chrono::milliseconds limit) {
    if (run.exit_status || run.pid < 0)
        return run.exit_status;
    poll_until(
        [&] {
            int status = 0;
            pid_t done = waitpid(run.pid, &status, WNOHANG);
            if (done == run.pid) {
                run.exited_normally = WIFEXITED(status);
                // Death by a signal is reported as 128 plus its number, as shells do: SIGTERM, 15,
                // gives 143. exited_normally tells that apart from a program that returned 143
                // itself.
                run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            return run.exit_status.has_value();
        },
        limit);
    return run.exit_status;
}

void stop_program(ProgramRun& run) {
    if (run.pid < 0 || run.exit_status)
        return;
    // The negative number addresses the whole process group, so helpers started by the program get
    // the signal too. It has three seconds to end before SIGKILL follows.
    kill(-run.pid, SIGTERM);
    if (!wait_exit(run, std::chrono::milliseconds(3000))) {
        kill(-run.pid, SIGKILL);
        wait_exit(run, std::chrono::milliseconds(3000));
    }
}

// ---------------------------------------------------------------- X access

namespace {

int x_errors = 0;
// Xlib's default handler ends the process on an error. A window can vanish between being listed
// and being asked about, so errors are just counted here, and the failed calls report through
// their return values.
int note_x_error(Display*, XErrorEvent*) {
    ++x_errors;
    return 0;
}

// Reads the classic WM_NAME first and falls back to _NET_WM_NAME when that is missing or empty.
std::string window_name(Display* dpy, Window w) {
    std::string name;
    XTextProperty prop;
    if (XGetWMName(dpy, w, &prop) && prop.value) {
        name.assign(reinterpret_cast<char*>(prop.value), prop.nitems);
        XFree(prop.value);
    }
    if (name.empty()) {
        Atom net_name = XInternAtom(dpy, "_NET_WM_NAME", False);
        Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        // The length is counted in units of 32 bits, so 1024 allows names of up to 4096 bytes. The
        // call can succeed without the property being there, hence the test of data.
        if (XGetWindowProperty(dpy, w, net_name, 0, 1024, False, utf8, &type, &format, &count,
                               &after, &data) == Success && data) {
            name.assign(reinterpret_cast<char*>(data), count);
            XFree(data);
        }
    }
    return name;
}

// Searches the tree below w, so a main window that a window manager has put inside a frame is
// found as well. A match is not searched further: a frame that carries the title of the window
// inside it counts once, which matters to the session's test for exactly one window.
void collect_named(Display* dpy, Window w, const std::string& name, std::vector<Window>& found) {
    Window root_ret, parent;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy, w, &root_ret, &parent, &children, &count))
        return;
    for (unsigned i = 0; i < count; ++i) {
        if (window_name(dpy, children[i]) == name)
            found.push_back(children[i]);
        else
            collect_named(dpy, children[i], name, found);
    }
    if (children)
        XFree(children);
}

} // namespace

XDriver::XDriver() {
    // The handler holds for the whole process, not just for this connection.
    XSetErrorHandler(note_x_error);
    dpy_ = XOpenDisplay(nullptr);
    if (!dpy_)
        throw std::runtime_error("the end-to-end tests need an X display (run them inside scripts/with-xvfb.sh)");
    root_ = DefaultRootWindow(dpy_);
    int event_base, error_base, major, minor;
    if (!XTestQueryExtension(dpy_, &event_base, &error_base, &major, &minor))
        throw std::runtime_error("the X server lacks the XTest extension");
    build_glyphs("8x13", regular_);
    build_glyphs("8x13bold", bold_);
}

XDriver::~XDriver() {
    if (dpy_)
        XCloseDisplay(dpy_);
}

int XDriver::screen_width() const { return DisplayWidth(dpy_, DefaultScreen(dpy_)); }
int XDriver::screen_height() const { return DisplayHeight(dpy_, DefaultScreen(dpy_)); }

std::vector<Window> XDriver::windows_named(const std::string& name) {
    std::vector<Window> found;
    collect_named(dpy_, root_, name, found);
    return found;
}

// Coordinates are those of the root window. XSync waits until the server has taken the event, not
// until the program has acted on it; Session::sync is there for that.
void XDriver::move_to(int x, int y) {
    XTestFakeMotionEvent(dpy_, DefaultScreen(dpy_), x, y, CurrentTime);
    XSync(dpy_, False);
}

void XDriver::button(unsigned x_button, bool press) {
    XTestFakeButtonEvent(dpy_, x_button, press, CurrentTime);
    XSync(dpy_, False);
}

void XDriver::key(KeySym sym, bool press) {
    KeyCode code = XKeysymToKeycode(dpy_, sym);
    if (!code)
        throw std::runtime_error("no key code for key symbol " + std::to_string(sym));
    XTestFakeKeyEvent(dpy_, code, press, CurrentTime);
    XSync(dpy_, False);
}

KeyCode XDriver::typing_key(KeySym sym) {
    // The key a person would use: the lowest key that has the symbol on one
    // of two different levels (so "(" is Shift with 9, not the extra
    // parenthesis key some keymaps add, which Wine does not translate).
    int first = 0, last = 0;
    XDisplayKeycodes(dpy_, &first, &last);
    for (int code = first; code <= last; ++code) {
        KeySym low = XkbKeycodeToKeysym(dpy_, KeyCode(code), 0, 0);
        KeySym high = XkbKeycodeToKeysym(dpy_, KeyCode(code), 0, 1);
        // A key with the same symbol on both levels does not count here and is left to the lookup
        // after the loop.
        if (low != high && (low == sym || high == sym))
            return KeyCode(code);
    }
    return XKeysymToKeycode(dpy_, sym);
}

// Presses and releases one key together with the modifier its symbol needs. On a keymap where 9
// and "(" share a key, "(" is that key's second level and is sent with Shift held.
void XDriver::tap(KeySym sym) {
    KeyCode code = typing_key(sym);
    if (!code)
        throw std::runtime_error("no key code for key symbol " + std::to_string(sym));
    bool second_level = XkbKeycodeToKeysym(dpy_, code, 0, 0) != sym &&
                        XkbKeycodeToKeysym(dpy_, code, 0, 1) == sym;
    // The keypad's digits are its second level under Num Lock, not Shift.
    bool num_lock = second_level && IsKeypadKey(sym);
    bool shifted = second_level && !num_lock;
    // Num Lock is a toggle: this tap turns it on and the one at the end turns it off again, which
    // supposes that it was off before. The recursion ends there, as Num Lock is not itself a
    // keypad key by IsKeypadKey.
    if (num_lock)
        tap(XK_Num_Lock);
    if (shifted)
        key(XK_Shift_L, true);
    XTestFakeKeyEvent(dpy_, code, True, CurrentTime);
    XTestFakeKeyEvent(dpy_, code, False, CurrentTime);
    XSync(dpy_, False);
    if (shifted)
        key(XK_Shift_L, false);
    if (num_lock)
        tap(XK_Num_Lock);
}

void XDriver::type(const std::string& text) {
    // char may be signed, so characters from 128 up go through unsigned char below; they would
    // otherwise turn into huge key symbols.
    for (char c : text) {
        if (c == '\n')
            tap(XK_Return);
        else if (c == '\b')
            tap(XK_BackSpace);
        else if (c == '\t')
            tap(XK_Tab);
        else
            tap(static_cast<unsigned char>(c));  // Latin-1 key symbols are the codes
    }
}

// Reads the root window, so the result is what is visible on the screen, with any window lying on
// top included.
Image XDriver::grab(const Rect& r) {
    Image img;
    img.area = r;
    // The picture keeps the size asked for, and parts off the screen stay 0, which counts as dark.
    // With r.x = -10, the first ten pixels of each row stay 0 and screen column 0 lands at index
    // 10.
    img.pixels.assign(size_t(std::max(r.w, 0)) * std::max(r.h, 0), 0);
    // Only the part on the screen can be read.
    int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    int x1 = std::min(r.x + r.w, screen_width()), y1 = std::min(r.y + r.h, screen_height());
    if (x1 <= x0 || y1 <= y0)
        return img;
    XImage* xi = XGetImage(dpy_, root_, x0, y0, unsigned(x1 - x0), unsigned(y1 - y0), AllPlanes, ZPixmap);
    if (!xi)
        return img;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            img.pixels[size_t(y - r.y) * r.w + (x - r.x)] = uint32_t(XGetPixel(xi, x - x0, y - y0));
    XDestroyImage(xi);
    return img;
}

// Draws the characters of a font white on black in a row of cells 8 pixels wide, reads the picture
// back, and files each cell's pattern under its character. read_text can then recognise text by
// comparing patterns exactly.
void XDriver::build_glyphs(const char* font_name, std::map<Glyph, char>& table) {
    XFontStruct* font = XLoadQueryFont(dpy_, font_name);
    if (!font)
        throw std::runtime_error(std::string("the X server has no font ") + font_name +
                                 " (install xfonts-base)");
    // Both fonts write the same two fields, and the last one built decides them. Reading text in
    // either font relies on the two having equal metrics.
    ascent_ = font->ascent;
    descent_ = font->descent;
    // The printable ASCII characters, from space (32) to tilde (126).
    const int first = 32, count = 95, height = ascent_ + descent_;
    int screen = DefaultScreen(dpy_);
    Pixmap pm = XCreatePixmap(dpy_, root_, unsigned(8 * count), unsigned(height),
                              unsigned(DefaultDepth(dpy_, screen)));
    XGCValues values;
    values.foreground = BlackPixel(dpy_, screen);
    values.background = BlackPixel(dpy_, screen);
    GC gc = XCreateGC(dpy_, pm, GCForeground | GCBackground, &values);
    // A new pixmap has undefined contents, so it is blackened before white characters go on it.
    XFillRectangle(dpy_, pm, gc, 0, 0, unsigned(8 * count), unsigned(height));
    XSetForeground(dpy_, gc, WhitePixel(dpy_, screen));
    XSetFont(dpy_, gc, font->fid);
    for (int i = 0; i < count; ++i) {
        char c = char(first + i);
        XDrawString(dpy_, pm, gc, 8 * i, ascent_, &c, 1);
    }
    XImage* xi = XGetImage(dpy_, pm, 0, 0, unsigned(8 * count), unsigned(height), AllPlanes, ZPixmap);
    Image img;
    img.area = Rect{0, 0, 8 * count, height};
    img.pixels.resize(size_t(8 * count) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < 8 * count; ++x)
            img.pixels[size_t(y) * 8 * count + x] = uint32_t(XGetPixel(xi, x, y));
    XDestroyImage(xi);
    for (int i = 0; i < count; ++i)
        table.emplace(glyph_at(img, 8 * i, 0), char(first + i));  // first of equal glyphs wins
    XFreeGC(dpy_, gc);
    XFreePixmap(dpy_, pm);
    XFreeFont(dpy_, font);
}

// Packs the 8 pixels of each row into a byte, the leftmost in the highest bit: a row lit at both
// ends gives 0x81. x and top are in the coordinates of the image's area, and pixels outside that
// area count as dark, so a cell cut off by the edge still gives a pattern.
XDriver::Glyph XDriver::glyph_at(const Image& img, int x, int top) const {
    Glyph g{};
    for (int row = 0; row < ascent_ + descent_; ++row) {
        int y = top + row;
        if (y < img.area.y || y >= img.area.y + img.area.h)
            continue;
        uint8_t bits = 0;
        for (int col = 0; col < 8; ++col) {
            int px = x + col;
            if (px >= img.area.x && px < img.area.x + img.area.w && img.lit(px, y))
                bits |= uint8_t(0x80 >> col);
        }
        g[size_t(row)] = bits;
    }
    return g;
}

// Steps through whole cells of 8 pixels up to the image's right edge. A pattern not in the table
// becomes \x01, which makes a comparison with ordinary text fail instead of passing over the cell.
// Cells without ink read as spaces, and those at the end are dropped.
std::string XDriver::read_text(const Image& img, int x, int baseline, bool bold) const {
    const auto& table = bold ? bold_ : regular_;
    std::string text;
    for (int cx = x; cx + 8 <= img.area.x + img.area.w; cx += 8) {
        auto found = table.find(glyph_at(img, cx, baseline - ascent_));
        text += found == table.end() ? '\x01' : found->second;
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// Tells for each character cell whether any pixel in it is lit, for text whose exact shapes are
// not known.
std::vector<bool> XDriver::ink_cells(const Image& img, int x, int baseline, int cells) const {
    std::vector<bool> ink(size_t(std::max(cells, 0)), false);
    // Generous rows: X puts the baseline at y, the emulation layer the bottom
    // of the text cell.
    int top = baseline - ascent_ - descent_, bottom = baseline + descent_;
    // The first lit pixel settles a cell: the break leaves the column loop, and the condition on
    // ink ends the row loop.
    for (int i = 0; i < cells; ++i)
        for (int y = top; y < bottom && !ink[size_t(i)]; ++y)
            for (int c = 0; c < 8; ++c) {
                int px = x + 8 * i + c;
                if (px >= img.area.x && px < img.area.x + img.area.w && y >= img.area.y &&
                    y < img.area.y + img.area.h && img.lit(px, y)) {
                    ink[size_t(i)] = true;
                    break;
                }
            }
    return ink;
}

// ---------------------------------------------------------------- a session

namespace {

// The attributes give a position relative to the parent, so the window's own corner is translated
// into root coordinates. A window that is gone gives an empty rectangle and counts as not
// viewable.
Rect geometry_in_root(Display* dpy, Window root, Window w, bool* viewable) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, w, &a)) {
        if (viewable)
            *viewable = false;
        return Rect{0, 0, 0, 0};
    }
    // IsViewable requires the window's ancestors to be mapped too, not just the window itself.
    if (viewable)
        *viewable = a.map_state == IsViewable;
    int rx = 0, ry = 0;
    Window child;
    XTranslateCoordinates(dpy, w, root, 0, 0, &rx, &ry, &child);
    return Rect{rx, ry, a.width, a.height};
}

// The zero limit reports an exit that has already happened without waiting for one.
std::string describe_run(ProgramRun& run) {
    std::string text;
    if (auto status = wait_exit(run, std::chrono::milliseconds(0)))
        text += "the program exited with status " + std::to_string(*status) + "; ";
    text += "its standard error: \"" + read_file(run.stderr_path) + "\"";
    return text;
}

} // namespace

Session::Session(XDriver& xd, const TempDir& dir, const std::vector<std::string>& args) : x(xd) {
    // Wait until no window of an earlier run is left, so that the one found
    // below is ours.
    poll_until([&] { return x.windows_named(main_window_name).empty(); }, timeout(5000));
    run = start_program(dir, args);
    bool up = poll_until(
        [&] {
            // A program that has ended also stops the wait, so that a failed start is reported at
            // once and not after the full limit. The test after the loop tells the two outcomes
            // apart.
            if (e2e::wait_exit(run, std::chrono::milliseconds(0)))
                return true;
            auto found = x.windows_named(main_window_name);
            if (found.size() != 1)
                return false;
            bool viewable = false;
            geometry_in_root(x.display(), x.root(), found[0], &viewable);
            if (!viewable)
                return false;
            main_window = found[0];
            // The main window can be up before its children are. find_windows throws until the
            // three are mapped, and that means trying again here.
            try {
                find_windows();
            } catch (const std::exception&) {
                return false;
            }
            return true;
        },
        timeout(20000));
    if (!up || run.exit_status)
        throw std::runtime_error("the main window did not appear; " + describe_run(run));
    // The event loop runs once the idle step has drawn the position display.
    bool ready = poll_until(
        [&] {
            Image img = x.grab(coord);
            // The top byte of a pixel carries no colour and is masked off; one pixel that is not
            // black shows that the display has been drawn.
            for (uint32_t p : img.pixels)
                if (p & 0xFFFFFF)
                    return true;
            return false;
        },
        timeout(20000));
    if (!ready)
        throw std::runtime_error("the position display never appeared; " + describe_run(run));
}

Session::~Session() {
    stop_program(run);
    // The next session looks for a single window of this name, so this one's window should be gone
    // before it starts.
    poll_until([&] { return x.windows_named(main_window_name).empty(); }, timeout(5000));
}

void Session::find_windows() {
    const PlatformTraits& p = platform();
    if (p.children_are_x_windows) {
        main = geometry_in_root(x.display(), x.root(), main_window, nullptr);
        Window root_ret, parent;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(x.display(), main_window, &root_ret, &parent, &children, &count))
            throw std::runtime_error("cannot list the main window's children");
        std::vector<Window> kids(children, children + count);
        if (children)
            XFree(children);
        bool have_life = false, have_input = false, have_coord = false;
        for (Window w : kids) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(x.display(), w, &a) || a.map_state != IsViewable)
                continue;
            Rect r = geometry_in_root(x.display(), x.root(), w, nullptr);
            // The children are told apart by their place in the main window: the life window sits
            // in the top-left corner, the input window at the left edge below it, and the
            // coordinate window further right.
            if (a.x == 0 && a.y == 0) {
                life = r;
                have_life = true;
            } else if (a.x == 0) {
                input = r;
                have_input = true;
            } else {
                coord = r;
                have_coord = true;
            }
        }
        if (!have_life || !have_input || !have_coord)
            throw std::runtime_error("the three child windows are not all mapped");
        return;
    }
    // The emulation layer draws its children inside the frame's client area,
    // without borders, at the places the program gives them.
    Rect outer = geometry_in_root(x.display(), x.root(), main_window, nullptr);
    int inset = p.client_inset;
    main = Rect{outer.x + inset, outer.y + inset, outer.w - 2 * inset, outer.h - 2 * inset};
    // For a main window of 400 x 300 this gives a life window of 396 x 274, an input window 234
    // wide at y = 276, and a coordinate window 160 wide starting at x = 236.
    int W = main.w, H = main.h;
    life = Rect{main.x, main.y, W - 4, H - 26};
    input = Rect{main.x, main.y + H - 24, W - 4 - 162, 20};
    coord = Rect{main.x + W - 164, main.y + H - 24, 160, 20};
}

// For use after something has moved or resized the windows. A time-out is not reported, so the
// caller has to check the rectangles itself.
void Session::refresh_layout() {
    poll_until(
        [&] {
            try {
                find_windows();
                return true;
            } catch (const std::exception&) {
                return false;
            }
        },
        timeout(5000));
}

// Takes a position in the life window and remembers it, because sync moves the pointer about and
// has to bring it back.
void Session::point(int px, int py) {
    x.move_to(life.x + px, life.y + py);
    pointer_px = px;
    pointer_py = py;
}

void Session::click(int button, int px, int py) {
    point(px, py);
    x.button(x_button_for(button), true);
    x.button(x_button_for(button), false);
}

void Session::drag(int button, const std::vector<std::pair<int, int>>& path) {
    if (path.empty())
        return;
    // Where motion is merged, each step waits (up to a time-out) until the
    // life window shows its effect, so that no step is merged away.
    auto step = [&](const std::function<void()>& act) {
        if (!platform().merges_motion) {
            act();
            return;
        }
        Image before = x.grab(life);
        act();
        // The result is ignored on purpose: a step that changes nothing visible costs the wait but
        // does not fail the drag.
        poll_until([&] { return x.grab(life) != before; }, timeout(2000));
    };
    point(path.front().first, path.front().second);
    step([&] { x.button(x_button_for(button), true); });
    for (size_t i = 1; i < path.size(); ++i)
        step([&] { point(path[i].first, path[i].second); });
    x.button(x_button_for(button), false);
}

void Session::backspace(int n) {
    for (int i = 0; i < n; ++i)
        x.tap(XK_BackSpace);
}

void Session::answer(const std::string& text) {
    x.type(text);
    x.tap(XK_Return);
}

bool Session::lit(int px, int py) {
    Image img = x.grab(Rect{life.x + px, life.y + py, 1, 1});
    return img.lit(life.x + px, life.y + py);
}

// Takes cells counted from the window's top-left corner, not the program's own coordinates. At
// scale 3 cell (5,5) is tested at pixel (41,40). The scale has to be 0 or more, since a cell then
// has at least a pixel of its own. One grab serves the whole set, and cells outside the window
// count as dead.
CellSet Session::cells(int scale, int c0, int r0, int w, int h) {
    Image img = x.grab(life);
    CellSet live;
    for (int r = r0; r < r0 + h; ++r)
        for (int c = c0; c < c0 + w; ++c) {
            // One pixel right of the top-left corner: inside the square
            // at scales 1 and up, and off the diagonals of the mark that
            // the floating pattern's anchor gets.
            int px = (c << scale) + (scale >= 1 ? 1 : 0), py = r << scale;
            if (px >= 0 && py >= 0 && px < life.w && py < life.h && img.lit(life.x + px, life.y + py))
                live.insert({c, r});
        }
    return live;
}

bool Session::wait_cells(int scale, int c0, int r0, int w, int h, const CellSet& want, int ms) {
    return poll_until([&] { return cells(scale, c0, r0, w, h) == want; }, timeout(ms));
}

std::string Session::input_text() {
    return x.read_text(x.grab(input), input.x + 2, input.y + 13);
}

// Compares the part of want that fits in the area, so a text cut off by the window's edge can
// still match. seen receives what was read, for use in failure messages.
bool Session::text_matches(const Rect& area, int x0, int baseline, bool bold,
                           const std::string& want, std::string* seen) {
    Image img = x.grab(area);
    // Only whole character cells inside the window can be seen.
    int cells = std::max(0, (area.x + area.w - x0) / 8);
    // An area 234 wide with text starting 2 pixels in holds 232 / 8 = 29 cells, so a wanted text
    // of 34 characters is compared by its first 29. Trailing blanks go, because read_text drops
    // them too.
    std::string visible = want.substr(0, std::min(want.size(), size_t(cells)));
    while (!visible.empty() && visible.back() == ' ')
        visible.pop_back();
    if (platform().exact_text) {
        std::string text = x.read_text(img, x0, baseline, bold);
        if (seen)
            *seen = text;
        return text == visible;
    }
    // TrueType text: ink where characters are expected, none far beyond.
    std::vector<bool> ink = x.ink_cells(img, x0, baseline, cells);
    int wrong = 0;
    std::string pattern;
    for (int i = 0; i < cells; ++i) {
        bool expect = size_t(i) < visible.size() && visible[size_t(i)] != ' ';
        wrong += ink[size_t(i)] != expect;
        pattern += ink[size_t(i)] ? '#' : '.';
    }
    while (!pattern.empty() && pattern.back() == '.')
        pattern.pop_back();
    if (seen)
        *seen = "ink " + pattern;
    // One cell in ten may differ, and at least one: 34 visible characters allow 3 wrong cells, 8
    // allow 1. This compares where ink lies, not which characters they are.
    return wrong <= std::max<int>(1, int(visible.size()) / 10);
}

bool Session::wait_input(const std::string& want, std::string* seen, int ms) {
    return poll_until([&] { return text_matches(input, input.x + 2, input.y + 13, false, want, seen); },
                      timeout(ms));
}

bool Session::wait_coord(const std::string& want, std::string* seen, int ms) {
    return poll_until([&] { return text_matches(coord, coord.x + 2, coord.y + 13, false, want, seen); },
                      timeout(ms));
}

// x0 and baseline count from the life window's corner. The strip grabbed reaches from 16 rows
// above the baseline to 3 below it.
bool Session::wait_life_text(int x0, int baseline, const std::string& want, bool bold,
                             std::string* seen, int ms) {
    // The text and one cell beyond it: other columns may follow further right.
    Rect row{life.x, life.y + baseline - 16, std::min(life.w, x0 + 8 * int(want.size() + 1)), 20};
    return poll_until(
        [&] { return text_matches(row, life.x + x0, life.y + baseline, bold, want, seen); },
        timeout(ms));
}

bool Session::wait_input_changes(const Image& before, int ms) {
    return poll_until([&] { return x.grab(input) != before; }, timeout(ms));
}

void Session::sync() {
    // Two stops far from the pointer (and from each other) in different
    // cells at every scale. The display changes at least twice after the
    // grab below: the second change shows a position at or after the first
    // stop, so every event sent before it has been handled.
    int px = pointer_px, py = pointer_py;
    const std::pair<int, int> corners[] = {
        {life.w - 3, 2}, {life.w - 3, life.h - 3}, {2, life.h - 3}, {2, 2}};
    // 128 pixels is the side of a cell at scale 7, so two points this far apart in one direction
    // lie in different cells there and at smaller scales.
    auto far = [](std::pair<int, int> a, std::pair<int, int> b) {
        return std::abs(a.first - b.first) >= 128 || std::abs(a.second - b.second) >= 128;
    };
    std::vector<std::pair<int, int>> stops;
    // With a life window of 396 x 274 and the pointer at (200,150), the top-right corner (393,2)
    // is taken first and then (393,271), 269 pixels below it. Further corners may be collected,
    // but the loop below uses the first two.
    for (auto c : corners)
        if (far(c, {px, py}) && (stops.empty() || far(c, stops.front())))
            stops.push_back(c);
    if (stops.size() < 2)
        throw std::runtime_error("the life window is too small to synchronise through the position display");
    // A display that lags behind by a move may already show the stop the
    // pointer goes to (the moves between merged away): then no change comes,
    // and the pointer goes on to the other stop, whose position differs.
    Image seen = x.grab(coord);
    int changes = 0;
    const auto deadline = std::chrono::steady_clock::now() + timeout(20000);
    for (size_t i = 0; changes < 2; i = (i + 1) % 2) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("the position display did not follow the pointer");
        point(stops[i].first, stops[i].second);
        // A stop that brings no change within its time is not a failure; the loop goes on to the
        // other stop until the overall deadline passes.
        if (poll_until(
                [&] {
                    Image now = x.grab(coord);
                    if (now == seen)
                        return false;
                    seen = now;
                    return true;
                },
                timeout(2000)))
            ++changes;
    }
    // The moves above overwrote the remembered position, so the copy taken at the start is used.
    // This last move is not waited for.
    point(px, py);
}

// The prefix is needed, as the plain name would find this method and not the function that takes a
// run.
std::optional<int> Session::wait_exit(int ms) { return e2e::wait_exit(run, timeout(ms)); }

// ---------------------------------------------------------------- models

CellSet life_step(const CellSet& cells) {
    // Counts the live neighbours of the cells next to a live one. A cell missing from the map has
    // none and is dead in the next generation, so it needs no visit.
    std::map<Cell, int> neighbours;
    for (const Cell& c : cells)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx || dy)
                    ++neighbours[{c.first + dx, c.second + dy}];
    CellSet next;
    // For the row (5,5), (6,5), (7,5): (6,4) and (6,6) have 3 neighbours and are born, (6,5) has 2
    // and stays, and the two ends have 1 and die.
    for (const auto& [cell, n] : neighbours)
        if (n == 3 || (n == 2 && cells.count(cell)))
            next.insert(cell);
    return next;
}

CellSet shift(const CellSet& cells, int dx, int dy) {
    CellSet moved;
    for (const Cell& c : cells)
        moved.insert({c.first + dx, c.second + dy});
    return moved;
}

std::string show(const CellSet& cells) {
    std::string text = "{";
    for (const Cell& c : cells)
        text += " (" + std::to_string(c.first) + "," + std::to_string(c.second) + ")";
    return text + " }";
}

} // namespace e2e
