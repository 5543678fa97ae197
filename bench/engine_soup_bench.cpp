// The generation step of the build it is compiled in on the random soups of
// engine_bench, under every kernel variant the processor runs and under the
// literal reference step, in one process: the Windows build runs it under
// Wine (scripts/run-bench.sh), where the other benchmark's framework is not
// at hand. One line per case, the figures of the fastest of three runs, and
// each production case's ratio to the reference.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/generation.h"
#include "engine/period_trace.h"
#include "engine/rules.h"
#include "engine/step_kernel.h"
#include "engine/universe.h"
#include "engine_soups.h"
#include "reference_generation.h"
#include "reference_start.h"

namespace {

struct Soup {
    const char* name;
    uint32_t side;
    uint32_t generations;
};

const Soup soups[] = {{"soup1024", 1024, 1000}, {"soup2048", 2048, 200}};

struct Figures {
    double gens_per_s;
    double ns_per_box_gen;
};

reference::Store reference_store;

// The production step, or the reference step on its own store.
Figures run(const Soup& soup, bool reference) {
    double fastest = 0;
    uint64_t box_generations = 0;
    for (int r = 0; r < 3; r++) {
        init_universe();
        init_rules();
        init_counting_settings();
        reset_period_trace(0);
        place_engine_soup(soup.side);
        if (reference) move_into_reference(reference_store);
        const uint32_t& box_count = reference ? reference_store.box_count : universe.box_count;
        uint64_t sum = 0;
        const auto start = std::chrono::steady_clock::now();
        for (uint32_t g = 0; g < soup.generations; g++) {
            if (reference)
                reference::next_generation(reference_store);
            else
                next_generation();
            sum += box_count;
        }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        if (fastest == 0 || elapsed.count() < fastest) fastest = elapsed.count();
        box_generations = sum;
    }
    init_universe();
    reference::clear(reference_store);
    return {soup.generations / fastest, fastest * 1e9 / static_cast<double>(box_generations)};
}

void print(const std::string& name, const Figures& f) {
    std::printf("%s gens_per_s=%.0f ns_per_box_gen=%.2f\n", name.c_str(), f.gens_per_s, f.ns_per_box_gen);
}

}  // namespace

int main() {
    const KernelVariant chosen = active_kernel();
    std::printf("kernel chosen: %s\n", kernel_name(chosen));
    for (const Soup& soup : soups) {
        const std::string name = std::string(soup.name) + "_windows";
        const Figures reference = run(soup, true);
        print(name + "_reference", reference);
        for (KernelVariant v : kernel_variants) {
            if (!kernel_available(v)) continue;
            use_kernel(v);
            const Figures f = run(soup, false);
            const std::string case_name = v == chosen ? name : name + "_" + kernel_name(v);
            print(case_name, f);
            std::printf("%s speedup_over_reference=%.2f\n", case_name.c_str(), f.gens_per_s / reference.gens_per_s);
        }
        use_kernel(chosen);
    }
    std::fflush(stdout);
    return 0;
}
