// The survival/birth rule and the transition table compiled from it.
#pragma once

#include <cstdint>
#include <string>

// Bit c set: a live cell with c live neighbours stays live. 23/3 at start-up.
extern uint32_t survival_mask;
// Bit c set: a dead cell with c live neighbours becomes live.
extern uint32_t birth_mask;

constexpr uint32_t default_survival_mask = 0x0C;  // 2 and 3
constexpr uint32_t default_birth_mask = 0x08;     // 3

// Next states of four adjacent cells of a row (1 MiB). For cells k = 0..3
// from the left, index = N * 16 + S with nibble k of N the count of cell k
// and bit k of S its state; bit k of the entry is its next state.
// The generation step evaluates the masks themselves; only the plain
// reference step of the tests and benchmarks reads this table, so it is
// built when it is asked for, not whenever the rule changes.
constexpr uint32_t rule_table_size = 1u << 20;

// Rebuilds all of the table from the two masks.
void build_rule_table();

// The table for the present masks, rebuilt first when they have changed
// since it was last built.
const uint8_t* current_rule_table();

// Parses survival digits, optionally "/" and birth digits, after leading
// blanks (bytes 1..32 and 128..255). False when nothing but blanks was given
// (nothing changes); else sets the masks. Without a "/" the birth mask is
// kept.
bool set_rule(const char* text);

// The survival digits 0..8, "/", the birth digits 0..8: "23/3" by default.
std::string format_rule();

// Start-up rule (23/3).
void init_rules();
