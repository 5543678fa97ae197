// Saving over a file without risking it: everything is written to a new
// file beside the target, which is renamed over the target only once every
// byte is written and the file closed without error. A save that fails part
// way (a full disk, a lost medium) leaves the old file as it was. A target
// that is a device or a pipe is written in place.
#pragma once

#include <cstdio>

constexpr int replace_name_size = 300;

struct ReplacingFile {
    FILE* file;  // the new file, open for writing
    char target[replace_name_size];
    char temporary[replace_name_size + 32];  // empty when written in place
};

// Like every writing function of the pattern files, these return true on
// success, and on failure false with the reason in errno; the commands that
// call them tell the user.

// Creates the new file for `target` in the target's directory. False when it
// cannot be created (nothing is then left behind).
bool begin_replace(ReplacingFile* out, const char* target);

// Closes the new file and, when `written` is true and the close succeeded,
// renames it over the target; otherwise removes it. Call it straight after
// the last write: a failed write's errno is the failure it keeps. True when
// the target now holds the new contents; else false, errno being the first
// failure (EIO when none was set), whatever the clean-up did to it.
bool finish_replace(ReplacingFile* f, bool written);

// Writes a whole file through begin_replace and finish_replace: `write` gets
// the open file and returns false when a write failed.
template <typename Write>
bool replace_file(const char* target, Write write) {
    ReplacingFile f;
    if (!begin_replace(&f, target)) return false;
    bool written = write(f.file);
    return finish_replace(&f, written);
}
