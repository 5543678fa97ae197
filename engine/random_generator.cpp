/*
 * Steps a shift-and-xor generator whose state is two shared words, so equal seeds give equal
 * sequences.
 */
#include "engine/random_fill.h"

uint32_t random_state_hi = default_random_state_hi;
uint32_t random_state_lo = default_random_state_lo;

uint32_t next_random() {
    uint32_t h = random_state_hi;
    uint32_t l = random_state_lo;
    h = h ^ (h << 11) ^ (l >> 21);
    l = l ^ (l << 11);
    h = h << 1;
    l = l ^ (h >> 21);
    h = h | (l >> 31);
    random_state_hi = h;
    l = l << 1;
    l = l | ((h ^ (h << 11)) >> 31);
    random_state_lo = l;
    return l;
}

void seed_random(uint32_t hi, uint32_t lo) {
    // Bit 31 of hi alone is shifted out in one step, and a zero state yields only zeros.
    if ((hi & 0x7FFFFFFFu) == 0 && lo == 0) lo = 1;
    random_state_hi = hi;
    random_state_lo = lo;
}
