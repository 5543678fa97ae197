#include "patternfiles/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

int error_or_eio(int error) { return error != 0 ? error : EIO; }

// False, with errno at `error` (EIO when no reason was set).
bool fail_with(int error) {
    errno = error_or_eio(error);
    return false;
}

// A new file that did not exist before, opened for writing: a file of the
// same name that some other program holds is never taken over.
FILE* create_new(const char* name) {
    int descriptor = open(name, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (descriptor < 0) return nullptr;
    FILE* file = fdopen(descriptor, "w");
    if (!file) {
        int error = errno;
        close(descriptor);
        remove(name);
        errno = error;
    }
    return file;
}

}  // namespace

bool begin_replace(ReplacingFile* out, const char* target) {
    out->file = nullptr;
    size_t length = std::strlen(target);
    if (length == 0) return fail_with(ENOENT);
    if (length >= sizeof out->target) return fail_with(ENAMETOOLONG);
    std::memcpy(out->target, target, length + 1);
    // A file that may not be written stays as refused as it was when files
    // were opened in place; the new one takes over the old one's permissions.
    struct stat old;
    bool replacing = stat(target, &old) == 0;
    if (replacing && access(target, W_OK) != 0) return fail_with(errno);
    // A device or a pipe holds nothing to lose and cannot be renamed over:
    // it is written in place.
    if (replacing && !S_ISREG(old.st_mode)) {
        out->temporary[0] = '\0';
        out->file = std::fopen(target, "w");
        return out->file ? true : fail_with(errno);
    }
    // The new file's name is the target's with a tail, so it lies in the
    // same directory (and on the same file system, where a rename is whole).
    static unsigned counter = static_cast<unsigned>(std::time(nullptr));
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::snprintf(out->temporary, sizeof out->temporary, "%s.%u.saving", target, ++counter % 1000000u);
        errno = 0;
        out->file = create_new(out->temporary);
        if (out->file) {
            if (replacing) chmod(out->temporary, old.st_mode & 0777);
            return true;
        }
        if (errno != EEXIST) break;
    }
    return fail_with(errno);
}

bool finish_replace(ReplacingFile* f, bool written) {
    int error = written ? 0 : error_or_eio(errno);
    if (std::fflush(f->file) != 0 && error == 0) error = error_or_eio(errno);
    if (std::ferror(f->file) && error == 0) error = EIO;
    if (std::fclose(f->file) != 0 && error == 0) error = error_or_eio(errno);
    f->file = nullptr;
    bool in_place = f->temporary[0] == '\0';
    if (error == 0 && !in_place && std::rename(f->temporary, f->target) != 0) error = error_or_eio(errno);
    if (error == 0) return true;
    if (!in_place) std::remove(f->temporary);
    errno = error;  // the removal may have set its own
    return false;
}
