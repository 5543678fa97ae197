#include "engine/step_kernel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

RuleForm compile_rule_form(uint32_t survival_mask, uint32_t birth_mask) {
    RuleForm form{};
    constexpr uint32_t counts_that_occur = 0x1FF;
    // Digits above 8 are masked off first, so 239/3 (survival 0x20C) still takes the short path.
    form.life = (survival_mask & counts_that_occur) == 0x0C && (birth_mask & counts_that_occur) == 0x08;
    form.zero_counts_matter = ((survival_mask | birth_mask) & 1) != 0;
    for (int c = 0; c < 9; c++) {
        const uint64_t birth = (birth_mask >> c) & 1 ? ~0ull : 0;
        const uint64_t survival = (survival_mask >> c) & 1 ? ~0ull : 0;
        form.on_birth[c] = birth;
        // Marks the counts where live and dead cells fare differently. Under 23/3, count 2 has
        // birth 0 and flips all ones, so the state is kept; count 3 has birth all ones and flips
        // 0, so both become live.
        form.flips[c] = birth ^ survival;
    }
    return form;
}

namespace {

using Kernel = uint32_t (*)(const Neighbourhoods&, const KernelOutput&, const RuleForm&);

// Whether the processor (and its operating system) runs an instruction set.
// Static builds (MinGW-w64 among them) may not have run the detection yet.
bool always() { return true; }
bool has_avx2() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}
bool has_avx512() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512bw");
#else
    return false;
#endif
}

// One row per variant, in the order of kernel_variants: the later an
// available row, the better the variant.
struct KernelRow {
    KernelVariant variant;
    const char* name;
    bool (*available)();
    Kernel function;
};
const KernelRow kernel_rows[] = {
    {KernelVariant::Portable, "portable", always, kernel_portable},
    {KernelVariant::Avx2, "avx2", has_avx2, kernel_avx2},
    {KernelVariant::Avx512, "avx512", has_avx512, kernel_avx512},
};
static_assert(sizeof kernel_rows / sizeof kernel_rows[0] == sizeof kernel_variants / sizeof kernel_variants[0],
              "a row for every variant");

const KernelRow& row_of(KernelVariant variant) {
    for (const KernelRow& row : kernel_rows)
        if (row.variant == variant) return row;
    return kernel_rows[0];
}

KernelVariant best_available() {
    KernelVariant best = KernelVariant::Portable;
    for (const KernelRow& row : kernel_rows)
        if (row.available()) best = row.variant;
    return best;
}

bool chosen = false;
KernelVariant active = KernelVariant::Portable;
Kernel active_function = kernel_portable;

}  // namespace

const char* kernel_name(KernelVariant variant) { return row_of(variant).name; }

bool kernel_available(KernelVariant variant) { return row_of(variant).available(); }

KernelVariant kernel_for_setting(const char* wanted) {
    const KernelVariant best = best_available();
    if (wanted == nullptr) return best;
    for (const KernelRow& row : kernel_rows) {
        if (std::strcmp(wanted, row.name) != 0) continue;
        if (row.available()) return row.variant;
        std::fprintf(stderr, "TAMSO_KERNEL: %s does not run on this processor; using %s\n", wanted, kernel_name(best));
        return best;
    }
    std::fprintf(stderr, "TAMSO_KERNEL: no kernel is called \"%s\" (", wanted);
    for (const KernelRow& row : kernel_rows) std::fprintf(stderr, "%s%s", &row == kernel_rows ? "" : ", ", row.name);
    std::fprintf(stderr, "); using %s\n", kernel_name(best));
    return best;
}

KernelVariant active_kernel() {
    if (!chosen) use_kernel(kernel_for_setting(std::getenv("TAMSO_KERNEL")));
    return active;
}

void use_kernel(KernelVariant variant) {
    active = variant;
    active_function = row_of(variant).function;
    chosen = true;
}

uint32_t run_kernel(const Neighbourhoods& in, const KernelOutput& out, const RuleForm& rule) {
    // Called for its side effect of setting active_function.
    if (!chosen) active_kernel();
    return active_function(in, out, rule);
}
