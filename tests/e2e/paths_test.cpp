// File names as the platform spells them: drive letters, the directory
// separators of the load and list prompts, letter case in the listing, and
// the pattern library beside the program.
#include "fixture.h"

#include <cstdlib>
#include <filesystem>

namespace e2e {
namespace {

namespace fs = std::filesystem;

const std::string hit_return = "Hit   R e t u r n   to continue";
// Three different one-line patterns.
const std::vector<std::string> dot{"*"}, pair{"**"}, triple{"***"};

std::string file_of(const std::vector<std::string>& rows) {
    std::string text = "#P\n";
    for (const std::string& row : rows) text += row + "\n";
    return text;
}

// The platform's directory separator for names typed at the prompts.
char separator() { return platform().windows_paths ? '\\' : '/'; }

class PathsTest : public ExplorerTest {
  protected:
    // The pattern floats with its top-left cell at the pointer's cell (10, 10).
    bool floats(const std::vector<std::string>& rows) {
        return session->wait_cells(1, 0, 0, 40, 30, picture(rows, 10, 10));
    }
    std::string shown() { return show(session->cells(1, 0, 0, 40, 30)); }
    // l, the offered text checked and kept, `tail` typed after it.
    void load_after_offer(const std::string& offered, const std::string& tail) {
        Session& s = *session;
        s.point(21, 21);
        s.key(XK_l);
        std::string seen;
        EXPECT_TRUE(s.wait_input("Load from:" + offered, &seen)) << "offered " << seen;
        s.answer(tail);
    }
    // F, the offered text checked and erased, `reply` typed instead.
    void list(const std::string& offered, const std::string& reply) {
        Session& s = *session;
        s.point(300, 200);
        s.key(XK_F);
        std::string seen;
        ASSERT_TRUE(s.wait_input("Filenames:" + offered, &seen)) << seen;
        s.backspace(static_cast<int>(offered.size()));
        s.answer(reply);
        ASSERT_TRUE(s.wait_input(hit_return, &seen)) << seen;
    }
};

// "Z:\dir\g.life" on Windows (Wine's Z: is the root); "Z:/dir/g.life", a
// folder named "Z:", elsewhere: either way the ":" is not a block name's.
TEST_F(PathsTest, DriveLetterPathOnTheCommandLineLoads) {
    std::string name = "Z:/dir/g.life";
    dir.write(name, file_of(pair));
    if (platform().windows_paths) {
        dir.write("dir/g.life", file_of(pair));
        name = "Z:" + dir.path("dir/g.life");
        for (char& c : name)
            if (c == '/') c = '\\';
    }
    Session& s = start({"=400x300", name});
    EXPECT_TRUE(s.wait_cells(1, 0, 0, 40, 30, picture(pair))) << show(s.cells(1, 0, 0, 40, 30));
}

// The folder of the last load is offered again, and the listing reads it,
// with the platform's separator.
TEST_F(PathsTest, FolderWithThePlatformsSeparatorIsOfferedAgainAndListed) {
    dir.write("many/one.life", file_of(dot));
    dir.write("many/two.life", file_of(triple));
    const std::string folder = std::string("many") + separator();
    Session& s = start({"=400x300", "-dir", folder});
    load_after_offer(folder, "one");
    EXPECT_TRUE(floats(dot)) << shown();
    s.key(XK_I);
    clear_unsaved(s, "Universe and load script");
    load_after_offer(folder, "two");
    EXPECT_TRUE(floats(triple)) << "the folder was not offered again: " << shown();

    list(folder, folder + "*");
    std::string seen;
    EXPECT_TRUE(s.wait_life_text(1, 26, " one.life", false, &seen)) << seen;
    EXPECT_TRUE(s.wait_life_text(1, 39, " two.life", false, &seen)) << seen;
    s.key(XK_Return);
}

// Windows opens UPPER.LIFE as upper.life, so its listing shows it (names in
// byte order: capitals first).
TEST_F(PathsTest, ListingMatchesTheSuffixAsThePlatformMatchesNames) {
    dir.write("lib/UPPER.LIFE", file_of(dot));
    dir.write("lib/lower.life", file_of(dot));
    Session& s = start({"=400x300"});
    list("./patterns/", "lib/*");
    std::vector<std::string> want{" lower.life"};
    if (platform().windows_paths)
        want.insert(want.begin(), " UPPER.LIFE");
    std::string seen;
    for (size_t k = 0; k < want.size(); ++k)
        EXPECT_TRUE(s.wait_life_text(1, 26 + 13 * int(k), want[k], false, &seen)) << k << ": " << seen;
    EXPECT_TRUE(s.wait_life_text(1, 26 + 13 * int(want.size()), "", false, &seen))
        << "more names listed: " << seen;
    s.key(XK_Return);
}

// Started from the folder above it, the program still finds the library in
// the "patterns" folder beside it.
TEST_F(PathsTest, LibraryBesideTheProgramIsFoundFromAnotherFolder) {
    if (!platform().windows_paths)
        GTEST_SKIP() << "only the Windows build looks beside the program";
    std::vector<std::string> command = program_command();
    fs::create_directories(dir.path("tamso/patterns"));
    fs::copy_file(command.back(), dir.path("tamso/tamso.exe"));
    dir.write("tamso/patterns/beside.life", file_of(triple));
    std::string program;
    for (size_t i = 0; i + 1 < command.size(); ++i) program += command[i] + " ";
    program += dir.path("tamso/tamso.exe");
    const char* saved = std::getenv("TAMSO_PROGRAM");
    std::string restore = saved ? saved : "";
    setenv("TAMSO_PROGRAM", program.c_str(), 1);
    start({"=400x300"});
    setenv("TAMSO_PROGRAM", restore.c_str(), 1);
    Session& s = *session;
    s.point(21, 21);
    s.key(XK_l);
    std::string seen;
    ASSERT_TRUE(s.wait_input("Load from:./patterns/", &seen)) << seen;
    s.backspace(static_cast<int>(std::string("./patterns/").size()));
    s.answer("beside");
    EXPECT_TRUE(floats(triple)) << shown();
}

// A name typed after the offered "./" that begins at a root stands alone; a
// "~" inside a name is part of it; a -dir without its closing separator is
// offered with one.
TEST_F(PathsTest, AFullPathTypedAfterTheOfferStandsAlone) {
    dir.write("sub/.keep", "");
    dir.write("many/one.life", file_of(dot));
    std::string full = dir.path("sub/whole");
    if (platform().windows_paths) {
        full = "Z:" + full;
        for (char& c : full)
            if (c == '/') c = '\\';
    }
    Session& s = start({"=400x300", "-dir", "many"});
    s.click(1, 21, 21);
    std::string seen;
    const std::vector<std::pair<std::string, std::string>> saves{{full, "sub/whole.life"},
                                                                 {"a~b", "a~b.life"}};
    for (const auto& [typed, written] : saves) {
        s.point(300, 200);
        s.key(XK_S);
        ASSERT_TRUE(s.wait_input("Save to:./", &seen)) << seen;
        s.answer(typed);
        EXPECT_TRUE(poll_until([&, file = written] { return !dir.read(file).empty(); }, timeout(10000)))
            << typed << " did not write " << written;
    }
    s.key(XK_C);
    load_after_offer("many/", "one");
    EXPECT_TRUE(floats(dot)) << shown();
}

} // namespace
} // namespace e2e
