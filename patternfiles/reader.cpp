// The pattern file reader. A load builds the floating LoadedPattern from a
// queue of file loads: the file named by the user and every file it includes,
// each with its own placement and load time. Files are read with the pattern
// as the active set of boxes, so set_cell and next_generation act on it.

#include "patternfiles/reader.h"

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/generation.h"
#include "engine/rules.h"
#include "frontend/cell_display.h"
#include "frontend/input_line.h"
#include "frontend/long_work.h"
#include "frontend/screen.h"
#include "frontend/viewport.h"
#include "patternfiles/file_format.h"
#include "patternfiles/format_lines.h"
#include "patternfiles/format_macrocell.h"
#include "patternfiles/gathered_cells.h"
#include "patternfiles/number_text.h"
#include "patternfiles/path_names.h"

const char* const default_pattern_directory = "./patterns/";

LoadRequest* loadqueue = nullptr;
uint64_t load_cell_bound = 0;

char pattern_name[name_size];
char comments[comment_slots][name_size];
int32_t comment_count = 0;
char load_prompt_default[typed_name_size];
char last_load_name[name_size];
bool last_load_from_file = true;

namespace {

// The short name of the last file of the current load that could not be read.
char bad_name[name_size];
// Requests queued since the current load began.
long requests_queued = 0;

// X typed while a file was read: the rest of the load is dropped.
bool load_halted = false;
// Lines and cells read since the halt key was last looked at, and when that was.
uint32_t work_since_poll = 0;
timeval last_poll;

// Whether X was typed, looked at now (every 50 ms at most).
bool poll_halt_key() {
    work_since_poll = 0;
    timeval now;
    gettimeofday(&now, nullptr);
    long elapsed_us = (now.tv_sec - last_poll.tv_sec) * 1000000L + (now.tv_usec - last_poll.tv_usec);
    if (elapsed_us >= 0 && elapsed_us < 50000) return false;
    last_poll = now;
    load_halted = halt_typed();
    return load_halted;
}

// A long file is read with an eye on the halt key: every few thousand lines
// or cells, and at most every 50 ms, so that looking does not slow a load.
inline bool halt_requested() {
    if (load_halted) return true;
    if (++work_since_poll < 4096) return false;
    return poll_halt_key();
}

// Copies at most size - 1 characters and always terminates.
void copy_text(char* out, size_t size, const char* text) {
    size_t n = std::strlen(text);
    if (n >= size) n = size - 1;
    std::memcpy(out, text, n);
    out[n] = '\0';
}

// The first `head` characters of `a` followed by `b`, cut to size - 1.
void copy_joined(char* out, size_t size, const char* a, size_t head, const char* b) {
    if (head >= size) head = size - 1;
    std::memcpy(out, a, head);
    copy_text(out + head, size - head, b);
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Reads a decimal integer where scanf's "%d" would find one; the value is
// taken modulo 2^32, so that no number can overflow.
bool scan_int(const char*& p, int32_t& value) {
    int64_t number;
    if (!read_number(p, &number)) return false;
    value = low_32_bits(number);
    return true;
}

// A blank-separated word as scanf's "%s" would read it, into `out` of
// `size` bytes (cut when longer). False when only white space is left.
bool scan_word(const char*& p, char* out, size_t size) {
    while (is_blank(*p)) ++p;
    if (*p == '\0') return false;
    size_t n = 0;
    while (*p != '\0' && !is_blank(*p)) {
        if (n + 1 < size) out[n++] = *p;
        ++p;
    }
    out[n] = '\0';
    return true;
}

// The name of an inclusion: the text between double quotes, which may hold
// blanks ('"C:\My Games\g.life"'), or else a blank-separated word (a
// quote that is never closed is part of the word).
bool scan_name(const char*& p, char* out, size_t size) {
    while (is_blank(*p)) ++p;
    const char* close = *p == '"' ? std::strchr(p + 1, '"') : nullptr;
    if (!close) return scan_word(p, out, size);
    size_t n = static_cast<size_t>(close - p - 1);
    if (n >= size) n = size - 1;
    std::memcpy(out, p + 1, n);
    out[n] = '\0';
    p = close + 1;
    return true;
}

int32_t add32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

uint32_t times(int32_t m, int32_t u) { return static_cast<uint32_t>(m) * static_cast<uint32_t>(u); }

// The reader's state while one file (or block) is read.
enum class Mode { Absolute, Relative, Delta, Picture, RunLength };

struct FileReader {
    Mode mode;
    int32_t xoff, yoff;
    int32_t row;
    int32_t column;         // run-length column, carried over line ends
    uint32_t repeat;        // pending run-length repeat count, likewise, modulo 2^32
    uint64_t wide_repeat;   // the same count up to the world's width
    bool bang_seen;         // the last run-length line ended at "!"
    bool ends_at_bang;      // an "x = ..." header: its "!" ends the pattern
    PlacementTransform placement;
    int32_t depth;
    char patfile[name_size];  // the path that opened
    LoadRequest** queue;      // where inclusions are queued
};

// The last load ran out of memory.
bool out_of_memory = false;

// The reading of a load and its reports; see process_load_queue.
void read_load_queue(LoadRequest** queue);
void report_load(char* text, size_t size);

// The cells given since the load began, and what stopped it at the bound.
uint64_t cells_read = 0;
bool stopped_at_bound = false;
char bound_file[name_size];      // the file being read then
uint64_t cells_at_bound = 0;     // the cells read when it stopped
char reading_name[name_size];   // the file being read, as messages name it

// Whether `n` more cells would pass the bound: the bound on cells when one
// is set, else the box budget, by the boxes the load holds, those waiting
// to be set and those the `n` cells need at least.
bool bound_passed(uint64_t n) {
    if (load_cell_bound != 0) return cells_read + n > load_cell_bound;
    return universe.box_count + static_cast<uint64_t>(gathered_box_count()) + n / 8 > box_budget;
}

// The count of cells read at which count_cells looks at the bound again.
uint64_t next_bound_check = 0;

// Takes `n` more cells of the current file into the counts; false, and the
// load stops as if X had been typed, when they would pass the bound.
inline bool count_cells(uint64_t n) {
    if (cells_read + n > next_bound_check) {
        if (bound_passed(n)) {
            stopped_at_bound = true;
            load_halted = true;
            copy_text(bound_file, sizeof bound_file, reading_name);
            cells_at_bound = cells_read;
            return false;
        }
        // The boxes are looked at every few thousand cells; a bound on
        // cells only where it lies.
        next_bound_check = load_cell_bound != 0 ? load_cell_bound : cells_read + n + 4096;
    }
    cells_read += n;
    universe.cell_count += static_cast<uint32_t>(n);
    return true;
}

inline WorldCoord placed_x(const PlacementTransform& p, int32_t u, int32_t v) {
    return p.anchor_x + times(p.xx, u) + times(p.xy, v);
}
inline WorldCoord placed_y(const PlacementTransform& p, int32_t u, int32_t v) {
    return p.anchor_y + times(p.yx, u) + times(p.yy, v);
}

// A file point of this request made a live cell of the current Universe.
void put_point(const FileReader& r, int32_t u, int32_t v) {
    if (!count_cells(1)) return;
    gather_cell(placed_x(r.placement, u, v), placed_y(r.placement, u, v));
}

// The file points (u, v) ... (u + n - 1, v), modulo 2^32, as put_point
// would put them one by one, in pieces between which the halt key and the
// bound are looked at (a run may be as wide as the world).
void put_run(const FileReader& r, int32_t u, int32_t v, uint64_t n) {
    constexpr uint64_t piece = 1u << 16;
    const PlacementTransform& p = r.placement;
    if (n <= 8) {
        // The common short run: the halt key is looked at as for a cell.
        if (!halt_requested() && count_cells(n)) gather_line(placed_x(p, u, v), placed_y(p, u, v), p.xx, p.yx, n);
        return;
    }
    // A piece is tens of thousands of cells, too much work to count as one
    // step towards the next look: the clock is asked before each piece.
    while (n != 0 && !load_halted && !poll_halt_key()) {
        const uint64_t m = std::min(n, piece);
        if (!count_cells(m)) return;
        gather_line(placed_x(p, u, v), placed_y(p, u, v), p.xx, p.yx, m);
        u = add32(u, static_cast<int32_t>(static_cast<uint32_t>(m)));
        n -= m;
    }
}

// Absolute pairs are world cells counted from the world centre, turned by the
// request's matrix. The pattern is placed by the LoadedPattern's transform
// later, so the cell goes where that transform will take it back from.
void put_absolute(const FileReader& r, int32_t X, int32_t Y) {
    const PlacementTransform& q = r.placement;
    WorldCoord wx = world_centre + times(q.xx, X) + times(q.xy, Y);
    WorldCoord wy = world_centre + times(q.yx, X) + times(q.yy, Y);
    const PlacementTransform& p = loaded_pattern.placement;
    int32_t dx = static_cast<int32_t>(wx - p.anchor_x), dy = static_cast<int32_t>(wy - p.anchor_y);
    if (!count_cells(1)) return;
    // The placement matrix is orthogonal: its inverse is its transpose.
    gather_cell(world_centre + times(p.xx, dx) + times(p.yx, dy), world_centre + times(p.xy, dx) + times(p.yy, dy));
}

// A byte times this: that byte in each of eight.
constexpr uint64_t byte_ones = 0x0101010101010101ull;

bool is_live_picture_cell(char c) { return c == '*' || c == 'o' || c == 'O' || c == '%'; }

// The first live character from `p` on, or `end`: eight bytes at a time
// where none of them is live (a picture is mostly dead).
const char* next_live_cell(const char* p, const char* end) {
    constexpr uint64_t highs = 0x80 * byte_ones;
    auto holds = [](uint64_t bytes, char c) {
        const uint64_t x = bytes ^ (static_cast<uint8_t>(c) * byte_ones);
        return ((x - byte_ones) & ~x & highs) != 0;
    };
    while (end - p >= 8) {
        uint64_t bytes;
        std::memcpy(&bytes, p, 8);
        if (holds(bytes, '*') || holds(bytes, 'o') || holds(bytes, 'O') || holds(bytes, '%')) break;
        p += 8;
    }
    while (p != end && !is_live_picture_cell(*p)) ++p;
    return p;
}

// Characters `column` ... `column` + length - 1 of a picture line: each the
// cell that many columns from xoff; every other byte, a NUL as much as the
// line feed, is a dead cell. A line is counted in 64 bits, however long.
void read_picture_piece(const FileReader& r, const char* piece, size_t length, uint64_t column) {
    const char* const end = piece + length;
    for (const char* p = next_live_cell(piece, end); p != end; p = next_live_cell(p, end)) {
        const char* run_end = p + 1;
        while (run_end != end && is_live_picture_cell(*run_end)) ++run_end;
        const uint64_t i = column + static_cast<uint64_t>(p - piece);
        put_run(r, add32(r.xoff, static_cast<int32_t>(static_cast<uint32_t>(i))), add32(r.yoff, r.row),
                static_cast<uint64_t>(run_end - p));
        p = run_end;
    }
}

void read_picture_line(const FileReader& r, const char* line, size_t length) { read_picture_piece(r, line, length, 0); }

// A repeat count of 0 means 1. The count itself is kept modulo 2^32 (what
// moves the column and the row) and, for runs of live cells, as far as the
// world's width (what a run may cover).
uint32_t run_length(uint32_t count) { return count == 0 ? 1 : count; }
constexpr uint64_t world_width = uint64_t{1} << 32;

constexpr uint32_t powers_of_ten[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};

// Of eight bytes less '0' each: the high bit of every byte that is not a
// decimal digit.
inline uint64_t not_digits(uint64_t x) {
    return (((x & (0x7F * byte_ones)) + 0x76 * byte_ones) | x) & (0x80 * byte_ones);
}

// The value of the n digits (0 <= n <= 7) at the bottom of x, bytes less
// '0', the first digit in the lowest byte: moved to the top with zeros
// below as leading digits, then pairs, fours and the eight combined.
inline uint32_t digits_value(uint64_t x, int n) {
    uint64_t v = (x << (63 - 8 * n)) << 1;
    v = ((v & (0x0F * byte_ones)) * 2561) >> 8;
    v = ((v & 0x00FF00FF00FF00FFull) * 6553601) >> 16;
    v = ((v & 0x0000FFFF0000FFFFull) * 42949672960001ull) >> 32;
    return static_cast<uint32_t>(v);
}

// The state of a run-length line while it is read: the reader's record is
// written back once, not after every item.
struct RunLengthCursor {
    FileReader& r;
    int32_t column, row;
    uint32_t repeat;
    uint64_t wide;
    bool counts = false;  // the line counts as a row: it ended at "!" or at no item
    // File rows run rightwards in the world: short runs go into a word
    // (flushed by whoever ends the reading of the line).
    // Where the world then puts column 0 of the file and the current row.
    const bool rightwards;
    const WorldCoord left_x;
    WorldCoord row_y;
    RowCells row_cells;

    explicit RunLengthCursor(FileReader& reader)
        : r(reader),
          column(reader.column),
          row(reader.row),
          repeat(reader.repeat),
          wide(reader.wide_repeat),
          rightwards(reader.placement.xx == 1 && reader.placement.yx == 0),
          left_x(placed_x(reader.placement, reader.xoff, 0)),
          row_y(placed_row_y()) {}

    // For rows that run rightwards (the matrix has no xy then), the world
    // row of the cursor's row.
    WorldCoord placed_row_y() const { return placed_y(r.placement, 0, add32(r.yoff, row)); }
    ~RunLengthCursor() {
        r.column = column;
        r.row = row;
        r.repeat = repeat;
        r.wide_repeat = wide;
    }

    void add_digits(uint32_t value, uint32_t scale) {
        repeat = repeat * scale + value;
        wide = std::min(wide * scale + value, world_width);
    }

    // One character that is not a digit; false when the line ends there.
    __attribute__((always_inline)) bool item(char c) {
        if (c == 'b') {
            column = add32(column, static_cast<int32_t>(run_length(repeat)));
        } else if (c == 'o') {
            const uint64_t n = wide == 0 ? 1 : wide;
            if (rightwards && n <= 8) {
                // As put_run puts a short run.
                if (!halt_requested() && count_cells(n))
                    row_cells.add(left_x + static_cast<uint32_t>(column), row_y, static_cast<uint32_t>(n));
            } else {
                row_cells.flush();
                put_run(r, add32(r.xoff, column), add32(r.yoff, row), n);
            }
            column = add32(column, static_cast<int32_t>(static_cast<uint32_t>(n)));
        } else if (c == '$') {
            row = add32(row, static_cast<int32_t>(run_length(repeat)));
            row_y = placed_row_y();
            column = 0;
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            return true;  // a count goes on after a blank
        } else {
            // "!" keeps the column and the count; anything else is no item.
            if (c == '!') {
                r.bang_seen = true;
            } else {
                column = 0;
                repeat = 0;
                wide = 0;
            }
            counts = true;
            return false;
        }
        repeat = 0;
        wide = 0;
        return true;
    }
};

// Run-length items; returns whether the line counts as a row (it ended at
// "!" or at a character that is not an item).
bool read_run_length_line(FileReader& r, const char* line, size_t length) {
    RunLengthCursor cursor(r);
    const char* p = line;
    const char* const end = line + length;
    while (p != end) {
        // Eight bytes at once, away from the line's end: every item in them
        // with the count before it. A byte-by-byte reading would wait at
        // each item for the count before it to be told apart, and keep
        // mispredicting how long the counts of a random pattern are.
        if (end - p >= 8) {
            uint64_t bytes;
            std::memcpy(&bytes, p, 8);
            const uint64_t x = bytes ^ (0x30 * byte_ones);
            uint64_t items = not_digits(x);
            if (items != 0) {
                int start = 0;  // where the count before the next item begins
                do {
                    const int k = __builtin_ctzll(items) / 8;
                    items &= items - 1;
                    const int n = k - start;
                    // Counts of more than one digit are rare in most files:
                    // one digit, or none, without a branch.
                    const uint32_t value =
                        n >= 2 ? digits_value(x >> (8 * start), n)
                               : static_cast<uint32_t>(x >> (8 * start) & 0xF) & (0u - static_cast<uint32_t>(n));
                    cursor.add_digits(value, powers_of_ten[n]);
                    if (!cursor.item(static_cast<char>(bytes >> (8 * k)))) {
                        cursor.row_cells.flush();
                        return cursor.counts;
                    }
                    start = k + 1;
                } while (items != 0);
                // Digits after the last item are read with the next eight.
                p += start;
                continue;
            }
        }
        const char c = *p++;
        if (static_cast<unsigned char>(c - '0') <= 9) {
            cursor.add_digits(static_cast<uint32_t>(c - '0'), 10);
            continue;
        }
        if (!cursor.item(c)) break;
    }
    cursor.row_cells.flush();
    return cursor.counts;
}

// Absolute, relative and delta lines: two integers, or else a picture row.
void read_list_line(FileReader& r, const char* line, size_t length) {
    const char* p = line;
    int32_t X, Y;
    if (!scan_int(p, X) || !scan_int(p, Y)) {
        read_picture_line(r, line, length);
        return;
    }
    if (r.mode == Mode::Absolute) {
        put_absolute(r, X, Y);
        return;
    }
    put_point(r, add32(r.xoff, X), add32(r.yoff, Y));
    if (r.mode == Mode::Delta) {
        r.xoff = add32(r.xoff, X);
        r.yoff = add32(r.yoff, Y);
    }
}

void start_run_length(FileReader& r) {
    r.mode = Mode::RunLength;
    r.xoff = r.yoff = 0;
    r.column = 0;
    r.repeat = 0;
    r.wide_repeat = 0;
    r.row = -1;
}

// Offsets " %d %d" after a header tag; each stays 0 when absent.
void read_offsets(FileReader& r, const char* text) {
    r.xoff = r.yoff = 0;
    if (scan_int(text, r.xoff)) scan_int(text, r.yoff);
}

void read_inclusion(FileReader& r, const char* text) {
    char included[name_size];
    included[0] = '\0';
    int32_t x = 0, y = 0, rotate = 0, flip = 1, delay = 0;
    if (scan_name(text, included, sizeof included) && scan_int(text, x) && scan_int(text, y) &&
        scan_int(text, rotate) && scan_int(text, flip))
        scan_int(text, delay);
    r.xoff = x;
    r.yoff = y;

    char name[name_size];
    int32_t prefix = 0;
    if (included[0] == ':') {
        copy_joined(name, sizeof name, r.patfile, std::strlen(r.patfile), included);
    } else if (included[0] != '\0' && !is_absolute_path(included) && included[0] != '~') {
        prefix = static_cast<int32_t>(directory_part_length(r.patfile, std::strlen(r.patfile)));
        copy_joined(name, sizeof name, r.patfile, static_cast<size_t>(prefix), included);
    } else {
        copy_text(name, sizeof name, included);
    }

    if (r.depth >= max_inclusion_depth || requests_queued >= max_requests_per_load) {
        copy_text(bad_name, sizeof bad_name, included);
        return;
    }

    if (flip != 1 && flip != -1) flip = 1;
    static const int32_t cosines[4] = {1, 0, -1, 0};
    static const int32_t sines[4] = {0, 1, 0, -1};
    int32_t turn = ((rotate % 4) + 4) % 4;
    int32_t c = cosines[turn], s = sines[turn];
    const PlacementTransform& p = r.placement;
    PlacementTransform child;
    child.anchor_x = p.anchor_x + times(p.xx, x) + times(p.xy, y);
    child.anchor_y = p.anchor_y + times(p.yx, x) + times(p.yy, y);
    child.xx = p.xx * c + p.xy * s;
    child.xy = (-p.xx * s + p.xy * c) * flip;
    child.yx = p.yx * c + p.yy * s;
    child.yy = (-p.yx * s + p.yy * c) * flip;
    queue_load(r.queue, universe.generation + static_cast<uint32_t>(delay), name, prefix, child, r.depth + 1);
    ++requests_queued;
}

// "#L x y text": drawn at once where the pattern's cell will be shown; the
// next redraw removes it.
void draw_label(const FileReader& r, const char* text) {
    int32_t x, y;
    if (!scan_int(text, x) || !scan_int(text, y)) return;
    while (is_blank(*text)) ++text;
    size_t n = std::strcspn(text, "\n");
    if (n == 0) return;
    int32_t u = static_cast<int32_t>(r.placement.anchor_x + static_cast<uint32_t>(add32(r.xoff, x)) - world_centre);
    int32_t v = static_cast<int32_t>(r.placement.anchor_y + static_cast<uint32_t>(add32(r.yoff, y)) - world_centre);
    const PlacementTransform& p = loaded_pattern.placement;
    WorldCoord wx = p.anchor_x + times(p.xx, u) + times(p.xy, v);
    WorldCoord wy = p.anchor_y + times(p.yx, u) + times(p.yy, v);
    draw_life_text(world_to_window_x(wx), world_to_window_y(wy), text, n);
}

void append_name(const char* text) {
    size_t have = std::strlen(pattern_name), add = std::strlen(text);
    if (have + add >= static_cast<size_t>(loaded_name_limit)) return;
    std::memcpy(pattern_name + have, text, add + 1);
    size_t n = have + add;
    if (n > 0 && pattern_name[n - 1] == '\n') pattern_name[n - 1] = '\0';
}

void add_comment(const char* text) {
    copy_text(comments[comment_count], name_size, text);
    size_t n = std::strlen(comments[comment_count]);
    if (n > 0 && comments[comment_count][n - 1] == '\n') comments[comment_count][n - 1] = '\0';
    if (comment_count < max_comments) ++comment_count;
}

// A file read line by line through a buffer of its own.
struct LineSource {
    FILE* file;
    std::vector<char> buffer = std::vector<char>(1 << 16);
    size_t start = 0, end = 0;  // what the buffer holds that no line has taken
};

// Whether the buffer holds a byte not yet taken, reading more when it has
// none; false at the end of the file.
bool has_bytes(LineSource& in) {
    if (in.start != in.end) return true;
    in.start = 0;
    in.end = std::fread(in.buffer.data(), 1, in.buffer.size(), in.file);
    return in.end != 0;
}

// The next piece of the line being read: up to and including its line
// feed, or what the buffer holds of it; false at the end of the file.
bool next_piece(LineSource& in, const char** piece, size_t* n, bool* line_ends) {
    if (!has_bytes(in)) return false;
    const char* from = in.buffer.data() + in.start;
    const char* feed = static_cast<const char*>(std::memchr(from, '\n', in.end - in.start));
    *piece = from;
    *n = feed ? static_cast<size_t>(feed - from) + 1 : in.end - in.start;
    *line_ends = feed != nullptr;
    in.start += *n;
    return true;
}

// The first byte of the next line, or EOF at the end of the file.
int peek_line(LineSource& in) {
    return has_bytes(in) ? static_cast<unsigned char>(in.buffer[in.start]) : EOF;
}

// Back to the file's first byte.
void rewind_source(LineSource& in) {
    std::rewind(in.file);
    in.start = in.end = 0;
}

// One line of any length: everything up to and including its line feed,
// whatever bytes it holds (a NUL is a character like any other), a carriage
// return before the line feed dropped; false at the end of the file or once
// the load is halted (a line of gigabytes is read with an eye on the halt
// key too).
bool next_line(LineSource& in, std::string& line) {
    line.clear();
    if (load_halted) return false;
    const char* piece;
    size_t n;
    bool line_ends;
    while (next_piece(in, &piece, &n, &line_ends)) {
        line.append(piece, n);
        if (line_ends || halt_requested()) break;
    }
    if (line.empty()) return false;
    n = line.size();
    if (n >= 2 && line[n - 2] == '\r' && line[n - 1] == '\n') line.erase(n - 2, 1);
    return true;
}

// Passes over the next line as next_line would read it, holding only its
// first two bytes (NUL where it has fewer); false where next_line gives no
// line. A block's data line may be as long as the file.
bool pass_line(LineSource& in, char (&head)[2]) {
    head[0] = head[1] = '\0';
    if (load_halted) return false;
    const char* piece;
    size_t n;
    bool line_ends;
    size_t seen = 0;
    while (next_piece(in, &piece, &n, &line_ends)) {
        for (size_t k = 0; k < n && seen < 2; k++) head[seen++] = piece[k];
        if (line_ends || halt_requested()) break;
    }
    return seen != 0;
}

// Everything up to and including the next "#E" line (or the end of the file).
void skip_block(LineSource& in) {
    char head[2];
    while (pass_line(in, head))
        if (head[0] == '#' && head[1] == 'E') return;
}

bool begins_block(const char* line, const char* block) {
    if (line[0] != '#' || line[1] != 'B') return false;
    char word[name_size];
    const char* p = line + 2;
    return scan_word(p, word, sizeof word) && std::strcmp(word, block) == 0;
}

// A rule text that is not understood is left alone; the load shows it once.
char unknown_rule[name_size];

void note_unknown_rule(const char* text) {
    if (unknown_rule[0] == '\0') copy_text(unknown_rule, sizeof unknown_rule, text[0] ? text : " ");
}

// A rule written in a file, as far as the line (or header field) goes: set
// when it is one, named once when it is not, nothing when it is blank.
void read_file_rule(const char* text, size_t length) {
    std::string rule(text, length);
    uint32_t survival = survival_mask, birth = birth_mask;
    RuleText kind = read_rule(rule.c_str(), &survival, &birth);
    if (kind == RuleText::Rule) set_rule_masks(survival, birth);
    else if (kind == RuleText::NotARule) note_unknown_rule(rule.c_str());
}

// "#r": the rest of the line.
void read_rule_line(const char* text) {
    while (is_blank(*text)) ++text;
    read_file_rule(text, std::strcspn(text, "\r\n"));
}

// The "rule =" field of a run-length header such as 'x = 21, y = 10, rule =
// B36/S23'; the text up to the next comma or the line's end.
void read_header_rule(const char* line) {
    for (const char* p = line; *p; ++p) {
        if ((p[0] | 0x20) != 'r' || (p[1] | 0x20) != 'u' || (p[2] | 0x20) != 'l' || (p[3] | 0x20) != 'e') continue;
        const char* q = p + 4;
        while (is_blank(*q)) ++q;
        if (*q != '=') continue;
        ++q;
        while (is_blank(*q)) ++q;
        size_t n = std::strcspn(q, ",\r\n");
        while (n > 0 && is_blank(q[n - 1])) --n;
        read_file_rule(q, n);
        return;
    }
}

bool is_run_length_header(const char* line) {
    return line[0] == 'x' && (line[1] == '=' || (line[1] == ' ' && line[2] == '='));
}

// A run-length data line read piece by piece as it comes from the file, so
// that a line of millions of items is never held whole; returns whether
// it counts as a row.
bool read_run_length_data(FileReader& r, LineSource& in) {
    bool counts = false;
    const char* piece;
    size_t n;
    bool line_ends;
    while (next_piece(in, &piece, &n, &line_ends)) {
        if (!counts) counts = read_run_length_line(r, piece, n);
        if (line_ends || halt_requested()) break;
    }
    return counts;
}

// A picture line likewise, its columns counted on from piece to piece.
void read_picture_data(FileReader& r, LineSource& in) {
    const char* piece;
    size_t n;
    bool line_ends;
    uint64_t column = 0;
    while (next_piece(in, &piece, &n, &line_ends)) {
        read_picture_piece(r, piece, n, column);
        column += n;
        if (line_ends || halt_requested()) break;
    }
}

// Reads the lines of the file (or block) into the current Universe.
void read_lines(FileReader& r, LineSource& in) {
    std::string text;
    while (!halt_requested()) {
        // Data lines of these two modes may be as long as a file can be:
        // they are read as they come.
        if (r.mode == Mode::RunLength || r.mode == Mode::Picture) {
            const int first = peek_line(in);
            if (first == EOF) return;
            if (first != '#' && first != 'x') {
                if (r.mode == Mode::Picture) {
                    read_picture_data(r, in);
                    r.row = add32(r.row, 1);
                    continue;
                }
                r.bang_seen = false;
                if (read_run_length_data(r, in)) r.row = add32(r.row, 1);
                // Text after the pattern (notes, a second pattern) is not data.
                if (r.bang_seen && r.ends_at_bang) return;
                continue;
            }
        }
        if (!next_line(in, text)) return;
        const char* line = text.c_str();
        const size_t length = text.size();
        bool counts = true;
        if (line[0] == '#') {
            const char* rest = line[1] != '\0' ? line + 2 : line + 1;
            switch (line[1]) {
            case 'A': r.mode = Mode::Absolute; break;
            case 'B': skip_block(in); break;
            case 'C': add_comment(rest); counts = false; break;
            case 'D': r.mode = Mode::Delta; r.xoff = r.yoff = 0; break;
            case 'E': return;
            case 'I': read_inclusion(r, rest); break;
            case 'L': draw_label(r, rest); break;
            case 'M': start_run_length(r); break;
            case 'N': append_name(rest); break;
            case 'P': r.mode = Mode::Picture; read_offsets(r, rest); r.row = -1; break;
            case 'R': r.mode = Mode::Relative; read_offsets(r, rest); break;
            case 'r': read_rule_line(rest); counts = false; break;
            default: break;
            }
        } else if (is_run_length_header(line)) {
            start_run_length(r);
            read_header_rule(line);
            r.ends_at_bang = true;
        } else if (line[0] == 'x') {
            // Other lines beginning with "x" are ignored.
        } else {
            read_list_line(r, line, length);
        }
        if (counts) r.row = add32(r.row, 1);
    }
}

// Why the file being read was refused, shown after its name; empty when it
// was not.
char refusal[128];

// A damaged file is refused whole: false, with the line named.
bool refuse_line(long number, const char* problem) {
    std::snprintf(refusal, sizeof refusal, "line %ld: %s", number, problem);
    return false;
}

// A row of a picture of another program's format: read when `apply`,
// counted always.
void read_row(FileReader& r, const char* line, bool apply) {
    if (apply) read_picture_line(r, line, std::strlen(line));
    r.row = add32(r.row, 1);
}

// Plaintext, Life 1.05 and Life 1.06 lines; what is wrong with the line, or
// null. Only with `apply` do cells, comments and rules reach the pattern.
const char* read_plaintext_line(FileReader& r, const char* line, bool apply) {
    switch (plaintext_line(line)) {
        case PlaintextLine::Name:
            if (apply) append_name(line + std::strlen(plaintext_name_tag));
            return nullptr;
        case PlaintextLine::Comment:
            if (apply) add_comment(line + 1);
            return nullptr;
        case PlaintextLine::Row:
            read_row(r, line, apply);
            return nullptr;
        case PlaintextLine::Damaged:
            break;
    }
    return "not a row of '.', 'O' and '*'";
}

const char* read_life105_line(FileReader& r, const char* line, bool apply) {
    int32_t x = 0, y = 0;
    switch (life105_line(line, &x, &y)) {
        case Life105Line::Description:
            if (apply) add_comment(line + 2);
            return nullptr;
        case Life105Line::NormalRule:
            if (apply) set_rule_masks(default_survival_mask, default_birth_mask);
            return nullptr;
        case Life105Line::Rule:
            if (apply) read_rule_line(line + 2);
            return nullptr;
        case Life105Line::Block:
            r.xoff = x;
            r.yoff = y;
            r.row = 0;
            return nullptr;
        case Life105Line::Row:
            read_row(r, line, apply);
            return nullptr;
        case Life105Line::Other:
            return nullptr;
        case Life105Line::DamagedBlock:
            return "#P without its x and y";
        case Life105Line::DamagedRow:
            break;
    }
    return "not a row of '.' and '*'";
}

const char* read_life106_line(FileReader& r, const char* line, bool apply) {
    int32_t x = 0, y = 0;
    switch (life106_line(line, &x, &y)) {
        case Life106Line::Cell:
            if (apply && !halt_requested()) put_point(r, x, y);
            return nullptr;
        case Life106Line::Description:
            if (apply) add_comment(line + 2);
            return nullptr;
        case Life106Line::Other:
            return nullptr;
        case Life106Line::Damaged:
            break;
    }
    return "not the x and y of a cell";
}

// A file of one of the line formats is read twice: the first pass only looks
// for a damaged line, so that a damaged file changes nothing; the second
// reads it.
bool read_line_format(FileReader& r, LineSource& in, PatternFormat format) {
    auto read_line = format == PatternFormat::Plaintext ? read_plaintext_line
                     : format == PatternFormat::Life105 ? read_life105_line
                                                        : read_life106_line;
    const bool has_header = format != PatternFormat::Plaintext;
    for (bool apply : {false, true}) {
        rewind_source(in);
        if (apply) comment_count = 0;
        r.xoff = r.yoff = r.row = 0;
        std::string text;
        for (long number = 1; next_line(in, text); ++number) {
            if (number == 1 && has_header) continue;
            if (const char* problem = read_line(r, text.c_str(), apply)) return refuse_line(number, problem);
        }
        if (load_halted) break;
    }
    return true;
}

// The "#" lines of a macrocell file, once its squares are known to be whole.
void read_macrocell_note(const std::string& note) {
    const char* rest = note.c_str() + 2;
    switch (note[1]) {
        case 'R': read_rule_line(rest); break;
        case 'N': append_name(rest); break;
        case 'C':
        case 'D': add_comment(rest); break;
        default: break;
    }
}

// A macrocell file is read whole before any cell is set: its last square is
// the pattern, and a damaged file, or one too large, changes nothing.
bool read_macrocell(FileReader& r, LineSource& in) {
    MacrocellTree tree;
    std::vector<std::string> notes;
    std::string text;
    long number = 1;
    if (!next_line(in, text)) return load_halted || refuse_line(1, "no [M2] line");
    if (std::strncmp(text.c_str(), macrocell_header, std::strlen(macrocell_header)) != 0)
        return refuse_line(1, "a macrocell file begins with [M2]");
    while (next_line(in, text)) {
        ++number;
        const char* line = text.c_str();
        if (line[0] == '#') {
            notes.push_back(text);
        } else if (line[std::strspn(line, " \t\r\n")] != '\0') {
            if (const char* problem = add_macrocell_line(tree, line)) return refuse_line(number, problem);
        }
    }
    if (load_halted) return true;
    if (const MacrocellNode* root = macrocell_root(tree)) {
        if (root->population > max_macrocell_cells) {
            std::snprintf(refusal, sizeof refusal, "%llu live cells, more than the %llu a load may hold",
                          static_cast<unsigned long long>(root->population),
                          static_cast<unsigned long long>(max_macrocell_cells));
            return false;
        }
        if (root->population > 0 &&
            (root->max_x - root->min_x >= world_width || root->max_y - root->min_y >= world_width)) {
            copy_text(refusal, sizeof refusal, "wider or higher than the world");
            return false;
        }
    }
    comment_count = 0;
    for (const std::string& note : notes) read_macrocell_note(note);
    for_each_macrocell_leaf(tree, [&r](int64_t x, int64_t y, uint64_t cells) {
        for (int bit = 0; bit < 64; ++bit)
            if (cells >> bit & 1) put_point(r, low_32_bits(x + bit % 8), low_32_bits(y + bit / 8));
        return !halt_requested();
    });
    return true;
}

// The beginning of the file's first line, as much as tells a format; the
// file is still to be read from its start.
std::string first_line_of(LineSource& in) {
    if (peek_line(in) == EOF) return std::string();
    const char* from = in.buffer.data() + in.start;
    const size_t n = std::min<size_t>(in.end - in.start, 31);
    const char* feed = static_cast<const char*>(std::memchr(from, '\n', n));
    return std::string(from, feed ? static_cast<size_t>(feed - from) + 1 : n);
}

bool is_regular_file(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// Only a regular file is read: a pipe or a device would never end (or never
// begin), and a directory holds no lines. Anything else is not found.
FILE* open_pattern(const char* path, FileReader& r) {
    if (std::strlen(path) >= static_cast<size_t>(name_size)) return nullptr;
    if (!is_regular_file(path)) return nullptr;
    FILE* file = std::fopen(path, "r");
    struct stat st;
    if (file && (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode))) {
        std::fclose(file);
        return nullptr;
    }
    if (file) copy_text(r.patfile, sizeof r.patfile, path);
    return file;
}

// The format is known from the first line, else from the suffix; a block is
// always of the explorer's own syntax.
int read_opened_pattern(FileReader& r, LineSource& in, bool in_block) {
    r.mode = Mode::Absolute;
    PatternFormat format =
        in_block ? PatternFormat::Native : pattern_format(r.patfile, first_line_of(in).c_str());
    bool read = true;
    if (format == PatternFormat::Native) {
        comment_count = 0;
        read_lines(r, in);
    } else if (format == PatternFormat::Macrocell) {
        read = read_macrocell(r, in);
    } else {
        read = read_line_format(r, in, format);
    }
    // Whatever else reads or changes the pattern (a generation before the
    // next inclusion, the end of the load) sees every cell read.
    set_gathered_cells();
    return read ? 1 : 0;
}

// Lines held in memory, read as a file's from the current directory: the
// path of the "file" is empty, so its inclusions' names are taken as given.
int read_pattern_text(FileReader& r, const std::string& text) {
    if (text.empty()) return 1;
    FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    if (!file) return 0;
    std::unique_ptr<FILE, int (*)(FILE*)> closing(file, std::fclose);
    r.patfile[0] = '\0';
    LineSource in{file};
    return read_opened_pattern(r, in, false);
}

}  // namespace

void queue_load(LoadRequest** queue, uint32_t loadtime, const char* name, int32_t dir_prefix_len,
                const PlacementTransform& placement, int32_t depth) {
    LoadRequest* request = new (std::nothrow) LoadRequest;
    if (!request) return;
    request->loadtime = loadtime;
    copy_text(request->name, sizeof request->name, name);
    request->dir_prefix_len = dir_prefix_len;
    request->placement = placement;
    request->depth = depth;
    request->text = nullptr;
    LoadRequest** at = queue;
    while (*at && static_cast<int32_t>((*at)->loadtime) < static_cast<int32_t>(loadtime)) at = &(*at)->next;
    request->next = *at;
    *at = request;
}

void drop_load_queue(LoadRequest** queue) {
    while (*queue) {
        LoadRequest* next = (*queue)->next;
        delete *queue;
        *queue = next;
    }
}

int read_pattern_file(LoadRequest** queue) {
    LoadRequest* request = *queue;
    if (!request) return 0;
    *queue = request->next;
    char patname[name_size + 8];
    copy_text(patname, name_size, request->name);
    int32_t prefix = request->dir_prefix_len;
    FileReader r = {};
    r.placement = request->placement;
    r.depth = request->depth;
    r.queue = queue;
    const std::string* text = request->text;
    delete request;
    if (text) return read_pattern_text(r, *text);
    if (patname[0] == '\0') return 0;

    char block[name_size];
    block[0] = '\0';
    bool in_block = false;
    if (char* colon = block_name_colon(patname)) {
        copy_text(block, sizeof block, colon + 1);
        *colon = '\0';
        in_block = true;
    }
    std::strcat(patname, pattern_suffix(patname));
    size_t length = std::strlen(patname);
    if (prefix < 0 || static_cast<size_t>(prefix) > length) prefix = 0;
    const char* short_name = patname + prefix;

    char fallback[name_size + 32];
    std::snprintf(fallback, sizeof fallback, "%s%s", default_pattern_directory, short_name);
    FILE* file = open_pattern(patname, r);
    if (!file) file = open_pattern(fallback, r);
    if (!file && *library_beside_program()) {
        std::snprintf(fallback, sizeof fallback, "%s%s", library_beside_program(), short_name);
        file = open_pattern(fallback, r);
    }
    if (!file) file = open_pattern(short_name, r);
    if (!file) return 0;
    // Closed however the reading ends, running out of memory included.
    std::unique_ptr<FILE, int (*)(FILE*)> closing(file, std::fclose);

    LineSource in{file};
    if (in_block) {
        std::string line;
        bool found = false;
        while (!found && next_line(in, line)) found = begins_block(line.c_str(), block);
        if (!found) {
            return load_halted ? 1 : 0;  // halted while looking: no failure to report
        }
    }
    return read_opened_pattern(r, in, in_block);
}

void init_reader(const char* directory) {
    pattern_name[0] = 0;
    comment_count = 0;
    last_load_from_file = true;
    copy_text(load_prompt_default, sizeof load_prompt_default, directory);
}

const char* process_load_queue(LoadRequest** queue) {
    if (!*queue) return nullptr;
    const char* first = (*queue)->name;
    size_t dir_length = std::strlen(default_pattern_directory);
    if (std::strncmp(first, default_pattern_directory, dir_length) == 0) first += dir_length;
    copy_text(last_load_name, sizeof last_load_name, first);
    last_load_from_file = true;

    enter_pattern_set(true);
    bad_name[0] = '\0';
    requests_queued = 0;
    load_halted = false;
    unknown_rule[0] = '\0';
    cells_read = 0;
    next_bound_check = 0;
    stopped_at_bound = false;
    work_since_poll = 0;
    gettimeofday(&last_poll, nullptr);
    char text[name_size + 64];
    // Running out of memory ends the load, not the program: the pattern read
    // so far is dropped, the universe was never touched.
    out_of_memory = false;
    try {
        RecoverableBoxMemory recoverable;
        read_load_queue(queue);
    } catch (const std::bad_alloc&) {
        out_of_memory = true;
        drop_gathered_cells();
        release_active_boxes();
    }
    drop_load_queue(queue);

    clear_input_window();
    leave_pattern_set();
    clear_and_redraw();
    report_load(text, sizeof text);
    return bad_name[0] != '\0' ? bad_name : nullptr;
}

namespace {

void read_load_queue(LoadRequest** queue) {
    char text[name_size + 64];
    while (*queue) {
        // Signed: an inclusion already due, even by a negative delay, is read at once.
        int32_t ahead = static_cast<int32_t>((*queue)->loadtime - universe.generation);
        bool halted = ahead > 0 && !advance_with_progress(static_cast<uint32_t>(ahead), StepsShown::BeforeStep);
        char thispat[name_size];
        const LoadRequest* request = *queue;
        int32_t prefix = request->dir_prefix_len;
        if (prefix < 0 || static_cast<size_t>(prefix) > std::strlen(request->name)) prefix = 0;
        copy_text(thispat, sizeof thispat, request->name + prefix);
        std::snprintf(text, sizeof text, "Loading %s (type X to halt)", thispat);
        show_progress(text);
        refusal[0] = '\0';
        copy_text(reading_name, sizeof reading_name, thispat);
        if (!read_pattern_file(queue) && thispat[0] != '\0') {
            if (refusal[0] != '\0')
                std::snprintf(bad_name, sizeof bad_name, "%.120s: %.120s", thispat, refusal);
            else
                copy_text(bad_name, sizeof bad_name, thispat);
        }
        reading_name[0] = '\0';
        if (halted || load_halted || halt_typed()) break;
    }
}

// What the load met, in rising order of weight: the last one stays in the
// input window.
void report_load(char* text, size_t size) {
    if (bad_name[0] == '\0' && unknown_rule[0] != '\0') {
        std::snprintf(text, size, "Unknown rule: %.200s", unknown_rule);
        show_message(text);
    }
    if (bad_name[0] != '\0') {
        std::snprintf(text, size, "Can't load %s", bad_name);
        show_message(text);
    }
    if (stopped_at_bound) {
        if (load_cell_bound != 0)
            std::snprintf(text, size, "Load stopped: %.200s would hold more than %llu live cells", bound_file,
                          static_cast<unsigned long long>(load_cell_bound));
        else
            std::snprintf(text, size, "Load stopped: %.200s would hold more live cells than fit in memory (%llu read)",
                          bound_file, static_cast<unsigned long long>(cells_at_bound));
        show_message(text);
    }
    if (out_of_memory) show_message(insufficient_memory);
}

}  // namespace

bool load_stopped_at_bound() { return stopped_at_bound; }

bool load_ran_out_of_memory() { return out_of_memory; }

namespace {
uint64_t patterns_begun = 0;
}  // namespace

uint64_t floating_patterns_begun() { return patterns_begun; }

const char* load_floating_pattern(const char* name, CellPosition at) {
    ++patterns_begun;
    loaded_pattern.placement = identity_placement;
    loaded_pattern.placement.anchor_x = at.x;
    loaded_pattern.placement.anchor_y = at.y;
    queue_load(&loadqueue, 0, name, 0, identity_placement);
    return process_load_queue(&loadqueue);
}
const char* load_floating_text(const std::string& text, const char* name, CellPosition at) {
    ++patterns_begun;
    loaded_pattern.placement = identity_placement;
    loaded_pattern.placement.anchor_x = at.x;
    loaded_pattern.placement.anchor_y = at.y;
    queue_load(&loadqueue, 0, name, 0, identity_placement);
    if (loadqueue) loadqueue->text = &text;
    const char* failed = process_load_queue(&loadqueue);
    // No file holds the text, so a load script could not replay it.
    last_load_from_file = false;
    return failed;
}
