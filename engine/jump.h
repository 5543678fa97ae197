// Jumping far ahead: the universe's live boxes read into the quadtree
// (quadtree.h), advanced there and written back as boxes.
#pragma once

#include <cstdint>

// The largest count a jump takes.
constexpr uint64_t largest_jump = 1ull << 63;

// What the caller watches a jump with; either function may be null.
struct JumpWatch {
    // After each whole step: the generations done so far, of `count`.
    void (*progress)(uint64_t done, uint64_t count, void* context);
    // Asked every few milliseconds of work: true halts the jump at the last
    // whole step.
    bool (*halted)(void* context);
    void* context;
};

// Outgrown: a further step would have given more boxes than the box store
// is asked to hold (jump_box_limit).
enum class JumpOutcome { Done, Halted, Refused, Outgrown };

struct JumpResult {
    JumpOutcome outcome;
    uint64_t generations;  // done, counted into universe.generation
    uint64_t collections;  // garbage collections of the node store
    uint64_t peak_bytes;   // the most memory the node store took
};

// Why a jump is refused: the box step's treatment of empty groups of cells
// under a birth on 0 has no form in the quadtree.
constexpr char jump_refusal[] = "Jump needs a rule without birth on 0";
// Why a jump stopped short of its count without a halt.
constexpr char jump_outgrown[] = "Jump stopped: the cells would not fit in memory";

// The most boxes a jump leaves: the store's box_budget (or as many as there
// were, if more).
uint64_t jump_box_limit();

// Whether the current rule can be jumped: it has no birth on 0.
bool jump_serves_rule();

// Advances the active set `count` generations (at most largest_jump) on the
// 2^32 torus: the cells are then exactly those `count` calls of
// next_generation would give. Its boxes are replaced by boxes of the live
// cells alone, as a freshly loaded universe has them (idle counts and
// previous cells 0); generation grows by the generations done, and
// cell_count is their population when the step would count it. Steps are
// powers of two, from small to large as they prove quick, smaller again at
// the memory bound; a halt (`watch`) stops at the last whole step, and so
// does a world whose cells would take more boxes than jump_box_limit (after
// smaller steps have gone as far as they can). A rule with birth on 0 is
// refused and changes nothing.
JumpResult jump_generations(uint64_t count, const JumpWatch* watch = nullptr);
