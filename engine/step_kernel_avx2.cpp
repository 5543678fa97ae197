// The kernel for processors with AVX2: built with the instruction set
// enabled (see CMakeLists.txt) and called only where kernel_available says
// the processor runs it.
#include <immintrin.h>

#include "engine/step_kernel_body.h"

namespace {
typedef uint64_t Lanes __attribute__((vector_size(32)));

// The TouchBits of four boxes, a byte each: the byte masks take the top bit
// of every row, which is column 7, or column 0 once each row is shifted.
void touched_by_rows(Lanes cells, uint8_t* touched) {
    const __m256i c = reinterpret_cast<__m256i>(cells);
    const uint32_t empty = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(c, _mm256_setzero_si256())));
    const uint32_t west = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_slli_epi64(c, 7)));
    const uint32_t east = static_cast<uint32_t>(_mm256_movemask_epi8(c));
    const uint64_t bytes = touched_from_rows(~empty, west, east);
    std::memcpy(touched, &bytes, 4);
}
}  // namespace

void kernel_avx2(const Neighbourhoods& in, KernelResults& out, const RuleForm& rule) {
    kernel_on_lanes<Lanes, 32 / 8, touched_by_rows>(in, out, rule);
}
