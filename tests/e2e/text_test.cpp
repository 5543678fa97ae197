// The file listing (F).
#include "fixture.h"

#include <algorithm>
#include <filesystem>

namespace e2e {
namespace {

const std::string hit_return = "Hit   R e t u r n   to continue";

struct ListingCase {
    const char* what;
    std::string reply_tail;     // typed after the offered directory
    int erase;                  // characters of the offered text erased first
    std::string folder;         // listed folder, relative to the working directory
};

void PrintTo(const ListingCase& c, std::ostream* os) { *os << c.what; }

class ListingTest : public ExplorerTest, public ::testing::WithParamInterface<ListingCase> {};

TEST_P(ListingTest, FListsThePatternFilesSortedByName) {
    const ListingCase& c = GetParam();
    namespace fs = std::filesystem;
    dir.write("lib/beta.life", "*\n");
    dir.write("lib/alpha.life", "*\n");
    dir.write("lib/Zeta.life", "*\n");
    dir.write("lib/gamma.rle", "o!\n");
    dir.write("lib/notes.txt", "\n");
    fs::create_directory_symlink(library_directory(), dir.path("patterns"));

    std::vector<std::string> want;
    for (const auto& entry : fs::directory_iterator(dir.path(c.folder))) {
        std::string name = entry.path().filename().string();
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".life") == 0)
            want.push_back(name);
    }
    if (want.empty())
        GTEST_SKIP() << c.folder << " holds no pattern files yet";
    std::sort(want.begin(), want.end());  // by byte value

    Session& s = start({"=800x400"});
    s.click(1, 41, 41);
    s.point(300, 200);
    s.sync();
    Image cells = s.grab_life();
    s.key(XK_F);
    std::string seen;
    ASSERT_TRUE(s.wait_input("Filenames:./patterns/", &seen)) << seen;
    s.backspace(c.erase);
    s.answer(c.reply_tail);
    ASSERT_TRUE(s.wait_input(hit_return, &seen)) << seen;
    // One name a line from the baseline 26 on, 13 pixels apart, as many as
    // the page holds.
    int page = 0;
    while (13 * (page + 2 + 1) <= 400 - 24 && size_t(page) < want.size())
        ++page;
    for (int k = 0; k < page; ++k)
        EXPECT_TRUE(s.wait_life_text(1, 13 * (k + 2), " " + want[size_t(k)], false, &seen))
            << "line " << k << ": want \"" << want[size_t(k)] << "\", read \"" << seen << "\"";
    // Return turns the page until the listing ends and the cells come back.
    for (int pages = 0; pages < 20; ++pages) {
        Image shown = s.grab_life();
        if (shown == cells)
            break;
        s.key(XK_Return);
        ASSERT_TRUE(poll_until([&] { return s.grab_life() != shown; }, timeout(10000)))
            << "Return did not turn the page";
    }
    EXPECT_TRUE(s.grab_life() == cells) << "the cells were not restored after the listing";
}

// Capital letters stand on the baseline (row 13 of the input window) and are
// 9 pixels tall as in the 8 x 13 font, on every platform (one pixel more or
// less where the font is another).
TEST_F(ExplorerTest, TextSitsOnTheBaselineOfThe8x13Font) {
    Session& s = start({"=800x300"});
    s.point(100, 100);
    s.key(XK_o);
    std::string seen;
    const std::string status = "Generations:      1, Boxes:      0";
    ASSERT_TRUE(s.wait_input(status, &seen)) << seen;
    const int cell = int(status.find('B'));
    Image img = s.x.grab(s.input);
    int top = 1000, bottom = -1;
    for (int y = s.input.y; y < s.input.y + s.input.h; ++y)
        for (int x = s.input.x + 2 + 8 * cell; x < s.input.x + 2 + 8 * (cell + 1); ++x)
            if (img.lit(x, y)) {
                top = std::min(top, y - s.input.y);
                bottom = std::max(bottom, y - s.input.y);
            }
    EXPECT_NEAR(bottom, 12, 1) << "the B ends on row " << bottom;
    EXPECT_NEAR(bottom - top + 1, 9, 1) << "the B is " << bottom - top + 1 << " pixels tall";
}

INSTANTIATE_TEST_SUITE_P(
    Folders, ListingTest,
    ::testing::Values(ListingCase{"a folder of fixtures", "lib/*", 11, "lib"},
                      ListingCase{"the pattern library", "*", 0, "patterns"}));

} // namespace
} // namespace e2e
