// The shell command (!): its output and errors paged in the life window, and
// cd changing the folder later commands work in.
#include "fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace e2e {
namespace {

const std::string hit_return = "Hit   R e t u r n   to continue";

class ShellTest : public ExplorerTest {
  protected:
    void SetUp() override {
        Session& s = start({"=800x400"});
        s.point(300, 200);
    }
    void run(const std::string& command) {
        Session& s = *session;
        s.key(XK_exclam);
        std::string seen;
        ASSERT_TRUE(s.wait_input("!", &seen)) << seen;
        s.answer(command);
    }
    // A live cell, then S with `name` after the offered "./".
    void save_as(const std::string& name) {
        Session& s = *session;
        s.sync();
        s.click(1, 41, 41);
        s.key(XK_S);
        std::string seen;
        ASSERT_TRUE(s.wait_input("Save to:./", &seen)) << seen;
        s.answer(name);
    }
    // Whether the first output line (baseline 26) holds text: ink in most of
    // its first `cells` character cells.
    bool first_line_has_text(int cells) {
        Session& s = *session;
        return poll_until(
            [&] {
                std::vector<bool> ink = s.x.ink_cells(s.grab_life(), s.life.x + 1, s.life.y + 26, cells);
                int inked = 0;
                for (bool b : ink) inked += b;
                return 2 * inked > cells;
            },
            timeout(10000));
    }
};

// echo is the same command for a POSIX shell and for the Windows command
// interpreter.
TEST_F(ShellTest, OutputIsPagedInTheLifeWindow) {
    Session& s = *session;
    run("echo hello there");
    std::string seen;
    EXPECT_TRUE(s.wait_input(hit_return, &seen)) << seen;
    EXPECT_TRUE(s.wait_life_text(1, 26, " hello there", false, &seen)) << seen;
    s.key(XK_Return);
}

TEST_F(ShellTest, ErrorsAreShownToo) {
    Session& s = *session;
    run("no-such-command-here");
    std::string seen;
    EXPECT_TRUE(s.wait_input(hit_return, &seen)) << seen;
    EXPECT_TRUE(first_line_has_text(20)) << "no error text";
    s.key(XK_Return);
}

// A folder name with blanks, as Windows has many, is given in quotes.
TEST_F(ShellTest, CdMovesWhereFilesAreSaved) {
    const struct {
        const char* folder;
        const char* command;
    } cases[] = {{"sub", "cd sub"}, {"my games", "cd \"my games\""}};
    for (const auto& c : cases) {
        std::filesystem::create_directory(dir.path(c.folder));
        run(c.command);
        const std::string name = std::string("moved-") + c.folder[0];
        save_as(name);
        EXPECT_TRUE(poll_until([&] { return !dir.read(c.folder + ("/" + name) + ".life").empty(); },
                               timeout(10000)))
            << "nothing saved in " << c.folder;
        EXPECT_FALSE(std::filesystem::exists(dir.path(name + ".life")));
        run("cd ..");
    }
}

// cd alone goes home as "~" does: on Windows, where HOME is seldom set, the
// profile folder (under Wine: the prefix's drive_c/users/NAME).
TEST_F(ShellTest, CdAloneGoesToTheProfileFolder) {
    const char* prefix = std::getenv("WINEPREFIX");
    if (platform().platform != Platform::Windows || !prefix)
        GTEST_SKIP() << "on Linux cd alone goes to HOME, as the unit tests check without touching it";
    const std::string name = "cd-home-" + std::to_string(getpid());
    run("cd");
    save_as(name);
    std::filesystem::path found;
    auto saved_in_a_profile = [&] {
        std::error_code ignored;
        for (const auto& user : std::filesystem::directory_iterator(std::string(prefix) + "/drive_c/users", ignored))
            if (std::filesystem::exists(user.path() / (name + ".life"))) {
                found = user.path() / (name + ".life");
                return true;
            }
        return false;
    };
    EXPECT_TRUE(poll_until(saved_in_a_profile, timeout(10000))) << "nothing saved in a profile folder";
    EXPECT_FALSE(std::filesystem::exists(dir.path(name + ".life"))) << "cd alone stayed put";
    if (!found.empty())
        std::filesystem::remove(found);
}

// A command's whole process group, seen from /proc: whether a process with
// exactly this command line still runs (Linux only).
bool process_runs(const std::vector<std::string>& argv) {
    std::string want;
    for (const std::string& a : argv) want += a + '\0';
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (read_file(entry.path().string() + "/cmdline") == want) return true;
    }
    return false;
}

// The pager is left with Escape or X: the endless command is stopped and
// the cells come back as they were.
class PagerTest : public ShellTest, public ::testing::WithParamInterface<KeySym> {};

TEST_P(PagerTest, EndlessOutputIsLeft) {
    Session& s = *session;
    s.click(1, 41, 41);
    ASSERT_TRUE(wait_lit_exactly(s, Rect{0, 0, s.life.w, s.life.h}, {{40, 40, 2, 2}}));
    s.point(300, 200);
    const bool windows = platform().windows_paths;
    run(windows ? "for /L %i in (0,0,1) do @echo tamso-pager-4242" : "yes tamso-pager-4242");
    std::string seen;
    ASSERT_TRUE(s.wait_input(hit_return, &seen)) << seen;
    s.key(GetParam());
    EXPECT_TRUE(wait_lit_exactly(s, Rect{0, 0, s.life.w, s.life.h}, {{40, 40, 2, 2}}))
        << "the cells did not come back";
    EXPECT_TRUE(s.wait_input("Generations:      0, Boxes:      1", &seen)) << seen;
    if (!windows) {
        EXPECT_TRUE(poll_until([] { return !process_runs({"yes", "tamso-pager-4242"}); }, timeout(10000)))
            << "the command still runs";
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, PagerTest, ::testing::Values(XK_Escape, XK_X));

// A command that says nothing: the window is still served (an exposure is
// repainted) and Escape stops the command with all it started.
TEST_F(ShellTest, ASilentCommandIsStoppedWithEscape) {
    Session& s = *session;
    const bool windows = platform().windows_paths;
    run(windows ? "ping -n 600 127.0.0.1 > NUL" : "sleep 600.4242; echo late");
    std::string seen;
    const std::string running = "Running ... (Escape or X stops it)";
    ASSERT_TRUE(s.wait_input(running, &seen)) << seen;
    if (!windows) {
        EXPECT_TRUE(poll_until([] { return process_runs({"sleep", "600.4242"}); }, timeout(10000)));
    }

    Display* d = s.x.display();
    Window cover = map_cover(s, 900, 500);
    ASSERT_FALSE(s.wait_input(running, &seen, 300)) << "the cover did not hide the input window";
    XDestroyWindow(d, cover);
    XSync(d, False);
    EXPECT_TRUE(s.wait_input(running, &seen)) << "not repainted while the command runs: " << seen;

    s.key(XK_Escape);
    EXPECT_TRUE(s.wait_input("Generations:      0, Boxes:      0", &seen)) << seen;
    if (!windows) {
        EXPECT_TRUE(poll_until([] { return !process_runs({"sleep", "600.4242"}); }, timeout(10000)))
            << "the command still runs";
    }
}

} // namespace
} // namespace e2e
