// The pseudo-random generator with a 64-bit state, and random cells
// scattered over a rectangle of the world.
#pragma once

#include <cstdint>

#include "engine/universe.h"

constexpr uint32_t default_random_state_hi = 0x27234760u;
constexpr uint32_t default_random_state_lo = 0x2C8A17D3u;

extern uint32_t random_state_hi;
extern uint32_t random_state_lo;

// Advances the state, returns the new low word.
uint32_t next_random();

// Sets the state; a state zero apart from bit 31 of hi gets lo = 1.
void seed_random(uint32_t hi, uint32_t lo);

// Sets `count` cells chosen at random in the w x h rectangle whose top-left
// cell is (x, y), wrapping round the world: each takes two numbers of the
// generator, the row's first. A cell may be chosen more than once.
void scatter_random_cells(WorldCoord x, WorldCoord y, uint32_t w, uint32_t h, uint64_t count);
