#include "patternfiles/format_macrocell.h"

#include <algorithm>

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool rest_is_blank(const char* p) {
    while (is_blank(*p)) ++p;
    return *p == '\0';
}

uint64_t saturating_sum(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// The bounds of a leaf's live cells.
void bound_leaf(MacrocellNode& leaf) {
    leaf.min_x = leaf.min_y = 7;
    leaf.max_x = leaf.max_y = 0;
    for (uint64_t bit = 0; bit < 64; ++bit) {
        if (!(leaf.cells >> bit & 1)) continue;
        leaf.min_x = std::min(leaf.min_x, bit % 8);
        leaf.max_x = std::max(leaf.max_x, bit % 8);
        leaf.min_y = std::min(leaf.min_y, bit / 8);
        leaf.max_y = std::max(leaf.max_y, bit / 8);
    }
}

const char* add_leaf(MacrocellTree& tree, const char* p) {
    MacrocellNode leaf{};
    leaf.level = macrocell_leaf_level;
    uint64_t x = 0, y = 0;
    for (; *p != '\0' && !is_blank(*p); ++p) {
        if (*p == '$') {
            x = 0;
            if (++y > 8) return "a leaf of more than 8 rows";
            continue;
        }
        if (*p != '.' && *p != '*') return "a leaf holds only '.', '*' and '$'";
        if (x >= 8 || y >= 8) return "a leaf row of more than 8 cells";
        if (*p == '*') leaf.cells |= uint64_t{1} << (8 * y + x);
        ++x;
    }
    if (!rest_is_blank(p)) return "text after the leaf";
    leaf.population = static_cast<uint64_t>(__builtin_popcountll(leaf.cells));
    bound_leaf(leaf);
    tree.nodes.push_back(leaf);
    return nullptr;
}

// A decimal number below 2^32 at p, skipping blanks before it.
bool read_number(const char*& p, uint64_t* value) {
    while (is_blank(*p)) ++p;
    if (*p < '0' || *p > '9') return false;
    *value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        *value = *value * 10 + static_cast<uint64_t>(*p - '0');
        if (*value > UINT32_MAX) return false;
    }
    return true;
}

const char* add_node(MacrocellTree& tree, const char* p) {
    uint64_t level, child[4];
    if (!read_number(p, &level)) return "a node line begins with its level";
    for (uint64_t& c : child)
        if (!read_number(p, &c)) return "a node line names four squares by number";
    if (!rest_is_blank(p)) return "text after the node's four squares";
    if (level <= macrocell_leaf_level || level > macrocell_max_level) return "a node's level is 4 to 62";

    MacrocellNode node{};
    node.level = static_cast<int>(level);
    const uint64_t half = uint64_t{1} << (level - 1);
    bool bounded = false;
    for (int k = 0; k < 4; ++k) {
        if (child[k] >= tree.nodes.size()) return "a node names a square not given before it";
        node.child[k] = static_cast<uint32_t>(child[k]);
        const MacrocellNode& part = tree.nodes[child[k]];
        if (child[k] == 0 || part.population == 0) continue;
        if (part.level != node.level - 1) return "a node's squares are one level below it";
        node.population = saturating_sum(node.population, part.population);
        const uint64_t dx = (k & 1) ? half : 0, dy = (k & 2) ? half : 0;
        if (!bounded) {
            node.min_x = part.min_x + dx;
            node.min_y = part.min_y + dy;
            node.max_x = part.max_x + dx;
            node.max_y = part.max_y + dy;
            bounded = true;
        }
        node.min_x = std::min(node.min_x, part.min_x + dx);
        node.min_y = std::min(node.min_y, part.min_y + dy);
        node.max_x = std::max(node.max_x, part.max_x + dx);
        node.max_y = std::max(node.max_y, part.max_y + dy);
    }
    tree.nodes.push_back(node);
    return nullptr;
}

}  // namespace

const char* add_macrocell_line(MacrocellTree& tree, const char* line) {
    if (tree.nodes.size() > UINT32_MAX - 1) return "more squares than can be numbered";
    if (*line == '.' || *line == '*' || *line == '$') return add_leaf(tree, line);
    if (*line >= '0' && *line <= '9') return add_node(tree, line);
    return "neither a leaf line nor a node line";
}

const MacrocellNode* macrocell_root(const MacrocellTree& tree) {
    return tree.nodes.size() > 1 ? &tree.nodes.back() : nullptr;
}
