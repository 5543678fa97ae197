// The kernel on plain 64-bit words, one box after the other: for any
// processor.
#include "engine/step_kernel_body.h"

uint32_t kernel_portable(const Neighbourhoods& in, const KernelOutput& out, const RuleForm& rule) {
    return kernel_on_lanes<uint64_t, 1>(in, out, rule);
}
