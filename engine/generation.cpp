#include "engine/generation.h"

#include <algorithm>
#include <cstring>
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

// The box `dx`, `dy` boxes from the box in `entry` (one step up, down, left
// or right) found through the links of the boxes beside both, or
// missing_place: the box above is the right neighbour of the box above the
// left neighbour, and so on.
uint32_t entry_around(const PlaceLinks* links, uint32_t entry, int dx, int dy) {
    const PlaceLinks& p = links[entry];
    uint32_t found = missing_place;
    if (dy < 0) {
        found = links[links[p.left].up].right;
        if (found == missing_place) found = links[links[p.right].up].left;
    } else if (dy > 0) {
        found = links[links[p.left].down].right;
        if (found == missing_place) found = links[links[p.right].down].left;
    } else if (dx < 0) {
        found = links[links[p.up].left].down;
        if (found == missing_place) found = links[links[p.down].left].up;
    } else {
        found = links[links[p.up].right].down;
        if (found == missing_place) found = links[links[p.down].right].up;
    }
    return found;
}

// The origin of the box `dx`, `dy` boxes from one. The first pass carries
// the origins of the boxes it serves: read from the columns, they would cost
// a cache line for every creation.
inline Origin origin_beside(Origin origin, int dx, int dy) {
    const WorldCoord x = static_cast<WorldCoord>(origin) + static_cast<WorldCoord>(8 * dx);
    const WorldCoord y = static_cast<WorldCoord>(origin >> 32) + static_cast<WorldCoord>(8 * dy);
    return x | static_cast<Origin>(y) << 32;
}

// The entry of the box `dx`, `dy` boxes from the box in `entry` (whose
// origin is `origin`), created when missing. Through the links of the boxes
// around when they lead there, else through the hash table: the same box
// either way, since one origin has one box.
uint32_t neighbour_entry(uint32_t entry, Origin origin, int dx, int dy) {
    const uint32_t around = entry_around(universe.arrays->links.data(), entry, dx, dy);
    if (around != missing_place) return around;
    const Origin there = origin_beside(origin, dx, dy);
    return find_or_create_box(origin_x(there), origin_y(there)).place;
}

// One of the four ways a link goes.
struct Direction {
    int dx, dy;
};
constexpr Direction up_side{0, -1};
constexpr Direction down_side{0, 1};
constexpr Direction left_side{-1, 0};
constexpr Direction right_side{1, 0};

// Links the box in entry `p` (at `origin`) to its neighbour in direction
// `d`, which is looked up or created, both ways.
void link_towards(uint32_t p, Origin origin, const Direction& d) {
    const uint32_t n = neighbour_entry(p, origin, d.dx, d.dy);
    link_entries(*universe.arrays, p, n, d.dx, d.dy);  // creation may have moved its vectors
}

constexpr BoxCells top_left = 1ull;
constexpr BoxCells top_right = 1ull << 7;
constexpr BoxCells bottom_left = 1ull << 56;
constexpr BoxCells bottom_right = 1ull << 63;

// The first pass for one box: makes sure of the boxes its edge and corner
// cells touch, and links them, creating them in the order up, down, left,
// up-left, down-left, right, up-right, down-right, which decides the order
// of the box list. Links come in pairs, so a link that is set already has
// its partner; what is missing is created or looked up.
[[gnu::noinline]] void ensure_neighbours(uint32_t p, Origin origin, BoxCells cells) {
    const PlaceColumn<PlaceLinks>& links = universe.arrays->links;
    if ((cells & 0xFF) != 0 && links[p].up == missing_place) link_towards(p, origin, up_side);
    if ((cells >> 56) != 0 && links[p].down == missing_place) link_towards(p, origin, down_side);
    if ((cells & column_0) != 0) {
        if (links[p].left == missing_place) link_towards(p, origin, left_side);
        const uint32_t l = links[p].left;
        const Origin left_origin = origin_beside(origin, -1, 0);
        if ((cells & top_left) && links[l].up == missing_place) link_towards(l, left_origin, up_side);
        if ((cells & bottom_left) && links[l].down == missing_place) link_towards(l, left_origin, down_side);
    }
    if ((cells & column_7) != 0) {
        if (links[p].right == missing_place) link_towards(p, origin, right_side);
        const uint32_t r = links[p].right;
        const Origin right_origin = origin_beside(origin, 1, 0);
        if ((cells & top_right) && links[r].up == missing_place) link_towards(r, right_origin, up_side);
        if ((cells & bottom_right) && links[r].down == missing_place) link_towards(r, right_origin, down_side);
    }
}

inline bool lacks_links(const BoxArrays& a, uint32_t p, uint32_t touched) {
    return (touched & ~a.link_bits[p]) != 0;
}

// Eight bytes as one word.
inline uint64_t eight_bytes(const uint8_t* bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// A box that may lack a link: its entry, TouchBits and the links it lacked
// when noted, found by the scan; then its origin, cells and place in the
// list order, which the pass leaves as they are.
struct Lacking {
    Origin origin;
    BoxCells cells;
    uint32_t serial;
    uint32_t entry;
    uint8_t touched;
    uint8_t missing;
};
struct Change {
    uint32_t entry;
    uint32_t seen;
};

// The step's room, kept from one step to the next so that a step seldom
// allocates.
struct StepScratch {
    std::vector<uint32_t> noted;   // the places the first pass's scan noted
    std::vector<Lacking> lacking;  // the same with what serving them reads
    // The order the noted boxes are served in: ~serial << 32 | their index
    // in `lacking`, rising (so by falling serial).
    std::vector<uint64_t> serving_order;
    std::vector<uint64_t> sorting_room;
    std::vector<Lacking> serving;  // the noted boxes in serving order
    std::vector<uint32_t> doomed;  // places of the boxes to free once every box is worked out
    // Places whose new cells differ from those of two steps back, with the
    // TouchBits of the cells that differ: the next step works out the boxes
    // that see them.
    std::vector<Change> differing;
    // The same for a step that works out every place: bit k of word b for
    // place b * kernel_lanes + 1 + k.
    std::vector<uint32_t> differing_blocks;
    std::vector<uint32_t> listed;  // the worklist this step works through
};
StepScratch scratch;

// The word of a noted box in serving_order.
inline uint64_t serving_word(uint32_t serial, size_t index) { return static_cast<uint64_t>(~serial) << 32 | index; }

// The boxes a box lacking links may look up, as offsets in boxes, by
// TouchBits bit.
struct Offset {
    int dx, dy;
};
constexpr Offset touched_offsets[8] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};

// Starts fetching, in stage 0 or 1, what serving the box reads: its links
// and link bits and the chains of the boxes it lacks links to (see
// prefetch_chain).
void prefetch_links_of(const Lacking& box, int stage) {
    const BoxArrays& a = *universe.arrays;
    if (stage == 0) {
        __builtin_prefetch(&a.links[box.entry]);
        __builtin_prefetch(&a.link_bits[box.entry]);
    }
    const WorldCoord x = static_cast<WorldCoord>(box.origin), y = static_cast<WorldCoord>(box.origin >> 32);
    for (uint32_t missing = box.missing; missing != 0; missing &= missing - 1) {
        const Offset& o = touched_offsets[__builtin_ctz(missing)];
        prefetch_chain(x + static_cast<WorldCoord>(8 * o.dx), y + static_cast<WorldCoord>(8 * o.dy), stage);
    }
}

// Serves the boxes that lack a link in list order, newest first: after an
// edit or a load, when most of them do. Boxes created meanwhile are newer
// than those the walk started from, and are not served (they hold no cells,
// so they lack nothing where they are met). The places of a set made in
// order (a load, a soup) are in list order already, backwards: they are
// walked so, without a list of them.
void link_every_box_in_list_order() {
    auto serve = [](uint32_t p) {
        const BoxArrays& a = *universe.arrays;  // columns move when boxes are created
        if (a.holds_box(p) && lacks_links(a, p, a.touched[p])) ensure_neighbours(p, a.origins[p], a.cells[p]);
    };
    const BoxArrays& a = *universe.arrays;
    const uint32_t n = a.place_count();
    uint32_t last_serial = 0;
    bool rising = true;
    for (uint32_t p = 1; p < n && rising; p++) {
        if (!a.holds_box(p)) continue;
        rising = a.serials[p] > last_serial;
        last_serial = a.serials[p];
    }
    if (rising) {
        for (uint32_t p = n - 1; p >= 1; p--) serve(p);
        return;
    }
    for (const uint32_t p : places_newest_first(a)) serve(p);
}

// The first pass. Nearly every box has the links it needs already, which
// the step before found out with the new cells (`touched`): eight boxes are
// tested at a time, in the order of the arrays (an edit gives the box it
// changes its TouchBits). The few that lack a link are then served
// in list order, newest first, which decides the order of the boxes created.
// Boxes created here get entries past these and are not visited (they hold
// no cells); links made here only ever satisfy a box, so a box found lacking
// at the start may have what it needs by its turn, and no other box comes
// to lack one.
void link_neighbours() {
    BoxArrays& a = *universe.arrays;
    const uint32_t n = static_cast<uint32_t>(a.cells.size() - 1);
    // More than this many (after an edit or a load, when most boxes lack a
    // link) are served through the list instead of being noted and sorted;
    // fewer are sorted, which costs less than a walk of every box in
    // list order (measured on scattered ash and on dying soups).
    const size_t most_noted = n / 4 + 64;
    // Places first, four bytes each: after a load nearly every box lacks a
    // link, and the scan gives up a quarter of the way through.
    std::vector<uint32_t>& noted = scratch.noted;
    noted.clear();
    // Room asked for is not resident until written: no copy while it grows.
    noted.reserve(most_noted + 8);
    uint32_t p = 1;
    for (; p + 7 <= n && noted.size() <= most_noted; p += 8) {
        // Byte k of `lacked`: the links box p + k lacks.
        for (uint64_t lacked = eight_bytes(&a.touched[p]) & ~eight_bytes(&a.link_bits[p]); lacked != 0;) {
            const int k = __builtin_ctzll(lacked) / 8;
            noted.push_back(p + static_cast<uint32_t>(k));
            lacked &= ~(uint64_t{0xFF} << 8 * k);
        }
    }
    for (; p <= n && noted.size() <= most_noted; p++)
        if (lacks_links(a, p, a.touched[p])) noted.push_back(p);
    if (noted.size() > most_noted) {
        link_every_box_in_list_order();
        // Its room, a quarter of a large set, goes back: it is seldom
        // needed again.
        std::vector<uint32_t>().swap(noted);
        return;
    }
    std::vector<Lacking>& lacking = scratch.lacking;
    lacking.clear();
    for (uint32_t q : noted)
        lacking.push_back({0, 0, 0, q, a.touched[q], static_cast<uint8_t>(a.touched[q] & ~a.link_bits[q])});
    const size_t count = lacking.size();
    const bool fetch_ahead = n >= boxes_in_cache;
    // The rest of a noted box lies a cache line of its own away in each
    // array of a large set, and the scan reads too few of them for the
    // processor to see a stream: fetched a few boxes ahead.
    constexpr size_t noted_ahead = 16;
    std::vector<uint64_t>& serving_order = scratch.serving_order;
    serving_order.resize(count);
    for (size_t k = 0; k < count; k++) {
        if (fetch_ahead && k + noted_ahead < count) {
            const uint32_t e = lacking[k + noted_ahead].entry;
            __builtin_prefetch(&a.origins[e]);
            __builtin_prefetch(&a.cells[e]);
            __builtin_prefetch(&a.serials[e]);
        }
        Lacking& box = lacking[k];
        box.origin = a.origins[box.entry];
        box.cells = a.cells[box.entry];
        box.serial = a.serials[box.entry];
        serving_order[k] = serving_word(box.serial, k);
    }
    // Boxes made one after another hold places one after another, so the
    // scan often meets the noted boxes by rising serial: their words fall.
    if (std::is_sorted(serving_order.rbegin(), serving_order.rend()))
        std::reverse(serving_order.begin(), serving_order.end());
    else
        sort_by_high_half(serving_order, scratch.sorting_room);
    // In serving order, copied in one loop whose loads do not wait for each
    // other.
    std::vector<Lacking>& serving = scratch.serving;
    serving.resize(count);
    for (size_t k = 0; k < count; k++) serving[k] = lacking[static_cast<uint32_t>(serving_order[k])];
    // What the lookups and links of a box read lies anywhere in the memory
    // of a large set: it is fetched a few boxes ahead, in two stages. A
    // small set's is in the cache already.
    constexpr size_t heads_ahead = 16, boxes_ahead = 8;
    for (size_t k = 0; k < count; k++) {
        if (fetch_ahead && k + heads_ahead < count) prefetch_links_of(serving[k + heads_ahead], 0);
        if (fetch_ahead && k + boxes_ahead < count) prefetch_links_of(serving[k + boxes_ahead], 1);
        const Lacking& box = serving[k];
        // Vectors move when boxes are created.
        if (lacks_links(*universe.arrays, box.entry, box.touched)) ensure_neighbours(box.entry, box.origin, box.cells);
    }
}

// What the second pass counts and when it frees.
struct Books {
    bool count_changes;
    bool count_cells;
    uint32_t lifetime;
};

constexpr uint32_t gather_ahead = 2 * kernel_lanes;

// Counts the cells and changes of boxes `first` .. `end` - 1 when asked
// for, the kernel having put their new cells into `previous`; notes the
// boxes to be freed (`doomed`, bit k for box first + k) in scratch.doomed,
// since their links still serve the boxes after them, and those whose new
// cells differ from those of two steps back (`differing`, likewise).
void keep_books_of_block(const BoxArrays& a, uint32_t first, uint32_t end, uint32_t doomed, uint32_t differing,
                         const Books& books) {
    const BoxCells* cells = a.cells.data();
    const BoxCells* next = a.previous.data();
    if (books.count_changes || books.count_cells) {
        uint32_t changes = 0;
        uint32_t live = 0;
        for (uint32_t i = first; i < end; i++) {
            changes += cells_in(next[i] ^ cells[i]);
            live += cells_in(next[i]);
        }
        if (books.count_changes) universe.change_count += changes;
        if (books.count_cells) universe.cell_count += live;
    }
    scratch.differing_blocks.push_back(differing);
    for (; doomed != 0; doomed &= doomed - 1) {
        const uint32_t i = first + static_cast<uint32_t>(__builtin_ctz(doomed));
        // A freed place counts up too, but has nothing to free.
        if (a.holds_box(i)) scratch.doomed.push_back(i);
    }
}

// The kernel on the block of boxes `first` .. `end` - 1 when it is short of
// kernel_lanes: through room of a whole block, the lanes past the end left
// out.
uint32_t run_kernel_on_last_block(const Neighbourhoods& block, BoxArrays& a, uint32_t first, uint32_t end,
                                  const RuleForm& rule, uint32_t lifetime, uint32_t* differing) {
    BoxCells next[kernel_lanes] = {};
    uint8_t touched[kernel_lanes];
    uint8_t idle[kernel_lanes] = {};
    const uint32_t count = end - first;
    const uint32_t lanes = (1u << count) - 1;
    std::copy(&a.idle[first], &a.idle[first] + count, idle);
    std::copy(&a.previous[first], &a.previous[first] + count, next);
    const uint32_t doomed = run_kernel(block, {next, touched, idle, lifetime, differing}, rule) & lanes;
    *differing &= lanes;
    std::copy(next, next + count, &a.previous[first]);
    std::copy(touched, touched + count, &a.touched_previous[first]);
    std::copy(idle, idle + count, &a.idle[first]);
    return doomed;
}

// Frees the boxes of scratch.doomed. What freeing a box writes lies
// anywhere in the columns of a large set: its links and those of its
// partners are fetched ahead.
void free_doomed_boxes() {
    BoxArrays& a = *universe.arrays;
    const std::vector<uint32_t>& doomed = scratch.doomed;
    const bool fetch_ahead = a.place_count() >= boxes_in_cache;
    constexpr size_t places_ahead = 16, partners_ahead = 8;
    for (size_t k = 0; k < doomed.size(); k++) {
        if (fetch_ahead && k + places_ahead < doomed.size()) {
            const uint32_t p = doomed[k + places_ahead];
            __builtin_prefetch(&a.links[p]);
            __builtin_prefetch(&a.cells[p], 1);
            __builtin_prefetch(&a.previous[p], 1);
            __builtin_prefetch(&a.serials[p], 1);
        }
        if (fetch_ahead && k + partners_ahead < doomed.size()) {
            const PlaceLinks& l = a.links[doomed[k + partners_ahead]];
            for (uint32_t partner : {l.up, l.down, l.left, l.right}) {
                __builtin_prefetch(&a.links[partner], 1);
                __builtin_prefetch(&a.link_bits[partner], 1);
            }
        }
        free_box(Box{&a, doomed[k]});
    }
}

// The cells around the box in place i, into lane k of the block.
inline void gather_lane(Neighbourhoods& block, int k, const BoxCells* cells, const PlaceLinks* links, uint32_t i) {
    const PlaceLinks& l = links[i];
    const PlaceLinks& above = links[l.up];
    const PlaceLinks& below = links[l.down];
    block.centre[k] = cells[i];
    block.up[k] = cells[l.up];
    block.down[k] = cells[l.down];
    block.left[k] = cells[l.left];
    block.right[k] = cells[l.right];
    block.up_left[k] = cells[above.left];
    block.up_right[k] = cells[above.right];
    block.down_left[k] = cells[below.left];
    block.down_right[k] = cells[below.right];
}

// The cells around boxes `first` .. `first` + kernel_lanes - 1 (the missing
// box past entry n), through the links. The rows above and below lie far
// away in the arrays of a wide universe: they are fetched two blocks ahead.
// A small set's lie in the nearest cache already, where the hints only cost.
void gather_block(Neighbourhoods& block, const BoxCells* cells, const PlaceLinks* links, uint32_t first, uint32_t n) {
    for (uint32_t j = first + gather_ahead; n >= boxes_in_cache && j < first + gather_ahead + kernel_lanes && j <= n;
         j++) {
        const PlaceLinks& l = links[j];
        __builtin_prefetch(&links[l.up]);
        __builtin_prefetch(&links[l.down]);
        __builtin_prefetch(&cells[l.up]);
        __builtin_prefetch(&cells[l.down]);
    }
    for (uint32_t k = 0; k < static_cast<uint32_t>(kernel_lanes); k++)
        gather_lane(block, static_cast<int>(k), cells, links, first + k <= n ? first + k : missing_place);
}

// Every place worked out, kernel_lanes boxes at a time. After the first
// pass every box whose cells touch a box B is linked to it, and a corner
// box to B's upper or lower neighbour; a box not linked so has no cell that
// touches B. The new cells go where the previous cells were, so the boxes
// after a box still see its old cells.
void step_every_box(BoxArrays& a, const RuleForm& rule, const Books& books) {
    const uint32_t n = static_cast<uint32_t>(a.cells.size() - 1);
    const BoxCells* cells = a.cells.data();
    const PlaceLinks* links = a.links.data();
    Neighbourhoods block;
    for (uint32_t first = 1; first <= n; first += kernel_lanes) {
        // keep_books_of_block reads the serials of the boxes that die, and
        // nothing else in the pass reads them to bring their lines in.
        if (n >= boxes_in_cache && first + gather_ahead <= n) __builtin_prefetch(&a.serials[first + gather_ahead]);
        gather_block(block, cells, links, first, n);
        const uint32_t end = first + kernel_lanes <= n + 1 ? first + kernel_lanes : n + 1;
        uint32_t differing = 0;
        const uint32_t doomed = end - first == kernel_lanes
                                    ? run_kernel(block,
                                                 {&a.previous[first], &a.touched_previous[first], &a.idle[first],
                                                  books.lifetime, &differing},
                                                 rule)
                                    : run_kernel_on_last_block(block, a, first, end, rule, books.lifetime, &differing);
        keep_books_of_block(a, first, end, doomed, differing, books);
    }
    // The places' lists are not kept up by this pass.
    a.watch_complete = false;
    a.totals_known = false;
}

// An empty box that may rest from the step `stamp` on with idle count
// `idle`: it waits on the wheel for the step at which it is to be freed.
void rest_empty(BoxArrays& a, uint32_t e, uint32_t stamp, uint32_t idle, uint32_t lifetime) {
    a.idle[e] = static_cast<uint8_t>(stamp - idle);
    a.marks[e] |= place_resting;
    a.resting = true;
    const uint32_t doom = stamp + lifetime + 1 - idle;
    a.doom_wheel[doom & (a.doom_wheel.size() - 1)].push_back(e);
}

// The wheel holds every step from one to its end, at least sixteen.
void size_doom_wheel(BoxArrays& a, uint32_t lifetime) {
    size_t size = 16;
    while (size < static_cast<size_t>(lifetime) + 2) size *= 2;
    if (a.doom_wheel.size() == size) return;
    a.doom_wheel.assign(size, {});
    a.watch_complete = false;
}

// Every idle count written out, the wheel empty: what a step that works out
// every place starts from.
void stop_resting(BoxArrays& a) {
    a.watch_complete = false;
    if (!a.resting) return;
    for (uint32_t e = 1; e < a.place_count(); e++)
        if (a.marks[e] & place_resting) set_idle(a, e, idle_now(a, e));
    for (std::vector<uint32_t>& slot : a.doom_wheel) slot.clear();
    a.resting = false;
}

// Makes the watched places those with one empty phase, and puts the empty
// boxes on the wheel.
void watch_every_empty_place(BoxArrays& a, uint32_t lifetime) {
    for (uint32_t e : a.watched) a.marks[e] &= static_cast<uint8_t>(~place_watched);
    a.watched.clear();
    a.watch_complete = true;
    for (uint32_t e = 1; e < a.place_count(); e++) {
        if (!a.holds_box(e)) continue;
        const bool empty_now = a.cells[e] == 0, empty_before = a.previous[e] == 0;
        if (empty_now && empty_before)
            rest_empty(a, e, a.steps, idle_now(a, e), lifetime);
        else if (empty_now || empty_before)
            watch_place(a, e);
    }
}

// The live cells, previous cells and changes of every place.
void count_every_place(BoxArrays& a) {
    a.live_total = a.previous_total = a.change_total = 0;
    for (uint32_t e = 1; e < a.place_count(); e++) {
        a.live_total += cells_in(a.cells[e]);
        a.previous_total += cells_in(a.previous[e]);
        a.change_total += cells_in(a.cells[e] ^ a.previous[e]);
    }
    a.totals_known = true;
}

// The boxes left as they are that count idle steps: those whose new cells,
// the ones of two steps back, are empty. The empty ones due this step are
// freed, as the kernel frees a box empty for more than its lifetime; those
// with one empty phase count on.
void count_idle_steps_of_resting_boxes(BoxArrays& a, uint32_t step, uint32_t lifetime) {
    std::vector<uint32_t>& due = a.doom_wheel[step & (a.doom_wheel.size() - 1)];
    for (uint32_t e : due) {
        // Still resting as when it was put here: the step its count runs
        // from (its idle word, modulo 256) is the lifetime and one before
        // this step. (It rests fewer than 256 steps, so no other rest of the
        // box meets this step.)
        const bool rests_for_now = static_cast<uint8_t>(a.idle[e] + lifetime + 1) == static_cast<uint8_t>(step);
        if (!(a.marks[e] & place_resting) || !rests_for_now || !a.holds_box(e) || (a.marks[e] & place_worked)) continue;
        set_idle(a, e, 0);
        scratch.doomed.push_back(e);
    }
    // A slot that held a dying universe's boxes gives its room back.
    if (due.capacity() > 4096)
        std::vector<uint32_t>().swap(due);
    else
        due.clear();
    size_t kept = 0;
    for (uint32_t e : a.watched) {
        if (a.marks[e] & place_worked) {
            a.watched[kept++] = e;  // the kernel counts its idle steps
            continue;
        }
        const BoxCells next = a.previous[e];
        // A box with both phases empty rests on the wheel.
        if (!a.holds_box(e) || (next != 0 && a.cells[e] != 0) || (a.marks[e] & place_resting)) {
            a.marks[e] &= static_cast<uint8_t>(~place_watched);
            continue;
        }
        a.watched[kept++] = e;
        if (next != 0) {
            a.idle[e] = 0;
        } else if (++a.idle[e] > lifetime) {
            a.idle[e] = 0;
            scratch.doomed.push_back(e);
        }
    }
    a.watched.resize(kept);
}

// Only the places of the worklist worked out, kernel_lanes at a time; every
// other box becomes what it was two steps back, which `previous` holds, and
// keeps its TouchBits in `touched_previous`. The counters follow from the
// totals, adjusted by the boxes worked out.
void step_listed_boxes(BoxArrays& a, const RuleForm& rule, const Books& books) {
    const bool counting = books.count_changes || books.count_cells;
    if (counting && !a.totals_known) count_every_place(a);
    size_doom_wheel(a, books.lifetime);
    if (!a.watch_complete) watch_every_empty_place(a, books.lifetime);
    const uint32_t step = a.steps + 1;
    count_idle_steps_of_resting_boxes(a, step, books.lifetime);
    std::vector<uint32_t>& listed = scratch.listed;
    listed.clear();
    for (uint32_t e : a.worklist) {
        a.marks[e] &= static_cast<uint8_t>(~place_worked);
        if (a.holds_box(e)) listed.push_back(e);
    }
    a.worklist.clear();
    a.places_worked = static_cast<uint32_t>(listed.size());
    const BoxCells* cells = a.cells.data();
    const PlaceLinks* links = a.links.data();
    int64_t live_change = 0, changes_change = 0;
    Neighbourhoods block;
    for (size_t first = 0; first < listed.size(); first += kernel_lanes) {
        const uint32_t count = static_cast<uint32_t>(std::min<size_t>(kernel_lanes, listed.size() - first));
        const uint32_t* entries = &listed[first];
        for (uint32_t k = 0; k < static_cast<uint32_t>(kernel_lanes); k++)
            gather_lane(block, static_cast<int>(k), cells, links, k < count ? entries[k] : missing_place);
        BoxCells next[kernel_lanes];
        uint8_t touched[kernel_lanes];
        uint8_t idle[kernel_lanes] = {};
        for (uint32_t k = 0; k < count; k++) idle[k] = static_cast<uint8_t>(idle_now(a, entries[k]));
        const uint32_t doomed = run_kernel(block, {next, touched, idle, books.lifetime}, rule) & ((1u << count) - 1);
        for (uint32_t k = 0; k < count; k++) {
            const uint32_t e = entries[k];
            const BoxCells now = cells[e], before = a.previous[e];
            if (counting) {
                live_change += static_cast<int64_t>(cells_in(next[k])) - cells_in(before);
                changes_change += static_cast<int64_t>(cells_in(next[k] ^ now)) - cells_in(now ^ before);
            }
            if (next[k] != before) scratch.differing.push_back({e, static_cast<uint32_t>(neighbours_touched(next[k] ^ before))});
            a.previous[e] = next[k];
            a.touched_previous[e] = touched[k];
            if (doomed >> k & 1) {
                set_idle(a, e, 0);
                scratch.doomed.push_back(e);
            } else if (next[k] == 0 && now == 0) {
                rest_empty(a, e, step, idle[k], books.lifetime);
            } else {
                set_idle(a, e, idle[k]);
                if (next[k] == 0 || now == 0) watch_place(a, e);
            }
        }
    }
    if (counting) {
        const uint64_t live = a.previous_total + live_change;
        a.previous_total = a.live_total;
        a.live_total = live;
        a.change_total += changes_change;
        if (books.count_changes) universe.change_count = static_cast<uint32_t>(a.change_total);
        if (books.count_cells) universe.cell_count = static_cast<uint32_t>(a.live_total);
    } else {
        a.totals_known = false;
    }
}

// A step that works out more of the places than this goes through all of
// them in order, which costs less a place than going through a list.
inline bool most_places(size_t places, uint32_t n) { return places > n / 4; }


// A set smaller than this is worked out whole at every step: it lies in the
// nearest cache, where going through it costs less than keeping the lists
// that skipping needs.
constexpr uint32_t fewest_places_skipped = 1024;

constexpr uint32_t steps_between_looks = 4;

// The places of differing_blocks, counted without the processor's own
// count, which not every build has.
size_t differing_in_blocks() {
    size_t count = 0;
    for (uint32_t bits : scratch.differing_blocks) {
        bits -= (bits >> 1) & 0x55555555u;
        bits = (bits & 0x33333333u) + ((bits >> 2) & 0x33333333u);
        count += (((bits + (bits >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24;
    }
    return count;
}

// The worklist being added to by mark_changes: room is made for every
// place the changes may mark, so that each is written at the end whether it
// is marked already or not, and kept by counting it.
struct WorkMarking {
    uint8_t* marks;
    uint32_t* list;
    size_t size;
};

inline void mark_work(WorkMarking& w, uint32_t e) {
    w.list[w.size] = e;
    w.size += (w.marks[e] & place_worked) == 0;
    w.marks[e] |= place_worked;
}

// The next step's work for the `changes` places whose cells differ from two
// steps back, in the order mark_change would add it. The missing box counts
// as marked meanwhile, so that the links to it are never listed.
void mark_changes(BoxArrays& a, size_t changes) {
    std::vector<uint32_t>& list = a.worklist;
    const size_t listed = list.size();
    // A change marks its box and at most the eight around it.
    list.resize(listed + 9 * changes);
    WorkMarking w{a.marks.data(), list.data(), listed};
    const PlaceLinks* links = a.links.data();
    const uint32_t* serials = a.serials.data();  // 0 for a free place
    const auto mark = [&w](uint32_t q) { mark_work(w, q); };
    w.marks[missing_place] |= place_worked;
    for (const Change& c : scratch.differing)
        if (serials[c.entry] != 0) for_each_seeing(links, c.entry, c.seen, mark);
    for (size_t b = 0; b < scratch.differing_blocks.size(); b++)
        for (uint32_t bits = scratch.differing_blocks[b]; bits != 0; bits &= bits - 1) {
            const uint32_t e = static_cast<uint32_t>(b * kernel_lanes + 1) + static_cast<uint32_t>(__builtin_ctz(bits));
            if (serials[e] != 0) for_each_seeing(links, e, 0xFF, mark);
        }
    w.marks[missing_place] &= static_cast<uint8_t>(~place_worked);
    list.resize(w.size);
}

// The next step's work: the boxes around those whose cells differ from two
// steps back, and the boxes edited before this step once more; every place
// when the differing ones are most of them.
void plan_next_step(BoxArrays& a) {
    const uint32_t n = static_cast<uint32_t>(a.cells.size() - 1);
    for (uint32_t e : a.edited) {
        a.marks[e] &= static_cast<uint8_t>(~place_edited);
        if (a.holds_box(e)) mark_place(a, e);
    }
    a.edited.clear();
    // Going from one way to the other costs a walk over every place (the
    // idle counts of the resting boxes written out, or the watched lists
    // made again): a universe that changes much works out every place for
    // a few steps before it looks again.
    const size_t changes = scratch.differing.size() + differing_in_blocks();
    if (a.full_steps == 0 && (n < fewest_places_skipped || changes > n / 12)) a.full_steps = steps_between_looks;
    if (a.full_steps == 0) mark_changes(a, changes);
    scratch.differing.clear();
    scratch.differing_blocks.clear();
}

// The second pass: the new cells of every box, then the two arrays of
// cells and of TouchBits change places, the places left as they were
// holding the cells of two steps back.
void step_boxes(const RuleForm& rule) {
    const Books books{show_change_count != 0, show_cell_count != 0 || period_length != 0, std::min(universe.box_lifetime, most_box_lifetime)};
    BoxArrays& a = *universe.arrays;
    const uint32_t n = static_cast<uint32_t>(a.cells.size() - 1);
    scratch.doomed.clear();
    if (a.full_steps > 0 || most_places(a.worklist.size(), n)) {
        if (a.full_steps > 0) a.full_steps--;
        for (uint32_t e : a.worklist) a.marks[e] &= static_cast<uint8_t>(~place_worked);
        a.worklist.clear();
        a.places_worked = n;
        stop_resting(a);
        step_every_box(a, rule, books);
    } else {
        step_listed_boxes(a, rule, books);
    }
    std::swap(a.previous, a.cells);
    std::swap(a.touched_previous, a.touched);
    // Before the count wraps round to 0 (no rest), a step with nobody
    // resting.
    if (++a.steps == UINT32_MAX) a.full_steps = std::max(a.full_steps, 1u);
    if (a.steps == 0) a.steps = 1;
    plan_next_step(a);
    // Before this step's frees, so that the places of boxes the next step
    // makes again (beside a still life, every eleventh step) are taken back
    // rather than squeezed out; the doomed boxes' places follow the squeeze.
    compact_and_lay_out(scratch.doomed);
    free_doomed_boxes();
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
    BoxArrays& a = *universe.arrays;
    if (a.stepped_survival != survival_mask || a.stepped_birth != birth_mask) {
        a.stepped_survival = survival_mask;
        a.stepped_birth = birth_mask;
        a.full_steps = 2;
    }
    link_neighbours();
    step_boxes(current_rule_form());
}
