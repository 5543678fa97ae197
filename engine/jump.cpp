#include "engine/jump.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/generation.h"
#include "engine/period_trace.h"
#include "engine/quadtree.h"
#include "engine/rules.h"
#include "engine/step_kernel.h"
#include "engine/universe.h"

namespace {

// The first step is short, so that a jump on a large chaotic pattern shows
// progress at once; each step quicker than quick_step doubles the next one,
// each slower than slow_step halves it.
constexpr int first_step_log = 10;
constexpr double quick_step = 0.02;
constexpr double slow_step = 0.2;

// A box's cells with its place along the Z curve of box columns and rows
// (their bits interleaved, the row's above the column's), so that the boxes
// of each quadrant of every node lie together once sorted.
struct PlacedLeaf {
    uint64_t key;
    uint64_t cells;
};

uint64_t spread_bits(uint32_t v) {
    uint64_t x = v;
    x = (x | x << 16) & 0x0000FFFF0000FFFFull;
    x = (x | x << 8) & 0x00FF00FF00FF00FFull;
    x = (x | x << 4) & 0x0F0F0F0F0F0F0F0Full;
    x = (x | x << 2) & 0x3333333333333333ull;
    x = (x | x << 1) & 0x5555555555555555ull;
    return x;
}

// The node of `level` holding the leaves of [first, last), all inside it.
NodeId build_node(int level, const PlacedLeaf* first, const PlacedLeaf* last) {
    if (first == last) return empty_node(level);
    if (level == leaf_level) return leaf_node(first->cells);
    const int shift = 2 * (level - leaf_level - 1);
    const PlacedLeaf* bounds[5] = {first, nullptr, nullptr, nullptr, last};
    for (uint64_t quadrant = 1; quadrant < 4; quadrant++)
        bounds[quadrant] = std::partition_point(
            first, last, [&](const PlacedLeaf& leaf) { return (leaf.key >> shift & 3) < quadrant; });
    const NodeId nw = build_node(level - 1, bounds[0], bounds[1]);
    const NodeId ne = build_node(level - 1, bounds[1], bounds[2]);
    const NodeId sw = build_node(level - 1, bounds[2], bounds[3]);
    const NodeId se = build_node(level - 1, bounds[3], bounds[4]);
    return join_nodes(nw, ne, sw, se);
}

// The live boxes of the active set as a world node.
NodeId read_world() {
    std::vector<PlacedLeaf> leaves;
    leaves.reserve(universe.box_count);
    for_each_box([&leaves](Box box) {
        const uint64_t cells = box_cells(box);
        if (cells != 0) leaves.push_back({spread_bits(box_x(box) >> 3) | spread_bits(box_y(box) >> 3) << 1, cells});
    });
    std::sort(leaves.begin(), leaves.end(), [](const PlacedLeaf& a, const PlacedLeaf& b) { return a.key < b.key; });
    return build_node(world_level, leaves.data(), leaves.data() + leaves.size());
}

uint64_t write_node(NodeId node, int level, WorldCoord x, WorldCoord y) {
    if (node == empty_node(level)) return 0;
    const QuadNode q = quad_node(node);
    if (level == leaf_level) {
        set_box_cells(x, y, leaf_cells(q));
        return cells_in(leaf_cells(q));
    }
    const WorldCoord half = 1u << (level - 1);
    return write_node(q.nw, level - 1, x, y) + write_node(q.ne, level - 1, x + half, y) +
           write_node(q.sw, level - 1, x, y + half) + write_node(q.se, level - 1, x + half, y + half);
}

// Replaces the active set's boxes by the world's live cells.
void write_world(NodeId world) {
    release_active_boxes();
    const uint64_t population = write_node(world, world_level, 0, 0);
    universe.cell_count = show_cell_count != 0 || period_length != 0 ? static_cast<uint32_t>(population) : 0;
}

// One generation by the box step, for a store too small for even that.
NodeId box_generation(NodeId world) {
    write_world(world);
    next_generation();
    collect_garbage(no_node);
    return read_world();
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

uint64_t jump_box_limit() { return box_budget; }

bool jump_serves_rule() { return (birth_mask & 1) == 0; }

JumpResult jump_generations(uint64_t count, const JumpWatch* watch) {
    if (!jump_serves_rule()) return {JumpOutcome::Refused, 0, 0, 0};
    count = std::min(count, largest_jump);
    if (count == 0) return {JumpOutcome::Done, 0, 0, 0};
    const uint32_t first_generation = universe.generation;
    const JumpWatch unwatched{nullptr, nullptr, nullptr};
    const JumpWatch& w = watch != nullptr ? *watch : unwatched;

    open_quadtree(survival_mask, birth_mask);
    watch_steps(w.halted, w.context);
    NodeId world = read_world();
    const uint64_t box_limit = std::max<uint64_t>(jump_box_limit(), universe.box_count);
    uint64_t done = 0;
    int step_cap = first_step_log;
    bool collected_for_one = false;  // a single generation failed once since the store was collected
    JumpOutcome outcome = JumpOutcome::Done;
    while (done < count) {
        // The largest power of two that divides what is left and is
        // within the cap: the steps left then stay as large.
        const int log = std::min(step_cap, __builtin_ctzll(count - done));
        const auto began = std::chrono::steady_clock::now();
        const NodeId next = advance_world(world, log);
        if (next != no_node && live_leaves(next, box_limit) > box_limit) {
            // Smaller steps may still go some way before the cells outgrow
            // the bound.
            if (log == 0) {
                outcome = JumpOutcome::Outgrown;
                break;
            }
            step_cap = log - 1;
            continue;
        }
        if (next != no_node) {
            world = next;
            done += 1ull << log;
            collected_for_one = false;
            const double seconds = seconds_since(began);
            if (seconds < quick_step) step_cap = std::min(step_cap + 1, largest_step_log);
            else if (seconds > slow_step && step_cap > 0) step_cap--;
            if (w.progress != nullptr) w.progress(done, count, w.context);
            if (done < count && w.halted != nullptr && w.halted(w.context)) {
                outcome = JumpOutcome::Halted;
                break;
            }
            continue;
        }
        if (last_step_stop() == StepStop::Halted) {
            outcome = JumpOutcome::Halted;
            break;
        }
        // The store is at its bound: keep only the world and go on in
        // smaller steps.
        collect_garbage(world);
        if (log > 0) {
            step_cap = log - 1;
        } else if (!collected_for_one) {
            collected_for_one = true;
        } else {
            world = box_generation(world);
            done++;
            collected_for_one = false;
        }
    }
    write_world(world);
    universe.generation = first_generation + static_cast<uint32_t>(done);
    const QuadtreeStats stats = quadtree_stats();
    close_quadtree();
    return {outcome, done, stats.collections, stats.peak_bytes};
}
