#include "patternfiles/number_text.h"

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

bool read_number(const char*& text, int64_t* value) {
    const char* p = text;
    while (is_space(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p < '0' || *p > '9') return false;
    // The magnitude, held at most one above INT64_MAX so that INT64_MIN fits.
    const uint64_t limit = uint64_t{INT64_MAX} + (negative ? 1 : 0);
    uint64_t magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        unsigned digit = static_cast<unsigned>(*p - '0');
        // Tested before multiplying, so the product cannot overflow. After 922337203685477580 a
        // digit 7 still fits exactly, while an 8 gives the limit, and further digits leave it
        // there.
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    *value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    text = p;
    return true;
}

bool read_whole_count(const char* text, uint64_t largest, uint64_t* value) {
    const char* p = text;
    while (is_space(*p)) ++p;
    if (*p < '0' || *p > '9') return false;
    uint64_t count = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        const unsigned digit = static_cast<unsigned>(*p - '0');
        if (digit > largest || count > (largest - digit) / 10)
            return false;
        count = count * 10 + digit;
    }
    while (is_space(*p)) ++p;
    if (*p != '\0') return false;
    *value = count;
    return true;
}

int32_t low_32_bits(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))); }

uint32_t count_of(int64_t value) {
    return value < 0 || value > int64_t{0xFFFFFFFF} ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
}
