#include "engine/rules.h"

uint32_t survival_mask = default_survival_mask;
uint32_t birth_mask = default_birth_mask;

namespace {

uint8_t rule_table[rule_table_size];
// The masks the table was last built for; built for none at start-up.
bool table_built = false;
uint32_t table_survival = 0;
uint32_t table_birth = 0;

// One cell's possible situation: its next state under the rule, its
// neighbour count and its current state.
struct CellCase {
    uint32_t next;
    uint32_t count;
    uint32_t state;
};

bool is_blank(unsigned char c) { return (c >= 1 && c <= 32) || c >= 128; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads a run of digits into a mask, each digit d setting bit d.
uint32_t read_digit_run(const char*& p) {
    uint32_t mask = 0;
    for (; is_digit(*p); p++) mask |= 1u << (*p - '0');
    return mask;
}

void append_digits(std::string& text, uint32_t mask) {
    for (int c = 0; c <= 8; c++)
        if (mask & (1u << c)) text += static_cast<char>('0' + c);
}

}  // namespace

void build_rule_table() {
    CellCase cases[32];
    for (uint32_t c = 0; c < 16; c++) {
        cases[c] = {(birth_mask >> c) & 1, c, 0};
        cases[16 + c] = {(survival_mask >> c) & 1, c, 1};
    }
    for (const CellCase& t3 : cases)
        for (const CellCase& t2 : cases)
            for (const CellCase& t1 : cases)
                for (const CellCase& t0 : cases) {
                    uint32_t index = 65536 * t3.count + 4096 * t2.count + 256 * t1.count +
                                     16 * t0.count + 8 * t3.state + 4 * t2.state + 2 * t1.state +
                                     t0.state;
                    rule_table[index] =
                        static_cast<uint8_t>(8 * t3.next + 4 * t2.next + 2 * t1.next + t0.next);
                }
    table_built = true;
    table_survival = survival_mask;
    table_birth = birth_mask;
}

const uint8_t* current_rule_table() {
    if (!table_built || table_survival != survival_mask || table_birth != birth_mask) build_rule_table();
    return rule_table;
}

bool set_rule(const char* text) {
    const char* p = text;
    while (is_blank(static_cast<unsigned char>(*p))) p++;
    if (*p == '\0') return false;
    survival_mask = read_digit_run(p);
    if (*p == '/') {
        p++;
        birth_mask = read_digit_run(p);
    }
    return true;
}

std::string format_rule() {
    std::string text;
    append_digits(text, survival_mask);
    text += '/';
    append_digits(text, birth_mask);
    return text;
}

void init_rules() {
    survival_mask = default_survival_mask;
    birth_mask = default_birth_mask;
}
