// The kernel for processors with AVX2: built with the instruction set
// enabled (see CMakeLists.txt) and called only where kernel_available says
// the processor runs it.
#include "engine/step_kernel_body.h"

namespace {
typedef uint64_t Lanes __attribute__((vector_size(32)));
}

void kernel_avx2(const Neighbourhoods& in, KernelResults& out, const RuleForm& rule) {
    kernel_on_lanes<Lanes, 32 / 8>(in, out, rule);
}
