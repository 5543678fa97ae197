// The POSIX calls of the Windows build, on the real file system and clock.

#include "layer_fixture.h"

#include <dirent.h>
#include <pwd.h>
#include <stdio.h>
#include <strings.h>
#include <sys/select.h>
#include <sys/shm.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// A folder of its own under the temporary directory, with a few files.
class PosixShimsTest : public LayerTest {
protected:
    // Ends in a backslash, so a file name or a wildcard can be appended directly; opendir also
    // depends on that ending to look inside the folder.
    std::string folder;

    // The fixture's own set-up runs first because it opens the display, redirects the log and
    // empties it. The process id in the folder name keeps test programs running at the same time
    // out of each other's files.
    void SetUp() override {
        LayerTest::SetUp();
        char temporary[MAX_PATH];
        GetTempPathA(sizeof temporary, temporary);
        folder = std::string(temporary) + "tamso-shims-" + std::to_string(GetCurrentProcessId()) + "\\";
        CreateDirectoryA(folder.c_str(), nullptr);
        // The mixed case is deliberate input for the sorting test: byte order gives Glider, Zeta,
        // acorn, while an order that ignores case would put acorn first. The name b.life must stay
        // out of a "*.l" listing.
        for (const char* name : {"acorn.l", "Glider.l", "b.life", "Zeta.l"}) {
            FILE* file = fopen((folder + name).c_str(), "w");
            ASSERT_NE(file, nullptr);
            fclose(file);
        }
    }

    // RemoveDirectoryA removes only an empty folder, so the files go first. A test that adds a
    // file under another name has to delete or rename it before it ends.
    void TearDown() override {
        for (const char* name : {"acorn.l", "Glider.l", "b.life", "Zeta.l"})
            DeleteFileA((folder + name).c_str());
        RemoveDirectoryA(folder.c_str());
    }

    // Reads to the end and leaves the stream open for the caller to close. The character is held
    // in an int so that a byte of 0xFF is not taken for EOF.
    static std::string read_all(FILE* stream) {
        std::string text;
        int c;
        while ((c = fgetc(stream)) != EOF) text += static_cast<char>(c);
        return text;
    }

    // Counts the "winshim*" entries in the temporary directory. Tests compare the count before,
    // during and after a popen, so entries that were there already do not matter.
    static int winshim_files_in_temp() {
        char temporary[MAX_PATH];
        GetTempPathA(sizeof temporary, temporary);
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((std::string(temporary) + "winshim*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return 0;
        int count = 0;
        // FindFirstFileA has already delivered the first match, so it is counted before asking for
        // the next one.
        do ++count;
        while (FindNextFileA(search, &found));
        FindClose(search);
        return count;
    }
};

TEST_F(PosixShimsTest, ListingIsSortedByByteValueAndReadsFromTheStart) {
    int before = winshim_files_in_temp();
    // The option after the pattern must not change the result: names alone are expected, without
    // the folder and without the details of a long listing.
    FILE* pipe = popen(("/bin/ls " + folder + "*.l -l").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    // One more file exists while the stream is open, so the listing is held in a temporary file
    // that lasts until pclose.
    EXPECT_EQ(winshim_files_in_temp(), before + 1);
    EXPECT_EQ(read_all(pipe), "Glider.l\nZeta.l\nacorn.l\n");
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(winshim_files_in_temp(), before);  // deleted on close
    EXPECT_TRUE(captured_log.empty());
}

// No match is not a failure: the caller gets a stream it must still close, and the first read
// reports the end.
TEST_F(PosixShimsTest, ListingThatMatchesNothingIsAnEmptyStream) {
    FILE* pipe = popen(("/bin/ls " + folder + "*.none").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    EXPECT_EQ(fgetc(pipe), EOF);
    pclose(pipe);
}

// A shell command runs through the command interpreter: its output and,
// after the shell's "errors to the output, no input" prefix, its errors, in
// lines ending with a line feed alone.
TEST_F(PosixShimsTest, CommandsRunThroughTheCommandInterpreter) {
    // In the third case the blank before "1>&2" belongs to the text the interpreter echoes, hence
    // "oops " with a blank at its end. The last case runs the same command without the prefix and
    // must give nothing.
    const std::pair<std::string, std::string> cases[] = {
        {"exec 2>&1 <&- ; echo one", "one\n"},
        {"exec 2>&1 <&- ; dir /b " + folder + "*.l", "Glider.l\nZeta.l\nacorn.l\n"},
        {"exec 2>&1 <&- ; echo oops 1>&2", "oops \n"},
        {"exec 2>&1 <&- ; nosuchcommand-here", ""},  // checked below: some error text
        {"echo oops 1>&2", ""},                      // errors not asked for are dropped
    };
    for (const auto& [command, output] : cases) {
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr) << command;
        std::string text = read_all(pipe);
        pclose(pipe);
        // The wording of this message depends on the system's language, so the empty string in the
        // table is not compared; the text only has to exist and hold no carriage return.
        if (command.find("nosuchcommand") != std::string::npos) {
            EXPECT_NE(text, "") << "the interpreter's error is shown";
            EXPECT_EQ(text.find('\r'), std::string::npos) << text;
        } else if (command.find("dir") != std::string::npos) {
            // The platform's listing order is its own; the names are all there.
            for (const char* name : {"Glider.l\n", "Zeta.l\n", "acorn.l\n"})
                EXPECT_NE(text.find(name), std::string::npos) << text;
            // The three lines are 9 + 7 + 8 = 24 bytes. An equal size rules out extra names, a
            // heading and carriage returns, which the searches above would let pass.
            EXPECT_EQ(text.size(), output.size()) << text;
        } else {
            EXPECT_EQ(text, output) << command;
        }
    }
    EXPECT_TRUE(captured_log.empty());
}

// A mode other than reading gives a null stream and exactly one log line; set-up emptied the log,
// so that line comes from this call.
TEST_F(PosixShimsTest, OtherModesAreRefused) {
    EXPECT_EQ(popen(("/bin/ls " + folder).c_str(), "w"), nullptr);
    ASSERT_EQ(captured_log.size(), 1u);
    EXPECT_EQ(captured_log[0], "Winshim: popen() unsupported mode\n");
}

// The target exists already, created empty by the set-up, so reading "new" from it shows that its
// content was replaced and not merely left in place.
TEST_F(PosixShimsTest, RenameReplacesAnExistingFile) {
    const std::string from = folder + "b.life.new", to = folder + "b.life";
    FILE* file = fopen(from.c_str(), "w");
    ASSERT_NE(file, nullptr);
    fputs("new\n", file);
    fclose(file);
    EXPECT_EQ(rename(from.c_str(), to.c_str()), 0);
    file = fopen(to.c_str(), "r");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(read_all(file), "new\n");
    fclose(file);
    EXPECT_EQ(GetFileAttributesA(from.c_str()), INVALID_FILE_ATTRIBUTES);

    // The source is gone after the first rename. Clearing errno first makes sure that ENOENT comes
    // from this second call.
    errno = 0;
    EXPECT_EQ(rename(from.c_str(), to.c_str()), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(PosixShimsTest, SelectSleepsWholeMillisecondsAndLogsDescriptorSets) {
    // Microseconds are cut down to whole milliseconds, not rounded: 999 gives 0, and 2 s with 1500
    // microseconds gives 2000 + 1 = 2001.
    const std::pair<timeval, unsigned long> cases[] = {
        {{0, 100000}, 100}, {{0, 999}, 0}, {{0, 1000}, 1}, {{2, 1500}, 2001}, {{0, 0}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(select_milliseconds(c.first), c.second) << c.first.tv_sec << "s " << c.first.tv_usec;

    timeval timeout{0, 100000};
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    EXPECT_EQ(select(32, nullptr, nullptr, nullptr, &timeout), 0);
    // Ticks times 1000 over the frequency are milliseconds: at 10,000,000 ticks a second,
    // 1,000,000 ticks make 100. The bound of 95 leaves a little slack below the 100 asked for.
    QueryPerformanceCounter(&end);
    // It really waits (a lower bound only; how much longer is the scheduler's).
    EXPECT_GE((end.QuadPart - start.QuadPart) * 1000 / frequency.QuadPart, 95);
    EXPECT_TRUE(captured_log.empty());

    // The sets are empty, yet a pointer that is not null is enough to be logged. The null write
    // set adds no line, and the zero timeout keeps the call from waiting.
    fd_set reading, exceptional;
    FD_ZERO(&reading);
    FD_ZERO(&exceptional);
    timeval none{0, 0};
    select(1, &reading, nullptr, &exceptional, &none);
    const std::vector<std::string> expected = {"Winshim: select() readfds not null\n",
                                               "Winshim: select() exceptfds not null\n"};
    EXPECT_EQ(captured_log, expected);
}

TEST_F(PosixShimsTest, TimeOfDayHasWholeMillisecondsAndNoZone) {
    for (int i = 0; i < 20; ++i) {
        // The starting values would fail the checks if the call left them alone: -1 % 1000 is -1,
        // and the zone fields would still hold 5.
        timeval now{-1, -1};
        struct timezone zone{5, 5};
        EXPECT_EQ(gettimeofday(&now, &zone), 0);
        EXPECT_EQ(now.tv_usec % 1000, 0);
        EXPECT_LT(now.tv_usec, 1000000);
        EXPECT_GT(now.tv_sec, 1600000000L);
        // One second of difference is allowed because the clock may pass a full second between the
        // two calls.
        EXPECT_NEAR(now.tv_sec, static_cast<long>(std::time(nullptr)), 1);
        EXPECT_EQ(zone.tz_minuteswest, 0);
        EXPECT_EQ(zone.tz_dsttime, 0);
        Sleep(1);
    }
}

// Only the machine's memory is known, as the system reports it.
TEST_F(PosixShimsTest, SysconfTellsTheMachinesMemoryAndNothingElse) {
    MEMORYSTATUSEX memory;
    memory.dwLength = sizeof memory;
    ASSERT_TRUE(GlobalMemoryStatusEx(&memory));
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGESIZE);
    ASSERT_GT(pages, 0);
    ASSERT_GT(page_size, 0);
    EXPECT_EQ(static_cast<unsigned long long>(pages) * page_size, memory.ullTotalPhys / page_size * page_size);
    errno = 0;
    EXPECT_EQ(sysconf(_SC_PHYS_PAGES + 1000), -1);
    EXPECT_EQ(errno, EINVAL);
}

TEST_F(PosixShimsTest, HostAndUserAreFixed) {
    size_t length = std::strlen(winshim_host_name);
    char name[64];
    // The filler shows whether a refused call has touched the buffer. A size equal to the name's
    // length is one byte short, and the refusal returns 1, not -1.
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(gethostname(name, length), 1);  // no room for the terminator
    EXPECT_EQ(name[0], 'x');
    EXPECT_EQ(gethostname(name, length + 1), 0);
    EXPECT_STREQ(name, winshim_host_name);

    EXPECT_EQ(getuid(), 1);
}

// The settings are applied in order on top of those left by the case before, so a case has to
// unset whatever would take precedence over the source it tests.
struct HomeCase {
    const char* what;
    std::vector<std::pair<const char*, const char*>> environment;  // null: unset
    const char* home;
};

// "~" is the profile folder, however the environment names it, and never a
// drive's root; "~name" is known only for the current user.
TEST_F(PosixShimsTest, TheUserIsTheCurrentOneWithTheProfileAsHome) {
    // HOMEPATH stays at "\ann" after the third case. The last two therefore also show that a path
    // without a drive is ignored: the home is HOME, and "." once that is unset too.
    const HomeCase cases[] = {
        {"profile", {{"USERPROFILE", "C:\\Users\\ann"}}, "C:\\Users\\ann"},
        {"profile with a closing separator", {{"USERPROFILE", "D:/home/ann/"}}, "D:/home/ann"},
        {"drive and path", {{"USERPROFILE", nullptr}, {"HOMEDRIVE", "E:"}, {"HOMEPATH", "\\ann"}}, "E:\\ann"},
        {"HOME", {{"USERPROFILE", nullptr}, {"HOMEDRIVE", nullptr}, {"HOME", "F:\\ann"}}, "F:\\ann"},
        {"nothing", {{"USERPROFILE", nullptr}, {"HOMEDRIVE", nullptr}, {"HOME", nullptr}}, "."},
    };
    const char* names[] = {"USERPROFILE", "HOMEDRIVE", "HOMEPATH", "HOME", "USERNAME"};
    std::vector<std::pair<const char*, std::string>> saved;
    for (const char* name : names) {
        char value[MAX_PATH];
        DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
        // A length of 0 stands for an unset variable as well as an empty one; both are saved as an
        // empty string and unset again at the end.
        saved.emplace_back(name, length ? std::string(value, length) : std::string());
    }
    SetEnvironmentVariableA("USERNAME", "Ann");
    for (const HomeCase& c : cases) {
        for (const auto& [name, value] : c.environment) SetEnvironmentVariableA(name, value);
        passwd* user = getpwuid(getuid());
        ASSERT_NE(user, nullptr);
        EXPECT_STREQ(user->pw_dir, c.home) << c.what;
        EXPECT_STREQ(user->pw_name, "Ann") << c.what;
        // The name is matched without regard to case, and both lookups return the same pointer, so
        // callers share one record and must not free it.
        EXPECT_EQ(getpwnam("ann"), user) << c.what;
        EXPECT_EQ(getpwnam("mygun"), nullptr) << c.what;
    }
    for (const auto& [name, value] : saved)
        SetEnvironmentVariableA(name, value.empty() ? nullptr : value.c_str());
}

TEST_F(PosixShimsTest, DirectoryListingSkipsTheFirstMatchAndEndsOnce) {
    DIR* dir = opendir(folder.c_str());
    ASSERT_NE(dir, nullptr);
    // A set makes the comparison independent of the order in which the system lists the folder.
    std::set<std::string> names;
    while (dirent* entry = readdir(dir)) {
        EXPECT_EQ(entry->d_namlen, std::strlen(entry->d_name));
        names.insert(entry->d_name);
    }
    EXPECT_EQ(readdir(dir), nullptr);  // stays at its end
    EXPECT_EQ(closedir(dir), 0);
    // "." is consumed by opendir; ".." and the files follow.
    const std::set<std::string> expected = {"..", "Glider.l", "Zeta.l", "acorn.l", "b.life"};
    EXPECT_EQ(names, expected);

    // Without the trailing separator the folder's own name is the prefix.
    std::string bare = folder.substr(0, folder.size() - 1);
    DIR* prefix = opendir(bare.c_str());
    ASSERT_NE(prefix, nullptr);
    EXPECT_EQ(readdir(prefix), nullptr);  // its only match was the folder itself
    EXPECT_EQ(closedir(prefix), 0);

    EXPECT_EQ(opendir((folder + "nothing-here\\").c_str()), nullptr);
}

// A private segment lives from shmget until it is both removed and
// detached, in either order; what the layer cannot give fails with errno.
TEST_F(PosixShimsTest, PrivateSegmentsLiveUntilRemovedAndDetached) {
    // The size is 12288 bytes; looking at the first and the last one checks that the whole length
    // is usable and starts as zeros.
    int id = shmget(IPC_PRIVATE, 4096 * 3, IPC_CREAT | 0600);
    ASSERT_GT(id, 0);
    char* address = static_cast<char*>(shmat(id, nullptr, 0));
    ASSERT_NE(address, reinterpret_cast<char*>(-1));
    EXPECT_EQ(address[0], 0);
    EXPECT_EQ(address[4096 * 3 - 1], 0);
    address[100] = 7;
    EXPECT_EQ(shmctl(id, IPC_RMID, nullptr), 0);
    EXPECT_EQ(address[100], 7);  // removed, still attached
    EXPECT_EQ(shmdt(address), 0);
    // The address is forgotten once detached, so a second detach must fail rather than release
    // anything twice.
    errno = 0;
    EXPECT_EQ(shmdt(address), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(shmat(id, nullptr, 0), reinterpret_cast<void*>(-1));  // gone

    // Now the other order: detaching first keeps the segment, and attaching again gives the same
    // address. It also gets a new id although the first segment is gone.
    int other = shmget(IPC_PRIVATE, 64, IPC_CREAT | 0600);
    ASSERT_GT(other, 0);
    EXPECT_NE(other, id);
    void* attached = shmat(other, nullptr, 0);
    EXPECT_EQ(shmdt(attached), 0);
    void* again = shmat(other, nullptr, 0);  // not removed yet
    EXPECT_EQ(again, attached);
    EXPECT_EQ(shmctl(other, IPC_RMID, nullptr), 0);
    EXPECT_EQ(shmdt(again), 0);

    struct Refusal {
        key_t key;
        size_t size;
        int error;
    };
    // Only private segments are offered, so any other key is refused with ENOSYS, and a size of
    // zero with EINVAL.
    for (const Refusal& r : {Refusal{1234, 64, ENOSYS}, Refusal{IPC_PRIVATE, 0, EINVAL}}) {
        errno = 0;
        EXPECT_EQ(shmget(r.key, r.size, IPC_CREAT | 0600), -1);
        EXPECT_EQ(errno, r.error);
    }
    EXPECT_EQ(shmctl(987654, IPC_RMID, nullptr), -1);
}

TEST_F(PosixShimsTest, BzeroClearsExactlyTheBytesAsked) {
    char bytes[6] = {1, 2, 3, 4, 5, 6};
    // Three bytes from index 1 are cleared; the 1 before them and the 5 and 6 after them would
    // reveal a wrong start or length.
    bzero(bytes + 1, 3);
    const char expected[6] = {1, 0, 0, 0, 5, 6};
    EXPECT_EQ(std::memcmp(bytes, expected, 6), 0);
}

}  // namespace
