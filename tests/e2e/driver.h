// The X client that drives the explorer from outside: it starts the program,
// finds its windows by name and geometry, injects keys, clicks and drags
// through XTest, reads pixels back with XGetImage and reads the text the
// program drew by matching it against glyphs of the same font rendered here.
// Every wait polls with a time-out; nothing sleeps a fixed time.
#pragma once

#include <X11/Xlib.h>

#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

extern const char* const main_window_name;

struct Rect {
    int x, y, w, h;
};

using Cell = std::pair<int, int>;  // (column, row)
using CellSet = std::set<Cell>;

// ---------------------------------------------------------------- files

// A fresh folder per test: the program runs in run/ (its working directory,
// where it reads and writes pattern files); its standard output and error
// are captured beside it. Removed when the test ends.
struct TempDir {
    std::string root;
    std::string run;
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path(const std::string& name) const { return run + "/" + name; }
    void write(const std::string& name, const std::string& text) const;
    std::string read(const std::string& name) const;
};

std::string read_file(const std::string& path);
std::vector<std::string> lines_of(const std::string& text);

// ---------------------------------------------------------------- processes

struct ProgramRun {
    pid_t pid = -1;
    std::string stdout_path, stderr_path;
    std::optional<int> exit_status;  // set once reaped
    bool exited_normally = false;
};

// Starts the program under test (platform.h's program_command plus args) in
// working directory dir.run. without_display removes DISPLAY from its
// environment.
ProgramRun start_program(const TempDir& dir, const std::vector<std::string>& args,
                         bool without_display = false);
// Reaps the program if it exits within the time-out; returns its status.
std::optional<int> wait_exit(ProgramRun& run, std::chrono::milliseconds timeout);
// Ends the program (and its process group) if it still runs.
void stop_program(ProgramRun& run);

// Scaled by the platform's time-out factor.
std::chrono::milliseconds timeout(int ms);

// Polls pred until it holds or the time-out passes.
bool poll_until(const std::function<bool()>& pred, std::chrono::milliseconds limit);

// ---------------------------------------------------------------- X access

// Pixels of a rectangle read from the root window in one XGetImage.
struct Image {
    Rect area{0, 0, 0, 0};
    std::vector<uint32_t> pixels;  // row-major, 0x00RRGGBB
    uint32_t at(int x, int y) const { return pixels[size_t(y - area.y) * area.w + (x - area.x)]; }
    bool lit(int x, int y) const { return (at(x, y) & 0xFFFFFF) != 0; }
    bool operator==(const Image& o) const { return pixels == o.pixels; }
    bool operator!=(const Image& o) const { return pixels != o.pixels; }
};

class XDriver {
  public:
    XDriver();
    ~XDriver();
    XDriver(const XDriver&) = delete;
    XDriver& operator=(const XDriver&) = delete;

    Display* display() const { return dpy_; }
    Window root() const { return root_; }
    int screen_width() const;
    int screen_height() const;

    // Every top-level-or-deeper window whose name is `name`.
    std::vector<Window> windows_named(const std::string& name);

    // Input through XTest. Positions are root coordinates.
    void move_to(int x, int y);
    void button(unsigned x_button, bool press);
    void key(KeySym sym, bool press);
    void tap(KeySym sym);        // press and release, with Shift (Num Lock
                                 // for the keypad) when the key symbol is
                                 // on the key's second level
    void type(const std::string& text);

    Image grab(const Rect& r);

    // Text in a row of character cells: cell i covers columns x + 8i … + 7,
    // rows baseline − ascent … baseline + descent − 1. Unknown cells read as
    // '\x01'; trailing blanks are dropped.
    std::string read_text(const Image& img, int x, int baseline, bool bold = false) const;
    // Which cells of such a row hold any lit pixel (for the loose comparison).
    std::vector<bool> ink_cells(const Image& img, int x, int baseline, int cells) const;

  private:
    KeyCode typing_key(KeySym sym);
    using Glyph = std::array<uint8_t, 16>;  // one byte per row, bit 7 = left
    void build_glyphs(const char* font_name, std::map<Glyph, char>& table);
    Glyph glyph_at(const Image& img, int x, int top) const;

    Display* dpy_ = nullptr;
    Window root_ = 0;
    int ascent_ = 11, descent_ = 2;
    std::map<Glyph, char> regular_, bold_;
};

// ---------------------------------------------------------------- a session

// One running explorer with its windows. The rectangles are the windows'
// insides in root coordinates; life-window positions (px, py) are what the
// program calls pointer_x and pointer_y.
class Session {
  public:
    // Starts the program in dir with args and waits until its windows are up
    // and its event loop runs (the position display has been drawn).
    Session(XDriver& x, const TempDir& dir, const std::vector<std::string>& args);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    XDriver& x;
    ProgramRun run;
    Window main_window = 0;
    Rect main{0, 0, 0, 0};   // client area of the main window
    Rect life{0, 0, 0, 0};
    Rect input{0, 0, 0, 0};
    Rect coord{0, 0, 0, 0};

    // Reads the window geometry again (after a resize or a p command).
    void refresh_layout();

    // Pointer and buttons at life-window positions; the button numbers are
    // the program's (platform.h maps them to X buttons).
    void point(int px, int py);
    void click(int button, int px, int py);
    void drag(int button, const std::vector<std::pair<int, int>>& path);
    // Keys are typed with the pointer where it last was in the life window.
    void key(KeySym sym) { x.tap(sym); }
    void type(const std::string& text) { x.type(text); }
    void backspace(int n);
    // Types text and Return into an open prompt.
    void answer(const std::string& text);

    // Pixels of the life window; lit() at life-window positions.
    Image grab_life() { return x.grab(life); }
    bool lit(int px, int py);

    // Live cells at scale s ≥ 0 in the cell rectangle (c0, r0, w, h) counted
    // from the life window's top-left cell, sampled near each cell's top-left
    // pixel.
    CellSet cells(int scale, int c0, int r0, int w, int h);
    bool wait_cells(int scale, int c0, int r0, int w, int h, const CellSet& want,
                    int ms = 10000);

    // Text of the input window, read exactly (X11 fonts only).
    std::string input_text();
    // Waits until the window shows `want` (exactly, or loosely where the
    // platform draws TrueType text). On failure `seen` holds the last read.
    bool wait_input(const std::string& want, std::string* seen = nullptr, int ms = 10000);
    bool wait_coord(const std::string& want, std::string* seen = nullptr, int ms = 10000);
    bool wait_life_text(int x0, int baseline, const std::string& want, bool bold = false,
                        std::string* seen = nullptr, int ms = 10000);
    // Waits until the input window's pixels differ from `before`.
    bool wait_input_changes(const Image& before, int ms = 10000);

    // A round trip through the event loop: moves the pointer by one cell
    // column and back and waits until the position display has followed both
    // moves, so every event sent before has been handled.
    void sync();

    // Waits for the program to exit; its status.
    std::optional<int> wait_exit(int ms = 10000);

    int pointer_px = 0;  // where the pointer was put last, life-window pixels
    int pointer_py = 0;

  private:
    bool text_matches(const Rect& area, int x0, int baseline, bool bold, const std::string& want,
                      std::string* seen);
    void find_windows();
};

// ---------------------------------------------------------------- models

// One generation of Life (23/3) on an unbounded set: the independent model
// the pixel checks compare against.
CellSet life_step(const CellSet& cells);
CellSet shift(const CellSet& cells, int dx, int dy);
std::string show(const CellSet& cells);

} // namespace e2e
