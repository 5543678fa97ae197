// The machine's memory, and the part of it the box store may fill: what
// bounds a load, and the room a command asks for before it makes boxes.
#pragma once

#include <cstdint>

// Physical memory in bytes; 0 when the system does not tell.
uint64_t physical_memory();

// What a box costs the store at most, all told: its record, its place in
// the step's arrays and its share of the hash table (less in a large set).
constexpr uint64_t box_cost_bytes = 256;

// The boxes that fit in a quarter of physical memory (of 4 GiB when the
// system does not tell). A system that grants memory it does not have ends
// a process that touches too much of it; the store stays below this instead.
uint64_t box_budget();
