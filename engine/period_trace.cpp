/*
 * Compares each generation's population with the one P generations earlier, kept in a ring that
 * trace_period updates once per call and reset_period_trace clears for a P of at most
 * max_period_length.
 */
#include "engine/period_trace.h"

#include "engine/universe.h"

uint32_t period_length = 0;
uint32_t population_history[max_period_length];
uint32_t history_cursor = 0;
uint32_t repeat_run = 0;

namespace {

// Whether the ring of p counts repeats with shift i.
bool ring_has_shift(uint32_t p, uint32_t i) {
    for (uint32_t j = 0; j < p - i; j++)
        if (population_history[j] != population_history[j + i]) return false;
    for (uint32_t j = p - i; j < p; j++)
        if (population_history[j] != population_history[j + i - p]) return false;
    return true;
}

uint32_t smallest_shift(uint32_t p) {
    // Ends at p at the latest, where every count is compared with itself.
    uint32_t i = 1;
    while (!ring_has_shift(p, i)) i++;
    return i;
}

}  // namespace

void reset_period_trace(uint32_t p) {
    period_length = p;
    if (p == 0) return;
    for (uint32_t j = 0; j < p; j++) population_history[j] = 0;
    history_cursor = 0;
    repeat_run = 0;
}

uint32_t trace_period() {
    uint32_t p = period_length;
    if (p == 0) return 0;
    uint32_t period = 0;
    if (universe.cell_count != population_history[history_cursor]) {
        population_history[history_cursor] = universe.cell_count;
        repeat_run = 0;
    } else {
        repeat_run++;
        // A run of P has matched the whole ring; with P = 2 the verdict still waits for 12
        // matches.
        if (repeat_run >= p && repeat_run >= 12) period = smallest_shift(p);
    }
    if (++history_cursor == p) history_cursor = 0;
    return period;
}
