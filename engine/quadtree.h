// The hashed quadtree: canonical nodes of 2^k x 2^k cells (k >= 3), each
// interned once in a hash table, leaves of 8x8 cells in a box's word, and
// each node remembering what its centre half becomes a power of two of
// generations ahead. Regular patterns repeat in space and time, so a world
// advances by millions of generations through a few thousand nodes.
//
// It knows nothing of the box store: the jump (jump.h) reads the boxes into
// a world node and writes the result back.
#pragma once

#include <cstdint>

// A node of the store; no_node for none.
using NodeId = uint32_t;
constexpr NodeId no_node = 0;

constexpr int leaf_level = 3;   // 8 x 8 cells: a box
constexpr int world_level = 32;  // the whole 2^32 x 2^32 torus
constexpr int largest_step_log = 63;  // steps of up to 2^63 generations

// 28 bytes. A leaf holds its cells in nw (rows 0-3) and ne (rows 4-7), bit
// 8*dy + dx of the word they make for cell (dx, dy), with sw and se 0; a
// free node has level 0 and links the free list through hash_next.
struct QuadNode {
    NodeId nw, ne, sw, se;
    NodeId hash_next;
    NodeId result;       // the centre 2^result_log generations on, or no_node
    uint8_t level;
    uint8_t result_log;
    uint8_t marked;      // reached by the collection under way
    uint8_t unused;
};

// The bytes the store may take (its nodes and hash table). At the bound a
// step stops, the store drops what the world no longer reaches, and the jump
// goes on with smaller steps.
extern uint64_t jump_memory_bound;

// The bound where the machine's memory is not known.
constexpr uint64_t unknown_machine_jump_memory = 1ull << 30;
// The largest default bound.
constexpr uint64_t largest_default_jump_memory = 4ull << 30;

// The bound for a machine of `physical_bytes` of memory (0 when unknown):
// the megabytes TAMSO_JUMP_MEMORY names when it holds a positive number,
// else a quarter of the memory, at most largest_default_jump_memory.
uint64_t default_jump_memory_bound(uint64_t physical_bytes);

// Starts an empty store for the rule (dropping what an earlier one held).
// The rule must have no birth on 0, so that an empty node stays empty. The
// box step kills a group of four cells of a row whose counts are all 0;
// without a birth on 0 that changes nothing, since a live cell's neighbour
// in its group counts it, so every cell follows the rule alone here.
void open_quadtree(uint32_t survival_mask, uint32_t birth_mask);

// Returns the store's memory.
void close_quadtree();

NodeId leaf_node(uint64_t cells);
// The node of four nodes of one level, the quadrants north-west, north-east,
// south-west and south-east.
NodeId join_nodes(NodeId nw, NodeId ne, NodeId sw, NodeId se);
NodeId empty_node(int level);

// The node's fields (valid until the store next changes).
const QuadNode& quad_node(NodeId node);

// The cells of a leaf.
inline uint64_t leaf_cells(const QuadNode& leaf) { return leaf.nw | static_cast<uint64_t>(leaf.ne) << 32; }

// What a step asks every few milliseconds of its work: true stops it.
void watch_steps(bool (*halted)(void* context), void* context);

enum class StepStop { Ran, StoreFull, Halted };

// The whole torus, a node of world_level, 2^log generations on (log up to
// largest_step_log); no_node when the step stopped, for the reason
// last_step_stop gives. A stopped step leaves the store usable: collect it
// and step again.
NodeId advance_world(NodeId world, int log);
StepStop last_step_stop();

// Frees every node that `root` does not reach (the empty nodes stay), and
// forgets the results of those that stay where the result went.
void collect_garbage(NodeId root);

// The leaves holding a live cell in the node (the boxes its cells take),
// counted up to `most` + 1 at the most.
uint64_t live_leaves(NodeId node, uint64_t most);

struct QuadtreeStats {
    uint64_t nodes;        // in use
    uint64_t bytes;        // taken now
    uint64_t peak_bytes;   // the most taken since the store was opened
    uint64_t collections;  // garbage collections since then
};
QuadtreeStats quadtree_stats();
