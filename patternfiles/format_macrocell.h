// Macrocell files: a pattern as a quadtree whose nodes are written once and
// named by number. After the "[M2]" line, each leaf line is 8 x 8 cells
// ("." dead, "*" live, "$" ends a row; rows and their ends may be left
// out), and each node line "k a b c d" is a square of 2^k x 2^k cells made
// of four squares of 2^(k-1) (north-west, north-east, south-west,
// south-east) named by the number of the line that gave them, 0 for an
// empty one. Lines are numbered from 1 in their order; the last is the
// whole pattern, its centre the file's point (0, 0).
#pragma once

#include <cstdint>
#include <vector>

constexpr int macrocell_leaf_level = 3;   // 8 x 8 cells
constexpr int macrocell_max_level = 62;   // positions stay within 64 bits
// A macrocell file names in a few lines more cells than memory holds; a
// pattern of more live cells than this is refused before any is set.
constexpr uint64_t max_macrocell_cells = uint64_t{1} << 24;

struct MacrocellNode {
    int level;              // 2^level cells on a side
    uint64_t cells;         // a leaf's cells: bit 8 * y + x
    uint32_t child[4];      // north-west, north-east, south-west, south-east
    uint64_t population;    // live cells, at most UINT64_MAX
    // Bounds of the live cells from the node's top-left cell (when any).
    uint64_t min_x, min_y, max_x, max_y;
};

// nodes[0] is the empty square that the number 0 names at every level.
struct MacrocellTree {
    std::vector<MacrocellNode> nodes{MacrocellNode{}};
};

// Adds a leaf line or a node line. Null when it was one; else what is wrong
// with it.
const char* add_macrocell_line(MacrocellTree& tree, const char* line);

// The whole pattern: the last node given, or null when none was.
const MacrocellNode* macrocell_root(const MacrocellTree& tree);

// Calls visit(x, y, cells) for every leaf holding live cells, (x, y) its
// top-left cell counted from the root's centre, until visit returns false.
// Returns false when it was stopped.
template <class Visit>
bool for_each_macrocell_leaf(const MacrocellTree& tree, uint32_t number, int64_t x, int64_t y, Visit& visit) {
    const MacrocellNode& node = tree.nodes[number];
    if (node.population == 0) return true;
    if (node.level == macrocell_leaf_level) return visit(x, y, node.cells);
    const int64_t half = int64_t{1} << (node.level - 1);
    return for_each_macrocell_leaf(tree, node.child[0], x, y, visit) &&
           for_each_macrocell_leaf(tree, node.child[1], x + half, y, visit) &&
           for_each_macrocell_leaf(tree, node.child[2], x, y + half, visit) &&
           for_each_macrocell_leaf(tree, node.child[3], x + half, y + half, visit);
}

template <class Visit>
bool for_each_macrocell_leaf(const MacrocellTree& tree, Visit visit) {
    const MacrocellNode* root = macrocell_root(tree);
    if (!root) return true;
    const int64_t corner = -(int64_t{1} << (root->level - 1));
    return for_each_macrocell_leaf(tree, static_cast<uint32_t>(tree.nodes.size() - 1), corner, corner, visit);
}
