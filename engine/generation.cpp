#include "engine/generation.h"

#include <cstring>
#include <vector>

#include "engine/period_trace.h"
#include "engine/rules.h"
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

// One neighbour in the count word of column 7 (left neighbour's side) or of
// column 0 (right neighbour's side).
constexpr uint32_t column7_one = 0x10000000;
constexpr uint32_t column0_one = 0x00000001;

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
inline Box* corner_up(Box* side) {
    if (side->up == nullptr) side->up = find_or_create_box(side->x, side->y - 8);
    side->up->down = side;
    return side->up;
}

inline Box* corner_down(Box* side) {
    if (side->down == nullptr) side->down = find_or_create_box(side->x, side->y + 8);
    side->down->up = side;
    return side->down;
}

// Count words are read and written four at a time, at the same two places
// of a box (words 0-3 and 4-7): a narrower store followed by a wider load of
// the same words would make the load wait until the store has left the core.
typedef uint32_t Words4 __attribute__((vector_size(16)));

inline Words4 load_words(const uint32_t* words) {
    Words4 v;
    std::memcpy(&v, words, sizeof v);
    return v;
}

inline void add_words(uint32_t* words, Words4 v) {
    const Words4 sum = load_words(words) + v;
    std::memcpy(words, &sum, sizeof sum);
}

// The count words an edge column gives to the side neighbour, in nibble 0
// (column 0 of a right neighbour): word w counts the live edge cells beside
// row w, nibble w of the column's triple count. A left neighbour takes the
// same words moved to nibble 7.
struct EdgeCounts {
    uint32_t words[256][8];
};

constexpr EdgeCounts make_edge_counts() {
    EdgeCounts edges{};
    for (uint32_t column = 0; column < 256; column++)
        for (int w = 0; w < 8; w++) edges.words[column][w] = (count_tables.triple_counts[column] >> (4 * w)) & 15;
    return edges;
}

constexpr EdgeCounts edge_counts = make_edge_counts();

// The counts one box with live cells gives to itself and its neighbours.
// The box creations keep the order up, down, left, up-left, down-left, right,
// up-right, down-right: it decides the order of the box list.
// Inlined into each of its loops: a call per box costs more than the body saves.
[[gnu::always_inline]] inline void count_box(Box* p) {
    const uint32_t lo = p->live_lo;
    const uint32_t hi = p->live_hi;
    const uint32_t* triple = count_tables.triple_counts;
    const uint32_t* pair = count_tables.pair_counts;

    const uint32_t r0 = lo & 0xFF, r1 = (lo >> 8) & 0xFF, r2 = (lo >> 16) & 0xFF, r3 = lo >> 24;
    const uint32_t r4 = hi & 0xFF, r5 = (hi >> 8) & 0xFF, r6 = (hi >> 16) & 0xFF, r7 = hi >> 24;
    const uint32_t t0 = triple[r0], t1 = triple[r1], t2 = triple[r2], t3 = triple[r3];
    const uint32_t t4 = triple[r4], t5 = triple[r5], t6 = triple[r6], t7 = triple[r7];

    if (r0 != 0) {
        if (p->up == nullptr) p->up = create_up(p);
        add_words(p->up->count + 4, Words4{0, 0, 0, t0});
    }
    if (r7 != 0) {
        if (p->down == nullptr) p->down = create_down(p);
        add_words(p->down->count, Words4{t7, 0, 0, 0});
    }

    const uint32_t left_column = column_nibble(lo, 0) | column_nibble(hi, 0) << 4;
    if (left_column != 0) {
        if (p->left == nullptr) p->left = create_left(p);
        Box* l = p->left;
        if (left_column & 0x01) add_words(corner_up(l)->count + 4, Words4{0, 0, 0, column7_one});
        if (left_column & 0x80) add_words(corner_down(l)->count, Words4{column7_one, 0, 0, 0});
        const uint32_t* edge = edge_counts.words[left_column];
        add_words(l->count, load_words(edge) << 28);
        add_words(l->count + 4, load_words(edge + 4) << 28);
    }
    const uint32_t right_column = column_nibble(lo, 7) | column_nibble(hi, 7) << 4;
    if (right_column != 0) {
        if (p->right == nullptr) p->right = create_right(p);
        Box* r = p->right;
        if (right_column & 0x01) add_words(corner_up(r)->count + 4, Words4{0, 0, 0, column0_one});
        if (right_column & 0x80) add_words(corner_down(r)->count, Words4{column0_one, 0, 0, 0});
        const uint32_t* edge = edge_counts.words[right_column];
        add_words(r->count, load_words(edge));
        add_words(r->count + 4, load_words(edge + 4));
    }

    // Empty rows read entry 0 of both tables, so every word is summed
    // without branches.
    add_words(p->count, Words4{pair[r0] + t1, t0 + pair[r1] + t2, t1 + pair[r2] + t3, t2 + pair[r3] + t4});
    add_words(p->count + 4, Words4{t3 + pair[r4] + t5, t4 + pair[r5] + t6, t5 + pair[r6] + t7, t6 + pair[r7]});
}

// The walk of the box list waits on memory, one box after the other. The
// first pass therefore follows the list a few boxes in front of its work,
// writing the boxes down and fetching them, and fetches the box above each
// (the one it adds row-0 counts to, which lies far ahead in the list) before
// the work reaches it. The second pass's list is the boxes the first pass
// created followed by exactly the boxes it wrote down, in the same order, so
// it walks that array and fetches well ahead. The array is kept as long as
// the boxes ever allocated, so it grows only when the store does.
constexpr uint32_t walk_ahead = 8;

std::vector<Box*> met_boxes;  // the first pass's walk
uint32_t met_count = 0;

// The third line, the step's record of the box, only when records are kept.
template <bool with_record>
inline void prefetch_box(const Box* box) {
    __builtin_prefetch(box);
    __builtin_prefetch(reinterpret_cast<const char*>(box) + 64);
    if (with_record) __builtin_prefetch(reinterpret_cast<const char*>(box) + 128);
}

// Walks the list as the first pass does and calls `visit` on every box the
// pass meets, in list order; boxes the visits create are not met.
template <bool with_record, typename Visit>
inline void walk_met_boxes(Visit visit) {
    if (met_boxes.size() < boxes_allocated() + walk_ahead)
        met_boxes.resize(boxes_allocated() + walk_ahead + boxes_allocated() / 2);
    Box** met = met_boxes.data();
    uint32_t found = 0;
    Box* ahead = universe.live_boxes;
    while (ahead != nullptr && found < walk_ahead) {
        prefetch_box<with_record>(ahead);
        met[found++] = ahead;
        ahead = ahead->list_next;
    }
    for (uint32_t n = 0; n < found; n++) {
        if (ahead != nullptr) {
            prefetch_box<with_record>(ahead);
            met[found++] = ahead;
            ahead = ahead->list_next;
        }
        if (n + walk_ahead / 2 < found) {
            const Box* above = met[n + walk_ahead / 2]->up;
            if (above != nullptr) __builtin_prefetch(above);
        }
        visit(met[n]);
    }
    met_count = found;
}

template <bool with_record>
void count_neighbours() {
    walk_met_boxes<with_record>([](Box* p) __attribute__((always_inline)) {
        if ((p->live_lo | p->live_hi) != 0) count_box(p);
    });
}

// The boxes a box with live cells makes sure of, in the order and with the
// links count_box leaves, without adding counts: a box whose neighbours need
// none of its counts still creates what the first pass would create.
inline void ensure_neighbours(Box* p) {
    const uint32_t lo = p->live_lo;
    const uint32_t hi = p->live_hi;
    if ((lo & 0xFF) != 0 && p->up == nullptr) p->up = create_up(p);
    if ((hi >> 24) != 0 && p->down == nullptr) p->down = create_down(p);
    const uint32_t left_column = column_nibble(lo, 0) | column_nibble(hi, 0) << 4;
    if (left_column != 0) {
        if (p->left == nullptr) p->left = create_left(p);
        if (left_column & 0x01) corner_up(p->left);
        if (left_column & 0x80) corner_down(p->left);
    }
    const uint32_t right_column = column_nibble(lo, 7) | column_nibble(hi, 7) << 4;
    if (right_column != 0) {
        if (p->right == nullptr) p->right = create_right(p);
        if (right_column & 0x01) corner_up(p->right);
        if (right_column & 0x80) corner_down(p->right);
    }
}

// New states of four rows from their count words and old states, one table
// read per half-row; the eight indices are formed four at a time. A
// half-row whose four counts are all 0 becomes dead whatever the table says;
// when the rule has no births or survivals on 0 the table already says so
// and the mask is left out.
template <bool mask_zero_counts>
inline uint32_t next_four_rows(const uint32_t* count, uint32_t old) {
    const Words4 words = load_words(count);
    const Words4 rows = Words4{old, old >> 8, old >> 16, old >> 24} & 0xFF;
    const Words4 left = ((words << 4) & 0xFFFF0) | (rows & 15);
    const Words4 right = ((words >> 12) & 0xFFFF0) | (rows >> 4);
    uint32_t result = 0;
    for (int r = 0; r < 4; r++) {
        uint32_t l = rule_table[left[r]];
        uint32_t h = rule_table[right[r]];
        if (mask_zero_counts) {
            l &= -static_cast<uint32_t>((words[r] & 0xFFFF) != 0);
            h &= -static_cast<uint32_t>((words[r] >> 16) != 0);
        }
        result |= (l | h << 4) << (8 * r);
    }
    return result;
}

// ---------------------------------------------------------------------------
// Skipping what is known. A box's next state is a function of the rule and
// of its own cells and the cells of its neighbours that touch it (a missing
// box holding no cells). So when none of these differs from two steps back,
// the box takes the cells the last step started from (a still box keeps its
// cells, a period-2 box flips back). Only the other boxes are worked out,
// each by gathering its neighbours' edges; everything else the passes do
// (box creation, links, previous states, idle counts, freeing, cell and
// change counts) still happens box by box in list order.
//
// Box::history bits.
constexpr uint32_t worked_out = 1;  // this step: next_lo/next_hi hold the result
// Something other than the step touched the box or its surroundings since
// the step last ran on it (cells set or cleared, a neighbour with a recent
// past vanished): its record says nothing until two steps have run.
constexpr uint32_t disturbed = 2;

// A box's record holds while its rule_epoch is the current one. The epoch
// moves on when a step runs under another rule than the one before, and at
// every step that keeps no records.
uint32_t current_epoch = 0;
uint32_t epoch_survival = 0;
uint32_t epoch_birth = 0;

void new_epoch() {
    if (++current_epoch == 0) current_epoch = 1;
}

void follow_rule() {
    if (current_epoch != 0 && epoch_survival == survival_mask && epoch_birth == birth_mask) return;
    epoch_survival = survival_mask;
    epoch_birth = birth_mask;
    new_epoch();
}

// How the next step runs. Keeping the records costs a cache line per box
// and step, and a worked-out box costs several times what counting it does
// (its neighbours are read one by one), so skipping wins only while a fifth
// of the boxes or fewer differ from two steps back. While many more change,
// the step runs plainly and keeps no records, and every 128 steps keeps them
// for a few steps to see whether things have calmed down. Whichever way a
// step runs, its results are the same.
enum class StepWay { Plain, Keeping, Skipping };
StepWay next_way = StepWay::Plain;
uint32_t plain_steps = 0;    // plain steps since records were last kept
uint32_t keeping_steps = 0;  // steps in a row that kept records
constexpr uint32_t plain_steps_between_looks = 128;
constexpr double skip_changed_share = 0.2;
constexpr double plain_changed_share = 0.3;

inline bool few_marks(uint64_t marks) { return marks < skip_changed_share * universe.box_count; }

// The way of the step after one that kept records and left `marks` boxes
// differing from two steps back. The first step that keeps records finds
// none to compare with, so it decides nothing.
void choose_next_way(uint64_t marks) {
    keeping_steps++;
    plain_steps = 0;
    if (keeping_steps < 2)
        next_way = StepWay::Keeping;
    else if (few_marks(marks))
        next_way = StepWay::Skipping;
    else if (marks > plain_changed_share * universe.box_count)
        next_way = StepWay::Plain;
    else
        next_way = StepWay::Keeping;
}

// The box at (dx, dy) boxes from b, dx and dy in -1 .. 1, through the links
// where they are set; the links themselves stay as they are.
Box* box_beside(Box* b, int dx, int dy) {
    const WorldCoord x = b->x + static_cast<WorldCoord>(8 * dx);
    const WorldCoord y = b->y + static_cast<WorldCoord>(8 * dy);
    Box* side = dx < 0 ? b->left : dx > 0 ? b->right : b;
    Box* level = dy < 0 ? b->up : dy > 0 ? b->down : b;
    if (dy == 0) return side != nullptr ? side : find_box(x, y);
    if (dx == 0) return level != nullptr ? level : find_box(x, y);
    if (level != nullptr) {
        Box* corner = dx < 0 ? level->left : level->right;
        if (corner != nullptr) return corner;
    }
    if (side != nullptr) {
        Box* corner = dy < 0 ? side->up : side->down;
        if (corner != nullptr) return corner;
    }
    return find_box(x, y);
}

// The box at (dx, dy) boxes from b through the links alone, or null. After
// the survey that is every neighbour whose cells touch b: a box with live
// cells on an edge or corner links the boxes there, in pairs, and through
// them the corner box.
inline Box* linked_beside(const Box* b, int dx, int dy) {
    const Box* level = dy < 0 ? b->up : b->down;
    if (level == nullptr) return nullptr;
    return dx < 0 ? level->left : level->right;
}

// The new cells of b from its own cells and its neighbours' edges: the same
// counts the first pass would give it, gathered instead of spread.
template <bool mask_zero_counts>
void work_out(Box* b) {
    const uint32_t* triple = count_tables.triple_counts;
    const uint32_t* pair = count_tables.pair_counts;
    const uint32_t lo = b->live_lo;
    const uint32_t hi = b->live_hi;
    const uint32_t r0 = lo & 0xFF, r1 = (lo >> 8) & 0xFF, r2 = (lo >> 16) & 0xFF, r3 = lo >> 24;
    const uint32_t r4 = hi & 0xFF, r5 = (hi >> 8) & 0xFF, r6 = (hi >> 16) & 0xFF, r7 = hi >> 24;
    const uint32_t t0 = triple[r0], t1 = triple[r1], t2 = triple[r2], t3 = triple[r3];
    const uint32_t t4 = triple[r4], t5 = triple[r5], t6 = triple[r6], t7 = triple[r7];
    Words4 top{pair[r0] + t1, t0 + pair[r1] + t2, t1 + pair[r2] + t3, t2 + pair[r3] + t4};
    Words4 bottom{t3 + pair[r4] + t5, t4 + pair[r5] + t6, t5 + pair[r6] + t7, t6 + pair[r7]};
    if (const Box* u = b->up) top[0] += triple[u->live_hi >> 24];
    if (const Box* d = b->down) bottom[3] += triple[d->live_lo & 0xFF];
    if (const Box* l = b->left) {
        const uint32_t* edge = edge_counts.words[column_nibble(l->live_lo, 7) | column_nibble(l->live_hi, 7) << 4];
        top += load_words(edge);
        bottom += load_words(edge + 4);
    }
    if (const Box* r = b->right) {
        const uint32_t* edge = edge_counts.words[column_nibble(r->live_lo, 0) | column_nibble(r->live_hi, 0) << 4];
        top += load_words(edge) << 28;
        bottom += load_words(edge + 4) << 28;
    }
    if (const Box* c = linked_beside(b, -1, -1)) top[0] += (c->live_hi >> 31) * column0_one;
    if (const Box* c = linked_beside(b, 1, -1)) top[0] += ((c->live_hi >> 24) & 1) * column7_one;
    if (const Box* c = linked_beside(b, -1, 1)) bottom[3] += ((c->live_lo >> 7) & 1) * column0_one;
    if (const Box* c = linked_beside(b, 1, 1)) bottom[3] += (c->live_lo & 1) * column7_one;
    uint32_t words[8];
    std::memcpy(words, &top, sizeof top);
    std::memcpy(words + 4, &bottom, sizeof bottom);
    b->next_lo = next_four_rows<mask_zero_counts>(words, lo);
    b->next_hi = next_four_rows<mask_zero_counts>(words + 4, hi);
    b->history |= worked_out;
}

// Whether the step's record of the box still describes it: kept by the
// last step on it under the same rule, cells as that step left them,
// nothing disturbed around it.
inline bool record_holds(const Box* b) {
    return b->rule_epoch == current_epoch && b->live_lo == b->seen_lo && b->live_hi == b->seen_hi &&
           (b->history & disturbed) == 0;
}

std::vector<Box*> changed_boxes;  // this step's boxes with cells that differ from two steps back
std::vector<Box*> boxes_to_work_out;

inline void keep_room(std::vector<Box*>& boxes) {
    if (boxes.capacity() < boxes_allocated()) boxes.reserve(boxes_allocated() + boxes_allocated() / 2);
    boxes.clear();
}

// The first pass when skipping: creates and links what the first pass would,
// and notes the boxes whose change reaches their neighbours.
void survey_boxes() {
    keep_room(changed_boxes);
    walk_met_boxes<true>([](Box* p) __attribute__((always_inline)) {
        if (!record_holds(p)) {
            p->history |= disturbed;
            p->diff_lo = p->diff_hi = ~0u;
        }
        if ((p->diff_lo | p->diff_hi) != 0) changed_boxes.push_back(p);
        if ((p->live_lo | p->live_hi) != 0) ensure_neighbours(p);
    });
}

inline void mark_to_work_out(Box* n) {
    if (n == nullptr || (n->history & worked_out) != 0) return;
    n->history |= worked_out;
    boxes_to_work_out.push_back(n);
}

// Every changed box is worked out, and so is each neighbour its changed
// cells touch: the edge row or column facing it, or the corner cell.
void mark_around_changes() {
    for (Box* b : changed_boxes) {
        const uint32_t lo = b->diff_lo;
        const uint32_t hi = b->diff_hi;
        const uint32_t left = (lo | hi) & 0x01010101u;
        const uint32_t right = (lo | hi) & 0x80808080u;
        mark_to_work_out(b);
        if (lo & 0xFF) mark_to_work_out(box_beside(b, 0, -1));
        if (hi >> 24) mark_to_work_out(box_beside(b, 0, 1));
        if (left) mark_to_work_out(box_beside(b, -1, 0));
        if (right) mark_to_work_out(box_beside(b, 1, 0));
        if (lo & 0x01) mark_to_work_out(box_beside(b, -1, -1));
        if (lo & 0x80) mark_to_work_out(box_beside(b, 1, -1));
        if (hi & 0x01000000u) mark_to_work_out(box_beside(b, -1, 1));
        if (hi & 0x80000000u) mark_to_work_out(box_beside(b, 1, 1));
    }
}

// Boxes that vanished this step while their recent past held cells, or
// while disturbed: their neighbours' records no longer say what changed.
struct Vanished {
    WorldCoord x, y;
};
std::vector<Vanished> vanished;

// Boxes the second pass left with cells that differ from two steps back.
uint32_t changed_marks = 0;

// The second pass's bookkeeping for one box, whichever way its new cells
// were found.
// A box the first pass of this very step created has the all-zero record of
// a missing box, no cells now or before, which is true of it: the cells of a
// missing box are dead under any rule, since all their counts are 0.
inline void finish_box(Box* b, uint32_t lo, uint32_t hi, bool count_changes, bool count_cells,
                       uint32_t lifetime, bool created_now) {
    const uint32_t old_lo = b->live_lo;
    const uint32_t old_hi = b->live_hi;
    const bool upset = !created_now && !record_holds(b);
    const bool recent_cells = upset || (old_lo | old_hi | b->back_lo | b->back_hi) != 0;
    b->prev_lo = old_lo;
    b->prev_hi = old_hi;
    b->live_lo = lo;
    b->live_hi = hi;
    b->diff_lo = upset ? ~0u : lo ^ b->back_lo;
    b->diff_hi = upset ? ~0u : hi ^ b->back_hi;
    b->back_lo = old_lo;
    b->back_hi = old_hi;
    b->seen_lo = lo;
    b->seen_hi = hi;
    b->rule_epoch = current_epoch;
    b->history = 0;
    changed_marks += (b->diff_lo | b->diff_hi) != 0;
    if (count_changes)
        universe.change_count += __builtin_popcount(lo ^ old_lo) + __builtin_popcount(hi ^ old_hi);
    if (count_cells) universe.cell_count += __builtin_popcount(lo) + __builtin_popcount(hi);
    if ((lo | hi) != 0) {
        b->idle_generations = 0;
    } else if (++b->idle_generations > lifetime) {
        if (recent_cells) vanished.push_back({b->x, b->y});
        free_box(b);
    }
}

// New cells of a box from its counts, which are zeroed.
template <bool mask_zero_counts>
inline void cells_from_counts(Box* b, uint32_t& lo, uint32_t& hi) {
    uint32_t* count = b->count;
    lo = 0;
    hi = 0;
    // A box without counts (an idle one) becomes empty without lookups.
    if ((count[0] | count[1] | count[2] | count[3] | count[4] | count[5] | count[6] | count[7]) != 0) {
        lo = next_four_rows<mask_zero_counts>(count, b->live_lo);
        hi = next_four_rows<mask_zero_counts>(count + 4, b->live_hi);
        std::memset(count, 0, 8 * sizeof *count);
    }
}

// The second pass on one box from its counts, keeping its record.
template <bool mask_zero_counts>
inline void step_box(Box* b, bool count_changes, bool count_cells, uint32_t lifetime, bool created_now) {
    uint32_t lo, hi;
    cells_from_counts<mask_zero_counts>(b, lo, hi);
    finish_box(b, lo, hi, count_changes, count_cells, lifetime, created_now);
}

// The second pass on one box when skipping: its counts are all zero.
inline void step_known_box(Box* b, bool count_changes, bool count_cells, uint32_t lifetime, bool created_now) {
    if (b->history & worked_out)
        finish_box(b, b->next_lo, b->next_hi, count_changes, count_cells, lifetime, created_now);
    else
        finish_box(b, b->back_lo, b->back_hi, count_changes, count_cells, lifetime, created_now);
}

// The second pass on one box from its counts, with no record.
template <bool mask_zero_counts>
inline void step_plain_box(Box* b, bool count_changes, bool count_cells, uint32_t lifetime) {
    const uint32_t old_lo = b->live_lo;
    const uint32_t old_hi = b->live_hi;
    uint32_t lo, hi;
    cells_from_counts<mask_zero_counts>(b, lo, hi);
    b->prev_lo = old_lo;
    b->prev_hi = old_hi;
    b->live_lo = lo;
    b->live_hi = hi;
    if (count_changes)
        universe.change_count += __builtin_popcount(lo ^ old_lo) + __builtin_popcount(hi ^ old_hi);
    if (count_cells) universe.cell_count += __builtin_popcount(lo) + __builtin_popcount(hi);
    if ((lo | hi) != 0) {
        b->idle_generations = 0;
    } else if (++b->idle_generations > lifetime) {
        free_box(b);
    }
}

// A vanished box's neighbours: their records are void until two steps
// have run, as if their cells had been touched.
void disturb_around_vanished() {
    for (const Vanished& v : vanished)
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++) {
                Box* n = find_box(v.x + static_cast<WorldCoord>(8 * dx), v.y + static_cast<WorldCoord>(8 * dy));
                if (n != nullptr) n->history |= disturbed;
            }
}

// Runs `step` on every box of the list: the boxes the first pass created,
// newest first, then the boxes it met.
// `step` takes the box and whether this step's first pass created it.
template <bool with_record, typename Step>
inline void second_pass(Step step) {
    Box* const first_met = met_count != 0 ? met_boxes[0] : nullptr;
    Box* next;
    for (Box* b = universe.live_boxes; b != first_met; b = next) {
        next = b->list_next;
        step(b, true);
    }
    for (uint32_t i = 0; i < met_count; i++) {
        if (i + walk_ahead < met_count) prefetch_box<with_record>(met_boxes[i + walk_ahead]);
        step(met_boxes[i], false);
    }
}

// The second pass keeping the records, and the choice of the next step.
template <typename Step>
inline void second_pass_keeping(Step step) {
    vanished.clear();
    changed_marks = 0;
    second_pass<true>(step);
    disturb_around_vanished();
    choose_next_way(changed_marks);
}

template <bool mask_zero_counts>
void keeping_step() {
    const bool count_changes = show_change_count != 0;
    const bool count_cells = show_cell_count != 0 || period_length != 0;
    const uint32_t lifetime = universe.box_lifetime;
    second_pass_keeping([&](Box* b, bool created_now) __attribute__((always_inline)) {
        step_box<mask_zero_counts>(b, count_changes, count_cells, lifetime, created_now);
    });
}

// The step as it was before any records: records left by earlier steps are
// void from here on.
template <bool mask_zero_counts>
void plain_step() {
    const bool count_changes = show_change_count != 0;
    const bool count_cells = show_cell_count != 0 || period_length != 0;
    const uint32_t lifetime = universe.box_lifetime;
    new_epoch();
    count_neighbours<false>();
    second_pass<false>([&](Box* b, bool) __attribute__((always_inline)) {
        step_plain_box<mask_zero_counts>(b, count_changes, count_cells, lifetime);
    });
    keeping_steps = 0;
    if (++plain_steps >= plain_steps_between_looks) next_way = StepWay::Keeping;
}

template <bool mask_zero_counts>
void skipping_step() {
    const bool count_changes = show_change_count != 0;
    const bool count_cells = show_cell_count != 0 || period_length != 0;
    const uint32_t lifetime = universe.box_lifetime;
    survey_boxes();
    if (!few_marks(changed_boxes.size())) {
        // Too many changes for skipping to pay: count as usual. The survey
        // already created and linked every neighbour count_box needs.
        for (uint32_t i = 0; i < met_count; i++) {
            Box* p = met_boxes[i];
            if ((p->live_lo | p->live_hi) != 0) count_box(p);
        }
        keeping_step<mask_zero_counts>();
        return;
    }
    keep_room(boxes_to_work_out);
    mark_around_changes();
    for (Box* b : boxes_to_work_out) work_out<mask_zero_counts>(b);
    second_pass_keeping([&](Box* b, bool created_now) __attribute__((always_inline)) {
        step_known_box(b, count_changes, count_cells, lifetime, created_now);
    });
}

// Whether the rule table gives life to a group of four cells with no
// neighbours (birth or survival on 0).
bool zero_counts_give_life() {
    for (uint32_t states = 0; states < 16; states++)
        if (rule_table[states] != 0) return true;
    return false;
}

template <bool mask_zero_counts>
void step() {
    switch (next_way) {
        case StepWay::Plain:
            plain_step<mask_zero_counts>();
            break;
        case StepWay::Keeping:
            count_neighbours<true>();
            keeping_step<mask_zero_counts>();
            break;
        case StepWay::Skipping:
            skipping_step<mask_zero_counts>();
            break;
    }
}

}  // namespace

void next_generation() {
    universe.cell_count = 0;
    universe.change_count = 0;
    universe.generation++;
    follow_rule();
    if (zero_counts_give_life())
        step<true>();
    else
        step<false>();
}
