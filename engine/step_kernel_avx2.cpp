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
// The idle counts of four boxes, a byte each: one is added to the bytes of
// the empty lanes (spread from the compare's sign bits), and the compare
// against the lifetime is unsigned through the sign bit.
uint32_t idle_by_compares(Lanes cells, uint8_t* idle, uint32_t lifetime) {
    const __m256i empty = _mm256_cmpeq_epi64(reinterpret_cast<__m256i>(cells), _mm256_setzero_si256());
    const uint32_t empty_lanes = static_cast<uint32_t>(_mm256_movemask_pd(_mm256_castsi256_pd(empty)));
    // Bit k of the mask to bit 0 of byte k; the shifted copies never meet.
    const uint32_t ones = (empty_lanes * 0x00204081u) & 0x01010101u;
    uint32_t before;
    std::memcpy(&before, idle, sizeof before);
    // No byte carries: a count is at most most_box_lifetime + 1 before.
    const uint32_t counted = (before + ones) & (ones * 0xFFu);
    const __m128i sign = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i past = _mm_cmpgt_epi8(_mm_xor_si128(_mm_cvtsi32_si128(static_cast<int>(counted)), sign),
                                        _mm_xor_si128(_mm_set1_epi8(static_cast<char>(lifetime)), sign));
    const uint32_t kept = counted & ~static_cast<uint32_t>(_mm_cvtsi128_si32(past));
    std::memcpy(idle, &kept, sizeof kept);
    return static_cast<uint32_t>(_mm_movemask_epi8(past)) & 0xFu;
}
// The lanes in which two words of four boxes differ: the sign bits of the
// equal lanes' compare, turned round.
uint32_t differing_by_compare(Lanes a, Lanes b) {
    const __m256i equal = _mm256_cmpeq_epi64(reinterpret_cast<__m256i>(a), reinterpret_cast<__m256i>(b));
    return static_cast<uint32_t>(_mm256_movemask_pd(_mm256_castsi256_pd(equal))) ^ 0xF;
}
}  // namespace

uint32_t kernel_avx2(const Neighbourhoods& in, const KernelOutput& out, const RuleForm& rule) {
    return kernel_on_lanes<Lanes, 32 / 8, touched_by_rows, idle_by_compares, differing_by_compare>(in, out, rule);
}
