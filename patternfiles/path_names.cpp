#include "patternfiles/path_names.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "frontend/input_line.h"

namespace {

bool is_drive(const char* name) {
    // Each test guards the next, so a short name is not read past its terminator.
    return std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':' &&
           is_directory_separator(name[2]);
}

std::string find_library_beside_program() {
    if (!windows_paths) return "";
    char program[4096];
    // readlink adds no terminator, so the length has to travel with the buffer.
    ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    if (length <= 0) return "";
    size_t folder = directory_part_length(program, static_cast<size_t>(length));
    if (folder == 0) return "";
    return std::string(program, folder) + "patterns\\";
}

}  // namespace

bool is_directory_separator(char c) { return c == '/' || (windows_paths && c == '\\'); }

size_t directory_part_length(const char* path, size_t length) {
    size_t cut = 0;
    for (size_t i = 0; i < length && path[i] != '\0'; ++i)
        if (is_directory_separator(path[i])) cut = i + 1;
    return cut;
}

const char* block_name_colon(const char* name) {
    // Starting two characters in passes over the drive's colon: "c:/p:gun" yields the colon at
    // index 4.
    return std::strchr(is_drive(name) ? name + 2 : name, ':');
}

char* block_name_colon(char* name) {
    return const_cast<char*>(block_name_colon(static_cast<const char*>(name)));
}

bool is_absolute_path(const char* name) { return is_directory_separator(name[0]) || is_drive(name); }

bool same_name_character(char a, char b) {
    if (!windows_paths) return a == b;
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

bool name_ends_with(const char* text, const char* tail) {
    size_t n = std::strlen(text), m = std::strlen(tail);
    // Without this test n - m would wrap, being unsigned.
    if (m > n) return false;
    for (size_t i = 0; i < m; ++i)
        if (!same_name_character(text[n - m + i], tail[i])) return false;
    return true;
}

const char* library_beside_program() {
    static const std::string library = find_library_beside_program();
    return library.c_str();
}

void expand_tilde(const char* text, char* out) {
    if (text[0] != '~') {
        std::snprintf(out, name_size, "%s", text);
        return;
    }
    const char* rest = text + 1;
    const char* home = nullptr;
    if (*rest == '\0' || is_directory_separator(*rest)) {
        struct passwd* user = getpwuid(getuid());
        if (user) home = user->pw_dir;
    } else {
        char login[name_size];
        size_t n = 0;
        while (rest[n] != '\0' && !is_directory_separator(rest[n])) ++n;
        std::snprintf(login, sizeof login, "%.*s", static_cast<int>(n), rest);
        rest += n;
        errno = 0;
        struct passwd* user = getpwnam(login);
        if (user) {
            home = user->pw_dir;
        } else {
            char text_shown[name_size + 32];
            if (errno != 0)
                std::snprintf(text_shown, sizeof text_shown, "%s", std::strerror(errno));
            else
                std::snprintf(text_shown, sizeof text_shown, "Unknown user %s", login);
            show_message(text_shown);
            std::snprintf(out, name_size, "%s", text + 1);
            return;
        }
    }
    std::snprintf(out, name_size, "%s%s", home ? home : "", rest);
}

namespace {

// "" when the name ends with one of the first `count` readable suffixes,
// else the default suffix.
const char* suffix_for(const char* name, int count) {
    for (int k = 0; k < count; ++k)
        if (name_ends_with(name, readable_suffixes[k])) return "";
    return readable_suffixes[0];
}

}  // namespace

const char* pattern_suffix(const char* name) {
    return suffix_for(name, static_cast<int>(sizeof readable_suffixes / sizeof readable_suffixes[0]));
}

const char* saved_suffix(const char* name) { return suffix_for(name, written_suffix_count); }

void split_directory(char* path, char* base) {
    const char* colon = block_name_colon(path);
    size_t end = colon ? static_cast<size_t>(colon - path) : std::strlen(path);
    size_t cut = directory_part_length(path, end);
    size_t n = end - cut;
    if (n >= static_cast<size_t>(name_size)) n = name_size - 1;
    std::memcpy(base, path + cut, n);
    base[n] = '\0';
    path[cut] = '\0';
}
