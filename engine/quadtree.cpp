#include "engine/quadtree.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "engine/step_kernel.h"
#include "engine/universe.h"

uint64_t jump_memory_bound = unknown_machine_jump_memory;

uint64_t default_jump_memory_bound(uint64_t physical_bytes) {
    if (const char* text = std::getenv("TAMSO_JUMP_MEMORY")) {
        char* end = nullptr;
        const unsigned long long megabytes = std::strtoull(text, &end, 10);
        if (end != text && *end == '\0' && megabytes > 0 && megabytes < (1ull << 40)) return megabytes << 20;
    }
    if (physical_bytes == 0) return unknown_machine_jump_memory;
    return std::min(physical_bytes / 4, largest_default_jump_memory);
}

namespace {

constexpr int top_level = largest_step_log + 2;
// Results worked out between two looks at the watch: a few milliseconds.
constexpr uint32_t poll_interval = 4096;
constexpr size_t first_table_size = 1u << 12;

struct Store {
    PlaceColumn<QuadNode> nodes;  // node 0 stands for no_node
    std::vector<NodeId> heads;    // hash chains, a power of two of them
    NodeId free_nodes = no_node;
    uint64_t in_use = 0;
    uint64_t limit = 0;           // nodes a step may have in use
    uint64_t peak_bytes = 0;
    uint64_t collections = 0;
    NodeId empty[top_level + 1] = {};
    RuleForm rule{};
    bool stepping = false;        // the limit holds only while a step runs
    StepStop stop = StepStop::Ran;
    uint32_t countdown = poll_interval;
    bool (*halted)(void*) = nullptr;
    void* context = nullptr;
};

Store store;

inline uint64_t store_bytes() {
    return store.nodes.capacity() * sizeof(QuadNode) + store.heads.capacity() * sizeof(NodeId);
}

inline uint32_t hash_of(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    uint64_t h = a * 0x9E3779B97F4A7C15ull;
    h = (h ^ b) * 0xC2B2AE3D27D4EB4Full;
    h = (h ^ c) * 0x165667B19E3779F9ull;
    h = (h ^ d) * 0x9E3779B97F4A7C15ull;
    return static_cast<uint32_t>(h >> 32);
}

inline uint32_t slot_for(NodeId nw, NodeId ne, NodeId sw, NodeId se) {
    return hash_of(nw, ne, sw, se) & static_cast<uint32_t>(store.heads.size() - 1);
}

void rehash() {
    std::fill(store.heads.begin(), store.heads.end(), no_node);
    for (NodeId n = 1; n < store.nodes.size(); n++) {
        QuadNode& q = store.nodes[n];
        if (q.level == 0) continue;
        const uint32_t slot = slot_for(q.nw, q.ne, q.sw, q.se);
        q.hash_next = store.heads[slot];
        store.heads[slot] = n;
    }
}

void note_bytes() { store.peak_bytes = std::max(store.peak_bytes, store_bytes()); }

// A fresh node's place, or no_node when a step has reached the bound.
NodeId allocate() {
    if (store.stepping && store.in_use >= store.limit) {
        store.stop = StepStop::StoreFull;
        return no_node;
    }
    store.in_use++;
    if (store.free_nodes != no_node) {
        const NodeId n = store.free_nodes;
        store.free_nodes = store.nodes[n].hash_next;
        return n;
    }
    if (store.nodes.size() == store.nodes.capacity()) {
        uint64_t room = std::max<uint64_t>(2 * store.nodes.capacity(), 1u << 12);
        // While a step runs the nodes in use never pass the limit: room
        // beyond it would be memory taken for nothing.
        if (store.stepping) room = std::min(room, store.limit + 1);
        store.nodes.reserve(room);
    }
    store.nodes.push_back(QuadNode{});
    note_bytes();
    return static_cast<NodeId>(store.nodes.size() - 1);
}

NodeId intern(uint8_t level, NodeId nw, NodeId ne, NodeId sw, NodeId se) {
    const uint32_t slot = slot_for(nw, ne, sw, se);
    for (NodeId n = store.heads[slot]; n != no_node; n = store.nodes[n].hash_next) {
        const QuadNode& q = store.nodes[n];
        if (q.nw == nw && q.ne == ne && q.sw == sw && q.se == se && q.level == level) return n;
    }
    const NodeId n = allocate();
    if (n == no_node) return no_node;
    store.nodes[n] = QuadNode{nw, ne, sw, se, store.heads[slot], no_node, level, 0, 0, 0};
    store.heads[slot] = n;
    if (store.in_use > store.heads.size()) {
        store.heads.assign(2 * store.heads.size(), no_node);
        rehash();
        note_bytes();
    }
    return n;
}

inline NodeId intern_leaf(uint64_t cells) {
    return intern(leaf_level, static_cast<uint32_t>(cells), static_cast<uint32_t>(cells >> 32), 0, 0);
}

// A step's look at the watch, every poll_interval results worked out.
bool keep_going() {
    if (--store.countdown != 0) return true;
    store.countdown = poll_interval;
    if (store.halted != nullptr && store.halted(store.context)) {
        store.stop = StepStop::Halted;
        return false;
    }
    return true;
}

// --- The base case: 16 x 16 cells as four words of four rows, row r of a
// word in bits 16r .. 16r + 15, bit x of a row for column x.

constexpr uint64_t not_column_0 = 0xFFFEFFFEFFFEFFFEull;
constexpr uint64_t not_column_15 = 0x7FFF7FFF7FFF7FFFull;

inline uint64_t majority(uint64_t a, uint64_t b, uint64_t c) { return (a & b) | (c & (a ^ b)); }
inline uint64_t pick(uint64_t low, uint64_t high, uint64_t chooser) { return low ^ (chooser & (low ^ high)); }

// The next state of every cell from its state and its count's four bit
// planes.
inline uint64_t next_cells(uint64_t x, uint64_t t0, uint64_t t1, uint64_t t2, uint64_t t3) {
    const RuleForm& r = store.rule;
    if (r.life) return t1 & ~(t2 | t3) & (t0 | x);
    uint64_t leaf[9];
    for (int c = 0; c < 9; c++) leaf[c] = r.on_birth[c] ^ (x & r.flips[c]);
    const uint64_t low = pick(pick(pick(leaf[0], leaf[1], t0), pick(leaf[2], leaf[3], t0), t1),
                              pick(pick(leaf[4], leaf[5], t0), pick(leaf[6], leaf[7], t0), t1), t2);
    return pick(low, leaf[8], t3);
}

// One generation; cells beyond the 16 x 16 count as dead, so after g
// generations only the cells at least g from the edge are right.
void step_quarters(uint64_t rows[4]) {
    uint64_t next[4];
    for (int k = 0; k < 4; k++) {
        const uint64_t x = rows[k];
        const uint64_t up = x << 16 | (k > 0 ? rows[k - 1] >> 48 : 0);
        const uint64_t down = x >> 16 | (k < 3 ? rows[k + 1] << 48 : 0);
        // Sums down the columns: of three (for the columns west and east of
        // a cell) and of the two beside the cell in its own column.
        const uint64_t v0 = up ^ x ^ down, v1 = majority(up, x, down);
        const uint64_t p0 = up ^ down, p1 = up & down;
        const uint64_t w0 = v0 << 1 & not_column_0, w1 = v1 << 1 & not_column_0;
        const uint64_t e0 = v0 >> 1 & not_column_15, e1 = v1 >> 1 & not_column_15;
        // west + east (0 .. 6), then + the pair (0 .. 8).
        const uint64_t a0 = w0 ^ e0, k0 = w0 & e0;
        const uint64_t a1 = w1 ^ e1 ^ k0, a2 = majority(w1, e1, k0);
        const uint64_t c0 = a0 & p0, c1 = majority(a1, p1, c0);
        next[k] = next_cells(x, a0 ^ p0, a1 ^ p1 ^ c0, a2 ^ c1, a2 & c1);
    }
    std::copy(next, next + 4, rows);
}

inline uint64_t cells_of(NodeId leaf) { return leaf_cells(store.nodes[leaf]); }
inline uint32_t row_of(uint64_t cells, int y) { return static_cast<uint32_t>(cells >> (8 * y)) & 0xFF; }

// Four rows of a leaf (four bytes) each into the low byte of a row of 16.
inline uint64_t widen_rows(uint32_t four_rows) {
    uint64_t x = four_rows;
    x = (x | x << 16) & 0x0000FFFF0000FFFFull;
    return (x | x << 8) & 0x00FF00FF00FF00FFull;
}
// The reverse, for the low bytes.
inline uint64_t narrow_rows(uint64_t x) {
    x &= 0x00FF00FF00FF00FFull;
    x = (x | x >> 8) & 0x0000FFFF0000FFFFull;
    return (x | x >> 16) & 0xFFFFFFFFull;
}

// The centre 8 x 8 of a node of level 4 after `generations` (at most 4).
uint64_t base_result(const QuadNode& q, int generations) {
    const uint64_t nw = cells_of(q.nw), ne = cells_of(q.ne), sw = cells_of(q.sw), se = cells_of(q.se);
    const auto low = [](uint64_t cells) { return static_cast<uint32_t>(cells); };
    const auto high = [](uint64_t cells) { return static_cast<uint32_t>(cells >> 32); };
    uint64_t rows[4] = {
        widen_rows(low(nw)) | widen_rows(low(ne)) << 8,
        widen_rows(high(nw)) | widen_rows(high(ne)) << 8,
        widen_rows(low(sw)) | widen_rows(low(se)) << 8,
        widen_rows(high(sw)) | widen_rows(high(se)) << 8,
    };
    for (int g = 0; g < generations; g++) step_quarters(rows);
    return narrow_rows(rows[1] >> 4) | narrow_rows(rows[2] >> 4) << 32;
}

// --- Building nodes out of the parts of others.

inline NodeId join_at(int level, NodeId nw, NodeId ne, NodeId sw, NodeId se) {
    if (nw == no_node || ne == no_node || sw == no_node || se == no_node) return no_node;
    return intern(static_cast<uint8_t>(level), nw, ne, sw, se);
}

// The node of level `level` (one below the two given) straddling the border
// of two side by side, or of two one above the other.
NodeId between_across(int level, NodeId west, NodeId east) {
    const QuadNode w = store.nodes[west], e = store.nodes[east];
    return join_at(level, w.ne, e.nw, w.se, e.sw);
}
NodeId between_down(int level, NodeId north, NodeId south) {
    const QuadNode n = store.nodes[north], s = store.nodes[south];
    return join_at(level, n.sw, n.se, s.nw, s.ne);
}
// The node of level `level` where four nodes of it meet.
NodeId where_four_meet(int level, NodeId nw, NodeId ne, NodeId sw, NodeId se) {
    return join_at(level, store.nodes[nw].se, store.nodes[ne].sw, store.nodes[sw].ne, store.nodes[se].nw);
}

// The centre half of a node, unadvanced.
NodeId centre_of(NodeId node) {
    const QuadNode q = store.nodes[node];
    if (q.level == leaf_level + 1) {
        const uint64_t nw = cells_of(q.nw), ne = cells_of(q.ne), sw = cells_of(q.sw), se = cells_of(q.se);
        uint64_t centre = 0;
        for (int y = 0; y < 4; y++) {
            centre |= static_cast<uint64_t>(row_of(nw, y + 4) >> 4 | (row_of(ne, y + 4) & 0xF) << 4) << (8 * y);
            centre |= static_cast<uint64_t>(row_of(sw, y) >> 4 | (row_of(se, y) & 0xF) << 4) << (8 * (y + 4));
        }
        return intern_leaf(centre);
    }
    return where_four_meet(q.level - 1, q.nw, q.ne, q.sw, q.se);
}

// The centre half of a node of level k >= 4, 2^min(log, k - 2) generations
// on; the store keeps it with the node.
NodeId advance(NodeId node, int log) {
    const QuadNode q = store.nodes[node];
    const int level = q.level;
    if (node == store.empty[level]) return store.empty[level - 1];
    const int used_log = std::min(log, level - 2);
    if (q.result != no_node && q.result_log == used_log) return q.result;

    if (!keep_going()) return no_node;
    NodeId result;
    if (level == leaf_level + 1) {
        result = intern_leaf(base_result(q, 1 << used_log));
    } else {
        // Nine overlapping nodes of the level below, three by three.
        const int below = level - 1;
        const NodeId nine[9] = {
            q.nw, between_across(below, q.nw, q.ne), q.ne,
            between_down(below, q.nw, q.sw), where_four_meet(below, q.nw, q.ne, q.sw, q.se),
            between_down(below, q.ne, q.se),
            q.sw, between_across(below, q.sw, q.se), q.se,
        };
        // A whole step takes both halves of the time through the nine; a
        // shorter one takes their centres as they are and all of its time
        // in the four below.
        const bool whole = used_log == level - 2;
        NodeId part[9];
        for (int i = 0; i < 9; i++) {
            if (nine[i] == no_node) return no_node;
            part[i] = whole ? advance(nine[i], log) : centre_of(nine[i]);
            if (part[i] == no_node) return no_node;
        }
        const NodeId four[4] = {
            join_at(below, part[0], part[1], part[3], part[4]),
            join_at(below, part[1], part[2], part[4], part[5]),
            join_at(below, part[3], part[4], part[6], part[7]),
            join_at(below, part[4], part[5], part[7], part[8]),
        };
        NodeId quarter[4];
        for (int i = 0; i < 4; i++) {
            if (four[i] == no_node) return no_node;
            quarter[i] = advance(four[i], log);
            if (quarter[i] == no_node) return no_node;
        }
        result = join_at(below, quarter[0], quarter[1], quarter[2], quarter[3]);
        if (result == no_node) return no_node;
    }
    QuadNode& stored = store.nodes[node];
    stored.result = result;
    stored.result_log = static_cast<uint8_t>(used_log);
    return result;
}

}  // namespace

void open_quadtree(uint32_t survival_mask, uint32_t birth_mask) {
    close_quadtree();
    store.rule = compile_rule_form(survival_mask, birth_mask);
    store.limit = jump_memory_bound / (sizeof(QuadNode) + 2 * sizeof(NodeId));
    store.nodes.push_back(QuadNode{});
    store.heads.assign(first_table_size, no_node);
    store.empty[leaf_level] = leaf_node(0);
    for (int level = leaf_level + 1; level <= top_level; level++) {
        const NodeId e = store.empty[level - 1];
        store.empty[level] = intern(static_cast<uint8_t>(level), e, e, e, e);
    }
}

void close_quadtree() {
    store.nodes = PlaceColumn<QuadNode>();
    store.heads = std::vector<NodeId>();
    store.free_nodes = no_node;
    store.in_use = 0;
    store.peak_bytes = 0;
    store.collections = 0;
    store.stepping = false;
    store.stop = StepStop::Ran;
    store.countdown = poll_interval;
}

NodeId leaf_node(uint64_t cells) { return intern_leaf(cells); }

NodeId join_nodes(NodeId nw, NodeId ne, NodeId sw, NodeId se) {
    return join_at(store.nodes[nw].level + 1, nw, ne, sw, se);
}

NodeId empty_node(int level) { return store.empty[level]; }

const QuadNode& quad_node(NodeId node) { return store.nodes[node]; }

void watch_steps(bool (*halted)(void* context), void* context) {
    store.halted = halted;
    store.context = context;
}

NodeId advance_world(NodeId world, int log) {
    store.stepping = true;
    store.stop = StepStop::Ran;
    // The torus tiled: a node of four copies of the world is the world
    // around itself, whatever the level, and never meets an edge.
    const int level = std::max(world_level + 1, log + 2);
    NodeId tiles = world;
    for (int l = world_level + 1; l <= level && tiles != no_node; l++) tiles = join_at(l, tiles, tiles, tiles, tiles);
    NodeId result = tiles == no_node ? no_node : advance(tiles, log);
    if (result != no_node) {
        if (level == world_level + 1) {
            // The centre of the four copies begins half a world along and
            // down: its quadrants are the world's, crosswise.
            const QuadNode r = store.nodes[result];
            result = join_at(world_level, r.se, r.sw, r.ne, r.nw);
        } else {
            // The centre begins 2^log cells along, a whole number of worlds.
            while (result != no_node && store.nodes[result].level > world_level) result = store.nodes[result].nw;
        }
    }
    store.stepping = false;
    return result;
}

StepStop last_step_stop() { return store.stop; }

void collect_garbage(NodeId root) {
    for (NodeId n = 1; n < store.nodes.size(); n++) store.nodes[n].marked = 0;
    std::vector<NodeId> pending(std::begin(store.empty), std::end(store.empty));
    pending.push_back(root);
    while (!pending.empty()) {
        const NodeId n = pending.back();
        pending.pop_back();
        QuadNode& q = store.nodes[n];
        if (n == no_node || q.marked) continue;
        q.marked = 1;
        if (q.level > leaf_level) pending.insert(pending.end(), {q.nw, q.ne, q.sw, q.se});
    }
    for (NodeId n = 1; n < store.nodes.size(); n++) {
        QuadNode& q = store.nodes[n];
        if (q.level == 0) continue;
        if (!q.marked) {
            q = QuadNode{};
            q.hash_next = store.free_nodes;
            store.free_nodes = n;
            store.in_use--;
        } else if (q.result != no_node && !store.nodes[q.result].marked) {
            q.result = no_node;
        }
    }
    rehash();
    store.collections++;
}

namespace {

// Shared parts are counted once each, however often the node holds them.
uint64_t count_leaves(NodeId node, uint64_t most, std::unordered_map<NodeId, uint64_t>& counted) {
    const QuadNode q = store.nodes[node];
    if (node == store.empty[q.level]) return 0;
    if (q.level == leaf_level) return 1;
    const auto known = counted.find(node);
    if (known != counted.end()) return known->second;
    uint64_t sum = 0;
    for (NodeId part : {q.nw, q.ne, q.sw, q.se}) {
        sum += count_leaves(part, most, counted);
        if (sum > most) {
            sum = most + 1;
            break;
        }
    }
    counted.emplace(node, sum);
    return sum;
}

}  // namespace

uint64_t live_leaves(NodeId node, uint64_t most) {
    std::unordered_map<NodeId, uint64_t> counted;
    return count_leaves(node, most, counted);
}

QuadtreeStats quadtree_stats() { return {store.in_use, store_bytes(), store.peak_bytes, store.collections}; }
