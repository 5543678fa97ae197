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

// The step's own copy of the store, made before the first pass: every
// box's cells and links in two dense arrays, entry 1 + slot for a box, with
// entry 0 standing for every missing box (no cells, links to itself). The
// first pass reads the links there and writes every link it sets to both;
// the boxes it creates get entries at the end. Freed places count as
// missing boxes.
struct EntryLinks {
    uint32_t up, down, left, right;  // entries; 0: no box
};
constexpr uint32_t missing_entry = 0;
std::vector<BoxCells> entry_cells;
std::vector<EntryLinks> entry_links;

inline uint32_t entry_of(BoxLink link) { return link + 1; }  // no_link + 1 is 0

inline BoxCells cells_of(const Box* b) { return b->live_lo | static_cast<BoxCells>(b->live_hi) << 32; }

// How far ahead of its work each walk over the slots fetches boxes.
constexpr uint32_t fetch_ahead = 16;

void copy_cells_and_links() {
    const std::vector<Box*>& slots = universe.list_slots;
    const uint32_t n = static_cast<uint32_t>(slots.size());
    entry_cells.resize(n + 1);
    entry_links.resize(n + 1);
    // Memory kept from a much larger universe goes back.
    if (entry_cells.capacity() > 4 * entry_cells.size() + 4096) {
        entry_cells.shrink_to_fit();
        entry_links.shrink_to_fit();
    }
    entry_cells[missing_entry] = 0;
    entry_links[missing_entry] = {missing_entry, missing_entry, missing_entry, missing_entry};
    for (uint32_t i = 0; i < n; i++) {
        if (i + fetch_ahead < n && slots[i + fetch_ahead] != nullptr) __builtin_prefetch(slots[i + fetch_ahead]);
        const Box* b = slots[i];
        if (b == nullptr) {
            entry_cells[i + 1] = 0;
            entry_links[i + 1] = {missing_entry, missing_entry, missing_entry, missing_entry};
        } else {
            entry_cells[i + 1] = cells_of(b);
            entry_links[i + 1] = {entry_of(b->up), entry_of(b->down), entry_of(b->left), entry_of(b->right)};
        }
    }
}

// The box `dx`, `dy` boxes from the box in `entry` (one step up, down, left
// or right) found through the links of the boxes beside both, or 0: the
// box above is the right neighbour of the box above the left neighbour, and
// so on.
uint32_t entry_around(uint32_t entry, int dx, int dy) {
    const EntryLinks* links = entry_links.data();
    const EntryLinks& p = links[entry];
    uint32_t found = missing_entry;
    if (dy < 0) {
        found = links[links[p.left].up].right;
        if (found == missing_entry) found = links[links[p.right].up].left;
    } else if (dy > 0) {
        found = links[links[p.left].down].right;
        if (found == missing_entry) found = links[links[p.right].down].left;
    } else if (dx < 0) {
        found = links[links[p.up].left].down;
        if (found == missing_entry) found = links[links[p.down].left].up;
    } else {
        found = links[links[p.up].right].down;
        if (found == missing_entry) found = links[links[p.down].right].up;
    }
    return found;
}

// The box `dx`, `dy` boxes from the box in `entry`, created when missing,
// with the entry it has in the step's copy (a new box gets a new one).
// Through the links of the boxes around when they lead there, else through
// the hash table: the same box either way, since one origin has one box.
uint32_t neighbour_entry(uint32_t entry, int dx, int dy) {
    const uint32_t around = entry_around(entry, dx, dy);
    if (around != missing_entry) return around;
    const Box* p = universe.list_slots[entry - 1];
    const Box* n = find_or_create_box(p->x + static_cast<WorldCoord>(8 * dx), p->y + static_cast<WorldCoord>(8 * dy));
    if (n->list_slot + 1 >= entry_cells.size()) {
        entry_cells.push_back(0);
        entry_links.push_back({missing_entry, missing_entry, missing_entry, missing_entry});
    }
    return n->list_slot + 1;
}

// One of the four ways a link goes, with the link that comes back.
struct Direction {
    int dx, dy;
    uint32_t EntryLinks::*entry_to;
    uint32_t EntryLinks::*entry_back;
    BoxLink Box::*box_to;
    BoxLink Box::*box_back;
};
constexpr Direction up_side{0, -1, &EntryLinks::up, &EntryLinks::down, &Box::up, &Box::down};
constexpr Direction down_side{0, 1, &EntryLinks::down, &EntryLinks::up, &Box::down, &Box::up};
constexpr Direction left_side{-1, 0, &EntryLinks::left, &EntryLinks::right, &Box::left, &Box::right};
constexpr Direction right_side{1, 0, &EntryLinks::right, &EntryLinks::left, &Box::right, &Box::left};

// Creating or looking up a neighbour is rare next to finding it linked, so
// this path stays out of the loop. It links the pair both ways, in the boxes
// and in the copy.
[[gnu::noinline]] void link_towards(uint32_t p, const Direction& d) {
    const uint32_t n = neighbour_entry(p, d.dx, d.dy);
    entry_links[n].*d.entry_back = p;
    entry_links[p].*d.entry_to = n;
    universe.list_slots[n - 1]->*d.box_back = p - 1;
    universe.list_slots[p - 1]->*d.box_to = n - 1;
}

// Column `c` of a box's rows as a byte, bit r = row r: the multiplication
// gathers bit 8r + c into the top byte without carries.
inline uint32_t column_byte(BoxCells cells, int c) {
    return static_cast<uint32_t>((((cells >> c) & 0x0101010101010101ull) * 0x0102040810204080ull) >> 56);
}

// The first pass: every box with live cells makes sure of the boxes its
// edge and corner cells touch, and links them, creating them in the order
// up, down, left, up-left, down-left, right, up-right, down-right, which
// decides the order of the box list. Links come in pairs, so a link that is
// set already has its partner; what is missing is created or looked up.
inline void ensure_neighbours(uint32_t p, BoxCells cells) {
    if ((cells & 0xFF) != 0 && entry_links[p].up == missing_entry) link_towards(p, up_side);
    if ((cells >> 56) != 0 && entry_links[p].down == missing_entry) link_towards(p, down_side);
    const uint32_t left_column = column_byte(cells, 0);
    if (left_column != 0) {
        if (entry_links[p].left == missing_entry) link_towards(p, left_side);
        const uint32_t l = entry_links[p].left;
        if ((left_column & 0x01) && entry_links[l].up == missing_entry) link_towards(l, up_side);
        if ((left_column & 0x80) && entry_links[l].down == missing_entry) link_towards(l, down_side);
    }
    const uint32_t right_column = column_byte(cells, 7);
    if (right_column != 0) {
        if (entry_links[p].right == missing_entry) link_towards(p, right_side);
        const uint32_t r = entry_links[p].right;
        if ((right_column & 0x01) && entry_links[r].up == missing_entry) link_towards(r, up_side);
        if ((right_column & 0x80) && entry_links[r].down == missing_entry) link_towards(r, down_side);
    }
}

void link_neighbours() {
    // Boxes created here get entries past these and are not visited.
    for (uint32_t p = static_cast<uint32_t>(universe.list_slots.size()); p > 0; p--) {
        const BoxCells cells = entry_cells[p];
        if (cells != 0) ensure_neighbours(p, cells);
    }
}

// The bookkeeping of a box given its new cells: previous state, the
// counts asked for, idle count, and the box freed when empty too long.
struct Books {
    bool count_changes;
    bool count_cells;
    uint32_t lifetime;
};

// A box whose cells stay as they were, and were so the step before, is not
// written at all.
inline void store_new_cells(Box* b, BoxCells old, BoxCells next, const Books& books) {
    const BoxCells prev = b->prev_lo | static_cast<BoxCells>(b->prev_hi) << 32;
    if (next != old || prev != old) {
        b->prev_lo = b->live_lo;
        b->prev_hi = b->live_hi;
        b->live_lo = static_cast<uint32_t>(next);
        b->live_hi = static_cast<uint32_t>(next >> 32);
    }
    if (books.count_changes) universe.change_count += __builtin_popcountll(next ^ old);
    if (books.count_cells) universe.cell_count += __builtin_popcountll(next);
    if (next != 0) {
        if (b->idle_generations != 0) b->idle_generations = 0;
    } else if (++b->idle_generations > books.lifetime) {
        free_box(b);
    }
}

// The second pass: the new cells of every box from the copy, kernel_lanes
// boxes at a time, each stored as soon as it is known. After the first pass
// every box whose cells touch a box B is linked to it, and a corner box to
// B's upper or lower neighbour; a box not linked so has no cell that touches
// B. The neighbours' cells come from the copy, so storing (and freeing) a
// box does not disturb the boxes after it; the order in which boxes are
// freed is not seen by anything.
void step_boxes(const RuleForm& rule) {
    const Books books{show_change_count != 0, show_cell_count != 0 || period_length != 0, universe.box_lifetime};
    const uint32_t n = static_cast<uint32_t>(universe.list_slots.size());
    const BoxCells* cells = entry_cells.data();
    const EntryLinks* links = entry_links.data();
    Neighbourhoods block;
    BoxCells results[kernel_lanes];
    for (uint32_t first = 0; first < n; first += kernel_lanes) {
        for (uint32_t k = 0; k < static_cast<uint32_t>(kernel_lanes); k++) {
            const uint32_t i = first + k < n ? first + k + 1 : missing_entry;
            const EntryLinks& a = links[i];
            const EntryLinks& above = links[a.up];
            const EntryLinks& below = links[a.down];
            block.centre[k] = cells[i];
            block.up[k] = cells[a.up];
            block.down[k] = cells[a.down];
            block.left[k] = cells[a.left];
            block.right[k] = cells[a.right];
            block.up_left[k] = cells[above.left];
            block.up_right[k] = cells[above.right];
            block.down_left[k] = cells[below.left];
            block.down_right[k] = cells[below.right];
        }
        run_kernel(block, results, rule);
        const uint32_t end = first + kernel_lanes < n ? first + kernel_lanes : n;
        for (uint32_t i = first; i < end; i++) {
            if (i + fetch_ahead < n && universe.list_slots[i + fetch_ahead] != nullptr)
                __builtin_prefetch(universe.list_slots[i + fetch_ahead]);
            if (Box* b = universe.list_slots[i]) store_new_cells(b, cells[i + 1], results[i - first], books);
        }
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
    copy_cells_and_links();
    link_neighbours();
    step_boxes(current_rule_form());
    compact_list_slots();
}
