// The kernel on plain 64-bit words, one box after the other: for any
// processor.
#include "engine/step_kernel_body.h"

void kernel_portable(const Neighbourhoods& in, KernelResults& out, const RuleForm& rule) {
    kernel_on_lanes<uint64_t, 1>(in, out, rule);
}
