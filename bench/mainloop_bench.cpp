// Generations per second of the explorer's whole main loop (events, the
// idle step with its drawing, the status line and the waits) for a fixed
// time: a blinker hidden and running at speed f, a 1024 x 1024 soup hidden
// beside the batch runner's own loop (next_generation alone) on the same
// soup, and a soup drawn at scale -1 on the box grid and at -2 off it, with
// the pictures a second the drawn runs sent. The same source is built for Linux (real X) and for Windows (the
// emulation layer, run under Wine); scripts/run-bench.sh prints the two side
// by side. Needs an X display.
#include "bench/bench_soup.h"  // first: on Windows it brings the platform's headers

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/generation.h"
#include "engine/random_fill.h"
#include "engine/universe.h"
#include "frontend/cell_display.h"
#include "frontend/life_image.h"
#include "frontend/startup.h"
#include "frontend/viewport.h"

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
    uint32_t off_grid;  // cells the origin lies up and left of a box corner
};

const Case cases[] = {
    {"blinker, hidden", make_blinker, Hidden, 1, 8},
    {"blinker, running at speed f", make_blinker, Running, 1, 8},
    {"1024x1024 soup, hidden", [] { make_soup(1024); }, Hidden, 1, 8},
    {"1000x1000 soup drawn at scale -1", [] { make_soup(soup_side); }, Running, -1, 8},
    {"1000x1000 soup drawn at -2 off grid", [] { make_soup(soup_side); }, Running, -2, 3},
};

struct RunResult {
    double generations_per_second;
    double pictures_per_second;
};

// Calls `turn` until the case's time is over or the run stops.
template <typename Turn>
RunResult timed(Turn turn) {
    const uint32_t first = universe.generation;
    const unsigned long pictures = life_image.pictures_sent;
    double start = now_seconds(), end = start + seconds_per_case, stop = start;
    // The clock is read every few turns, so that reading it costs the loop
    // next to nothing on either platform.
    for (unsigned turn_count = 0; run_state != Stopped && (turn_count % 64 != 0 || (stop = now_seconds()) < end);
         ++turn_count)
        turn();
    return {(universe.generation - first) / (stop - start), (life_image.pictures_sent - pictures) / (stop - start)};
}

// The main loop's own turns for a fixed time.
RunResult run(const Case& c) {
    c.make();
    viewport.scale = c.scale;
    viewport.origin_x = world_centre - c.off_grid;
    viewport.origin_y = world_centre - c.off_grid;
    set_speed(0);
    XClearWindow(display, life_window);
    redraw_screen();
    XSync(display, False);
    run_state = c.state;
    const RunResult r = timed(main_loop_turn);
    run_state = Stopped;
    show_waiting_picture();
    XSync(display, False);
    return r;
}

// What the batch runner does with a soup: next_generation and nothing else.
double batch_loop(const Case& c) {
    c.make();
    run_state = Hidden;  // only so that timed() goes on
    const RunResult r = timed(next_generation);
    run_state = Stopped;
    return r.generations_per_second;
}

}  // namespace

int main(int argc, char** argv) {
    (void)argc;
    if (!start_bench_explorer(argv[0], "800x622+0+0")) return 1;
    for (const Case& c : cases) {
        const bool soup = c.make != make_blinker;
        RunResult r = run(c);
        double batch = 0;
        // The hidden soup and the batch runner's loop take turns, the best
        // of three each, so that a moment of load does not decide the ratio.
        for (int round = 0; soup && c.state == Hidden && round < 3; ++round) {
            batch = std::max(batch, batch_loop(c));
            if (round > 0) r.generations_per_second = std::max(r.generations_per_second, run(c).generations_per_second);
        }
        std::printf("%-38s %12.0f gen/s\n", c.name, r.generations_per_second);
        if (soup && c.state == Running)
            std::printf("%-38s %12.1f pictures/s\n", (std::string(c.name) + ", pictures").c_str(), r.pictures_per_second);
        if (soup && c.state == Hidden) {
            std::printf("%-38s %12.0f gen/s\n", "  the same soup, batch runner's loop", batch);
            std::printf("%-38s %12.2f hidden/batch\n", "  the main loop's share", r.generations_per_second / batch);
        }
        std::fflush(stdout);
    }
    clear_universe();
    return 0;
}
