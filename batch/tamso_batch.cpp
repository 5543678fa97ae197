// tamso-batch: loads a pattern file with the explorer's reader, runs it with
// the same generation step and reports (or saves) the result, with no
// display. Texts the core would show in the input window arrive on standard
// error through the display-less Xlib subset.

#include <X11/Xlib.h>

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/generation.h"
#include "engine/rules.h"
#include "engine/universe.h"
#include "frontend/startup.h"
#include "patternfiles/load_mode.h"
#include "patternfiles/reader.h"
#include "patternfiles/writer.h"

namespace {

const char usage_text[] =
    "usage: tamso-batch [-g N] [-r RULE] [-o FILE] [-f A|R|D|P|M|rle|auto] [-b] [-q] PATTERN\n";

struct Options {
    uint32_t generations = 0;
    const char* rule = nullptr;
    const char* output = nullptr;
    char format = 'M';
    bool bench = false;
    bool quiet = false;
    const char* pattern = nullptr;
};

bool parse_count(const char* text, uint32_t* out) {
    if (!text || *text < '0' || *text > '9') return false;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text, &end, 10);
    if (*end != '\0' || v > 0xFFFFFFFFull) return false;
    *out = static_cast<uint32_t>(v);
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

// Standard error switched off and back on around the core's progress texts.
struct ErrorStream {
    int saved = -1;

    void mute() {
        std::fflush(stderr);
        saved = dup(fileno(stderr));
        if (saved < 0) return;
        if (FILE* sink = std::fopen("/dev/null", "w")) {
            dup2(fileno(sink), fileno(stderr));
            std::fclose(sink);
        }
    }

    void restore() {
        if (saved < 0) return;
        std::fflush(stderr);
        dup2(saved, fileno(stderr));
        close(saved);
        saved = -1;
    }
};

// The live cells of the universe: their number and bounds from the world
// centre.
struct Census {
    uint64_t population = 0;
    int32_t x1 = INT32_MAX, y1 = INT32_MAX, x2 = INT32_MIN, y2 = INT32_MIN;
};

Census take_census() {
    Census c;
    for (const Box* box = universe.live_boxes; box; box = box->list_next) {
        if (box_cells(box) == 0) continue;
        for (int dy = 0; dy < 8; ++dy)
            for (int dx = 0; dx < 8; ++dx) {
                if (!box_cell(box, dx, dy)) continue;
                ++c.population;
                int32_t x = static_cast<int32_t>(box->x + dx - world_centre);
                int32_t y = static_cast<int32_t>(box->y + dy - world_centre);
                if (x < c.x1) c.x1 = x;
                if (x > c.x2) c.x2 = x;
                if (y < c.y1) c.y1 = y;
                if (y > c.y2) c.y2 = y;
            }
    }
    return c;
}

bool pattern_has_cells() {
    for (const Box* box = loaded_pattern.live_boxes; box; box = box->list_next)
        if (box_cells(box) != 0) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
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
    // pattern's reference cell on the world centre, then committed.
    ErrorStream errors;
    if (o.quiet) errors.mute();
    const char* bad_name = load_floating_pattern(o.pattern, CellPosition{world_centre, world_centre});
    char failure[message_size] = "";
    if (bad_name) std::snprintf(failure, sizeof failure, "Can't load %s", bad_name);
    if (bad_name && !pattern_has_cells()) {
        errors.restore();
        if (o.quiet) std::fprintf(stderr, "%s\n", failure);
        return 1;
    }
    incorporate_pattern();
    errors.restore();
    if (bad_name && o.quiet) std::fprintf(stderr, "%s\n", failure);

    // Box generations counted as the engine benchmark counts them: the box
    // count after each generation, summed.
    uint64_t box_generations = 0;
    auto start = std::chrono::steady_clock::now();
    for (uint32_t g = 0; g < o.generations; ++g) {
        next_generation();
        box_generations += universe.box_count;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    Census c = take_census();
    if (c.population == 0)
        std::printf("generation=%lu population=0 boxes=%lu bbox=none\n", static_cast<unsigned long>(universe.generation),
                    static_cast<unsigned long>(universe.box_count));
    else
        std::printf("generation=%lu population=%llu boxes=%lu bbox=%ld,%ld,%ld,%ld\n",
                    static_cast<unsigned long>(universe.generation), static_cast<unsigned long long>(c.population),
                    static_cast<unsigned long>(universe.box_count), static_cast<long>(c.x1), static_cast<long>(c.y1),
                    static_cast<long>(c.x2), static_cast<long>(c.y2));
    if (o.bench) {
        double rate = seconds > 0 ? o.generations / seconds : 0;
        double box_rate = seconds > 0 ? box_generations / seconds : 0;
        std::printf("seconds=%.6f generations_per_second=%.1f box_generations_per_second=%.1f\n", seconds, rate,
                    box_rate);
    }
    std::fflush(stdout);

    if (o.output && !save_universe_to(o.output, o.format)) {
        std::fprintf(stderr, "%s\n", write_failure_text(errno));
        return 1;
    }
    return 0;
}
