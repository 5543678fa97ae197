#include "patternfiles/file_replace.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

int error_or_eio(int error) { return error != 0 ? error : EIO; }

// False, with errno at `error` (EIO when no reason was set).
bool fail_with(int error) {
    errno = error_or_eio(error);
    return false;
}

// The file a name leads to through any symbolic links; a link that leads
// nowhere yet names the file a save creates.
bool follow_links(const char* name, std::string* out) {
    fs::path path = name;
    std::error_code error;
    for (int depth = 0; fs::is_symlink(fs::symlink_status(path, error)); ++depth) {
        if (depth == 40) return fail_with(ELOOP);
        fs::path link = fs::read_symlink(path, error);
        if (error) return fail_with(error.value());
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    *out = path.string();
    return true;
}

std::string directory_of(const std::string& path) {
    fs::path folder = fs::path(path).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

// The temporaries of one target share a short prefix: a dot, the program,
// a print of the target's name (its base name beside it, its whole path in
// the folder for temporary files, which other targets share). The rest of the name is the saving
// process's id and a count, so that a save can tell its own from those a
// process that died left behind, and a long target name still leaves room.
std::string temporary_prefix(const std::string& name) {
    uint32_t print = 2166136261u;  // FNV-1a
    for (unsigned char c : name) print = (print ^ c) * 16777619u;
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, ".tamso-%08x-", print);
    return prefix;
}

// Whether the process that made a temporary named `rest` (after the prefix:
// "PID-COUNT" and a tail) is gone, or is this one (whose earlier saves are
// over).
bool left_by_a_dead_save(const std::string& rest) {
    char* end = nullptr;
    long pid = std::strtol(rest.c_str(), &end, 10);
    if (end == rest.c_str() || *end != '-' || pid <= 0) return false;
    if (pid == static_cast<long>(getpid())) return true;
    return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Removes what dead saves of the target left in `folder` with this tail
// (".new" for unfinished new contents, ".old" for old contents kept).
void remove_left_behind(const std::string& folder, const std::string& prefix, const char* tail) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        std::string name = entry.path().filename().string();
        size_t n = std::strlen(tail);
        if (name.compare(0, prefix.size(), prefix) != 0 || name.size() < prefix.size() + n ||
            name.compare(name.size() - n, n, tail) != 0)
            continue;
        if (left_by_a_dead_save(name.substr(prefix.size()))) fs::remove(entry.path(), error);
    }
}

// A new file named `base`, a count and `tail`, that did not exist before,
// open for writing: a file of the same name that some other program holds
// is never taken over.
FILE* create_new(const std::string& base, const char* tail, std::string* made) {
    static unsigned count = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        *made = base + std::to_string(++count) + tail;
        int descriptor = open(made->c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (descriptor < 0) {
            if (errno == EEXIST) continue;
            made->clear();
            return nullptr;
        }
        FILE* file = fdopen(descriptor, "w");
        if (!file) {
            int error = errno;
            close(descriptor);
            remove(made->c_str());
            made->clear();
            errno = error;
        }
        return file;
    }
    made->clear();
    errno = EEXIST;
    return nullptr;
}

std::string own_name(const std::string& prefix) {
    return prefix + std::to_string(static_cast<long>(getpid())) + "-";
}

// Flushes a file's written bytes to the disk; a file system that cannot
// (EINVAL: a device, some network file systems) has nothing more to do.
bool flush_to_disk(FILE* file) {
    if (std::fflush(file) != 0) return false;
    return fsync(fileno(file)) == 0 || errno == EINVAL || errno == ENOTSUP;
}

// Copies the whole of `from` into `to` from its start, cut to the copied
// length, flushed to the disk.
bool copy_contents(FILE* from, FILE* to) {
    char block[1 << 16];
    std::rewind(from);
    std::rewind(to);
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, from)) > 0)
        if (std::fwrite(block, 1, n, to) != n) return false;
    if (std::ferror(from)) return false;
    if (std::fflush(to) != 0) return false;
    if (ftruncate(fileno(to), std::ftell(to)) != 0) return false;
    return flush_to_disk(to);
}

std::string base_name(const std::string& path) { return fs::path(path).filename().string(); }

std::string whole_path(const std::string& path) {
    std::error_code ignored;
    return fs::absolute(path, ignored).string();
}

std::string temporary_folder() {
    std::error_code ignored;
    return fs::temp_directory_path(ignored).string();
}

// The target's old contents copied into a new file: beside it when its
// folder can be written, else in the system's folder for temporary files.
bool keep_old_contents(ReplacingFile* f, FILE* target) {
    const std::pair<std::string, std::string> places[] = {
        {directory_of(f->target), temporary_prefix(base_name(f->target))},
        {temporary_folder(), temporary_prefix(whole_path(f->target))},
    };
    for (const auto& [folder, prefix] : places) {
        if (folder.empty()) continue;
        FILE* copy = create_new((fs::path(folder) / own_name(prefix)).string(), ".old", &f->backup);
        if (!copy) continue;
        bool copied = copy_contents(target, copy);
        int error = errno;
        if (std::fclose(copy) != 0 && copied) {
            copied = false;
            error = errno;
        }
        if (copied) return true;
        std::remove(f->backup.c_str());
        f->backup.clear();
        return fail_with(error);
    }
    return fail_with(errno);
}

// Whether renaming a new file over the target would make it another file:
// one that loses its other names, its owner or group, or its set-id bits.
bool rename_changes_the_file(const std::string& target, const struct stat& old) {
    if (old.st_nlink > 1 || old.st_uid != geteuid()) return true;
    std::error_code error;
    fs::perms modes = fs::status(target, error).permissions();
    return (modes & (fs::perms::set_uid | fs::perms::set_gid)) != fs::perms::none;
}

// The target itself opened for writing over its contents, once a copy of
// them is kept.
bool begin_in_place(ReplacingFile* out) {
    int descriptor = open(out->target.c_str(), O_RDWR);
    if (descriptor < 0) return fail_with(errno);
    FILE* file = fdopen(descriptor, "r+");
    if (!file) {
        int error = errno;
        close(descriptor);
        return fail_with(error);
    }
    if (!keep_old_contents(out, file)) {
        int error = errno;
        std::fclose(file);
        return fail_with(error);
    }
    std::rewind(file);
    out->file = file;
    return true;
}

// The new contents written in place are complete: cut the rest of the old
// ones off and flush.
bool end_in_place(FILE* file) {
    if (std::fflush(file) != 0) return false;
    long length = std::ftell(file);
    if (length < 0 || ftruncate(fileno(file), length) != 0) return false;
    return flush_to_disk(file);
}

// Puts the kept old contents back over a target whose writing failed; the
// copy stays where that fails too.
void restore_old_contents(ReplacingFile* f) {
    FILE* copy = std::fopen(f->backup.c_str(), "rb");
    bool restored = copy && copy_contents(copy, f->file);
    if (copy) std::fclose(copy);
    if (restored) std::remove(f->backup.c_str());
}

}  // namespace

bool begin_replace(ReplacingFile* out, const char* target) {
    out->file = nullptr;
    out->temporary.clear();
    out->backup.clear();
    out->regular = true;
    if (target[0] == '\0') return fail_with(ENOENT);
    if (!follow_links(target, &out->target)) return false;
    struct stat old;
    bool replacing = stat(out->target.c_str(), &old) == 0;
    // A file that may not be written stays as refused as it was when files
    // were opened in place.
    if (replacing && access(out->target.c_str(), W_OK) != 0) return fail_with(errno);
    if (replacing && S_ISDIR(old.st_mode)) return fail_with(EISDIR);
    if (replacing && !S_ISREG(old.st_mode)) {
        // A device holds nothing to lose and cannot be renamed over; a pipe
        // would wait for a reader with the program stopped.
        if (!S_ISCHR(old.st_mode)) return fail_with(not_a_file_to_save_to);
        out->regular = false;
        out->file = std::fopen(out->target.c_str(), "w");
        return out->file ? true : fail_with(errno);
    }
    const std::string folder = directory_of(out->target), prefix = temporary_prefix(base_name(out->target));
    remove_left_behind(folder, prefix, ".new");
    if (replacing && rename_changes_the_file(out->target, old)) return begin_in_place(out);

    FILE* file = create_new((fs::path(folder) / own_name(prefix)).string(), ".new", &out->temporary);
    if (!file) {
        // A folder that cannot be written still holds a file that can.
        if (replacing && (errno == EACCES || errno == EPERM)) return begin_in_place(out);
        return fail_with(errno);
    }
    if (replacing) {
        chmod(out->temporary.c_str(), old.st_mode & 0777);
        // A folder that gives new files another group than the target's.
        struct stat made_stat;
        if (fstat(fileno(file), &made_stat) == 0 && made_stat.st_gid != old.st_gid) {
            std::fclose(file);
            std::remove(out->temporary.c_str());
            out->temporary.clear();
            return begin_in_place(out);
        }
    }
    out->file = file;
    return true;
}

bool finish_replace(ReplacingFile* f, bool written) {
    int error = written ? 0 : error_or_eio(errno);
    const bool in_place = f->temporary.empty();
    if (error == 0 && f->regular && !(in_place ? end_in_place(f->file) : flush_to_disk(f->file)))
        error = error_or_eio(errno);
    if (error == 0 && std::fflush(f->file) != 0) error = error_or_eio(errno);
    if (std::ferror(f->file) && error == 0) error = EIO;
    if (error != 0 && !f->backup.empty()) restore_old_contents(f);
    if (std::fclose(f->file) != 0 && error == 0) error = error_or_eio(errno);
    f->file = nullptr;
    if (error == 0 && !in_place && std::rename(f->temporary.c_str(), f->target.c_str()) != 0)
        error = error_or_eio(errno);
    if (!in_place && error != 0) std::remove(f->temporary.c_str());
    if (error != 0) {
        errno = error;  // the clean-up may have set its own
        return false;
    }
    if (!f->backup.empty()) std::remove(f->backup.c_str());
    // Old contents kept by a save that died while writing in place are
    // stale now that the target is whole again.
    remove_left_behind(directory_of(f->target), temporary_prefix(base_name(f->target)), ".old");
    remove_left_behind(temporary_folder(), temporary_prefix(whole_path(f->target)), ".old");
    return true;
}
