// Saving over an existing file: a save that fails part way leaves the old
// file whole and no stray file beside it; a good save replaces it.

#include "pattern_file_fixture.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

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

}  // namespace
