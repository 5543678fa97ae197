// Pattern files as users meet them: wide pictures with either line end come
// back as they were, S over an existing file replaces it, and what is not a
// regular file is not loaded; a save that cannot be made says why.
#include "fixture.h"

#include <filesystem>

namespace e2e {
namespace {

TEST_F(ExplorerTest, WidePictureWithCrLfIsSavedOverItselfUnchanged) {
    const std::string wide(600, '*'), second = "*" + std::string(599, '.');
    dir.write("wide.life", "#P\r\n" + wide + "\r\n" + second + "\r\n");
    Session& s = start({"=800x300", "wide"});
    std::string seen;
    s.point(100, 100);
    s.key(XK_I);
    s.key(XK_i);
    ASSERT_TRUE(s.wait_input("Imageformat for saving patterns: A R D P M X (default=M): ", &seen)) << seen;
    s.answer("P");
    s.key(XK_S);
    ASSERT_TRUE(s.wait_input("Save to:./", &seen)) << seen;
    s.answer("wide");
    ASSERT_TRUE(s.wait_input("File exists already!  Overwrite (yes/no) ? ", &seen)) << seen;
    s.answer("yes");
    // The saved file replaces the old one once complete: it then has an
    // owner line, which the old one lacked.
    std::vector<std::string> lines;
    EXPECT_TRUE(poll_until(
        [&] {
            lines = lines_of(dir.read("wide.life"));
            return lines.size() >= 4 && lines[0].rfind("#O ", 0) == 0 && lines.back() == second;
        },
        timeout(10000)));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()), (std::vector<std::string>{"#P", wide, second}))
        << "a 600-cell row must stay one row";
    for (const auto& entry : std::filesystem::directory_iterator(dir.run))
        EXPECT_EQ(entry.path().filename().string().rfind("wide.life", 0) == 0, entry.path().filename() == "wide.life")
            << "left beside the saved file: " << entry.path();
}

TEST_F(ExplorerTest, ADirectoryNamedAsThePatternIsNotLoaded) {
    std::filesystem::create_directory(dir.path("folder.life"));
    Session& s = start({"=800x300", "folder"});
    std::string seen;
    EXPECT_TRUE(s.wait_input("Can't load folder", &seen)) << seen;
}

// A file that would take minutes to read: each block puts eight rows of a
// million cells over the same boxes again. X halts it part way through a
// block, and the explorer takes commands again.
TEST_F(ExplorerTest, XHaltsALongLoadInTheMiddleOfAFile) {
    std::string block = "#M\n";
    for (int row = 0; row < 8; ++row) block += "1048576o$";
    block += "\n";
    std::string text;
    for (int k = 0; k < 1000; ++k) text += block;
    dir.write("many.life", text);
    Session& s = start({"=800x300"});
    s.point(100, 100);
    s.key(XK_l);
    std::string seen;
    ASSERT_TRUE(s.wait_input("Load from:./patterns/", &seen)) << seen;
    s.backspace(11);
    s.answer("many");
    ASSERT_TRUE(s.wait_input("Loading many (type X to halt)", &seen)) << seen;
    Image loading = s.x.grab(s.input);
    s.key(XK_X);
    ASSERT_TRUE(s.wait_input_changes(loading, 20000)) << "the load went on after X";
    s.key(XK_J);
    EXPECT_TRUE(s.wait_input("Jump to x,y : ", &seen)) << seen;
}

// W cuts a typed name at 99 characters, as S and l do.
TEST_F(ExplorerTest, WCutsATypedNameAtNinetyNineCharacters) {
    Session& s = start({"=1200x300"});
    s.point(100, 100);
    s.key(XK_W);
    std::string seen;
    ASSERT_TRUE(s.wait_input("Save load script to:./", &seen)) << seen;
    s.answer(std::string(117, 'n'));  // after the offered "./": 119 characters
    const std::string kept = std::string(97, 'n') + ".life";
    EXPECT_TRUE(poll_until([&] { return std::filesystem::exists(dir.path(kept)); }, timeout(10000)));
    for (const auto& entry : std::filesystem::directory_iterator(dir.run))
        EXPECT_EQ(entry.path().filename().string(), kept) << "the only file written";
}

// A save whose file cannot be created leaves no file and shows the system's
// error text in the input window.
TEST_F(ExplorerTest, SAndWIntoAMissingDirectoryShowTheSystemsErrorText) {
    Session& s = start({"=800x300"});
    struct Case {
        KeySym key;
        std::string prompt;
    } cases[] = {{XK_S, "Save to:./"}, {XK_W, "Save load script to:./"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prompt);
        s.point(100, 100);
        s.key(c.key);
        std::string seen;
        ASSERT_TRUE(s.wait_input(c.prompt, &seen)) << seen;
        s.answer("no-such-directory/x");
        EXPECT_TRUE(s.wait_input("No such file or directory", &seen)) << seen;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path("no-such-directory")));
}

// F removes " ;>|<&" from the reply, and says so in the listing's style when
// nothing matches.
TEST_F(ExplorerTest, FListsWhatTheCleanedReplyMatchesOrSaysNothingDoes) {
    dir.write("patternsx.life", "*\n");
    dir.write(".hidden.life", "*\n");
    Session& s = start({"=800x400"});
    struct Case {
        std::string reply;
        std::string line;
    } cases[] = {
        {"./pat terns;x", " patternsx.life"},
        {"./*", " patternsx.life"},  // ".hidden.life" would come first
        {"./nothing?", " No file matches './nothing?' with .life, .lif, .rle, .cells or .mc"},
    };
    const std::string hit_return = "Hit   R e t u r n   to continue";
    std::string offered = "./patterns/";  // then the directory of the last reply
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        s.point(300, 200);
        s.key(XK_F);
        std::string seen;
        ASSERT_TRUE(s.wait_input("Filenames:" + offered, &seen)) << seen;
        s.backspace(int(offered.size()));
        s.answer(c.reply);
        offered = "./";
        ASSERT_TRUE(s.wait_input(hit_return, &seen)) << seen;
        EXPECT_TRUE(s.wait_life_text(1, 26, c.line, false, &seen)) << seen;
        Image page = s.x.grab(s.input);
        s.key(XK_Return);
        ASSERT_TRUE(s.wait_input_changes(page)) << "Return did not end the listing";
    }
}

// Files of other programs load by their suffixes, CR LF ends and all, each
// placed as its format says; a damaged one is refused with its line.
TEST_F(ScaleThreeTest, FilesOfOtherProgramsLoadAndADamagedOneSaysWhy) {
    dir.write("glider.cells", "!Name: glider\r\n.O.\r\n..O\r\nOOO\r\n");
    dir.write("glider.mc", "[M2] (test)\r\n#R B3/S23\r\n.*$..*$***$\r\n");
    dir.write("bad.mc", "[M2]\n*$\n4 1 0 0 3\n");
    Session& s = start_at_scale_3();
    const CellSet glider = picture({".*.", "..*", "***"}, 0, 0);

    load_at(s, "glider.cells", 10, 10, "./patterns/");  // its top-left cell on the pointer
    ASSERT_TRUE(s.wait_cells(3, 0, 0, columns, rows, shift(glider, 10, 10))) << show(s.cells(3, 0, 0, columns, rows));
    s.key(XK_I);
    load_at(s, "glider.mc", 40, 20, "");  // the centre of its 8 x 8 square on the pointer
    CellSet both = shift(glider, 10, 10), second = shift(glider, 36, 16);
    both.insert(second.begin(), second.end());
    ASSERT_TRUE(s.wait_cells(3, 0, 0, columns, rows, both)) << show(s.cells(3, 0, 0, columns, rows));
    s.key(XK_I);
    load_at(s, "bad.mc", 60, 20, "");
    std::string seen;
    EXPECT_TRUE(s.wait_input("Can't load bad.mc: line 3: a node names a square not given before it", &seen)) << seen;
    EXPECT_TRUE(s.wait_cells(3, 0, 0, columns, rows, both)) << "a refused file changes nothing";
}

} // namespace
} // namespace e2e
