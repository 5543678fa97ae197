#include "engine/generation.h"

#include <vector>

#include "engine/period_trace.h"
#include "engine/rules.h"
#include "engine/step_kernel.h"
#include "engine/universe.h"

int show_change_count = 0;
int show_cell_count = 0;

void init_counting_settings() {
    show_change_count = 0;
    show_cell_count = 0;
}

namespace {

constexpr CountTables make_count_tables() {
    CountTables tables{};
    for (uint32_t b = 0; b < 256; b++) {
        uint32_t triple = 0;
        uint32_t pair = 0;
        for (int i = 0; i < 8; i++) {
            if (!((b >> i) & 1)) continue;
            if (i >= 1) {
                triple += 1u << (4 * (i - 1));
                pair += 1u << (4 * (i - 1));
            }
            triple += 1u << (4 * i);
            if (i <= 6) {
                triple += 1u << (4 * (i + 1));
                pair += 1u << (4 * (i + 1));
            }
        }
        tables.triple_counts[b] = triple;
        tables.pair_counts[b] = pair;
    }
    return tables;
}

}  // namespace

constexpr CountTables count_tables = make_count_tables();

static_assert(count_tables.triple_counts[1] == 0x11 && count_tables.triple_counts[7] == 0x1232 &&
                  count_tables.triple_counts[255] == 0x23333332,
              "triple_counts");
static_assert(count_tables.pair_counts[1] == 0x10 && count_tables.pair_counts[7] == 0x1121 &&
                  count_tables.pair_counts[255] == 0x12222221,
              "pair_counts");

namespace {

// Column `c` of the four rows of a word as a nibble, bit r = row r: the
// multiplication moves bit 8r + c to bit 24 + r without carries.
inline uint32_t column_nibble(uint32_t word, int c) {
    return (((word >> c) & 0x01010101u) * 0x01020408u) >> 24;
}

// Creating a neighbour is rare next to finding it through a link, so the
// creating paths stay out of the loop.
[[gnu::noinline]] Box* create_up(Box* p) {
    Box* u = find_or_create_box(p->x, p->y - 8);
    u->down = p;
    return u;
}

[[gnu::noinline]] Box* create_down(Box* p) {
    Box* d = find_or_create_box(p->x, p->y + 8);
    d->up = p;
    return d;
}

[[gnu::noinline]] Box* create_left(Box* p) {
    Box* l = find_or_create_box(p->x - 8, p->y);
    l->right = p;
    return l;
}

[[gnu::noinline]] Box* create_right(Box* p) {
    Box* r = find_or_create_box(p->x + 8, p->y);
    r->left = p;
    return r;
}

// The corner neighbour above or below a side neighbour, linked to it.
[[gnu::noinline]] void corner_up(Box* side) {
    if (side->up == nullptr) side->up = find_or_create_box(side->x, side->y - 8);
    side->up->down = side;
}

[[gnu::noinline]] void corner_down(Box* side) {
    if (side->down == nullptr) side->down = find_or_create_box(side->x, side->y + 8);
    side->down->up = side;
}

// The first pass: every box with live cells makes sure of the boxes its
// edge and corner cells touch, and links them, creating them in the order
// up, down, left, up-left, down-left, right, up-right, down-right, which
// decides the order of the box list. A box whose links are all in place
// finds nothing to do but the corner links of its side neighbours.
inline void ensure_neighbours(Box* p) {
    const uint32_t lo = p->live_lo;
    const uint32_t hi = p->live_hi;
    if ((lo & 0xFF) != 0 && p->up == nullptr) p->up = create_up(p);
    if ((hi >> 24) != 0 && p->down == nullptr) p->down = create_down(p);
    const uint32_t left_column = column_nibble(lo, 0) | column_nibble(hi, 0) << 4;
    if (left_column != 0) {
        if (p->left == nullptr) p->left = create_left(p);
        if ((left_column & 0x01) && p->left->up == nullptr) corner_up(p->left);
        if ((left_column & 0x80) && p->left->down == nullptr) corner_down(p->left);
    }
    const uint32_t right_column = column_nibble(lo, 7) | column_nibble(hi, 7) << 4;
    if (right_column != 0) {
        if (p->right == nullptr) p->right = create_right(p);
        if ((right_column & 0x01) && p->right->up == nullptr) corner_up(p->right);
        if ((right_column & 0x80) && p->right->down == nullptr) corner_down(p->right);
    }
}

inline BoxCells cells_of(const Box* b) { return b->live_lo | static_cast<BoxCells>(b->live_hi) << 32; }

inline BoxCells cells_or_none(const Box* b) { return b != nullptr ? cells_of(b) : 0; }

// How far ahead of its work each walk over the slots fetches boxes.
constexpr uint32_t fetch_ahead = 16;
constexpr uint32_t fetch_stage = 8;

void link_neighbours() {
    // Boxes created here are appended to the slots and not visited.
    const std::vector<Box*>& slots = universe.list_slots;
    for (size_t i = slots.size(); i-- > 0;) {
        if (i >= fetch_ahead && slots[i - fetch_ahead] != nullptr) __builtin_prefetch(slots[i - fetch_ahead]);
        Box* p = slots[i];
        if (p != nullptr && (p->live_lo | p->live_hi) != 0) ensure_neighbours(p);
    }
}

// The new cells of every box, by slot. After the first pass every box
// whose cells touch a box B is linked to it, and a corner box through B's
// upper or lower neighbour; a box that is not linked has no cell that
// touches B, so it counts as empty.
std::vector<BoxCells> new_cells;

void work_out_new_cells(const RuleForm& rule) {
    const std::vector<Box*>& slots = universe.list_slots;
    new_cells.resize(slots.size());
    Neighbourhoods block{};
    uint32_t block_slots[kernel_lanes];
    BoxCells results[kernel_lanes];
    int lanes = 0;
    auto run_block = [&] {
        run_kernel(block, results, rule);
        for (int k = 0; k < lanes; k++) new_cells[block_slots[k]] = results[k];
        lanes = 0;
    };
    const size_t n = slots.size();
    // Fetched in three waves: the box, then the boxes its links point to,
    // then the corner boxes their links point to.
    for (size_t i = 0; i < n; i++) {
        if (i + 3 * fetch_stage < n && slots[i + 3 * fetch_stage] != nullptr)
            __builtin_prefetch(slots[i + 3 * fetch_stage]);
        if (i + 2 * fetch_stage < n) {
            if (const Box* ahead = slots[i + 2 * fetch_stage]) {
                __builtin_prefetch(ahead->up);
                __builtin_prefetch(ahead->down);
                __builtin_prefetch(ahead->left);
                __builtin_prefetch(ahead->right);
            }
        }
        if (i + fetch_stage < n) {
            if (const Box* ahead = slots[i + fetch_stage]) {
                if (const Box* u = ahead->up) {
                    __builtin_prefetch(u->left);
                    __builtin_prefetch(u->right);
                }
                if (const Box* d = ahead->down) {
                    __builtin_prefetch(d->left);
                    __builtin_prefetch(d->right);
                }
            }
        }
        const Box* b = slots[i];
        if (b == nullptr) continue;
        const Box* u = b->up;
        const Box* d = b->down;
        block.centre[lanes] = cells_of(b);
        block.up[lanes] = cells_or_none(u);
        block.down[lanes] = cells_or_none(d);
        block.left[lanes] = cells_or_none(b->left);
        block.right[lanes] = cells_or_none(b->right);
        block.up_left[lanes] = u != nullptr ? cells_or_none(u->left) : 0;
        block.up_right[lanes] = u != nullptr ? cells_or_none(u->right) : 0;
        block.down_left[lanes] = d != nullptr ? cells_or_none(d->left) : 0;
        block.down_right[lanes] = d != nullptr ? cells_or_none(d->right) : 0;
        block_slots[lanes++] = static_cast<uint32_t>(i);
        if (lanes == kernel_lanes) run_block();
    }
    if (lanes != 0) {
        // The unused lanes still hold earlier boxes; their results are dropped.
        run_block();
    }
}

// The second pass, in list order: previous states, new cells, the counts
// asked for, idle counts, and the boxes empty for too long freed.
void store_new_cells() {
    const bool count_changes = show_change_count != 0;
    const bool count_cells = show_cell_count != 0 || period_length != 0;
    const uint32_t lifetime = universe.box_lifetime;
    const std::vector<Box*>& slots = universe.list_slots;
    for (size_t i = slots.size(); i-- > 0;) {
        if (i >= fetch_ahead && slots[i - fetch_ahead] != nullptr) __builtin_prefetch(slots[i - fetch_ahead]);
        Box* b = slots[i];
        if (b == nullptr) continue;
        const BoxCells old = cells_of(b);
        const BoxCells next = new_cells[i];
        b->prev_lo = b->live_lo;
        b->prev_hi = b->live_hi;
        b->live_lo = static_cast<uint32_t>(next);
        b->live_hi = static_cast<uint32_t>(next >> 32);
        if (count_changes) universe.change_count += __builtin_popcountll(next ^ old);
        if (count_cells) universe.cell_count += __builtin_popcountll(next);
        if (next != 0)
            b->idle_generations = 0;
        else if (++b->idle_generations > lifetime)
            free_box(b);
    }
}

// The rule's form, compiled again whenever the masks change.
uint32_t form_survival = 0;
uint32_t form_birth = 0;
bool form_compiled = false;
RuleForm form;

const RuleForm& current_rule_form() {
    if (!form_compiled || form_survival != survival_mask || form_birth != birth_mask) {
        form = compile_rule_form(survival_mask, birth_mask);
        form_survival = survival_mask;
        form_birth = birth_mask;
        form_compiled = true;
    }
    return form;
}

}  // namespace

void next_generation() {
    universe.cell_count = 0;
    universe.change_count = 0;
    universe.generation++;
    link_neighbours();
    work_out_new_cells(current_rule_form());
    store_new_cells();
    compact_list_slots();
}
