// Saving over a file without risking it, and without changing what the file
// is. A save through a symbolic link saves to the file it leads to. The new
// contents are written to a new file beside the target, flushed to the disk
// and renamed over the target only once every byte is written; a save that
// fails part way (a full disk, a lost medium) leaves the old file as it was.
// Where a rename would make the target another file (one with other hard
// links, another owner or group, set-id bits, or in a folder that cannot be
// written) the target is written in place instead, after a copy of its old
// contents has been made: a failure puts them back, and the copy stays
// where they could not be put back. A character device (/dev/null, a
// terminal) is written in place; a pipe, a socket or any other file that
// could keep a save waiting is refused at once.
#pragma once

#include <cerrno>
#include <cstdio>
#include <string>

struct ReplacingFile {
    FILE* file;             // open for writing: the new file, or the target itself
    std::string target;     // the file the contents are for, its links followed
    std::string temporary;  // the new file beside it; empty when written in place
    std::string backup;     // the old contents while the target is written in place
    bool regular;           // the target is (or becomes) a regular file
};

// The errno of a save refused because its target is a pipe, a socket or
// another file that is neither regular nor a character device.
constexpr int not_a_file_to_save_to = ENOTSUP;

// Like every writing function of the pattern files, these return true on
// success, and on failure false with the reason in errno; the commands that
// call them tell the user.

// Opens the file that receives the new contents of `target` (see above).
// False when it cannot (nothing is then left behind, the target untouched).
bool begin_replace(ReplacingFile* out, const char* target);

// Flushes and closes the new contents and, when `written` is true and all of
// that succeeded, makes them the target's; otherwise the target keeps its old
// contents. Call it straight after the last write: a failed write's errno is
// the failure it keeps. True when the target now holds the new contents;
// else false, errno being the first failure (EIO when none was set),
// whatever the clean-up did to it.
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
