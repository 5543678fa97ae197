// Numbers typed at prompts and written in pattern files, read the same way
// on every platform: into 64 bits, whatever size the platform's long has,
// and then taken by each command as its own arithmetic needs.
#pragma once

#include <cstdint>

// A decimal integer at `text`: white space skipped, an optional sign, then
// digits, as scanf reads "%ld" where long has 64 bits; a value beyond 64 bits
// is the nearest 64-bit one. On success `text` points after the digits;
// false (and `text` unchanged) when no digit follows.
bool read_number(const char*& text, int64_t* value);

// A reply that is one count and nothing else: blanks around decimal digits
// whose value is at most `largest`. False for anything else (a sign, a
// letter, a second number, a value beyond `largest`, no digit at all).
bool read_whole_count(const char* text, uint64_t largest, uint64_t* value);

// The number modulo 2^32, as the world's wrapping coordinates and the
// pattern files' 32-bit fields take it: 3000000000 is -1294967296.
int32_t low_32_bits(int64_t value);

// A count that cannot be negative or exceed 32 bits: a negative number or one
// above 0xFFFFFFFF is the largest count.
uint32_t count_of(int64_t value);
