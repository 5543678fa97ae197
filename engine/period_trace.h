// Period tracing: a ring of the last P population counts; once the
// population has repeated with period P for long enough, the smallest period
// of the repetition is reported.
#pragma once

#include <cstdint>

constexpr uint32_t max_period_length = 999;

extern uint32_t period_length;  // P, 0 = tracing off
extern uint32_t population_history[max_period_length];
extern uint32_t history_cursor;  // ring position of the current generation
extern uint32_t repeat_run;      // generations equal to the one P before

// period_length <- p; for p != 0 the ring, cursor and run are cleared.
void reset_period_trace(uint32_t p);

// Called after every generation of a run with universe.cell_count: 0 for no
// verdict yet, else the smallest period (1 ... P).
uint32_t trace_period();
