// Start-up: the command line, the display checks, the window layout with
// and without a geometry, and the two ways to end the program.
#include "fixture.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>

namespace e2e {
namespace {

struct CommandLineCase {
    const char* what;
    std::vector<std::string> args;
    bool without_display;
    bool needs_display_checks;  // only where the platform lets DISPLAY matter
    int status;
    const char* stderr_text;    // exact, or nullptr for "not checked"
};

void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.what; }

class CommandLineTest : public ExplorerTest, public ::testing::WithParamInterface<CommandLineCase> {};

TEST_P(CommandLineTest, ExitsWithStatusAndMessage) {
    const CommandLineCase& c = GetParam();
    if (c.needs_display_checks && !platform().checks_display_variable)
        GTEST_SKIP() << "the emulation layer always provides a display";
    ProgramRun run = start_program(dir, c.args, c.without_display);
    auto status = wait_exit(run, timeout(10000));
    if (!status)
        stop_program(run);
    ASSERT_TRUE(status.has_value()) << c.what << ": the program did not exit";
    EXPECT_EQ(*status, c.status) << c.what;
    if (c.stderr_text) {
        EXPECT_EQ(read_file(run.stderr_path), c.stderr_text) << c.what;
    }
    EXPECT_TRUE(xdriver().windows_named(main_window_name).empty()) << c.what << ": a window was left";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    ::testing::Values(
        CommandLineCase{"usage", {"-?"}, false, false, 0, nullptr},
        CommandLineCase{"usage after an unknown option", {"-x", "-?"}, false, false, 0,
                        "unknown option: -x   -- ignored\n"},
        CommandLineCase{"no display defined", {}, true, true, 234, "no display defined\n"},
        CommandLineCase{"a display that does not exist", {"-display", ":4711"}, false, true, 234,
                        "can't open display\n"}));

TEST_F(ExplorerTest, UsageGoesToStandardOutput) {
    ProgramRun run = start_program(dir, {"-?"});
    auto status = wait_exit(run, timeout(10000));
    if (!status)
        stop_program(run);
    ASSERT_EQ(status, std::optional<int>(0));
    std::vector<std::string> lines = lines_of(read_file(run.stdout_path));
    ASSERT_EQ(lines.size(), 2u) << read_file(run.stdout_path);
    std::string first_end = " [-display disp] [-geometry geom]";
    ASSERT_GE(lines[0].size(), first_end.size());
    EXPECT_EQ(lines[0].substr(0, 7), "usage: ");
    EXPECT_EQ(lines[0].substr(lines[0].size() - first_end.size()), first_end);
    if (platform().platform == Platform::Linux) {
        EXPECT_EQ(lines[0], "usage: " + program_command()[0] + first_end);
    }
    EXPECT_EQ(lines[1], "       [-bw pixels] [-dir directory] [-?]");
}

// ------------------------------------------------------------ window layout

struct GeometryCase {
    const char* what;
    std::vector<std::string> args;
    int width, height;   // client size of the main window; 0 = the screen less the borders
    int border;          // the -bw value
    // Size hints the window manager would get (X11 only).
    long hint_flags_set, hint_flags_clear;
    int hint_x, hint_y;  // checked when USPosition is set; -1 = counted from the far edge
    const char* stderr_text;
};

void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.what; }

class GeometryTest : public ExplorerTest, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(GeometryTest, LaysOutTheFourWindows) {
    const GeometryCase& c = GetParam();
    XDriver& x = xdriver();
    // The pointer rests outside the client area: Wine reports where the
    // pointer is when windows change under it.
    x.move_to(0, 0);
    Session& s = start(c.args);
    int W = s.main.w, H = s.main.h;
    if (c.width) {
        EXPECT_EQ(W, c.width) << c.what;
        EXPECT_EQ(H, c.height) << c.what;
    } else if (platform().platform == Platform::Linux) {
        EXPECT_EQ(W, x.screen_width() - 2 * c.border) << c.what;
        EXPECT_EQ(H, x.screen_height() - 2 * c.border) << c.what;
    }
    // The children's insides, relative to the main window's inside.
    int b = platform().children_are_x_windows ? 2 : 0;
    auto at = [&](const Rect& r) {
        return std::vector<int>{r.x - s.main.x, r.y - s.main.y, r.w, r.h};
    };
    EXPECT_EQ(at(s.life), (std::vector<int>{b, b, W - 4, H - 26})) << c.what;
    EXPECT_EQ(at(s.input), (std::vector<int>{b, H - 24 + b, W - 4 - 162, 20})) << c.what;
    EXPECT_EQ(at(s.coord), (std::vector<int>{W - 164 + b, H - 24 + b, 160, 20})) << c.what;

    // The pointer rests on the life window's top-left cell, the world centre,
    // also where the window system made the main window smaller than asked.
    const std::string at_start = "(0,0) S=1";
    std::string seen;
    EXPECT_TRUE(s.wait_coord(at_start, &seen)) << c.what << ": " << seen;
    // The start-up line, as far as the input window shows whole characters.
    std::string line = "Tamso 3.52 - ? for help";
    EXPECT_TRUE(s.wait_input(line.substr(0, std::min<size_t>(line.size(), (s.input.w - 2) / 8)), &seen))
        << c.what << ": " << seen;
    if (c.stderr_text) {
        EXPECT_EQ(read_file(s.run.stderr_path), c.stderr_text) << c.what;
    }

    if (!platform().has_wm_hints)
        return;
    XSizeHints hints;
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(x.display(), s.main_window, &hints, &supplied)) << c.what;
    EXPECT_EQ(hints.flags & c.hint_flags_set, c.hint_flags_set) << c.what;
    EXPECT_EQ(hints.flags & c.hint_flags_clear, 0) << c.what;
    if (c.hint_flags_set & USPosition) {
        int want_x = c.hint_x >= 0 ? c.hint_x : x.screen_width() - W - 2 * c.border;
        int want_y = c.hint_y >= 0 ? c.hint_y : x.screen_height() - H - 2 * c.border;
        EXPECT_EQ(hints.x, want_x) << c.what;
        EXPECT_EQ(hints.y, want_y) << c.what;
    }
    XWindowAttributes attrs;
    XGetWindowAttributes(x.display(), s.main_window, &attrs);
    EXPECT_EQ(attrs.border_width, c.border) << c.what;
    // Without a window manager the window stays where it was created: at
    // the position asked for, else at the top-left corner.
    bool positioned = c.hint_flags_set & USPosition;
    EXPECT_EQ(attrs.x, positioned ? hints.x : 0) << c.what;
    EXPECT_EQ(attrs.y, positioned ? hints.y : 0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GeometryTest,
    ::testing::Values(
        GeometryCase{"no geometry", {}, 0, 0, 2, PPosition | PSize, USPosition | USSize, 0, 0, ""},
        GeometryCase{"-geometry 400x300", {"-geometry", "400x300"}, 400, 300, 2, PPosition | USSize,
                     USPosition | PSize, 0, 0, ""},
        GeometryCase{"=300x200 after an unknown option", {"-bogus", "=300x200"}, 300, 200, 2,
                     USSize, PSize, 0, 0, "unknown option: -bogus   -- ignored\n"},
        GeometryCase{"a position", {"-geometry", "360x240+10+20"}, 360, 240, 2, USPosition | USSize,
                     PPosition | PSize, 10, 20, ""},
        GeometryCase{"flush with the far edges, wider border", {"-bw", "5", "-geometry", "300x200-0-0"},
                     300, 200, 5, USPosition | USSize, PPosition | PSize, -1, -1, ""}));

// A window manager run for one test: twm, which decorates every window with
// a frame of its own. It counts as up once it holds the root window's
// substructure redirection, which only one client can have.
class WindowManager {
  public:
    WindowManager() {
        char* argv[] = {const_cast<char*>("twm"), nullptr};
        // Its complaints about missing fonts are of no interest here.
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
        int failed = posix_spawnp(&pid_, "twm", &quiet, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&quiet);
        if (failed)
            throw std::runtime_error("cannot start twm (Debian's twm package)");
        if (!poll_until([] { return redirect_taken(); }, timeout(10000)))
            throw std::runtime_error("twm did not take over the screen");
    }
    ~WindowManager() {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        // Without a window manager the keyboard follows the pointer again.
        Display* dpy = xdriver().display();
        XSetInputFocus(dpy, PointerRoot, RevertToPointerRoot, CurrentTime);
        XSync(dpy, False);
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

  private:
    // Asked through the root window's event masks of all clients, so that
    // looking never holds the redirection itself: a probe that took it
    // for a moment could make twm give up at its start.
    static bool redirect_taken() {
        Display* dpy = xdriver().display();
        XWindowAttributes root;
        return XGetWindowAttributes(dpy, DefaultRootWindow(dpy), &root) &&
               (root.all_event_masks & SubstructureRedirectMask);
    }
    pid_t pid_ = -1;
};

struct PlacementCase {
    const char* what;
    const char* geometry;
    bool with_window_manager;
    // The outer edges that must land where asked: the top-left corner at
    // (x, y) for "+x+y", the right or bottom edge that far from the
    // screen's edge for "-x" or "-y".
    int x, y;
    bool from_right, from_bottom;
};

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.what; }

class PlacementTest : public ExplorerTest, public ::testing::WithParamInterface<PlacementCase> {};

// The outside of the main window as the screen shows it: its frame when a
// window manager framed it (the child of the root that holds it), the
// window with its border otherwise, and on Windows the frame with the
// decoration that the X window leaves out.
Rect outer_frame(Session& s) {
    Display* dpy = s.x.display();
    Window w = s.main_window;
    for (;;) {
        Window root_ret, parent;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(dpy, w, &root_ret, &parent, &children, &count))
            break;
        if (children)
            XFree(children);
        if (parent == root_ret)
            break;
        w = parent;
    }
    XWindowAttributes a;
    XGetWindowAttributes(dpy, w, &a);
    const FrameMargin& m = platform().frame_margin;
    return Rect{a.x - m.left, a.y - m.top, a.width + 2 * a.border_width + m.left + m.right,
                a.height + 2 * a.border_width + m.top + m.bottom};
}

TEST_P(PlacementTest, PutsTheMainWindowWhereTheGeometrySays) {
    const PlacementCase& c = GetParam();
    std::unique_ptr<WindowManager> manager;
    if (c.with_window_manager) {
        if (platform().platform != Platform::Linux)
            GTEST_SKIP() << "the Windows build is placed by the emulation layer alone";
        manager = std::make_unique<WindowManager>();
    }
    Session& s = start({"-geometry", c.geometry});
    XDriver& x = xdriver();
    Rect frame{0, 0, 0, 0};
    auto placed = [&] {
        frame = outer_frame(s);
        bool left_ok = c.from_right ? frame.x + frame.w == x.screen_width() - c.x : frame.x == c.x;
        bool top_ok = c.from_bottom ? frame.y + frame.h == x.screen_height() - c.y : frame.y == c.y;
        return left_ok && top_ok;
    };
    EXPECT_TRUE(poll_until(placed, timeout(5000)))
        << c.what << ": outside at " << frame.x << "," << frame.y << " size " << frame.w << "x"
        << frame.h << " on a " << x.screen_width() << "x" << x.screen_height() << " screen";
    EXPECT_EQ(s.main.w, 300) << c.what;
    EXPECT_EQ(s.main.h, 200) << c.what;
    session.reset();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlacementTest,
    ::testing::Values(
        PlacementCase{"from the top-left", "300x200+100+50", false, 100, 50, false, false},
        PlacementCase{"flush with the bottom-right corner", "300x200-0-0", false, 0, 0, true, true},
        PlacementCase{"from the right and the top", "300x200-30+40", false, 30, 40, true, false},
        PlacementCase{"from the top-left, framed by twm", "300x200+100+50", true, 100, 50, false, false},
        PlacementCase{"flush with the bottom-right corner, framed by twm", "300x200-0-0", true, 0, 0,
                      true, true}));

// The screen less the desktop's bars, from the root window's _NET_WORKAREA
// (x, y, width, height); false when the desktop gives none.
bool desktop_work_area(Rect* area) {
    Display* dpy = xdriver().display();
    Atom type;
    int format;
    unsigned long count, remaining;
    unsigned char* data = nullptr;
    bool found = XGetWindowProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_WORKAREA", False), 0,
                                    4, False, XA_CARDINAL, &type, &format, &count, &remaining, &data) == Success &&
                 type == XA_CARDINAL && format == 32 && count == 4;
    if (found) {
        const long* v = reinterpret_cast<const long*>(data);
        *area = Rect{int(v[0]), int(v[1]), int(v[2]), int(v[3])};
    }
    if (data)
        XFree(data);
    return found;
}

// Asked for the whole screen, the main window keeps its frame, and the
// input line at its bottom, clear of the taskbar.
TEST_F(ExplorerTest, TheDefaultWindowFitsTheWorkArea) {
    if (platform().platform == Platform::Linux)
        GTEST_SKIP() << "on X11 a window manager keeps its windows clear of its own bars";
    Rect work{0, 0, 0, 0};
    if (!desktop_work_area(&work))
        GTEST_SKIP() << "the desktop has no taskbar (scripts/test-windows.sh gives it one)";
    ASSERT_LT(work.h, xdriver().screen_height()) << "a work area smaller than the screen";
    Session& s = start();
    Rect frame = outer_frame(s);
    EXPECT_GE(frame.y, work.y);
    EXPECT_LE(frame.y + frame.h, work.y + work.h) << "the frame's bottom under the taskbar";
    EXPECT_GE(frame.x, work.x);
    EXPECT_LE(frame.x + frame.w, work.x + work.w);
}

// Wherever the window system put the main window and however large it made
// it, a pattern named at start-up floats with its top-left cell on the life
// window's top-left cell.
TEST_F(ExplorerTest, AStartUpPatternIsAnchoredAtTheTopLeftCell) {
    dir.write("glider.life", "#P\n.*.\n..*\n***\n");
    Session& s = start({"glider.life"});
    s.point(300, 300);
    s.key(XK_I);  // into the universe, which also paints it where the layer exposes nothing
    EXPECT_TRUE(s.wait_cells(1, 0, 0, 40, 40, picture({".*.", "..*", "***"}))) << show(s.cells(1, 0, 0, 40, 40));
}

TEST_F(ExplorerTest, NamesTheWindowAndItsIcon) {
    if (!platform().has_wm_hints)
        GTEST_SKIP() << "the emulation layer keeps only the window name";
    Session& s = start({"=300x200"});
    XDriver& x = xdriver();
    char* icon = nullptr;
    ASSERT_TRUE(XGetIconName(x.display(), s.main_window, &icon));
    EXPECT_STREQ(icon, "Tamso");
    XFree(icon);
    XClassHint cls;
    ASSERT_TRUE(XGetClassHint(x.display(), s.main_window, &cls));
    EXPECT_STREQ(cls.res_class, "Basicwin");
    EXPECT_EQ(std::string(cls.res_name), program_command()[0]);
    XFree(cls.res_name);
    XFree(cls.res_class);
    XWMHints* wm = XGetWMHints(x.display(), s.main_window);
    ASSERT_NE(wm, nullptr);
    EXPECT_EQ(wm->flags & (InputHint | StateHint | IconPixmapHint), InputHint | StateHint | IconPixmapHint);
    EXPECT_EQ(wm->initial_state, NormalState);
    Window icon_root;
    int ix, iy;
    unsigned iw = 0, ih = 0, ib, depth;
    XGetGeometry(x.display(), wm->icon_pixmap, &icon_root, &ix, &iy, &iw, &ih, &ib, &depth);
    EXPECT_EQ(iw, 64u);
    EXPECT_EQ(ih, 64u);
    XFree(wm);
}

// ------------------------------------------------------------ ending

TEST_F(ExplorerTest, QuitsWithStatusZero) {
    Session& s = start({"=300x200"});
    s.point(50, 50);
    s.key(XK_Q);
    EXPECT_EQ(s.wait_exit(), std::optional<int>(0)) << read_file(s.run.stderr_path);
}

// What a window manager sends when its close button is pressed.
void close_window(Session& s) {
    XDriver& x = xdriver();
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = s.main_window;
    close.xclient.message_type = XInternAtom(x.display(), "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = long(XInternAtom(x.display(), "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(x.display(), s.main_window, False, NoEventMask, &close);
    XSync(x.display(), False);
}

TEST_F(ExplorerTest, ClosingTheWindowWithNothingUnsavedEndsWithStatusZero) {
    Session& s = start({"=300x200"});
    s.point(50, 50);
    s.sync();
    close_window(s);
    EXPECT_EQ(s.wait_exit(), std::optional<int>(0));
}

// Work that was never saved: Q, C and the window's close ask first, "no"
// keeps everything, a save makes the question go away.
struct LosingCase {
    const char* what;
    void (*command)(Session&);
    const char* action;  // as the question names it
};

void press_quit(Session& s) { s.key(XK_Q); }
void press_clear(Session& s) { s.key(XK_C); }

class UnsavedWorkTest : public ExplorerTest, public ::testing::WithParamInterface<LosingCase> {};

void PrintTo(const LosingCase& c, std::ostream* os) { *os << c.what; }

TEST_P(UnsavedWorkTest, AsksBeforeThrowingWorkAway) {
    const LosingCase& c = GetParam();
    dir.write("dot.life", "#P\n*\n");
    Session& s = start({"=400x300", "dot.life"});
    const CellSet dot = picture({"*"});
    const CellSet both = {{0, 0}, {20, 20}};
    ASSERT_TRUE(s.wait_cells(1, 0, 0, 40, 30, dot));
    s.point(300, 100);
    s.key(XK_I);  // the universe and the load script now hold the dot
    s.click(1, 41, 41);
    ASSERT_TRUE(s.wait_cells(1, 0, 0, 40, 30, both)) << show(s.cells(1, 0, 0, 40, 30));
    s.point(300, 100);
    std::string seen;
    const std::string question = std::string(" not saved. ") + c.action + "? (yes/no)";
    c.command(s);
    ASSERT_TRUE(s.wait_input("Universe and load script" + question, &seen)) << c.what << ": " << seen;
    s.answer("no");
    s.sync();
    EXPECT_FALSE(s.wait_exit(500)) << c.what << ": ended after no";
    EXPECT_TRUE(s.wait_cells(1, 0, 0, 40, 30, both)) << c.what << ": cells lost after no";

    s.key(XK_S);
    ASSERT_TRUE(s.wait_input("Save to:./", &seen)) << seen;
    s.answer("kept");
    ASSERT_TRUE(poll_until([&] { return !dir.read("kept.life").empty(); }, timeout(10000)));
    c.command(s);
    ASSERT_TRUE(s.wait_input("Load script" + question, &seen)) << c.what << ": " << seen;
    s.key(XK_Escape);
    s.sync();
    EXPECT_FALSE(s.wait_exit(500)) << c.what << ": ended after Escape";

    s.key(XK_W);
    ASSERT_TRUE(s.wait_input("Save load script to:./", &seen)) << seen;
    s.answer("script");
    ASSERT_TRUE(poll_until([&] { return !dir.read("script.life").empty(); }, timeout(10000)));
    c.command(s);
    if (c.command == press_clear) {
        EXPECT_TRUE(s.wait_cells(1, 0, 0, 40, 30, {})) << "everything saved, yet C did not clear";
    } else {
        EXPECT_EQ(s.wait_exit(), std::optional<int>(0)) << c.what << ": everything saved, yet it asked";
    }
}

TEST_P(UnsavedWorkTest, YesThrowsTheWorkAway) {
    const LosingCase& c = GetParam();
    Session& s = start({"=400x300"});
    s.click(1, 41, 41);
    ASSERT_TRUE(s.wait_cells(1, 0, 0, 40, 30, {{20, 20}}));
    s.point(300, 100);
    c.command(s);
    std::string seen;
    ASSERT_TRUE(s.wait_input(std::string("Universe not saved. ") + c.action + "? (yes/no)", &seen)) << seen;
    s.answer("yes");
    if (c.command == press_clear)
        EXPECT_TRUE(s.wait_cells(1, 0, 0, 40, 30, {}));
    else
        EXPECT_EQ(s.wait_exit(), std::optional<int>(0));
}

INSTANTIATE_TEST_SUITE_P(Commands, UnsavedWorkTest,
                         ::testing::Values(LosingCase{"Q", press_quit, "Quit"},
                                           LosingCase{"close", close_window, "Quit"},
                                           LosingCase{"C", press_clear, "Clear"}));

} // namespace
} // namespace e2e
