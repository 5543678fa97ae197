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

// What a rule text holds.
enum class RuleText { Blank, Rule, NotARule };

// Reads a rule after leading blanks (bytes 1..32 and 128..255): survival
// digits, "/", birth digits ("23/3", "/3", "23/"; digits alone, "23", give
// the survival set and keep the birth set); or "B" and "S" each followed by
// its digits, in either order and either case, with or without a "/"
// between them ("B3/S23", "S23/B3", "b3s23"). Digits 0 to 8 only; blanks
// may follow the rule, nothing else. For a Rule the masks are written to
// *survival and *birth (*birth untouched for digits alone); otherwise
// neither is touched.
RuleText read_rule(const char* text, uint32_t* survival, uint32_t* birth);

// Sets both masks.
void set_rule_masks(uint32_t survival, uint32_t birth);

// Sets the rule a text holds (read_rule). False, changing nothing, for a
// blank text or one that is no rule.
bool set_rule(const char* text);

// The survival digits 0..8, "/", the birth digits 0..8: "23/3" by default.
std::string format_rule();
// The same rule as other Life programs write it: "B3/S23" by default.
std::string format_rule_letters();

// Start-up rule (23/3).
void init_rules();
