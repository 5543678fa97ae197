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
// The idle counts of eight boxes, a byte each, with a mask of the empty ones
// and one of those past the lifetime.
uint32_t idle_by_masks(Lanes cells, uint8_t* idle, uint32_t lifetime) {
    const __m512i c = reinterpret_cast<__m512i>(cells);
    const __mmask8 empty = _mm512_testn_epi64_mask(c, c);
    const __m128i before = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(idle));
    const __m128i counted = _mm_maskz_add_epi8(static_cast<__mmask16>(empty), before, _mm_set1_epi8(1));
    const __mmask16 doomed = _mm_cmpgt_epu8_mask(counted, _mm_set1_epi8(static_cast<char>(lifetime)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(idle), _mm_maskz_mov_epi8(static_cast<__mmask16>(~doomed), counted));
    return doomed & 0xFFu;
}
// The lanes in which two words of eight boxes differ.
uint32_t differing_by_compare(Lanes a, Lanes b) {
    return _mm512_cmpneq_epi64_mask(reinterpret_cast<__m512i>(a), reinterpret_cast<__m512i>(b));
}
}  // namespace

uint32_t kernel_avx512(const Neighbourhoods& in, const KernelOutput& out, const RuleForm& rule) {
    return kernel_on_lanes<Lanes, 64 / 8, touched_by_rows, idle_by_masks, differing_by_compare>(in, out, rule);
}
