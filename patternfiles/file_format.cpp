#include "patternfiles/file_format.h"

#include <cstring>

#include "patternfiles/format_lines.h"
#include "patternfiles/path_names.h"

namespace {

bool begins_with(const char* text, const char* head) { return std::strncmp(text, head, std::strlen(head)) == 0; }

}  // namespace

PatternFormat pattern_format(const char* name, const char* first_line) {
    if (begins_with(first_line, life105_header)) return PatternFormat::Life105;
    if (begins_with(first_line, life106_header)) return PatternFormat::Life106;
    if (begins_with(first_line, macrocell_header)) return PatternFormat::Macrocell;
    if (begins_with(first_line, plaintext_name_tag)) return PatternFormat::Plaintext;
    if (name_ends_with(name, ".cells")) return PatternFormat::Plaintext;
    if (name_ends_with(name, ".mc")) return PatternFormat::Macrocell;
    return PatternFormat::Native;
}
