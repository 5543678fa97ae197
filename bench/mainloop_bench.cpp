// Generations per second of the explorer's whole main loop (events, the
// idle step with its drawing, the status line and the waits) for a fixed
// time: a blinker hidden and running at speed f, and a drawn soup at scale
// -1. The same source is built for Linux (real X) and for Windows (the
// emulation layer, run under Wine); scripts/run-bench.sh prints the two side
// by side. Needs an X display.
#include "bench/bench_soup.h"  // first: on Windows it brings the platform's headers

#include <X11/Xlib.h>

#include <cstdio>

#include "engine/random_fill.h"
#include "engine/universe.h"
#include "frontend/cell_display.h"
#include "frontend/startup.h"

namespace {

constexpr double seconds_per_case = 3.0;
constexpr int soup_side = 1000;


void make_blinker() {
    clear_universe();
    for (int i = 0; i < 3; ++i) set_cell(world_centre + i, world_centre);
}


struct Case {
    const char* name;
    void (*make)();
    RunState state;
    int scale;
};

const Case cases[] = {
    {"blinker, hidden", make_blinker, Hidden, 1},
    {"blinker, running at speed f", make_blinker, Running, 1},
    {"1000x1000 soup drawn at scale -1", [] { make_soup(soup_side); }, Running, -1},
};

// The main loop's own body for a fixed time.
double run(const Case& c) {
    c.make();
    viewport.scale = c.scale;
    viewport.origin_x = world_centre - 8;
    viewport.origin_y = world_centre - 8;
    set_speed(0);
    XClearWindow(display, life_window);
    redraw_screen();
    XSync(display, False);
    uint32_t first = universe.generation;
    run_state = c.state;
    double start = now_seconds(), end = start + seconds_per_case, stop = start;
    // The clock is read every few turns, so that reading it costs the loop
    // next to nothing on either platform.
    for (unsigned turn = 0; run_state != Stopped && (turn % 64 != 0 || (stop = now_seconds()) < end);
         ++turn) {
        if (XCheckMaskEvent(display, ~0L, &event))
            dispatch_event();
        else
            idle_step();
    }
    run_state = Stopped;
    XSync(display, False);
    return (universe.generation - first) / (stop - start);
}

}  // namespace

int main(int argc, char** argv) {
    (void)argc;
    if (!start_bench_explorer(argv[0], "800x622+0+0")) return 1;
    for (const Case& c : cases) {
        std::printf("%-34s %12.0f gen/s\n", c.name, run(c));
        std::fflush(stdout);
    }
    clear_universe();
    return 0;
}
