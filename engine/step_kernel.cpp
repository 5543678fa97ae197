/*
 * Prepares a rule for the kernels and passes each block of boxes to one of three variants. The
 * variant is picked on first use, by active_kernel or run_kernel, and kept in shared variables
 * until use_kernel replaces it. Calling use_kernel first skips the automatic choice, TAMSO_KERNEL
 * included.
 */
#include "engine/step_kernel.h"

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

Kernel kernel_of(KernelVariant variant) {
    switch (variant) {
        case KernelVariant::Avx512:
            return kernel_avx512;
        case KernelVariant::Avx2:
            return kernel_avx2;
        case KernelVariant::Portable:
            break;
    }
    return kernel_portable;
}

// The variant named by TAMSO_KERNEL when it is available, else the best one.
KernelVariant chosen_at_start() {
    const char* wanted = std::getenv("TAMSO_KERNEL");
    if (wanted != nullptr)
        for (KernelVariant v : kernel_variants)
            if (std::strcmp(wanted, kernel_name(v)) == 0 && kernel_available(v)) return v;
    KernelVariant best = KernelVariant::Portable;
    // The list runs from narrowest to widest, so the last available entry wins.
    for (KernelVariant v : kernel_variants)
        if (kernel_available(v)) best = v;
    return best;
}

bool chosen = false;
KernelVariant active = KernelVariant::Portable;
Kernel active_function = kernel_portable;

}  // namespace

const char* kernel_name(KernelVariant variant) {
    switch (variant) {
        case KernelVariant::Avx512:
            return "avx512";
        case KernelVariant::Avx2:
            return "avx2";
        case KernelVariant::Portable:
            break;
    }
    return "portable";
}

bool kernel_available(KernelVariant variant) {
#if defined(__x86_64__) || defined(__i386__)
    // Static builds (MinGW-w64 among them) may not have run the detection yet.
    __builtin_cpu_init();
    switch (variant) {
        case KernelVariant::Avx512:
            // The kernel mixes byte tests (BW) with 256-bit masked operations (VL), so avx512f
            // alone is not enough.
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                   __builtin_cpu_supports("avx512bw");
        case KernelVariant::Avx2:
            return __builtin_cpu_supports("avx2");
        case KernelVariant::Portable:
            return true;
    }
    return false;
#else
    return variant == KernelVariant::Portable;
#endif
}

KernelVariant active_kernel() {
    if (!chosen) use_kernel(chosen_at_start());
    return active;
}

void use_kernel(KernelVariant variant) {
    active = variant;
    active_function = kernel_of(variant);
    chosen = true;
}

uint32_t run_kernel(const Neighbourhoods& in, const KernelOutput& out, const RuleForm& rule) {
    // Called for its side effect of setting active_function.
    if (!chosen) active_kernel();
    return active_function(in, out, rule);
}
