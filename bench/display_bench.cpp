// Generations per second of the explorer's main loop on a 1024 x 1024 soup,
// with incremental drawing (run state Running) against the same run without
// drawing (Hidden), whole at scales 0 to -3 with the origin on the box grid
// and 3 columns and 5 rows off it, and in part at scale 1, and the pictures
// the drawn run sent (far fewer than its generations: a watched run paints a
// picture at most every 20 ms, and only once the server has drawn the
// last). The same source is built for Linux (real X) and for Windows
// (the emulation layer, run under Wine). Needs an X display (scripts/screen-bench.sh
// display starts a private Xvfb).
#include "bench/bench_soup.h"  // first: on Windows it brings the platform's headers

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "engine/generation.h"
#include "engine/random_fill.h"
#include "engine/universe.h"
#include "frontend/cell_display.h"
#include "frontend/life_image.h"
#include "frontend/startup.h"

namespace {

constexpr int soup_side = 1024;
constexpr uint32_t generations = 1000;
// The soup is measured fresh, when nearly every box changes in every
// generation, and again once it has mostly settled.
constexpr uint32_t settling_generations = 1000;
// Each figure is the best of this many runs, hidden and drawn taking turns,
// so that a moment of load on a shared machine does not decide a ratio.
constexpr int rounds = 5;

struct Case {
    const char* name;
    int scale;
    int width, height;  // main window
    uint32_t left, up;  // cells the origin lies left of and above a box corner
};

constexpr int whole_width = soup_side + 4, whole_height = soup_side + 26;

const Case cases[] = {
    {"scale 0, whole soup", 0, whole_width, whole_height, 0, 0},
    {"scale 0, off grid", 0, whole_width, whole_height, 3, 5},
    {"scale -1, whole soup", -1, whole_width, whole_height, 0, 0},
    {"scale -1, off grid", -1, whole_width, whole_height, 3, 5},
    {"scale -2, whole soup", -2, whole_width, whole_height, 0, 0},
    {"scale -2, off grid", -2, whole_width, whole_height, 3, 5},
    {"scale -3, whole soup", -3, whole_width, whole_height, 0, 0},
    {"scale -3, off grid", -3, whole_width, whole_height, 3, 5},
    {"scale 1, 400x300 part", 1, 400, 300, 0, 0},
};



// The main window's inside made the case's size. On Windows a frame's size
// is its outer one, so the frame grows by what its borders and title take.
// The window system's reports of the resize are served here, as the main
// loop would serve them, so that none arrives in a timed run to move the
// origin off the box corners and shrink the picture.
void resize(const Case& c) {
    XResizeWindow(display, main_window, c.width, c.height);
    XSync(display, False);
    XWindowAttributes inside;
    XGetWindowAttributes(display, main_window, &inside);
    if (inside.width != c.width || inside.height != c.height) {
        XResizeWindow(display, main_window, 2 * c.width - inside.width, 2 * c.height - inside.height);
        XSync(display, False);
    }
    while (XCheckMaskEvent(display, ~0L, &event)) dispatch_event();
    event.type = ConfigureNotify;
    event.xconfigure.window = main_window;
    event.xconfigure.width = c.width;
    event.xconfigure.height = c.height;
    handle_resize();
    viewport.scale = c.scale;
    viewport.origin_x = world_centre - c.left;
    viewport.origin_y = world_centre - c.up;
}

struct RunResult {
    double generations_per_second;
    unsigned long pictures;  // pictures sent to the window
};

// The main loop's own body until the counted run ends; the last picture and
// the server's work are waited for at the end so that drawing is fully paid
// for.
RunResult run(RunState state, uint32_t warm_up) {
    make_soup(soup_side);
    for (uint32_t i = 0; i < warm_up; ++i) next_generation();
    XClearWindow(display, life_window);
    redraw_screen();
    XSync(display, False);
    generations_left = generations;
    run_state = state;
    const unsigned long pictures = life_image.pictures_sent;
    double start = now_seconds();
    while (run_state != Stopped) main_loop_turn();
    show_waiting_picture();
    XSync(display, False);
    return {generations / (now_seconds() - start), life_image.pictures_sent - pictures};
}

}  // namespace

int main(int argc, char** argv) {
    (void)argc;
    if (!start_bench_explorer(argv[0], "1028x1050+0+0")) return 1;

    resize(cases[0]);
    redraw_screen();
    printf("1024x1024 soup, half the cells live; %u generations a run, best of %d; image sent %s\n",
           generations, rounds, life_image.shared ? "through shared memory" : "with XPutImage");
    printf("%-24s %-9s %14s %9s %14s %12s\n", "display case", "soup", "hidden gen/s", "pictures",
           "drawn gen/s", "drawn/hidden");
    for (uint32_t warm_up : {0u, settling_generations}) {
        for (const Case& c : cases) {
            resize(c);
            double hidden = 0;
            RunResult drawn{0, 0};
            for (int round = 0; round < rounds; ++round) {
                hidden = std::max(hidden, run(Hidden, warm_up).generations_per_second);
                RunResult r = run(Running, warm_up);
                if (r.generations_per_second > drawn.generations_per_second) drawn = r;
            }
            printf("%-24s %-9s %14.1f %9lu %14.1f %12.2f\n", c.name, warm_up ? "settled" : "fresh", hidden,
                   drawn.pictures, drawn.generations_per_second, drawn.generations_per_second / hidden);
            fflush(stdout);
        }
    }
    clear_universe();
    return 0;
}
