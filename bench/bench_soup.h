// What the benchmarks that run the explorer's main loop share: a clock and
// the same random soup every time.
#pragma once

#include <sys/time.h>

#include <cstdint>

#include "engine/random_fill.h"
#include "engine/universe.h"

inline double now_seconds() {
    timeval t;
    gettimeofday(&t, nullptr);
    return t.tv_sec + t.tv_usec / 1e6;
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
