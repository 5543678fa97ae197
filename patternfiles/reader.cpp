// The pattern file reader. A load builds the floating LoadedPattern from a
// queue of file loads: the file named by the user and every file it includes,
// each with its own placement and load time. Files are read with the pattern
// as the active set of boxes, so set_cell and next_generation act on it.

#include "patternfiles/reader.h"

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "engine/generation.h"
#include "engine/rules.h"
#include "frontend/cell_display.h"
#include "frontend/input_line.h"
#include "frontend/long_work.h"
#include "frontend/screen.h"
#include "frontend/viewport.h"
#include "patternfiles/number_text.h"
#include "patternfiles/path_names.h"

const char* const default_pattern_directory = "./patterns/";

LoadRequest* loadqueue = nullptr;

char pattern_name[name_size];
char comments[comment_slots][name_size];
int32_t comment_count = 0;
char load_prompt_default[typed_name_size];
char last_load_name[name_size];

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

// A long file is read with an eye on the halt key: every few thousand lines
// or cells, and at most every 50 ms, so that looking does not slow a load.
bool halt_requested() {
    if (load_halted) return true;
    if (++work_since_poll < 4096) return false;
    work_since_poll = 0;
    timeval now;
    gettimeofday(&now, nullptr);
    long elapsed_us = (now.tv_sec - last_poll.tv_sec) * 1000000L + (now.tv_usec - last_poll.tv_usec);
    if (elapsed_us >= 0 && elapsed_us < 50000) return false;
    last_poll = now;
    load_halted = halt_typed();
    return load_halted;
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
    uint32_t repeat;        // pending run-length repeat count, likewise
    bool bang_seen;         // the last run-length line ended at "!"
    bool ends_at_bang;      // an "x = ..." header: its "!" ends the pattern
    PlacementTransform placement;
    int32_t depth;
    char patfile[name_size];  // the path that opened
    LoadRequest** queue;      // where inclusions are queued
};

// A file point of this request made a live cell of the current Universe.
void put_point(const FileReader& r, int32_t u, int32_t v) {
    const PlacementTransform& p = r.placement;
    set_cell(p.anchor_x + times(p.xx, u) + times(p.xy, v), p.anchor_y + times(p.yx, u) + times(p.yy, v));
    ++universe.cell_count;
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
    // The placement matrix is orthogonal: its inverse is its transpose.
    set_cell(world_centre + times(p.xx, dx) + times(p.yx, dy), world_centre + times(p.xy, dx) + times(p.yy, dy));
    ++universe.cell_count;
}

void read_picture_line(const FileReader& r, const char* line) {
    for (int32_t i = 0; line[i] != '\0'; ++i) {
        char c = line[i];
        if ((c == '*' || c == 'o' || c == 'O' || c == '%') && !halt_requested())
            put_point(r, add32(r.xoff, i), add32(r.yoff, r.row));
    }
}

uint32_t run_length(uint32_t count) { return count == 0 ? 1 : count; }

// The longest run of live cells one item may give. Longer runs are not
// patterns but damaged files: a count of a few billion would fill memory
// with boxes before the load could end. Such an item is taken as an
// unknown one.
constexpr uint32_t max_live_run = 1u << 20;

// Run-length items; returns whether the line counts as a row (it ended at
// "!" or at a character that is not an item).
bool read_run_length_line(FileReader& r, const char* line) {
    for (const char* p = line; *p != '\0'; ++p) {
        char c = *p;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
        if (c >= '0' && c <= '9') {
            r.repeat = r.repeat * 10 + static_cast<uint32_t>(c - '0');
        } else if (c == 'b') {
            r.column = add32(r.column, static_cast<int32_t>(run_length(r.repeat)));
            r.repeat = 0;
        } else if (c == 'o' && run_length(r.repeat) <= max_live_run) {
            int32_t n = static_cast<int32_t>(run_length(r.repeat));
            for (int32_t k = 0; k < n && !halt_requested(); ++k)
                put_point(r, add32(r.xoff, add32(r.column, k)), add32(r.yoff, r.row));
            r.column = add32(r.column, n);
            r.repeat = 0;
        } else if (c == '$') {
            r.row = add32(r.row, static_cast<int32_t>(run_length(r.repeat)));
            r.column = 0;
            r.repeat = 0;
        } else if (c == '!') {
            r.bang_seen = true;
            return true;
        } else {
            r.column = 0;
            r.repeat = 0;
            return true;
        }
    }
    return false;
}

// Absolute, relative and delta lines: two integers, or else a picture row.
void read_list_line(FileReader& r, const char* line) {
    const char* p = line;
    int32_t X, Y;
    if (!scan_int(p, X) || !scan_int(p, Y)) {
        read_picture_line(r, line);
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
    if (scan_word(text, included, sizeof included) && scan_int(text, x) && scan_int(text, y) &&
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

// One line of any length, its line feed kept and a carriage return before
// it dropped; false at the end of the file or once the load is halted (a
// line of gigabytes is read with an eye on the halt key too).
bool next_line(FILE* file, std::string& line) {
    line.clear();
    if (load_halted) return false;
    char chunk[512];
    while (std::fgets(chunk, sizeof chunk, file)) {
        line += chunk;
        if (line.back() == '\n' || halt_requested()) break;
    }
    if (line.empty()) return false;
    size_t n = line.size();
    if (n >= 2 && line[n - 2] == '\r' && line[n - 1] == '\n') line.erase(n - 2, 1);
    return true;
}

// Everything up to and including the next "#E" line (or the end of the file).
void skip_block(FILE* file, std::string& line) {
    while (next_line(file, line))
        if (line[0] == '#' && line[1] == 'E') return;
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

// Reads the lines of the file (or block) into the current Universe.
void read_lines(FileReader& r, FILE* file) {
    std::string text;
    while (!halt_requested() && next_line(file, text)) {
        const char* line = text.c_str();
        bool counts = true;
        if (line[0] == '#') {
            const char* rest = line[1] != '\0' ? line + 2 : line + 1;
            switch (line[1]) {
            case 'A': r.mode = Mode::Absolute; break;
            case 'B': skip_block(file, text); break;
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
        } else if (r.mode == Mode::Picture) {
            read_picture_line(r, line);
        } else if (r.mode == Mode::RunLength) {
            r.bang_seen = false;
            counts = read_run_length_line(r, line);
            // Text after the pattern (notes, a second pattern) is not data.
            if (r.bang_seen && r.ends_at_bang) return;
        } else {
            read_list_line(r, line);
        }
        if (counts) r.row = add32(r.row, 1);
    }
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
    delete request;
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

    if (in_block) {
        std::string line;
        bool found = false;
        while (!found && next_line(file, line)) found = begins_block(line.c_str(), block);
        if (!found) {
            std::fclose(file);
            return load_halted ? 1 : 0;  // halted while looking: no failure to report
        }
    }
    comment_count = 0;
    r.mode = Mode::Absolute;
    read_lines(r, file);
    std::fclose(file);
    return 1;
}

void init_reader(const char* directory) {
    pattern_name[0] = 0;
    comment_count = 0;
    copy_text(load_prompt_default, sizeof load_prompt_default, directory);
}

const char* process_load_queue(LoadRequest** queue) {
    if (!*queue) return nullptr;
    const char* first = (*queue)->name;
    size_t dir_length = std::strlen(default_pattern_directory);
    if (std::strncmp(first, default_pattern_directory, dir_length) == 0) first += dir_length;
    copy_text(last_load_name, sizeof last_load_name, first);

    enter_pattern_set(true);
    bad_name[0] = '\0';
    requests_queued = 0;
    load_halted = false;
    unknown_rule[0] = '\0';
    work_since_poll = 0;
    gettimeofday(&last_poll, nullptr);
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
        show_message(text);
        if (!read_pattern_file(queue) && thispat[0] != '\0') copy_text(bad_name, sizeof bad_name, thispat);
        if (halted || load_halted || halt_typed()) break;
    }
    drop_load_queue(queue);

    clear_input_window();
    leave_pattern_set();
    clear_and_redraw();
    if (bad_name[0] == '\0') {
        if (unknown_rule[0] != '\0') {
            std::snprintf(text, sizeof text, "Unknown rule: %.200s", unknown_rule);
            show_message(text);
        }
        return nullptr;
    }
    std::snprintf(text, sizeof text, "Can't load %s", bad_name);
    show_message(text);
    return bad_name;
}

const char* load_floating_pattern(const char* name, CellPosition at) {
    loaded_pattern.placement = identity_placement;
    loaded_pattern.placement.anchor_x = at.x;
    loaded_pattern.placement.anchor_y = at.y;
    queue_load(&loadqueue, 0, name, 0, identity_placement);
    return process_load_queue(&loadqueue);
}
