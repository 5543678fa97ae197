// The pattern file writer. Every file it writes is read back by the reader;
// the numbers in the headers are chosen so that a saved pattern reloads
// where the format says: absolute lists at their world cells (counted from
// the world centre), relative lists centred on the load point, pictures and
// run-length data with their top-left cell there, and box pictures centred
// on the box they were lifted from.

#include "patternfiles/writer.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "engine/rules.h"
#include "frontend/screen.h"
#include "patternfiles/file_replace.h"
#include "patternfiles/reader.h"

namespace {

// The region being written and the bounds of its live cells.
struct SavedArea {
    WorldCoord x1, y1, x2, y2;
    WorldCoord xmin, ymin, xmax, ymax;
    uint32_t cells;
};

bool holds_cells(Box box) { return box_idle_generations(box) == 0; }

uint32_t cell_of(Box box, int dx, int dy, const SavedArea& r) {
    return box_cell_in_rect(box, dx, dy, r.x1, r.y1, r.x2, r.y2);
}

// The reader keeps the blank that follows "#N" and "#C", and a comment's
// trailing blank, as part of the text. Writing the separating blanks only
// where the text lacks them keeps a name or comment unchanged however often
// a pattern is saved and loaded again, instead of growing by a blank each
// time.
const char* tag_blank(const char* text) { return text[0] == ' ' ? "" : " "; }

bool ends_with_blank(const char* text) {
    size_t n = std::strlen(text);
    return n > 0 && text[n - 1] == ' ';
}

void write_header(FILE* file) {
    if (pattern_name[0] != '\0') {
        char* out = pattern_name;
        for (const char* in = pattern_name; *in; ++in)
            if (*in != '\r') *out++ = *in;
        *out = '\0';
        std::fprintf(file, "#N%s%s\n", tag_blank(pattern_name), pattern_name);
    }
    if (struct passwd* user = getpwuid(getuid())) {
        char host[80] = {0};
        gethostname(host, sizeof host);
        host[sizeof host - 1] = '\0';
        time_t now = std::time(nullptr);
        const char* when = std::ctime(&now);
        std::fprintf(file, "#O %s \"%s\"@%s %s", user->pw_name ? user->pw_name : "",
                     user->pw_gecos ? user->pw_gecos : "", host, when ? when : "\n");
    }
    for (int i = 0; i < comment_count; ++i)
        std::fprintf(file, "#C%s%s%s\n", tag_blank(comments[i]), comments[i],
                     ends_with_blank(comments[i]) ? "" : " ");
}

void write_rule(FILE* file) {
    if (survival_mask != default_survival_mask || birth_mask != default_birth_mask)
        std::fprintf(file, "#r %s\n", format_rule().c_str());
}

// Calls visit(x, y) for every live cell inside the region in the list
// formats' order: boxes as the box list has them, newest first, each column
// by column. False (ENOMEM) when the list could not be taken.
template <typename Visit>
bool for_each_listed_cell(const SavedArea& r, Visit visit) {
    std::vector<Box> boxes;
    try {
        boxes = box_list();
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return false;
    }
    for (const Box box : boxes) {
        if (!holds_cells(box)) continue;
        for (int dx = 0; dx < 8; ++dx)
            for (int dy = 0; dy < 8; ++dy)
                if (cell_of(box, dx, dy, r)) visit(box_x(box) + dx, box_y(box) + dy);
    }
    return true;
}

// Occupied positions along one axis, eight at a time: the first position of
// a box and a bit per occupied position of it.
using Occupied = std::vector<std::pair<uint32_t, unsigned>>;

// The shortest arc of the wrapping axis that holds every occupied position,
// as its first and last position: the arc starts after the widest gap.
// Where the gap across the world's edge is as wide as any, the bounds are
// the plain smallest and largest positions.
void shortest_arc(Occupied& occupied, WorldCoord* low, WorldCoord* high) {
    std::sort(occupied.begin(), occupied.end());
    std::vector<uint32_t> positions;
    for (size_t k = 0; k < occupied.size();) {
        uint32_t base = occupied[k].first;
        unsigned bits = 0;
        for (; k < occupied.size() && occupied[k].first == base; ++k) bits |= occupied[k].second;
        for (unsigned i = 0; i < 8; ++i)
            if (bits & (1u << i)) positions.push_back(base + i);
    }
    *low = positions.front();
    *high = positions.back();
    uint64_t widest = (uint64_t{1} << 32) - (uint64_t{*high} - *low);
    for (size_t i = 1; i < positions.size(); ++i) {
        uint64_t gap = positions[i] - positions[i - 1];
        if (gap > widest) {
            widest = gap;
            *low = positions[i];
            *high = positions[i - 1];
        }
    }
}

void find_bounds(SavedArea& r) {
    r.cells = 0;
    Occupied columns, rows;
    for_each_box([&](Box box) {
        if (!holds_cells(box)) return;
        unsigned column_bits = 0, row_bits = 0;
        for (int dx = 0; dx < 8; ++dx)
            for (int dy = 0; dy < 8; ++dy)
                if (cell_of(box, dx, dy, r)) {
                    column_bits |= 1u << dx;
                    row_bits |= 1u << dy;
                    ++r.cells;
                }
        if (column_bits == 0) return;
        columns.push_back({box_x(box), column_bits});
        rows.push_back({box_y(box), row_bits});
    });
    if (r.cells == 0) {
        r.xmin = r.ymin = 0xFFFFFFFFu;
        r.xmax = r.ymax = 0;
        return;
    }
    shortest_arc(columns, &r.xmin, &r.xmax);
    shortest_arc(rows, &r.ymin, &r.ymax);
}

// Width and height of the bounds; 0 when the region holds no live cell.
uint64_t width_of(const SavedArea& r) { return r.cells ? uint64_t{r.xmax - r.xmin} + 1 : 0; }
uint64_t height_of(const SavedArea& r) { return r.cells ? uint64_t{r.ymax - r.ymin} + 1 : 0; }

long as_signed(uint32_t v) { return static_cast<int32_t>(v); }

bool write_absolute(FILE* file, const SavedArea& r) {
    std::fputs("#A\n", file);
    return for_each_listed_cell(r, [file](WorldCoord x, WorldCoord y) {
        std::fprintf(file, "%ld %ld\n", as_signed(x - world_centre), as_signed(y - world_centre));
    });
}

bool write_relative(FILE* file, const SavedArea& r) {
    std::fprintf(file, "#R -%lld -%lld\n", static_cast<long long>(width_of(r) >> 1),
                 static_cast<long long>(height_of(r) >> 1));
    return for_each_listed_cell(r, [file, &r](WorldCoord x, WorldCoord y) {
        std::fprintf(file, "%ld %ld\n", static_cast<long>(x - r.xmin), static_cast<long>(y - r.ymin));
    });
}

bool write_delta(FILE* file, const SavedArea& r) {
    std::fputs("#D\n", file);
    uint32_t px = 0, py = 0;
    return for_each_listed_cell(r, [file, &r, &px, &py](WorldCoord x, WorldCoord y) {
        uint32_t u = x - r.xmin, v = y - r.ymin;
        std::fprintf(file, "%ld %ld\n", as_signed(u - px), as_signed(v - py));
        px = u;
        py = v;
    });
}

// " -n" for the offset -n; the region's centre may lie left of or above its
// first live cell, and then the offset is positive.
void write_negated(FILE* file, int32_t n) {
    if (n >= 0) std::fprintf(file, " -%ld", static_cast<long>(n));
    else std::fprintf(file, " %ld", -static_cast<long>(n));
}

// "#P" with the offset of the top-left cell from the reference point, which
// the reader puts on the load point. `format` 'P' refers the picture to its
// top-left cell, 'B' to the middle of its own bounds and 'b' to the centre of
// the region; the offsets are exact, so a box lifted and put back lands
// where it was.
void write_picture(FILE* file, const SavedArea& r, char format) {
    std::fputs("#P", file);
    if (format == 'B') {
        std::fprintf(file, " -%lld -%lld", static_cast<long long>(width_of(r) >> 1),
                     static_cast<long long>(height_of(r) >> 1));
    } else if (format == 'b') {
        WorldCoord cx = r.x1 + ((r.x2 - r.x1 + 1) >> 1);
        WorldCoord cy = r.y1 + ((r.y2 - r.y1 + 1) >> 1);
        write_negated(file, r.cells ? static_cast<int32_t>(cx - r.xmin) : 0);
        write_negated(file, r.cells ? static_cast<int32_t>(cy - r.ymin) : 0);
    }
    std::fputc('\n', file);
    uint64_t w = width_of(r), h = height_of(r);
    for (uint64_t j = 0; j < h; ++j) {
        WorldCoord y = static_cast<WorldCoord>(r.ymin + j);
        Box box;
        for (uint64_t i = 0; i < w; ++i) {
            WorldCoord x = static_cast<WorldCoord>(r.xmin + i);
            if (i == 0 || (x & 7) == 0) box = find_box(x, y);
            std::fputc(box && cell_of(box, x & 7, y & 7, r) ? '*' : '.', file);
        }
        std::fputc('\n', file);
    }
}

// Run-length items of the cells met in raster order. Without a line limit
// they go on one line; with one, a line is ended before an item that would
// pass it, so that no item is split. Written to `file` as they come when one
// is given, else kept in `text`.
struct RunWriter {
    FILE* file;
    size_t line_limit;
    std::string text;
    size_t column = 0;
    uint32_t last_x = 0xFFFFFFFFu;
    uint32_t last_y = 0;
    uint32_t run = 0;

    void put(const char* item) {
        size_t n = std::strlen(item);
        if (line_limit != 0 && column != 0 && column + n > line_limit) {
            text += '\n';
            column = 0;
        }
        text += item;
        column += n;
        if (file && text.size() >= 65536) send();
    }

    void put_count(uint32_t count, char tag) {
        char item[16];
        if (count >= 2) std::snprintf(item, sizeof item, "%lu%c", static_cast<unsigned long>(count), tag);
        else std::snprintf(item, sizeof item, "%c", tag);
        put(item);
    }

    void send() {
        std::fwrite(text.data(), 1, text.size(), file);
        text.clear();
    }

    void flush_run() {
        if (run >= 1) put_count(run, 'o');
    }

    void cell(uint32_t X, uint32_t Y) {
        if (Y == last_y && X == last_x + 1) {
            ++run;
            ++last_x;
            return;
        }
        flush_run();
        run = 1;
        if (Y > last_y) {
            last_x = 0xFFFFFFFFu;
            put_count(Y - last_y, '$');
            last_y = Y;
        }
        if (X > last_x + 1) put_count(X - last_x - 1, 'b');
        last_x = X;
    }

    // The pending run, "!" and the line's end.
    void finish() {
        flush_run();
        put("!");
        text += '\n';
        if (file) send();
    }
};

// The live cells inside the region, in raster order from the bounds'
// top-left cell, into `out`. False (ENOMEM) when the box array could not be
// allocated.
bool write_run_length_cells(RunWriter& out, const SavedArea& r) {
    size_t n = 0;
    for_each_box([&n](Box box) { n += holds_cells(box) && box_cells(box) != 0; });
    std::vector<Box> boxes;
    try {
        boxes.reserve(n);
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return false;
    }
    for_each_box([&boxes](Box box) {
        if (holds_cells(box) && box_cells(box) != 0) boxes.push_back(box);
    });
    // Rows and columns count from the bounds, which may lie across the
    // world's edge; the boxes holding the top-left cell come first. No two
    // boxes share an origin, so the order they came in does not matter.
    const WorldCoord left = r.xmin & ~7u, top = r.ymin & ~7u;
    std::sort(boxes.begin(), boxes.end(), [left, top](Box p, Box q) {
        if (box_y(p) != box_y(q)) return box_y(p) - top < box_y(q) - top;
        return box_x(p) - left < box_x(q) - left;
    });
    for (size_t first = 0; first < n;) {
        size_t end = first;
        while (end < n && box_y(boxes[end]) == box_y(boxes[first])) ++end;
        for (int dy = 0; dy < 8; ++dy)
            for (size_t b = first; b < end; ++b)
                for (int dx = 0; dx < 8; ++dx)
                    if (cell_of(boxes[b], dx, dy, r))
                        out.cell(box_x(boxes[b]) + dx - r.xmin, box_y(boxes[b]) + dy - r.ymin);
        first = end;
    }
    return true;
}

bool write_run_length(FILE* file, const SavedArea& r) {
    std::fprintf(file, "#M  x = %lld , y = %lld\n", static_cast<long long>(width_of(r)),
                 static_cast<long long>(height_of(r)));
    RunWriter out{file, 0, {}};
    if (!write_run_length_cells(out, r)) return false;
    out.finish();
    return true;
}

// The longest data line of the standard run-length form.
constexpr size_t standard_line_limit = 70;

// The standard form: name and comments, the size and rule header, the
// wrapped items. Into `file` when one is given, else into `text`.
bool write_standard_run_length(FILE* file, std::string* text, const SavedArea& r) {
    RunWriter out{file, standard_line_limit, {}};
    std::string& head = out.text;
    if (pattern_name[0] != '\0') {
        head += "#N";
        head += tag_blank(pattern_name);
        for (const char* c = pattern_name; *c; ++c)
            if (*c != '\r') head += *c;
        head += '\n';
    }
    for (int i = 0; i < comment_count; ++i) {
        head += "#C";
        head += tag_blank(comments[i]);
        head += comments[i];
        head += '\n';
    }
    char size[96];
    std::snprintf(size, sizeof size, "x = %lld, y = %lld, rule = ", static_cast<long long>(width_of(r)),
                  static_cast<long long>(height_of(r)));
    head += size;
    head += format_rule_letters();
    head += '\n';
    if (!write_run_length_cells(out, r)) return false;
    out.finish();
    if (text) *text = std::move(out.text);
    return true;
}

}  // namespace

bool save_pattern(FILE* file, char format, WorldCoord x1, WorldCoord y1, WorldCoord x2, WorldCoord y2) {
    // The standard form carries its name, comments and rule in its own way.
    if (format != 'B' && format != 'b' && format != standard_run_length_format) write_header(file);
    if (format != standard_run_length_format) write_rule(file);
    SavedArea r = {x1, y1, x2, y2, 0, 0, 0, 0, 0};
    if (format == 'A') {
        if (!write_absolute(file, r)) return false;
    } else {
        find_bounds(r);
        if (format == '\0') {
            uint64_t area = width_of(r) * height_of(r);
            format = area > 6 * uint64_t{r.cells} ? 'D' : 'P';
        }
        switch (format) {
        case 'R':
            if (!write_relative(file, r)) return false;
            break;
        case 'D':
            if (!write_delta(file, r)) return false;
            break;
        case 'M':
            if (!write_run_length(file, r)) return false;
            break;
        case standard_run_length_format:
            if (!write_standard_run_length(file, nullptr, r)) return false;
            break;
        default: write_picture(file, r, format); break;
        }
    }
    return std::fflush(file) == 0 && !std::ferror(file);
}

bool save_universe_to(const char* name, char format) {
    return replace_file(name, [format](FILE* file) {
        return save_pattern(file, format, 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu);
    });
}

CellBounds live_cell_bounds(WorldCoord x1, WorldCoord y1, WorldCoord x2, WorldCoord y2) {
    SavedArea r{};
    r.x1 = x1;
    r.y1 = y1;
    r.x2 = x2;
    r.y2 = y2;
    find_bounds(r);
    return {r.xmin, r.ymin, r.xmax, r.ymax, r.cells};
}

bool standard_run_length_text(WorldCoord x1, WorldCoord y1, WorldCoord x2, WorldCoord y2, std::string* text) {
    SavedArea r = {x1, y1, x2, y2, 0, 0, 0, 0, 0};
    find_bounds(r);
    return write_standard_run_length(nullptr, text, r);
}

const char* write_failure_text(int error) {
    if (error == ENOMEM) return "Insufficient memory: Can't save configuration ";
    if (error == not_a_file_to_save_to) return "Can't save to a pipe, a socket or another special file";
    return std::strerror(error);
}
