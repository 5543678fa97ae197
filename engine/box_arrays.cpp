// The columns of a set: their blocks and running out of memory, emptying,
// chains, links and squeezing.
#include "engine/box_arrays.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>

namespace {

void* reallocate_block(void* block, size_t, size_t new_bytes) { return std::realloc(block, new_bytes); }

}  // namespace

ColumnBlockSource column_block_source = reallocate_block;

namespace {

int recoverable_depth = 0;

}  // namespace

RecoverableBoxMemory::RecoverableBoxMemory() { ++recoverable_depth; }
RecoverableBoxMemory::~RecoverableBoxMemory() { --recoverable_depth; }

void out_of_box_memory() {
    if (recoverable_depth > 0) throw std::bad_alloc();
    errno = ENOMEM;
    std::perror("create: malloc error: ");
    std::exit(-1);
}

BoxArrays::BoxArrays() {
    // Place 0, the missing box: no cells, links to itself, no serial.
    for_each_column(*this, [](auto& column) { column.resize(1); });
    heads.resize(start_chain_heads);
}

void empty_set(BoxArrays& a) {
    for_each_column(a, [](auto& column) {
        column.resize(1);
        column[0] = {};
        column.trim();
    });
    a.heads.resize(start_chain_heads);
    std::memset(a.heads.data(), 0, start_chain_heads * sizeof(uint32_t));
    a.heads.trim();
    BoxArrays fresh{BoxArrays::Bare{}};
    swap_columns(fresh, a);
    a = std::move(fresh);
}

namespace {

inline void add_link_bits(BoxArrays& a, uint32_t p, int bits) {
    if (p != missing_place) a.link_bits[p] |= static_cast<uint8_t>(bits);
}

inline void drop_link_bits(BoxArrays& a, uint32_t p, int bits) { a.link_bits[p] &= static_cast<uint8_t>(~bits); }

// The live cells of the box in place p and of those beside it.
inline BoxCells row_of_three(const BoxArrays& a, uint32_t p) {
    const PlaceLinks& l = a.links[p];
    return a.cells[p] | a.cells[l.left] | a.cells[l.right];
}

// The work a new link gives the next step: a box that sees live cells
// through it it did not see before. Through an up or down link the box sees
// the other and the boxes beside that one; through a left or right link the
// box and the boxes above and below it see the other.
void mark_new_sight(BoxArrays& a, uint32_t from, uint32_t to, int dy) {
    if (dy != 0) {
        if (row_of_three(a, to) != 0) mark_place(a, from);
        return;
    }
    if (a.cells[to] == 0) return;
    mark_place(a, from);
    mark_place(a, a.links[from].up);
    mark_place(a, a.links[from].down);
}

}  // namespace

// A link only adds link bits: to the two boxes, and for an up or down link
// to the boxes beside the lower and the upper one, whose corner bits follow
// it.
void link_entries(BoxArrays& a, uint32_t from, uint32_t to, int dx, int dy) {
    if (a.full_steps == 0) {
        mark_new_sight(a, from, to, dy);
        mark_new_sight(a, to, from, dy);
    }
    if (dy != 0) {
        const uint32_t upper = dy < 0 ? to : from, lower = dy < 0 ? from : to;
        a.links[lower].up = upper;
        a.links[upper].down = lower;
        add_link_bits(a, lower, touches_up);
        add_link_bits(a, upper, touches_down);
        add_link_bits(a, a.links[lower].right, touches_up_left);
        add_link_bits(a, a.links[lower].left, touches_up_right);
        add_link_bits(a, a.links[upper].right, touches_down_left);
        add_link_bits(a, a.links[upper].left, touches_down_right);
        return;
    }
    const uint32_t left = dx < 0 ? to : from, right = dx < 0 ? from : to;
    a.links[right].left = left;
    a.links[left].right = right;
    const PlaceLinks& l = a.links[left];
    const PlaceLinks& r = a.links[right];
    add_link_bits(a, right,
                  touches_left | (l.up != missing_place ? touches_up_left : 0) |
                      (l.down != missing_place ? touches_down_left : 0));
    add_link_bits(a, left,
                  touches_right | (r.up != missing_place ? touches_up_right : 0) |
                      (r.down != missing_place ? touches_down_right : 0));
}

// The partners lose the link bits of their links to it, and the boxes whose
// corner bits follow an up or down partner's link to it lose those. (Place
// 0's bits may be written; nothing reads them.)
void unlink_place(BoxArrays& a, uint32_t p) {
    const PlaceLinks l = a.links[p];
    if (l.right != missing_place) {
        a.links[l.right].left = missing_place;
        drop_link_bits(a, l.right, touches_left | touches_up_left | touches_down_left);
    }
    if (l.left != missing_place) {
        a.links[l.left].right = missing_place;
        drop_link_bits(a, l.left, touches_right | touches_up_right | touches_down_right);
    }
    if (l.up != missing_place) {
        a.links[l.up].down = missing_place;
        drop_link_bits(a, l.up, touches_down);
        drop_link_bits(a, a.links[l.up].left, touches_down_right);
        drop_link_bits(a, a.links[l.up].right, touches_down_left);
    }
    if (l.down != missing_place) {
        a.links[l.down].up = missing_place;
        drop_link_bits(a, l.down, touches_up);
        drop_link_bits(a, a.links[l.down].left, touches_up_right);
        drop_link_bits(a, a.links[l.down].right, touches_up_left);
    }
    a.links[missing_place] = PlaceLinks{};
    a.link_bits[missing_place] = 0;
}

// Sorts the words by their high halves, rising: eleven bits at a time, from
// the lowest bit of the high half up to the highest in which two of them
// differ, each pass keeping the order of the one before. The serials of the
// noted boxes span a small range, so two passes over a few thousand words
// take the place of a comparison sort.
void sort_by_high_half(std::vector<uint64_t>& words, std::vector<uint64_t>& room) {
    // Below this the passes' tables of counts cost more than a comparison
    // sort of the words.
    constexpr size_t fewest_for_passes = 1024;
    if (words.size() < fewest_for_passes) {
        std::sort(words.begin(), words.end());
        return;
    }
    uint64_t low = words[0], high = words[0];
    for (uint64_t w : words) {
        low = std::min(low, w);
        high = std::max(high, w);
    }
    const uint64_t differing = (low ^ high) >> 32;
    if (differing == 0) return;
    constexpr int digit_bits = 11;
    constexpr size_t digits = size_t{1} << digit_bits;
    const int top = 32 + 64 - __builtin_clzll(differing);
    room.resize(words.size());
    for (int shift = 32; shift < top; shift += digit_bits) {
        size_t starts[digits] = {};
        for (uint64_t w : words) starts[(w >> shift) & (digits - 1)]++;
        size_t at = 0;
        for (size_t& start : starts) {
            const size_t count = start;
            start = at;
            at += count;
        }
        for (uint64_t w : words) room[starts[(w >> shift) & (digits - 1)]++] = w;
        words.swap(room);
    }
}

void unchain_place(BoxArrays& a, uint32_t p) {
    uint32_t* link = &a.heads[chain_of(a.origins[p], a.heads.size())];
    while (*link != p) link = &a.chain[*link];
    *link = a.chain[p];
}

// The new heads are made before the old go, so running out of memory
// leaves the set as it was.
void rechain(BoxArrays& a, size_t heads) {
    PlaceColumn<uint32_t> fresh;
    fresh.resize(heads);
    a.heads.swap(fresh);
    for (uint32_t p = 1; p < a.place_count(); p++) chain_place(a, p);
}

namespace {

// Where each place goes when the places are squeezed: the new place of each
// box by its old one (missing_place for a free place), the boxes in the
// order of their places or sorted by origin. It lives in the chain column's
// block, which the squeeze makes again at its end.
struct Placing {
    PlaceColumn<uint32_t> moved_to;
    uint32_t places = 0;  // boxes kept
};

// Orders the boxes by origin. They mostly come nearly in order: a soup or a
// file read row by row makes its boxes as their first cells come, so a box
// whose top row is empty follows the rest of its row. The places that keep
// the order of those before them keep it; only the others are sorted, then
// merged in, so that a large set needs no list of all its places.
void number_by_origin(const BoxArrays& a, Placing& placing) {
    constexpr uint32_t in_run = UINT32_MAX;  // never a place's new number
    uint32_t* moved_to = placing.moved_to.data();
    const Origin* origins = a.origins.data();
    const uint32_t n = a.place_count();
    std::vector<uint32_t> others;
    uint32_t last = missing_place;
    for (uint32_t p = 1; p < n; p++) {
        if (!a.holds_box(p)) continue;
        if (last == missing_place || origins[last] < origins[p]) {
            moved_to[p] = in_run;
            last = p;
        } else {
            others.push_back(p);
        }
    }
    std::sort(others.begin(), others.end(), [origins](uint32_t p, uint32_t q) { return origins[p] < origins[q]; });
    size_t k = 0;
    for (uint32_t p = 1; p < n; p++) {
        if (moved_to[p] != in_run) continue;
        while (k < others.size() && origins[others[k]] < origins[p]) moved_to[others[k++]] = ++placing.places;
        moved_to[p] = ++placing.places;
    }
    while (k < others.size()) moved_to[others[k++]] = ++placing.places;
}

Placing kept_places(BoxArrays& a, bool by_origin) {
    Placing placing;
    placing.moved_to.swap(a.chain);
    uint32_t* moved_to = placing.moved_to.data();
    const uint32_t n = a.place_count();
    std::fill(moved_to, moved_to + n, missing_place);
    if (by_origin) {
        number_by_origin(a, placing);
        return placing;
    }
    for (uint32_t p = 1; p < n; p++)
        if (a.holds_box(p)) moved_to[p] = ++placing.places;
    return placing;
}

// A list of places renumbered as the places move, those of free places left
// out.
void move_list(std::vector<uint32_t>& list, const uint32_t* moved_to) {
    size_t kept = 0;
    for (uint32_t p : list)
        if (moved_to[p] != missing_place) list[kept++] = moved_to[p];
    list.resize(kept);
}

// Notes in `rising` the kept places that move up; false when they are more
// than a sixteenth of the places.
bool few_rising_places(const Placing& placing, std::vector<uint32_t>& rising) {
    const PlaceColumn<uint32_t>& moved_to = placing.moved_to;
    const size_t most = moved_to.size() / 16;
    for (uint32_t p = 1; p < moved_to.size(); p++) {
        if (moved_to[p] == missing_place || moved_to[p] <= p) continue;
        if (rising.size() == most) return false;
        rising.push_back(p);
    }
    return true;
}

// Moves every kept place p to moved_to[p], in place, `rename` mapping what
// a place holds; no place receives two. When few places move up (none in a
// squeeze that keeps the order, a few in one that also lays out the places
// made since the last), one upward walk moves the others, since what stood
// where each goes has been read by then, and those few wait aside until the
// walk has read every place; else each chain of moves is followed from
// where it starts.
template <typename Rename>
void move_places(BoxArrays& a, const Placing& placing, Rename rename) {
    const PlaceColumn<uint32_t>& moved_to = placing.moved_to;
    const uint32_t n = static_cast<uint32_t>(moved_to.size());
    std::vector<uint32_t> rising;
    if (few_rising_places(placing, rising)) {
        std::vector<Place> waiting;
        waiting.reserve(rising.size());
        for (uint32_t p = 1; p < n; p++) {
            if (moved_to[p] == missing_place) continue;
            if (moved_to[p] > p)
                waiting.push_back(rename(take_place(a, p)));
            else
                put_place(a, moved_to[p], rename(take_place(a, p)));
        }
        for (size_t k = 0; k < rising.size(); k++) put_place(a, moved_to[rising[k]], waiting[k]);
        return;
    }
    std::vector<bool> moved(n, false);
    for (uint32_t start = 1; start < n; start++) {
        if (moved[start] || moved_to[start] == missing_place) continue;
        uint32_t from = start;
        Place carried = rename(take_place(a, from));
        moved[from] = true;
        for (;;) {
            const uint32_t to = moved_to[from];
            if (to == from) {
                put_place(a, to, carried);
                break;
            }
            const Place displaced = take_place(a, to);
            put_place(a, to, carried);
            // What stood there is still to move unless it was free or has
            // moved already (then it was read when its own chain passed).
            if (moved_to[to] == missing_place || moved[to]) break;
            carried = rename(displaced);
            moved[to] = true;
            from = to;
        }
    }
}

// Squeezes the free places out of the set, the boxes as `placing` orders
// them; renumbers every link and list, the held places too, and chains the
// boxes again.
void squeeze(BoxArrays& a, Placing& placing, std::vector<uint32_t>& held) {
    const uint32_t* moved_to = placing.moved_to.data();
    move_places(a, placing, [moved_to](Place place) {
        const PlaceLinks& l = place.links;
        place.links = {moved_to[l.up], moved_to[l.down], moved_to[l.left], moved_to[l.right]};
        return place;
    });
    move_list(a.worklist, moved_to);
    move_list(a.edited, moved_to);
    move_list(a.watched, moved_to);
    move_list(held, moved_to);
    for (std::vector<uint32_t>& slot : a.doom_wheel) move_list(slot, moved_to);
    a.chain.swap(placing.moved_to);
    const size_t places = placing.places + 1;
    for_each_column(a, [places](auto& column) {
        column.resize(places);
        column.trim();
    });
    std::vector<uint32_t>().swap(a.freed);
    a.free_places = 0;
    std::fill(a.heads.data(), a.heads.data() + a.heads.size(), missing_place);
    for (uint32_t p = 1; p < a.place_count(); p++) chain_place(a, p);
}

}  // namespace

void squeeze_places(BoxArrays& a, bool by_origin, std::vector<uint32_t>& held) {
    Placing placing = kept_places(a, by_origin);
    squeeze(a, placing, held);
}
