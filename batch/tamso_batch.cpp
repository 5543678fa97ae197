// tamso-batch: loads a pattern file with the explorer's reader, runs it with
// the same generation step and reports (or saves) the result, with no
// display. Texts the core would show in the input window arrive on standard
// error through the display-less Xlib subset.

#include <X11/Xlib.h>


#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/generation.h"
#include "engine/jump.h"
#include "engine/rules.h"
#include "engine/universe.h"
#include "frontend/screen.h"
#include "frontend/startup.h"
#include "patternfiles/load_mode.h"
#include "patternfiles/number_text.h"
#include "patternfiles/reader.h"
#include "patternfiles/writer.h"

namespace {

const char usage_text[] =
    "usage: tamso-batch [-g N] [-j N] [-r RULE] [-o FILE] [-f A|R|D|P|M|rle|auto] [-c CELLS] [-b] [-q] [-?] PATTERN\n";

struct Options {
    uint32_t generations = 0;
    bool jump = false;
    uint64_t jump_generations = 0;
    const char* rule = nullptr;
    const char* output = nullptr;
    char format = 'M';
    bool bench = false;
    bool quiet = false;
    uint64_t cell_bound = 0;  // 0: as many live cells as fit in a quarter of memory
    const char* pattern = nullptr;
};

// strtoull itself would skip leading blanks and accept a sign, turning "-1" into a huge value, so
// the first character has to be a digit. 4294967295 passes and 4294967296 is refused; a number too
// long even for strtoull comes back as its maximum and fails the same range check.
bool parse_count(const char* text, uint32_t* out) {
    if (!text || *text < '0' || *text > '9') return false;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text, &end, 10);
    if (*end != '\0' || v > 0xFFFFFFFFull) return false;
    *out = static_cast<uint32_t>(v);
    return true;
}

bool parse_cell_bound(const char* text, uint64_t* out) {
    if (!text || *text < '1' || *text > '9') return false;
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(text, &end, 10);
    if (*end != '\0' || errno == ERANGE) return false;
    *out = v;
    return true;
}

bool parse_format(const char* text, char* out) {
    if (!text) return false;
    if (std::strcmp(text, "auto") == 0) {
        *out = '\0';
        return true;
    }
    if (std::strcmp(text, "rle") == 0) {
        *out = standard_run_length_format;
        return true;
    }
    if (text[0] != '\0' && text[1] == '\0' && std::strchr(save_formats, text[0])) {
        *out = text[0];
        return true;
    }
    return false;
}

// 0 when the options are good, else the reason (printed before the usage).
const char* parse_options(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (std::strcmp(a, "-g") == 0) {
            if (!parse_count(value, &o->generations)) return "-g needs a number of generations";
            ++i;
        } else if (std::strcmp(a, "-j") == 0) {
            if (!value || !read_whole_count(value, largest_jump, &o->jump_generations))
                return "-j needs a number of generations from 0 to 9223372036854775808";
            o->jump = true;
            ++i;
        } else if (std::strcmp(a, "-r") == 0) {
            if (!value) return "-r needs a rule";
            o->rule = value;
            ++i;
        } else if (std::strcmp(a, "-o") == 0) {
            if (!value || value[0] == '\0') return "-o needs a file name";
            o->output = value;
            ++i;
        } else if (std::strcmp(a, "-f") == 0) {
            if (!parse_format(value, &o->format)) return "-f needs one of A R D P M X rle auto";
            ++i;
        } else if (std::strcmp(a, "-b") == 0) {
            o->bench = true;
        } else if (std::strcmp(a, "-c") == 0) {
            if (!parse_cell_bound(value, &o->cell_bound)) return "-c needs a number of live cells";
            ++i;
        } else if (std::strcmp(a, "-q") == 0) {
            o->quiet = true;
        } else if (a[0] == '-' && a[1] != '\0') {
            return "unknown option";
        } else if (o->pattern) {
            return "only one pattern file";
        } else {
            o->pattern = a;
        }
    }
    if (!o->pattern || o->pattern[0] == '\0') return "no pattern file";
    return nullptr;
}

// The live cells of the universe: their number and bounds from the world
// centre.
struct Census {
    uint64_t population = 0;
    // The bounds start inside out, so the first live cell sets all four. They stay that way for an
    // empty universe, so check population before using them.
    int32_t x1 = INT32_MAX, y1 = INT32_MAX, x2 = INT32_MIN, y2 = INT32_MIN;
};

// The columns of a box's cells, bit i for column i.
inline uint32_t columns_of(uint64_t cells) {
    cells |= cells >> 32;
    cells |= cells >> 16;
    cells |= cells >> 8;
    return static_cast<uint32_t>(cells & 0xFF);
}

// Box by box: the count from the cells' word, the bounds from the box's
// first and last live row and column.
Census take_census() {
    Census c;
    for_each_box([&c](Box box) {
        const uint64_t cells = box_cells(box);
        if (cells == 0) return;
        c.population += static_cast<uint64_t>(__builtin_popcountll(cells));
        const uint32_t columns = columns_of(cells);
        const int32_t x = static_cast<int32_t>(box_x(box) - world_centre);
        const int32_t y = static_cast<int32_t>(box_y(box) - world_centre);
        c.x1 = std::min(c.x1, x + __builtin_ctz(columns));
        c.x2 = std::max(c.x2, x + 31 - __builtin_clz(columns));
        c.y1 = std::min(c.y1, y + __builtin_ctzll(cells) / 8);
        c.y2 = std::max(c.y2, y + (63 - __builtin_clzll(cells)) / 8);
    });
    return c;
}

bool pattern_has_cells() {
    bool any = false;
    for_each_pattern_box([&any](Box box) { any = any || box_cells(box) != 0; });
    return any;
}

}  // namespace

int main(int argc, char** argv) {
    // -? asks for the usage, as the explorer's -? does.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-?") == 0) {
            std::fputs(usage_text, stdout);
            return 0;
        }
    Options o;
    if (const char* problem = parse_options(argc, argv, &o)) {
        std::fprintf(stderr, "tamso-batch: %s\n%s", problem, usage_text);
        return 2;
    }

    display = XOpenDisplay(nullptr);
    set_start_values(default_pattern_directory);
    if (o.rule && !set_rule(o.rule)) {
        std::fprintf(stderr, "tamso-batch: Unknown rule: %s\n%s", o.rule, usage_text);
        return 2;
    }

    // Loaded as the explorer's command line loads, with the floating
    // pattern's reference cell on the world centre, then committed. What
    // the load reports reaches standard error; -q quiets only its progress.
    progress_shown = !o.quiet;
    load_cell_bound = o.cell_bound;
    const char* bad_name = load_floating_pattern(o.pattern, CellPosition{world_centre, world_centre});
    const bool stopped = load_stopped_at_bound();
    if (load_ran_out_of_memory()) return 1;
    if ((bad_name || stopped) && !pattern_has_cells()) return 1;
    if (!incorporate_pattern()) return 1;
    // Cells past the bound were never read: the result is not the file's.
    if (stopped) return 1;

    if (o.jump && !jump_serves_rule()) {
        std::fprintf(stderr, "tamso-batch: %s\n", jump_refusal);
        return 1;
    }

    // Box generations counted as the engine benchmark counts them: the box
    // count after each generation, summed.
    uint64_t box_generations = 0;
    auto start = std::chrono::steady_clock::now();
    for (uint32_t g = 0; g < o.generations; ++g) {
        next_generation();
        box_generations += universe.box_count;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    start = std::chrono::steady_clock::now();
    const bool outgrown = o.jump && jump_generations(o.jump_generations).outcome == JumpOutcome::Outgrown;
    double jump_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    Census c = take_census();
    if (c.population == 0)
        std::printf("generation=%lu population=0 boxes=%lu bbox=none\n", static_cast<unsigned long>(universe.generation),
                    static_cast<unsigned long>(universe.box_count));
    else
        std::printf("generation=%lu population=%llu boxes=%lu bbox=%ld,%ld,%ld,%ld\n",
                    static_cast<unsigned long>(universe.generation), static_cast<unsigned long long>(c.population),
                    static_cast<unsigned long>(universe.box_count), static_cast<long>(c.x1), static_cast<long>(c.y1),
                    static_cast<long>(c.x2), static_cast<long>(c.y2));
    if (o.bench && (!o.jump || o.generations > 0)) {
        double rate = seconds > 0 ? o.generations / seconds : 0;
        double box_rate = seconds > 0 ? box_generations / seconds : 0;
        std::printf("seconds=%.6f generations_per_second=%.1f box_generations_per_second=%.1f\n", seconds, rate,
                    box_rate);
    }
    if (o.bench && o.jump) {
        double rate = jump_seconds > 0 ? o.jump_generations / jump_seconds : 0;
        std::printf("jump_seconds=%.6f jump_generations_per_second=%.1f\n", jump_seconds, rate);
    }
    std::fflush(stdout);

    if (o.output && !save_universe_to(o.output, o.format)) {
        std::fprintf(stderr, "%s\n", write_failure_text(errno));
        return 1;
    }
    // What was reached is reported and saved all the same.
    if (outgrown) {
        std::fprintf(stderr, "tamso-batch: %s\n", jump_outgrown);
        return 1;
    }
    return 0;
}
