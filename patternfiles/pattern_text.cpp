#include "patternfiles/pattern_text.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>

#include "frontend/cell_display.h"
#include "frontend/input_line.h"
#include "frontend/long_work.h"
#include "frontend/screen.h"
#include "frontend/viewport.h"
#include "patternfiles/command_process.h"
#include "patternfiles/path_names.h"
#include "patternfiles/reader.h"

char list_prompt_default[100];

namespace {

constexpr int command_size = 255;     // a command holds at most 254 characters
constexpr int output_line_size = 254; // output is read 253 characters at a time
// How long one wait for a command's output lasts before the window is served.
constexpr int wait_for_output_ms = 50;
const char running_message[] = "Running ... (Escape or X stops it)";
constexpr char listing_forbidden[] = " ;>|<&";

// Copies `text` into a buffer of `size` bytes, cut to fit.
void copy_cut(char* out, size_t size, const std::string& text) {
    size_t n = std::min(size - 1, text.size());
    memcpy(out, text.data(), n);
    out[n] = 0;
}

// The paged output in the life window: `line` is the page line the next
// text goes to, 2 at the top of a page.
struct OutputPages {
    int line;
};

// The caller holds a TextScreenGuard from before begin_pages until after
// end_pages.
OutputPages begin_pages() {
    clear_life_window();
    return {2};
}

// Shows one line; false when the user ended the paging at a full page.
bool page_line(OutputPages* pages, const char* text) {
    char shown[output_line_size + 1];
    snprintf(shown, sizeof shown, " %s", text);
    size_t n = strlen(shown);
    if (n > 0 && shown[n - 1] == '\n') shown[n - 1] = 0;
    draw_life_text(1, line_pitch * pages->line, shown);
    pages->line++;
    if (!output_page_full(pages->line, viewport.height)) return true;
    if (!ask_to_continue()) return false;
    clear_life_window();
    pages->line = 2;
    return true;
}

// The last page waits for Return unless the user already ended the paging;
// then the cells come back.
void end_pages(const OutputPages& pages, bool ended_by_user) {
    if (!ended_by_user && pages.line > 2) ask_to_continue();
    clear_life_window();
    clear_input_window();
    redraw_screen();
}

// Output read from a command, cut into the lines the pager shows: at a line
// feed, or every output_line_size - 1 characters of a longer line.
struct OutputLines {
    std::string pending;

    // Pages every complete line; false when the user ended the paging.
    bool page_complete(OutputPages* pages) {
        const size_t longest = output_line_size - 1;
        for (;;) {
            size_t end = pending.find('\n');
            if (end == std::string::npos && pending.size() < longest) return true;
            size_t taken = end == std::string::npos || end >= longest ? longest : end + 1;
            std::string line = pending.substr(0, taken);
            pending.erase(0, taken);
            if (!page_line(pages, line.c_str())) return false;
        }
    }
};

}  // namespace

void init_pattern_text(const char* directory) { copy_cut(list_prompt_default, sizeof list_prompt_default, directory); }

void rename_prompt(char* out) {
    if (pattern_name[0] != 0)
        snprintf(out, message_size, "Old Name: %.99s, New Name: ", pattern_name);
    else
        snprintf(out, message_size, "New Name: ");
}

bool add_comment_reply(const char* reply) {
    // Slot 49 is scratch space: a reply given when 49 lines are held is
    // taken there and not kept.
    snprintf(comments[comment_count], sizeof comments[0], "%s", reply);
    if (reply[0] == 0 || comment_count >= max_comments) return false;
    comment_count++;
    return comment_count < max_comments;
}

// A comment line's baseline is 13 * (k + 2) + 1 and the font reaches 2
// pixels below it; the life window is 26 pixels shorter than the main window.
bool comment_page_full(int k, int height) {
    int next_bottom = line_pitch * (k + 3) + 1 + 2;
    return next_bottom > height - 26;
}

bool output_page_full(int k, int height) { return line_pitch * (k + 1) > height - 24; }

namespace {

// Whether c lies between first and last, in either letter case where the
// platform's names ignore it.
bool in_range(char first, char last, char c) {
    auto inside = [&](int k) { return first <= k && k <= last; };
    if (inside(c)) return true;
    if (!windows_paths) return false;
    unsigned char u = static_cast<unsigned char>(c);
    return inside(std::tolower(u)) || inside(std::toupper(u));
}

// A bracket expression "[...]" at `p`: a set of characters and ranges such
// as "a-z", negated by a leading "!" or "^"; a "]" right after the opening
// (or the negation) is one of the set. Its length, or 0 when it is not
// closed (the "[" is then a plain character).
size_t bracket_length(const char* p, char c, bool* matched) {
    const char* q = p + 1;
    bool negated = *q == '!' || *q == '^';
    if (negated) ++q;
    bool found = false;
    for (const char* first = q; *q != 0 && (*q != ']' || q == first); ++q) {
        if (q[1] == '-' && q[2] != ']' && q[2] != 0) {
            if (in_range(q[0], q[2], c)) found = true;
            q += 2;
        } else if (same_name_character(*q, c)) {
            found = true;
        }
    }
    if (*q != ']') return 0;
    *matched = found != negated;
    return static_cast<size_t>(q - p) + 1;
}

// Whether the pattern's element at `pattern` matches the character c; the
// element's length goes to `length`.
bool element_matches(const char* pattern, char c, size_t* length) {
    *length = 1;
    if (*pattern == '?') return true;
    if (*pattern == '[') {
        bool matched = false;
        if (size_t n = bracket_length(pattern, c, &matched)) {
            *length = n;
            return matched;
        }
    }
    return same_name_character(*pattern, c);
}

}  // namespace

bool name_matches(const char* pattern, const char* name) {
    // Greedy matching with one backtrack point: the last "*" seen.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name != 0) {
        size_t length = 0;
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern != 0 && element_matches(pattern, *name, &length)) {
            pattern += length;
            name++;
        } else if (star != nullptr) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') pattern++;
    return *pattern == 0;
}

std::vector<std::string> list_directory(const char* pattern) {
    size_t folder = directory_part_length(pattern, strlen(pattern));
    std::string directory = folder ? std::string(pattern, folder) : std::string("./");
    const char* wanted = pattern + folder;
    // As in a shell, names beginning with "." are matched only by a pattern
    // that begins with one.
    bool with_dot_files = wanted[0] == '.';

    // std::string orders by unsigned byte value.
    std::set<std::string> names;
    if (DIR* dir = opendir(directory.c_str())) {
        while (const dirent* entry = readdir(dir))
            if ((with_dot_files || entry->d_name[0] != '.') && name_matches(wanted, entry->d_name))
                names.insert(entry->d_name);
        closedir(dir);
    }
    return std::vector<std::string>(names.begin(), names.end());
}

namespace {

// The reply less its double quotes: what they enclose is kept as it is,
// blanks included; elsewhere the characters a listing leaves out go.
std::string unquoted_reply(const char* reply) {
    std::string text;
    bool quoted = false;
    for (const char* c = reply; *c != 0; c++) {
        if (*c == '"')
            quoted = !quoted;
        else if (quoted || strchr(listing_forbidden, *c) == nullptr)
            text += *c;
    }
    return text;
}

// A directory offered again, in quotes when the listing would lose some of it.
void offer_directory(const char* directory) {
    bool needs_quotes = strpbrk(directory, listing_forbidden) != nullptr;
    std::string offered = needs_quotes ? "\"" + std::string(directory) + "\"" : std::string(directory);
    copy_cut(list_prompt_default, sizeof list_prompt_default, offered);
}

// " with .life, .lif, .rle, .cells or .mc"
std::string readable_suffix_list() {
    std::string list = " with ";
    const size_t n = std::size(readable_suffixes);
    for (size_t k = 0; k < n; k++) list += std::string(k == 0 ? "" : k + 1 == n ? " or " : ", ") + readable_suffixes[k];
    return list;
}

}  // namespace

std::vector<std::string> listing_for_reply(const char* reply) {
    char text[name_size];
    expand_tilde(unquoted_reply(reply).c_str(), text);
    char directory[name_size], base[name_size];
    snprintf(directory, sizeof directory, "%s", text);
    split_directory(directory, base);
    offer_directory(directory);
    // A directory alone lists all of it. A name typed with a readable suffix
    // is matched as it is; one without, with each of the reader's suffixes.
    std::string pattern = text;
    if (base[0] == 0) pattern += "*";
    std::set<std::string> names;
    bool suffix_typed = pattern_suffix(pattern.c_str())[0] == 0;
    for (const char* suffix : readable_suffixes) {
        for (const std::string& name : list_directory((pattern + (suffix_typed ? "" : suffix)).c_str()))
            names.insert(name);
        if (suffix_typed) break;
    }
    if (names.empty()) return {"No file matches '" + pattern + "'" + (suffix_typed ? "" : readable_suffix_list())};
    return std::vector<std::string>(names.begin(), names.end());
}

void build_command(const char* prefix, const char* text, const char* forbidden,
                   const char* suffix, char* out) {
    std::string command = prefix;
    for (const char* c = text; *c != 0; c++)
        if (strchr(forbidden, *c) == nullptr) command += *c;
    command += suffix;
    copy_cut(out, command_size, command);
}

void show_command_output(const char* prefix, const char* text, const char* forbidden,
                         const char* suffix) {
    char command[command_size];
    build_command(prefix, text, forbidden, suffix, command);
    RunningCommand* running = start_command(command);
    if (running == nullptr) return;
    TextScreenGuard text_screen;
    OutputPages pages = begin_pages();
    show_message(running_message);
    // The window is served between reads, so a command that says nothing
    // can still be stopped.
    OutputLines output;
    bool ended_by_user = false;
    char chunk[4096];
    for (;;) {
        if (stop_typed()) {
            ended_by_user = true;
            break;
        }
        long got = read_command_output(running, chunk, sizeof chunk, wait_for_output_ms);
        if (got < 0) break;
        output.pending.append(chunk, static_cast<size_t>(got));
        if (!output.page_complete(&pages)) {
            ended_by_user = true;
            break;
        }
    }
    if (!ended_by_user && !output.pending.empty()) ended_by_user = !page_line(&pages, output.pending.c_str());
    end_command(running, ended_by_user);
    end_pages(pages, ended_by_user);
}

void show_output_lines(const std::vector<std::string>& lines) {
    TextScreenGuard text_screen;
    OutputPages pages = begin_pages();
    bool ended_by_user = false;
    for (const std::string& line : lines)
        if (!page_line(&pages, line.c_str())) {
            ended_by_user = true;
            break;
        }
    end_pages(pages, ended_by_user);
}
