#include "patternfiles/format_lines.h"

#include <cstring>

#include "patternfiles/number_text.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

bool rest_is_blank(const char* p) {
    while (is_blank(*p)) ++p;
    return *p == '\0';
}

// A row of the characters `cells`, blanks allowed at its end only.
bool is_row_of(const char* line, const char* cells) {
    const char* p = line;
    while (*p != '\0' && std::strchr(cells, *p)) ++p;
    return rest_is_blank(p);
}

// Two numbers and nothing else but blanks; each taken modulo 2^32.
bool read_pair(const char* p, int32_t* x, int32_t* y) {
    int64_t u, v;
    if (!read_number(p, &u) || !read_number(p, &v) || !rest_is_blank(p)) return false;
    *x = low_32_bits(u);
    *y = low_32_bits(v);
    return true;
}

}  // namespace

bool plaintext_live(char c) { return c == 'O' || c == '*'; }

PlaintextLine plaintext_line(const char* line) {
    if (std::strncmp(line, plaintext_name_tag, sizeof plaintext_name_tag - 1) == 0) return PlaintextLine::Name;
    if (line[0] == '!') return PlaintextLine::Comment;
    return is_row_of(line, ".O*") ? PlaintextLine::Row : PlaintextLine::Damaged;
}

Life105Line life105_line(const char* line, int32_t* x, int32_t* y) {
    if (line[0] != '#') return is_row_of(line, ".*") ? Life105Line::Row : Life105Line::DamagedRow;
    switch (line[1]) {
        case 'D':
        case 'C':
            return Life105Line::Description;
        case 'N':
            return Life105Line::NormalRule;
        case 'R':
            return Life105Line::Rule;
        case 'P':
            return read_pair(line + 2, x, y) ? Life105Line::Block : Life105Line::DamagedBlock;
        default:
            return Life105Line::Other;
    }
}

Life106Line life106_line(const char* line, int32_t* x, int32_t* y) {
    if (line[0] == '#') return line[1] == 'D' || line[1] == 'C' ? Life106Line::Description : Life106Line::Other;
    if (rest_is_blank(line)) return Life106Line::Other;
    return read_pair(line, x, y) ? Life106Line::Cell : Life106Line::Damaged;
}
