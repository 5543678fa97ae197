// Saving over an existing file: a save that fails part way leaves the old
// file whole and no stray file beside it; a good save replaces it.

#include "pattern_file_fixture.h"

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "frontend/file_commands.h"
#include "frontend/input_line.h"
#include "patternfiles/file_replace.h"
#include "patternfiles/load_script.h"
#include "patternfiles/pattern_box.h"
#include "patternfiles/writer.h"

namespace {

class FileReplaceTest : public PatternFileTest {
protected:
    // Comparing this count before and after a save reveals a leftover file without the test
    // knowing its name.
    static int files_in_directory() {
        int n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(".")) {
            (void)entry;
            ++n;
        }
        return n;
    }

    // A dense pattern whose picture is some 40 KB.
    static void set_dense_pattern() {
        // Odd rows shift right by one, which makes a checkerboard of 20,000 cells filling offsets
        // 0 to 199 both ways.
        for (int32_t y = 0; y < 200; ++y)
            for (int32_t x = 0; x < 200; x += 2) set_cell(world_centre + x + (y & 1), world_centre + y);
    }
};

// The file size limit makes every write past its first few kilobytes fail
// (EFBIG), as a full disk makes it fail part way through.
class SizeLimit {
public:
    // SIGXFSZ would end the process by default, so it is ignored before the limit drops; the write
    // then returns EFBIG. Only the soft limit changes, since an unprivileged process could not
    // raise a lowered hard limit again.
    explicit SizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        old_handler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit goes back first, while the signal is still ignored.
    ~SizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, old_handler_);
    }

private:
    rlimit old_;
    void (*old_handler_)(int);
};

struct SavingCommand {
    const char* what;
    const char* target;
    std::function<bool()> save;  // false with the reason in errno
};

const SavingCommand saving_commands[] = {
    {"S and tamso-batch -o", "saved.life", [] { return save_universe_to("saved.life", 'P'); }},
    {"b, M and T", ".boxcontents.life", [] { return write_box_file(".boxcontents.life", 'B'); }},
    {"W", "script.life", [] { return save_load_script_to("script.life", 0, 0); }},
};

TEST_F(FileReplaceTest, AFailedSaveLeavesTheOldFileWhole) {
    set_dense_pattern();
    // The box bounds are inclusive, so 0 to 199 takes in the whole pattern.
    box_x1 = world_centre;
    box_y1 = world_centre;
    box_x2 = world_centre + 199;
    box_y2 = world_centre + 199;
    // Enough entries that the script outgrows the limit too.
    for (int i = 0; i < 400; ++i) append_script_entry(std::string(40, 'n').c_str(), i, identity_placement);
    const std::string old_text = "#P\n**\n";
    for (const SavingCommand& c : saving_commands) {
        SCOPED_TRACE(c.what);
        write_file(c.target, old_text);
        // Counted with the target already in place, so the number must hold after the failed save
        // and after the good one.
        int before = files_in_directory();
        message[0] = '\0';
        bool saved;
        int error;
        {
            SizeLimit limit(4096);
            // Cleared so that a value left by an earlier call cannot pass for the save's reason.
            errno = 0;
            saved = c.save();
            // Taken before the scope ends, because the system calls in the destructor of SizeLimit
            // may change errno.
            error = errno;
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(error, EFBIG) << "the failed write's reason is left in errno";
        EXPECT_TRUE(read_file(c.target) == old_text) << "the old file is unchanged";
        EXPECT_EQ(files_in_directory(), before) << "the unfinished file is removed";

        EXPECT_TRUE(c.save()) << "without the limit the save replaces the file";
        EXPECT_FALSE(read_file(c.target) == old_text);
        // A result above 4096 bytes proves the limit really cut the earlier attempt short.
        EXPECT_GT(read_file(c.target).size(), 4096u);
        EXPECT_EQ(files_in_directory(), before);
    }
    // The script entries are global state and would otherwise outlast this test.
    discard_load_script();
}

TEST_F(FileReplaceTest, TheFailureIsShownAsTheSystemsText) {
    set_dense_pattern();
    write_file("saved.life", "old\n");
    int error;
    {
        SizeLimit limit(4096);
        EXPECT_FALSE(save_universe_to("saved.life", 'P'));
        error = errno;
    }
    // The saved number is passed on, as errno itself may have changed since the save.
    report_write_failure(error);
    EXPECT_STREQ(message, std::strerror(EFBIG));
    EXPECT_EQ(read_file("saved.life"), "old\n");
}

TEST_F(FileReplaceTest, PermissionsAndPlacesThatCannotBeWritten) {
    write_file("kept.life", "old\n");
    // 0640 differs from the 0644 that a new file gets under the common umask 022, so permissions
    // that were not carried over would show.
    chmod("kept.life", 0640);
    ASSERT_TRUE(replace_file("kept.life", [](FILE* f) { return std::fputs("new\n", f) >= 0; }));
    EXPECT_EQ(read_file("kept.life"), "new\n");
    struct stat st;
    ASSERT_EQ(stat("kept.life", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the new file keeps the old one's permissions";

    // The callback reports success, so the failure can come only from the path.
    EXPECT_FALSE(replace_file("no-such-directory/x.life", [](FILE*) { return true; }));
    EXPECT_EQ(errno, ENOENT);
    std::filesystem::create_directory("folder");
    EXPECT_FALSE(replace_file("folder", [](FILE*) { return true; }));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_TRUE(std::filesystem::is_directory("folder"));
    // A device is written in place, never renamed over.
    EXPECT_TRUE(replace_file("/dev/null", [](FILE* f) { return std::fputs("x", f) >= 0; }));
    struct stat null_device;
    ASSERT_EQ(stat("/dev/null", &null_device), 0);
    // A rename over the device would have left a regular file here, which fails S_ISCHR.
    EXPECT_TRUE(S_ISCHR(null_device.st_mode));
}

// What makes a file the file it is, beyond its contents.
struct Identity {
    ino_t inode;
    nlink_t links;
    uid_t owner;
    gid_t group;
    mode_t mode;
    bool operator==(const Identity& o) const {
        return inode == o.inode && links == o.links && owner == o.owner && group == o.group && mode == o.mode;
    }
};

Identity identity_of(const char* name) {
    struct stat st {};
    EXPECT_EQ(stat(name, &st), 0) << name;
    return {st.st_ino, st.st_nlink, st.st_uid, st.st_gid, st.st_mode};
}

bool write_new_text(FILE* f) { return std::fputs("new\n", f) >= 0; }

// Runs `save` as the unprivileged user nobody (65534) in a child process;
// its result and errno come back as the exit status.
struct SavedAs {
    bool saved;
    int error;
};
SavedAs save_as_nobody(const std::function<bool()>& save) {
    pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(255);
        errno = 0;
        bool saved = save();
        _exit(saved ? 0 : (errno & 0x7f) | 0x80);
    }
    int status = 0;
    waitpid(child, &status, 0);
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 255;
    EXPECT_NE(code, 255) << "the child could not become nobody";
    return {code == 0, code & 0x7f};
}

// Saving where a rename of a new file would make the target another file:
// the save writes the file itself, whose links, owner, group and mode stay;
// and where that save fails part way, the old contents come back and
// nothing is left beside them.
TEST_F(FileReplaceTest, ASaveKeepsWhatTheFileIs) {
    set_dense_pattern();
    struct Case {
        const char* what;
        std::function<void()> make;  // makes "target.life" holding "old\n"
    } cases[] = {
        {"a file with another hard link", [] { std::filesystem::create_hard_link("target.life", "other-name.life"); }},
        {"a set-group-id file", [] { chmod("target.life", 02640); }},
        {"a file of another group", [] { chown("target.life", 0, 65534); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove("other-name.life");
        write_file("target.life", "old\n");
        c.make();
        const Identity before = identity_of("target.life");
        const int files = files_in_directory();
        {
            SizeLimit limit(4096);
            EXPECT_FALSE(save_universe_to("target.life", 'P'));
            EXPECT_EQ(errno, EFBIG);
        }
        EXPECT_EQ(read_file("target.life"), "old\n") << "the old contents came back";
        EXPECT_TRUE(identity_of("target.life") == before);
        EXPECT_EQ(files_in_directory(), files) << "the copy of the old contents is removed";

        ASSERT_TRUE(save_universe_to("target.life", 'P'));
        EXPECT_GT(read_file("target.life").size(), 4096u);
        EXPECT_TRUE(identity_of("target.life") == before) << "the same file, with its links, owner and mode";
        EXPECT_EQ(files_in_directory(), files);
    }
}

// The cases where permissions decide, as a user without privileges meets
// them: a file of another owner that the user may write, in a folder the
// user may write, and the user's own file in a folder the user may not.
TEST_F(FileReplaceTest, AnUnprivilegedSaveKeepsTheOwnerAndNeedsNoWritableFolder) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as the user nobody";
    chmod(".", 0755);
    std::filesystem::create_directory("open");
    chmod("open", 0777);
    write_file("open/roots.life", "old\n");
    chmod("open/roots.life", 0666);
    std::filesystem::create_directory("closed");
    write_file("closed/nobodys.life", "old\n");
    chown("closed/nobodys.life", 65534, 65534);
    chmod("closed", 0755);
    for (const char* name : {"open/roots.life", "closed/nobodys.life"}) {
        SCOPED_TRACE(name);
        const Identity before = identity_of(name);
        SavedAs result = save_as_nobody([name] { return replace_file(name, write_new_text); });
        EXPECT_TRUE(result.saved) << std::strerror(result.error);
        EXPECT_EQ(read_file(name), "new\n");
        EXPECT_TRUE(identity_of(name) == before) << "owner, group and mode kept";
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("closed"), {}), 1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("open"), {}), 1);
    // A file the user may not write stays refused.
    chmod("open/roots.life", 0644);
    SavedAs refused = save_as_nobody([] { return replace_file("open/roots.life", write_new_text); });
    EXPECT_FALSE(refused.saved);
    EXPECT_EQ(refused.error, EACCES);
    EXPECT_EQ(read_file("open/roots.life"), "new\n");
}

TEST_F(FileReplaceTest, ASaveThroughASymbolicLinkWritesWhereItLeads) {
    std::filesystem::create_directory("real");
    write_file("real/target.life", "old\n");
    std::filesystem::create_symlink("real/target.life", "link.life");
    std::filesystem::create_symlink("target.life", "real/relative.life");  // relative to its own folder
    std::filesystem::create_symlink("link.life", "link-to-link.life");
    std::filesystem::create_symlink("real/made-by-the-save.life", "dangling.life");
    for (const char* name : {"link.life", "real/relative.life", "link-to-link.life"}) {
        SCOPED_TRACE(name);
        write_file("real/target.life", "old\n");
        ASSERT_TRUE(replace_file(name, write_new_text));
        EXPECT_TRUE(std::filesystem::is_symlink(name)) << "the link stays a link";
        EXPECT_EQ(read_file("real/target.life"), "new\n");
    }
    ASSERT_TRUE(replace_file("dangling.life", write_new_text));
    EXPECT_TRUE(std::filesystem::is_symlink("dangling.life"));
    EXPECT_EQ(read_file("real/made-by-the-save.life"), "new\n");
}

// The new file's name is short, so the longest names a folder takes can be
// saved to.
TEST_F(FileReplaceTest, NamesUpToTheLongestAFolderTakes) {
    for (size_t length : {200u, 241u, 250u, 255u}) {
        const std::string name = std::string(length - 5, 'n') + ".life";
        write_file(name, "old\n");
        EXPECT_TRUE(replace_file(name.c_str(), write_new_text)) << length << ": " << std::strerror(errno);
        EXPECT_EQ(read_file(name), "new\n") << length;
    }
}

// A save killed part way leaves its unfinished file; the next save of the
// same file removes it, and leaves alone those of other files and those of
// saves still running.
TEST_F(FileReplaceTest, TheNextSaveRemovesWhatAKilledSaveLeft) {
    write_file("a.life", "old\n");
    write_file("b.life", "old\n");
    auto killed_while_saving = [](const char* name) {
        pid_t child = fork();
        if (child == 0) {
            ReplacingFile f;
            if (begin_replace(&f, name)) {
                std::fputs("half", f.file);
                std::fflush(f.file);
            }
            kill(getpid(), SIGKILL);
        }
        waitpid(child, nullptr, 0);
    };
    killed_while_saving("a.life");
    killed_while_saving("b.life");
    EXPECT_EQ(files_in_directory(), 4) << "two files, two unfinished new ones";
    EXPECT_TRUE(replace_file("a.life", write_new_text));
    EXPECT_EQ(files_in_directory(), 3) << "only the killed save's file of a.life is removed";

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t running = fork();
    if (running == 0) {
        ReplacingFile f;
        bool begun = begin_replace(&f, "a.life");
        char c = begun ? 'y' : 'n';
        if (write(ready[1], &c, 1) != 1) _exit(1);
        pause();
        _exit(0);
    }
    char begun = 0;
    ASSERT_EQ(read(ready[0], &begun, 1), 1);
    ASSERT_EQ(begun, 'y');
    EXPECT_EQ(files_in_directory(), 4);
    EXPECT_TRUE(replace_file("a.life", write_new_text));
    EXPECT_EQ(files_in_directory(), 4) << "the running save's file is kept";
    kill(running, SIGKILL);
    waitpid(running, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    EXPECT_TRUE(replace_file("b.life", write_new_text));
    EXPECT_EQ(files_in_directory(), 3);
    EXPECT_TRUE(replace_file("a.life", write_new_text));
    EXPECT_EQ(files_in_directory(), 2);
}

// A pipe would keep the save waiting for a reader; it is refused at once
// (the alarm ends a test that waits). Devices are written as before.
TEST_F(FileReplaceTest, APipeIsRefusedAtOnce) {
    ASSERT_EQ(mkfifo("pipe.life", 0644), 0);
    alarm(20);
    set_cells({{0, 0}});
    EXPECT_FALSE(save_universe_to("pipe.life", 'M'));
    EXPECT_EQ(errno, not_a_file_to_save_to);
    alarm(0);
    report_write_failure(not_a_file_to_save_to);
    EXPECT_STREQ(message, "Can't save to a pipe, a socket or another special file");
    EXPECT_TRUE(replace_file("/dev/null", write_new_text));
}

}  // namespace
