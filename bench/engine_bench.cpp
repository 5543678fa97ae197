// Speed of next_generation on known patterns and on random soups, under
// every kernel variant this processor runs and under the literal reference
// step. Every case reports generations per second, box-generations per
// second (the sum of box_count over the generations), nanoseconds per
// box-generation, the peak number of boxes and the peak resident size during
// the case; the program ends with one summary line per case. Last, the load
// of a pattern file of one row a million cells wide, and of the 4096 x 4096
// soup from its file. Each case runs in a process of its own (see
// run_in_child), so that its peak is not raised by what earlier cases left.
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/generation.h"
#include "engine/period_trace.h"
#include "engine/rules.h"
#include "engine/step_kernel.h"
#include "engine/random_fill.h"
#include "engine/universe.h"
#include "engine_soups.h"
#include "soup_file.h"
#include "frontend/startup.h"
#include "known_patterns.h"
#include "peak_rss.h"
#include "patternfiles/load_mode.h"
#include "patternfiles/reader.h"
#include "reference_generation.h"
#include "reference_start.h"

namespace {

using Cells = known_patterns::Offsets;
using known_patterns::acorn;
using known_patterns::gosper_gun;
using known_patterns::r_pentomino;

void place(const Cells& cells) {
    for (const auto& c : cells) set_cell(world_centre + c.first, world_centre + c.second);
}

// Settled ash: a 100 x 100 grid of blocks and blinkers, apart from each
// other, on about 20000 boxes of which nothing changes but the blinkers
// (35000 cells at every generation).
void place_still_ash() {
    for (int i = 0; i < 100; i++)
        for (int j = 0; j < 100; j++) {
            const WorldCoord x = world_centre + 13 * i, y = world_centre + 11 * j;
            set_cell(x, y);
            set_cell(x + 1, y);
            if ((i + j) % 2 == 0) {
                set_cell(x + 2, y);
            } else {
                set_cell(x, y + 1);
                set_cell(x + 1, y + 1);
            }
        }
}

// A side x side square centred on the world's centre, each cell live with
// the given chance in percent, from the engine's generator.
void place_soup_of_density(uint32_t side, uint32_t percent) {
    seed_random(default_random_state_hi, default_random_state_lo);
    const WorldCoord x0 = world_centre - side / 2, y0 = world_centre - side / 2;
    const uint32_t below = static_cast<uint32_t>(uint64_t{percent} * 0x100000000ull / 100);
    for (uint32_t y = 0; y < side; y++)
        for (uint32_t x = 0; x < side; x++)
            if (next_random() < below) set_cell(x0 + x, y0 + y);
}

// The 2048 x 2048 soup of soup2048 at generation 15000, when nearly all of it
// has settled into still lifes and blinkers; reached with the production
// step, untimed.
void place_settled_soup() {
    place_engine_soup(2048);
    for (int g = 0; g < 15000; g++) next_generation();
}

// About 50 000 objects, each at a random place of a million x a million
// cells (a few of them meet), as a settled universe's ash holds them: of
// every eight, three blocks, two beehives, two blinkers and a glider, the
// gliders flying in all four directions.
void place_scattered() {
    const Cells kinds[] = {
        known_patterns::picture({"OO", "OO"}),
        known_patterns::picture({"OO", "OO"}),
        known_patterns::picture({"OO", "OO"}),
        known_patterns::picture({".OO.", "O..O", ".OO."}),
        known_patterns::picture({".OO.", "O..O", ".OO."}),
        known_patterns::picture({"OOO"}),
        known_patterns::picture({"O", "O", "O"}),
    };
    const Cells gliders[] = {
        known_patterns::picture({".O.", "..O", "OOO"}),
        known_patterns::picture({".O.", "O..", "OOO"}),
        known_patterns::picture({"OOO", "..O", ".O."}),
        known_patterns::picture({"OOO", "O..", ".O."}),
    };
    seed_random(default_random_state_hi, default_random_state_lo);
    constexpr uint32_t side = 1u << 20;
    const WorldCoord x0 = world_centre - side / 2, y0 = world_centre - side / 2;
    for (int k = 0; k < 50000; k++) {
        const WorldCoord x = x0 + next_random() % side, y = y0 + next_random() % side;
        const uint32_t kind = next_random() % 8;
        for (const auto& c : kind < 7 ? kinds[kind] : gliders[next_random() % 4]) set_cell(x + c.first, y + c.second);
    }
}

// The library's puffer train: its front moves on and leaves a trail of
// debris that settles behind it.
void place_puffer_train() {
    if (load_floating_pattern(PATTERNS_DIR "/puffer-train.life", CellPosition{world_centre, world_centre}) == nullptr &&
        !incorporate_pattern())
        std::abort();
}

uint32_t population() {
    uint32_t n = 0;
    for_each_box([&n](Box b) { n += __builtin_popcountll(box_cells(b)); });
    return n;
}

// The store the reference step runs on.
reference::Store reference_store;

uint32_t reference_population() {
    uint32_t n = 0;
    for (const reference::Box* b = reference_store.live_boxes; b != nullptr; b = b->list_next)
        n += __builtin_popcountll(reference::box_cells(b));
    return n;
}

struct Figures {
    double gens_per_s = 0;
    double box_gens_per_s = 0;
    double ns_per_box_gen = 0;
    uint32_t peak_boxes = 0;
    double peak_rss_mb = 0;
    double start_rss_mb = 0;   // the process's own size, before any box
    double bytes_per_box = 0;  // the peak resident size beyond the start's, over peak_boxes
    double seconds = 0;  // the fastest run
    double ns_per_live_cell = 0;  // the loads
};

// Figures of the last run of each case, for the summary.
std::vector<std::pair<std::string, Figures>> summary;

void record(const std::string& name, const Figures& f) {
    for (auto& entry : summary)
        if (entry.first == name) {
            entry.second = f;
            return;
        }
    summary.emplace_back(name, f);
}

// What a case's process hands back through its pipe: the time of each run,
// the figures, and why it stopped when it failed.
struct Outcome {
    static constexpr int most_runs = 32;
    double seconds[most_runs] = {};
    int runs = 0;
    Figures figures;
    int64_t heap_boxes = 0;
    char error[200] = {};
};

void fail(Outcome& o, const std::string& why) { std::snprintf(o.error, sizeof o.error, "%s", why.c_str()); }

bool write_whole(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

size_t read_whole(int fd, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    size_t got = 0;
    while (got < size) {
        const ssize_t n = read(fd, p + got, size - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    return got;
}

// Runs `measure` in a forked child and returns what it found. The child
// starts with this process's pages, and this process runs no case itself, so
// a case's peak is the bench's own size (start_rss_mb) plus what the case
// needs, whatever ran before it.
Outcome run_in_child(const std::function<void(Outcome&)>& measure) {
    Outcome o;
    int fds[2];
    if (pipe(fds) != 0) {
        fail(o, "no pipe to the case's process");
        return o;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        Outcome found;
        measure(found);
        _exit(write_whole(fds[1], &found, sizeof found) ? 0 : 1);
    }
    close(fds[1]);
    if (child < 0) {
        close(fds[0]);
        fail(o, "no process for the case");
        return o;
    }
    const size_t got = read_whole(fds[0], &o, sizeof o);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (got != sizeof o) {
        o = Outcome{};
        fail(o, "the case's process ended without its figures (status " + std::to_string(status) + ")");
    }
    return o;
}

// Hands the child's run times to the benchmark's loop, or its failure.
void report_runs(benchmark::State& state, const Outcome& o) {
    if (o.error[0] != 0) {
        state.SkipWithError(o.error);
        return;
    }
    int run = 0;
    for (auto _ : state) state.SetIterationTime(run < o.runs ? o.seconds[run++] : 0);
}

struct Pattern {
    const char* name;
    void (*setup)();
    uint32_t generations;
    uint32_t expected_population;  // 0: not checked
    int runs;
    bool activity;  // print its activity shares (they take a while to measure)
};

struct Case {
    std::string name;
    const Pattern* pattern;
    bool reference;        // the reference step on its own store, else the production step
    KernelVariant kernel;  // the production step's
};

// An empty universe, and the peak resident size counted from the size of
// the process as it stands: what a case's figures start from.
Figures& start_measuring(Outcome& o) {
    init_universe();
    restart_peak_rss();
    o.figures.start_rss_mb = peak_rss_mb();
    return o.figures;
}

// Each case runs a few times from the same start (the patterns of a few
// milliseconds a run most often, since a single disturbance moves them
// most); the figures are those of the fastest run, the one least disturbed
// by whatever else the machine does.
void measure_case(const Case& c, Outcome& o) {
    const Pattern& p = *c.pattern;
    if (p.runs > Outcome::most_runs) return fail(o, "more runs than a case's process hands back");
    use_kernel(c.kernel);
    Figures& f = start_measuring(o);
    double fastest = 0;
    uint64_t box_generations = 0;
    for (int run = 0; run < p.runs; run++) {
        init_universe();
        init_rules();
        init_counting_settings();
        reset_period_trace(0);
        p.setup();
        if (c.reference) move_into_reference(reference_store);
        const uint32_t& box_count = c.reference ? reference_store.box_count : universe.box_count;
        const uint32_t boxes_before = boxes_allocated();
        uint64_t sum = 0;
        uint32_t peak = box_count;
        const auto start = std::chrono::steady_clock::now();
        for (uint32_t g = 0; g < p.generations; g++) {
            if (c.reference)
                reference::next_generation(reference_store);
            else
                next_generation();
            sum += box_count;
            peak = std::max(peak, box_count);
        }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        o.seconds[o.runs++] = elapsed.count();
        if (fastest == 0 || elapsed.count() < fastest) fastest = elapsed.count();
        box_generations = sum;
        f.peak_boxes = peak;
        o.heap_boxes = int64_t{boxes_allocated()} - boxes_before;
        const uint32_t live = c.reference ? reference_population() : population();
        if (p.expected_population != 0 && live != p.expected_population) {
            fail(o, "population " + std::to_string(live) + ", expected " + std::to_string(p.expected_population));
            return;
        }
    }
    f.peak_rss_mb = peak_rss_mb();
    if (f.peak_boxes != 0) f.bytes_per_box = (f.peak_rss_mb - f.start_rss_mb) * 1048576 / f.peak_boxes;
    f.seconds = fastest;
    f.gens_per_s = p.generations / fastest;
    f.box_gens_per_s = box_generations / fastest;
    f.ns_per_box_gen = fastest * 1e9 / static_cast<double>(box_generations);
}

void run_case(benchmark::State& state, const Case& c) {
    const Outcome o = run_in_child([&c](Outcome& found) { measure_case(c, found); });
    report_runs(state, o);
    if (o.error[0] != 0) return;
    const Figures& f = o.figures;
    state.counters["gens_per_s"] = f.gens_per_s;
    state.counters["box_gens_per_s"] = f.box_gens_per_s;
    state.counters["ns_per_box_gen"] = f.ns_per_box_gen;
    state.counters["peak_boxes"] = f.peak_boxes;
    // Places the steps left the store holding beyond those of the start
    // (boxes and free places; fewer when a squeeze gave places back).
    state.counters["heap_boxes"] = static_cast<double>(o.heap_boxes);
    state.counters["peak_rss_mb"] = f.peak_rss_mb;
    state.counters["start_rss_mb"] = f.start_rss_mb;
    state.counters["bytes_per_box"] = f.bytes_per_box;
    record(c.name, f);
}

// A file of the given name in a fresh temporary directory; both are
// removed when it goes. `path` is empty when no directory could be made.
struct ScratchFile {
    std::string directory, path;
    explicit ScratchFile(const char* name) {
        char made[] = "/tmp/tamso-bench-XXXXXX";
        if (mkdtemp(made) == nullptr) return;
        directory = made;
        path = directory + "/" + name;
    }
    ~ScratchFile() {
        if (path.empty()) return;
        std::remove(path.c_str());
        rmdir(directory.c_str());
    }
};

// The load of a file of one row a million cells wide ("x = 1" /
// "1048576o!", 16 bytes) into the floating pattern, as the explorer loads
// it; the figures are the fastest of the loads.
constexpr int wide_row_loads = 3;

void measure_wide_row_load(Outcome& o) {
    const ScratchFile scratch("wide_row.rle");
    if (scratch.path.empty()) return fail(o, "no temporary directory");
    const std::string& file = scratch.path;
    if (std::FILE* out = std::fopen(file.c_str(), "w")) {
        std::fputs("x = 1\n1048576o!\n", out);
        std::fclose(out);
    }
    Figures& f = start_measuring(o);
    double fastest = 0;
    uint32_t boxes = 0;
    for (int run = 0; run < wide_row_loads; run++) {
        const auto start = std::chrono::steady_clock::now();
        load_floating_pattern(file.c_str(), CellPosition{world_centre, world_centre});
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        o.seconds[o.runs++] = elapsed.count();
        if (fastest == 0 || elapsed.count() < fastest) fastest = elapsed.count();
        boxes = loaded_pattern.box_count;
        discard_pattern();
    }
    if (boxes != 131072) return fail(o, "loaded " + std::to_string(boxes) + " boxes, expected 131072");
    f.seconds = fastest;
    f.peak_boxes = boxes;
    f.peak_rss_mb = peak_rss_mb();
}

// The 4096 x 4096 soup of the soup4096 case as a pattern file (written by
// the program's writer, run-length), read into the floating pattern and
// incorporated as the batch runner does, with no generation; the figures
// are those of the fastest of the loads, per live cell.
constexpr int soup_loads = 5;

void measure_soup_load(Outcome& o) {
    const ScratchFile scratch("soup4096.rle");
    if (scratch.path.empty()) return fail(o, "no temporary directory");
    const std::string& file = scratch.path;
    const bool written = write_soup_file(file.c_str(), 4096);
    const uint32_t expected = population();
    Figures& f = start_measuring(o);
    double fastest = 0;
    uint32_t loaded = 0;
    for (int run = 0; run < soup_loads; run++) {
        init_universe();
        const auto start = std::chrono::steady_clock::now();
        load_floating_pattern(file.c_str(), CellPosition{world_centre, world_centre});
        if (!incorporate_pattern()) return fail(o, "no room to incorporate the soup");
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        o.seconds[o.runs++] = elapsed.count();
        if (fastest == 0 || elapsed.count() < fastest) fastest = elapsed.count();
        loaded = population();
    }
    if (!written || loaded != expected || expected == 0)
        return fail(o, "loaded " + std::to_string(loaded) + " cells, expected " + std::to_string(expected));
    f.seconds = fastest;
    f.peak_boxes = universe.box_count;
    f.peak_rss_mb = peak_rss_mb();
    f.ns_per_live_cell = fastest * 1e9 / expected;
}

// One of the loads above under the benchmark's name `name`.
void run_load(benchmark::State& state, const char* name, void (*measure)(Outcome&)) {
    const Outcome o = run_in_child(measure);
    report_runs(state, o);
    if (o.error[0] != 0) return;
    if (o.figures.ns_per_live_cell != 0) state.counters["ns_per_live_cell"] = o.figures.ns_per_live_cell;
    state.counters["peak_rss_mb"] = o.figures.peak_rss_mb;
    state.counters["start_rss_mb"] = o.figures.start_rss_mb;
    record(name, o.figures);
}

// Every pattern runs under the production step with each kernel variant the
// processor offers (the one the step chooses by itself first, under the
// pattern's own name, the others with the variant's name after it) and under
// the plain reference step of the unit tests; the summary gives the ratio of
// each to the reference.
const Pattern patterns[] = {
    {"rpentomino", [] { place(r_pentomino); }, 1103, 116, 25, true},
    {"acorn", [] { place(acorn); }, 5206, 633, 25, true},
    {"gosper", [] { place(gosper_gun); }, 10000, 0, 15, true},
    {"soup1024", [] { place_engine_soup(1024); }, 1000, 0, 5, true},
    {"soup2048", [] { place_engine_soup(2048); }, 200, 0, 5, true},
    {"soup4096", [] { place_engine_soup(4096); }, 400, 0, 2, false},
    {"soup8192", [] { place_engine_soup(8192); }, 50, 0, 1, false},
    {"still_ash", place_still_ash, 1000, 35000, 9, true},
    {"soup2048_settled", place_settled_soup, 5000, 0, 1, false},
    {"soup4096_dying", [] { place_soup_of_density(4096, 90); }, 400, 0, 1, false},
    {"soup8192_sparse", [] { place_soup_of_density(8192, 10); }, 100, 0, 1, false},
    {"scattered", place_scattered, 1000, 0, 2, false},
    {"puffer_train", place_puffer_train, 8000, 0, 3, false},
};

std::vector<Case> make_cases() {
    std::vector<Case> cases;
    const KernelVariant chosen = active_kernel();
    for (const Pattern& p : patterns) {
        cases.push_back({p.name, &p, false, chosen});
        for (KernelVariant v : kernel_variants)
            if (v != chosen && kernel_available(v))
                cases.push_back({std::string(p.name) + "_" + kernel_name(v), &p, false, v});
        // Right after the pattern's own runs, so that both see the machine
        // as it is in the same few seconds.
        cases.push_back({std::string(p.name) + "_reference", &p, true, chosen});
    }
    return cases;
}

// How much of a case's work a step could leave out by skipping boxes whose
// result is known, measured once per pattern (untimed) on the reference
// step: over all box-generations, the share of boxes whose cells differ from
// the step before, the share whose cells differ from two steps back (a step
// that knows the rest has still to work these out), and the share of boxes
// that differ from two steps back or touch one that does.
struct Activity {
    double changed = 0;
    double differs_two_back = 0;
    double near_difference = 0;
};

inline uint64_t origin_key(WorldCoord x, WorldCoord y) { return static_cast<uint64_t>(x) << 32 | y; }

Activity measure_activity(const Pattern& c) {
    init_universe();
    init_rules();
    init_counting_settings();
    reset_period_trace(0);
    c.setup();
    move_into_reference(reference_store);
    struct Past {
        uint64_t one_back = 0, two_back = 0;
    };
    std::unordered_map<uint64_t, Past> past;  // by box origin; a missing box held no cells
    for (const reference::Box* b = reference_store.live_boxes; b != nullptr; b = b->list_next)
        past[origin_key(b->x, b->y)] = {reference::box_cells(b), 0};
    uint64_t box_generations = 0, changed = 0, differs = 0, near = 0;
    std::unordered_set<uint64_t> differing;
    for (uint32_t g = 0; g < c.generations; g++) {
        reference::next_generation(reference_store);
        std::unordered_map<uint64_t, Past> now;
        differing.clear();
        for (const reference::Box* b = reference_store.live_boxes; b != nullptr; b = b->list_next) {
            const uint64_t key = origin_key(b->x, b->y);
            const auto it = past.find(key);
            const Past before = it != past.end() ? it->second : Past{};
            const uint64_t cells = reference::box_cells(b);
            changed += cells != before.one_back;
            if (cells != before.two_back) differing.insert(key);
            now[key] = {cells, before.one_back};
        }
        for (const reference::Box* b = reference_store.live_boxes; b != nullptr; b = b->list_next) {
            bool touched = false;
            for (int dy = -8; dy <= 8 && !touched; dy += 8)
                for (int dx = -8; dx <= 8 && !touched; dx += 8)
                    touched = differing.count(origin_key(b->x + dx, b->y + dy)) != 0;
            near += touched;
        }
        box_generations += reference_store.box_count;
        differs += differing.size();
        past.swap(now);
    }
    reference::clear(reference_store);
    const double total = box_generations != 0 ? static_cast<double>(box_generations) : 1;
    return {changed / total, differs / total, near / total};
}

const Figures* figures_of(const std::string& name) {
    for (const auto& entry : summary)
        if (entry.first == name) return &entry.second;
    return nullptr;
}

}  // namespace

// Takes --no_activity out of the arguments: true when it was there.
bool take_no_activity_option(int* argc, char** argv) {
    for (int i = 1; i < *argc; i++)
        if (std::strcmp(argv[i], "--no_activity") == 0) {
            std::copy(argv + i + 1, argv + *argc + 1, argv + i);
            --*argc;
            return true;
        }
    return false;
}

int main(int argc, char** argv) {
    // --no_activity leaves out the untimed activity shares, for scripts that
    // want a few timed cases quickly (scripts/batch-vs-bench.sh).
    const bool activity = !take_no_activity_option(&argc, argv);
    // The reader and its messages as the batch runner has them.
    display = XOpenDisplay(nullptr);
    set_start_values(default_pattern_directory);
    const std::vector<Case> cases = make_cases();
    for (const Case& c : cases)
        benchmark::RegisterBenchmark(c.name.c_str(), [&c](benchmark::State& state) { run_case(state, c); })
            ->UseManualTime()
            ->Iterations(c.pattern->runs)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("wide_row_load", run_load, "wide_row_load", measure_wide_row_load)
        ->UseManualTime()
        ->Iterations(wide_row_loads)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("load_soup4096", run_load, "load_soup4096", measure_soup_load)
        ->UseManualTime()
        ->Iterations(soup_loads)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::fflush(stdout);
    std::printf("kernel chosen: %s\n", kernel_name(active_kernel()));
    for (const auto& [name, f] : summary) {
        if (name == "wide_row_load" || name == "load_soup4096") continue;
        std::printf(
            "%s gens_per_s=%.0f box_gens_per_s=%.0f ns_per_box_gen=%.2f peak_boxes=%u peak_rss_mb=%.1f "
            "start_rss_mb=%.1f bytes_per_box=%.0f\n",
            name.c_str(), f.gens_per_s, f.box_gens_per_s, f.ns_per_box_gen, f.peak_boxes, f.peak_rss_mb,
            f.start_rss_mb, f.bytes_per_box);
    }
    if (const Figures* load = figures_of("wide_row_load"))
        std::printf("wide_row_load seconds=%.3f boxes=%u peak_rss_mb=%.1f start_rss_mb=%.1f\n", load->seconds,
                    load->peak_boxes, load->peak_rss_mb, load->start_rss_mb);
    if (const Figures* load = figures_of("load_soup4096"))
        std::printf("load_soup4096 seconds=%.3f ns_per_live_cell=%.2f boxes=%u peak_rss_mb=%.1f start_rss_mb=%.1f\n",
                    load->seconds, load->ns_per_live_cell, load->peak_boxes, load->peak_rss_mb, load->start_rss_mb);
    // Both steps of a pattern ran in this process, so the ratio compares
    // them under the same load.
    for (const Case& c : cases) {
        const Figures* f = figures_of(c.name);
        const Figures* reference = figures_of(std::string(c.pattern->name) + "_reference");
        if (c.reference || f == nullptr || reference == nullptr || f->gens_per_s == 0) continue;
        std::printf("%s speedup_over_reference=%.2f\n", c.name.c_str(), f->gens_per_s / reference->gens_per_s);
    }
    // Cost per box-generation of the large, dying and sparse sets against
    // the smallest soup's.
    const Figures* small = figures_of("soup1024");
    for (const char* name : {"soup4096", "soup8192", "soup4096_dying", "soup8192_sparse", "scattered"}) {
        const Figures* large = figures_of(name);
        if (small != nullptr && large != nullptr && small->ns_per_box_gen > 0)
            std::printf("%s ns_per_box_gen_over_soup1024=%.2f\n", name, large->ns_per_box_gen / small->ns_per_box_gen);
    }
    // The activity of each pattern that ran, whatever the filter.
    for (const Pattern& p : patterns) {
        if (!activity || !p.activity || figures_of(p.name) == nullptr) continue;
        const Activity a = measure_activity(p);
        std::printf("%s changed_share=%.2f differs_two_back_share=%.2f near_difference_share=%.2f\n", p.name,
                    a.changed, a.differs_two_back, a.near_difference);
    }
    return 0;
}
