// The kernel for processors with AVX-512: built with the instruction set
// enabled (see CMakeLists.txt) and called only where kernel_available says
// the processor runs it.
#include <immintrin.h>

#include "engine/step_kernel_body.h"

namespace {
typedef uint64_t Lanes __attribute__((vector_size(64)));

// The TouchBits of eight boxes, a byte each, from byte tests of their rows.
void touched_by_rows(Lanes cells, uint8_t* touched) {
    const __m512i c = reinterpret_cast<__m512i>(cells);
    const uint64_t rows = _cvtmask64_u64(_mm512_test_epi8_mask(c, c));
    const uint64_t west = _cvtmask64_u64(_mm512_test_epi8_mask(c, _mm512_set1_epi8(1)));
    const uint64_t east = _cvtmask64_u64(_mm512_test_epi8_mask(c, _mm512_set1_epi8(static_cast<char>(0x80))));
    const uint64_t bytes = touched_from_rows(rows, west, east);
    std::memcpy(touched, &bytes, sizeof bytes);
}
}  // namespace

void kernel_avx512(const Neighbourhoods& in, KernelResults& out, const RuleForm& rule) {
    kernel_on_lanes<Lanes, 64 / 8, touched_by_rows>(in, out, rule);
}
