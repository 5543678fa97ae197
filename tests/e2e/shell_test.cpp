// The shell command (!): its output and errors paged in the life window, and
// cd changing the folder later commands work in.
#include "fixture.h"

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

TEST_F(ShellTest, CdMovesWhereFilesAreSaved) {
    Session& s = *session;
    std::filesystem::create_directory(dir.path("sub"));
    run("cd sub");
    s.sync();
    s.click(1, 41, 41);
    s.key(XK_S);
    std::string seen;
    ASSERT_TRUE(s.wait_input("Save to:./", &seen)) << seen;
    s.answer("moved");
    EXPECT_TRUE(poll_until([&] { return !dir.read("sub/moved.life").empty(); }, timeout(10000)))
        << "nothing saved in sub";
    EXPECT_FALSE(std::filesystem::exists(dir.path("moved.life")));
}

} // namespace
} // namespace e2e
