// The pattern's name and comments (N, A, V), saved with S.
#include "fixture.h"

namespace e2e {
namespace {

const std::string hit_return = "Hit   R e t u r n   to continue";

TEST_F(ExplorerTest, NameAndCommentsAreEditedShownAndSaved) {
    Session& s = start({"=800x400"});
    // One live cell makes the body of the saved file "o!", the line the last wait looks for.
    s.click(1, 41, 41);
    s.point(300, 200);
    std::string seen;

    s.key(XK_N);
    EXPECT_TRUE(s.wait_input("New Name: ", &seen)) << seen;
    s.answer("first");
    s.key(XK_N);
    EXPECT_TRUE(s.wait_input("Old Name: first, New Name: ", &seen)) << seen;
    s.answer("renamed");

    s.key(XK_A);
    EXPECT_TRUE(s.wait_input("Comment: ", &seen)) << seen;
    s.answer("one line");
    EXPECT_TRUE(s.wait_input("Comment: ", &seen)) << "A asks again: " << seen;
    s.answer("another line");
    EXPECT_TRUE(s.wait_input("Comment: ", &seen)) << seen;
    s.answer("");  // an empty comment ends A

    // Everything sent so far must be drawn before the picture is taken, since it is compared with
    // the window after V.
    s.sync();
    Image cells = s.grab_life();
    s.key(XK_V);
    EXPECT_TRUE(s.wait_input(hit_return, &seen)) << seen;
    EXPECT_TRUE(s.wait_life_text(10, 27, "one line", false, &seen)) << seen;
    EXPECT_TRUE(s.wait_life_text(10, 40, "another line", false, &seen)) << seen;
    s.key(XK_Return);
    EXPECT_TRUE(poll_until([&] { return s.grab_life() == cells; }, timeout(10000)))
        << "the cells were not restored after the comments";

    s.key(XK_S);
    EXPECT_TRUE(s.wait_input("Save to:./", &seen)) << seen;
    s.answer("named");
    std::vector<std::string> lines;
    EXPECT_TRUE(poll_until(
        [&] {
            // The file may still be absent or half written at this point. The size is tested
            // first, so back() is not called on an empty list.
            lines = lines_of(dir.read("named.life"));
            return lines.size() >= 5 && lines.back() == "o!";
        },
        timeout(10000)))
        << dir.read("named.life");
    // A failed EXPECT above lets the test run on, so this stops it before lines[3] is read out of
    // range.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "#N renamed");
    // Comments are expected with a blank at the end, the name without one.
    EXPECT_EQ(lines[2], "#C one line ");
    EXPECT_EQ(lines[3], "#C another line ");
}

// Loading into an empty universe (at start, after C) begins the name
// afresh; loading into a populated one appends to it.
TEST_F(ExplorerTest, TheNameStartsAfreshWhenLoadingIntoAnEmptyUniverse) {
    dir.write("soup.life", "#N soup\n#P\n**\n");
    Session& s = start({"=800x300"});
    std::string seen;
    // The offered text is the folder of the last name typed.
    auto load_soup = [&](int x, const std::string& offered) {
        s.point(x, 100);
        s.key(XK_l);
        ASSERT_TRUE(s.wait_input("Load from:" + offered, &seen)) << seen;
        s.backspace(static_cast<int>(offered.size()));
        s.answer("soup");
        s.key(XK_I);
    };
    load_soup(100, "./patterns/");
    clear_unsaved(s, "Universe and load script");
    load_soup(100, "");
    load_soup(200, "");
    s.key(XK_S);
    ASSERT_TRUE(s.wait_input("Save to:./", &seen)) << seen;
    s.answer("named");
    std::vector<std::string> lines;
    EXPECT_TRUE(poll_until(
        [&] {
            lines = lines_of(dir.read("named.life"));
            return !lines.empty() && !lines.back().empty() && lines.back().back() == '!';
        },
        timeout(10000)))
        << dir.read("named.life");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "#N soup soup");
}

} // namespace
} // namespace e2e
