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

bool is_blank_end(const char* p) {
    while (is_blank(static_cast<unsigned char>(*p))) p++;
    return *p == '\0';
}

bool is_count_digit(char c) { return c >= '0' && c <= '8'; }

// Reads a run of neighbour counts into a mask, each digit d setting bit d.
uint32_t read_digit_run(const char*& p) {
    uint32_t mask = 0;
    for (; is_count_digit(*p); p++) mask |= 1u << (*p - '0');
    return mask;
}

// "B3/S23" and its variants; `p` is at the first letter.
bool read_letter_rule(const char* p, uint32_t* survival, uint32_t* birth) {
    bool seen[2] = {false, false};  // birth, survival
    uint32_t masks[2] = {0, 0};
    for (int part = 0; part < 2; part++) {
        char letter = static_cast<char>(*p | 0x20);
        int which = letter == 'b' ? 0 : letter == 's' ? 1 : -1;
        if (which < 0 || seen[which]) return false;
        seen[which] = true;
        p++;
        masks[which] = read_digit_run(p);
        if (part == 0 && *p == '/') p++;
        if (is_blank_end(p)) break;
    }
    if (!is_blank_end(p)) return false;
    *birth = masks[0];
    *survival = masks[1];
    return true;
}

// "23/3", "/3", "23/" and "23".
bool read_digit_rule(const char* p, uint32_t* survival, uint32_t* birth) {
    uint32_t s = read_digit_run(p);
    bool slash = *p == '/';
    uint32_t b = 0;
    if (slash) {
        p++;
        b = read_digit_run(p);
    }
    if (!is_blank_end(p)) return false;
    *survival = s;
    if (slash) *birth = b;
    return true;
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

RuleText read_rule(const char* text, uint32_t* survival, uint32_t* birth) {
    const char* p = text;
    while (is_blank(static_cast<unsigned char>(*p))) p++;
    if (*p == '\0') return RuleText::Blank;
    char letter = static_cast<char>(*p | 0x20);
    bool read = letter == 'b' || letter == 's' ? read_letter_rule(p, survival, birth)
                                               : read_digit_rule(p, survival, birth);
    return read ? RuleText::Rule : RuleText::NotARule;
}

void set_rule_masks(uint32_t survival, uint32_t birth) {
    survival_mask = survival;
    birth_mask = birth;
}

bool set_rule(const char* text) {
    uint32_t survival = survival_mask, birth = birth_mask;
    if (read_rule(text, &survival, &birth) != RuleText::Rule) return false;
    set_rule_masks(survival, birth);
    return true;
}

std::string format_rule() {
    std::string text;
    append_digits(text, survival_mask);
    text += '/';
    append_digits(text, birth_mask);
    return text;
}

std::string format_rule_letters() {
    std::string text = "B";
    append_digits(text, birth_mask);
    text += "/S";
    append_digits(text, survival_mask);
    return text;
}

void init_rules() {
    survival_mask = default_survival_mask;
    birth_mask = default_birth_mask;
}
