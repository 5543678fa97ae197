// What the benchmarks that run the explorer's main loop share: the start of
// the explorer on either platform, a clock and the same random soup every
// time.
#pragma once

#ifdef _WIN32
#include "emulation.h"  // first: the platform's headers clash with Xlib's macros
#endif

#include <sys/time.h>

#include <cstdint>

#include "engine/random_fill.h"
#include "engine/universe.h"
#include "frontend/startup.h"

// Starts the explorer with its main window at `geometry` (after the
// emulation layer on Windows, as the program's own entry does) and waits
// for the server; false when it cannot start.
inline bool start_bench_explorer(char* program, const char* geometry) {
#ifdef _WIN32
    InitEmulation(GetModuleHandleA(nullptr));
#endif
    char option[] = "-geometry";
    char* args[] = {program, option, const_cast<char*>(geometry), nullptr};
    if (!start_explorer(3, args)) return false;
    XSync(display, False);
    return true;
}

// On Windows from the layer's high-resolution counter: its gettimeofday
// counts whole milliseconds, a step of more than a hundredth of a run that
// takes a few tens of them.
inline double now_seconds() {
#ifdef _WIN32
    return milliseconds_now() / 1000;
#else
    timeval t;
    gettimeofday(&t, nullptr);
    return t.tv_sec + t.tv_usec / 1e6;
#endif
}

// A side x side square from the world centre, half of its cells live.
inline void make_soup(int side) {
    clear_universe();
    seed_random(0x1234, 0x5678);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; x += 32) {
            uint32_t bits = next_random();
            for (int i = 0; i < 32; ++i)
                if (bits >> i & 1) set_cell(world_centre + x + i, world_centre + y);
        }
}
