// The random soups of the engine benchmarks: a side x side square centred on
// the world's centre, half of its cells live, drawn from the engine's own
// generator from its start-up state, one random bit per cell.
#pragma once

#include <cstdint>

#include "engine/random_fill.h"
#include "engine/universe.h"

inline void place_engine_soup(uint32_t side) {
    seed_random(default_random_state_hi, default_random_state_lo);
    const WorldCoord x0 = world_centre - side / 2;
    const WorldCoord y0 = world_centre - side / 2;
    for (uint32_t y = 0; y < side; y++)
        for (uint32_t x = 0; x < side; x += 32) {
            const uint32_t bits = next_random();
            for (uint32_t i = 0; i < 32 && x + i < side; i++)
                if ((bits >> i) & 1) set_cell(x0 + x + i, y0 + y);
        }
}
