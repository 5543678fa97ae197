/*
 * Takes file names apart by the platform's rules, with windows_paths switching backslashes, case
 * folding and the program-folder library on or off. The separator test underlies the rest:
 * directory lengths, drive detection and absolute paths all go through it.
 */
#include "patternfiles/path_names.h"

#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string>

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
