// The start of a benchmark's reference case: the universe a setup made in
// the engine's store, moved into the reference's own store.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/universe.h"
#include "reference_store.h"

// The active set's boxes made in `store` oldest first, so that its list has
// the same order, with their cells, previous cells and idle counts, and the
// counters; then the engine's store is emptied.
inline void move_into_reference(reference::Store& store) {
    std::vector<const Box*> oldest_first;
    for (const Box* b = universe.live_boxes; b != nullptr; b = b->list_next) oldest_first.push_back(b);
    std::reverse(oldest_first.begin(), oldest_first.end());
    reference::clear(store);
    for (const Box* b : oldest_first) {
        reference::Box* r = reference::find_or_create_box(store, b->x, b->y);
        const uint64_t cells = box_cells(b), previous = box_previous_cells(b);
        r->live_lo = static_cast<uint32_t>(cells);
        r->live_hi = static_cast<uint32_t>(cells >> 32);
        r->prev_lo = static_cast<uint32_t>(previous);
        r->prev_hi = static_cast<uint32_t>(previous >> 32);
        r->idle_generations = box_idle_generations(b);
    }
    store.generation = universe.generation;
    store.cell_count = universe.cell_count;
    store.change_count = universe.change_count;
    init_universe();
}
