// The jump (the hashed quadtree) against the box step on the same work: a
// glider gun far ahead, a row of guns, the R-pentomino and a large random
// soup. Each case prints the time of both, how many times faster the jump
// was, and the peak resident size of the process during the case.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>

#include <unistd.h>

#include "engine/generation.h"
#include "engine/jump.h"
#include "engine/quadtree.h"
#include "engine/period_trace.h"
#include "engine/rules.h"
#include "engine/step_kernel.h"
#include "engine/universe.h"
#include "engine_soups.h"
#include "known_patterns.h"
#include "peak_rss.h"

namespace {

void place_at(const known_patterns::Offsets& cells, WorldCoord x, WorldCoord y) {
    for (const auto& c : cells) set_cell(x + c.first, y + c.second);
}

void place_gun() { place_at(known_patterns::gosper_gun, world_centre, world_centre); }

// 64 Gosper guns along a line rising to the right, 60 cells apart each way:
// their streams run side by side to the south-east and never meet.
void place_gun_row() {
    for (uint32_t i = 0; i < 64; i++) place_at(known_patterns::gosper_gun, world_centre + 60 * i, world_centre - 60 * i);
}

void place_r_pentomino() { place_at(known_patterns::r_pentomino, world_centre, world_centre); }

void place_soup1024() { place_engine_soup(1024); }

uint64_t population() {
    uint64_t n = 0;
    for_each_box([&n](Box b) { n += cells_in(box_cells(b)); });
    return n;
}

void start(void (*setup)()) {
    init_universe();
    init_rules();
    init_counting_settings();
    reset_period_trace(0);
    setup();
}

double seconds_of(const std::function<void()>& work) {
    const auto began = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

struct JumpCase {
    const char* name;
    void (*setup)();
    uint64_t generations;
    // The box step is timed to this many generations (where it would take
    // more than a minute to the whole count) and its time scaled up.
    uint64_t box_generations;
    int jump_runs;  // the fastest run counts
};

const JumpCase cases[] = {
    {"jump_gun", place_gun, 1000000, 100000, 5},
    {"jump_gun_row", place_gun_row, 20000, 20000, 3},
    {"jump_rpentomino", place_r_pentomino, 20000, 20000, 5},
    {"jump_soup1024", place_soup1024, 1000, 1000, 2},
};

void run(const JumpCase& c) {
    restart_peak_rss();
    double jump_seconds = 0;
    JumpResult result{};
    uint64_t jumped_population = 0;
    for (int run = 0; run < c.jump_runs; run++) {
        start(c.setup);
        const double s = seconds_of([&] { result = jump_generations(c.generations); });
        if (run == 0 || s < jump_seconds) jump_seconds = s;
        jumped_population = population();
    }
    const double jump_rss = peak_rss_mb();

    // The jump on the box step's share of the work too, when that is less.
    double jump_same_seconds = jump_seconds;
    if (c.box_generations < c.generations) {
        jump_same_seconds = 0;
        for (int run = 0; run < c.jump_runs; run++) {
            start(c.setup);
            const double s = seconds_of([&] { jump_generations(c.box_generations); });
            if (run == 0 || s < jump_same_seconds) jump_same_seconds = s;
        }
    }
    const uint64_t same_work_population = c.box_generations < c.generations ? population() : jumped_population;

    restart_peak_rss();
    start(c.setup);
    // Timed at half the box step's count too, for how its time grows.
    double half_seconds = 0;
    const double box_seconds = seconds_of([&] {
        const auto began = std::chrono::steady_clock::now();
        for (uint64_t g = 0; g < c.box_generations; g++) {
            if (g == c.box_generations / 2)
                half_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            next_generation();
        }
    });
    const double box_rss = peak_rss_mb();
    const bool same_cells = population() == same_work_population;

    std::printf("%s generations=%llu jump_s=%.6f jump_peak_rss_mb=%.1f store_peak_mb=%.1f collections=%llu "
                "population=%llu\n",
                c.name, static_cast<unsigned long long>(c.generations), jump_seconds, jump_rss,
                result.peak_bytes / 1048576.0, static_cast<unsigned long long>(result.collections),
                static_cast<unsigned long long>(jumped_population));
    std::printf("%s box_generations=%llu box_s=%.6f box_peak_rss_mb=%.1f jump_s_same_work=%.6f "
                "speedup_same_work=%.2f%s\n",
                c.name, static_cast<unsigned long long>(c.box_generations), box_seconds, box_rss, jump_same_seconds,
                box_seconds / jump_same_seconds, same_cells ? "" : " POPULATIONS DIFFER");
    if (c.box_generations < c.generations) {
        // The box step's time to the whole count, scaled from its time to
        // box_generations: at the least in proportion to the generations
        // (its boxes never shrink), and as its time grew from half the
        // count to the whole (a gun's boxes grow with the generations, so
        // nearly with their square).
        const double scale = static_cast<double>(c.generations) / c.box_generations;
        const double growth = half_seconds > 0 ? std::log2(box_seconds / half_seconds) : 1;
        const double grown = box_seconds * std::pow(scale, growth);
        std::printf("%s box_s_scaled_linear=%.3f speedup_linear=%.0f box_s_scaled_as_grown=%.3f (time grew as "
                    "generations^%.2f) speedup_as_grown=%.0f\n",
                    c.name, box_seconds * scale, box_seconds * scale / jump_seconds, grown, growth,
                    grown / jump_seconds);
    }
    std::fflush(stdout);
}

}  // namespace

int main() {
    // The explorer's own bound for this machine.
    jump_memory_bound = default_jump_memory_bound(static_cast<uint64_t>(sysconf(_SC_PHYS_PAGES)) *
                                                  static_cast<uint64_t>(sysconf(_SC_PAGESIZE)));
    std::printf("step kernel: %s; jump memory bound %.0f MB\n", kernel_name(active_kernel()),
                jump_memory_bound / 1048576.0);
    for (const JumpCase& c : cases) run(c);
    return 0;
}
