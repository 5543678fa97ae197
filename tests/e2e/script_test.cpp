// The load script: every incorporated load is recorded, W writes the record
// relative to the pointer, and loading the written script rebuilds the
// construction at the pointer.
#include "fixture.h"

namespace e2e {
namespace {

TEST_F(ScaleThreeTest, WWritesTheLoadScriptAndLoadingItReplaysTheConstruction) {
    dir.write("glider.life", "#P\n.*.\n..*\n***\n");
    Session& s = start_at_scale_3();
    const CellSet glider = picture({".*.", "..*", "***"}, 0, 0);

    load_at(s, "glider", 10, 10, "./patterns/");
    ASSERT_TRUE(s.wait_cells(3, 0, 0, columns, rows, shift(glider, 10, 10)));
    s.key(XK_I);
    load_at(s, "glider", 20, 14, "");  // the directory of "glider" is empty
    CellSet second;
    for (const Cell& c : glider)  // a quarter turn clockwise about the anchor
        second.insert({20 - c.second, 14 + c.first});
    CellSet first = shift(glider, 10, 10);
    CellSet both = first;
    s.click(3, at(50, 40).first, at(50, 40).second);
    both.insert(second.begin(), second.end());
    ASSERT_TRUE(s.wait_cells(3, 0, 0, columns, rows, both)) << show(s.cells(3, 0, 0, columns, rows));

    // W asks, then incorporates the floating load; the answer's pointer is
    // the reference cell.
    s.point(at(5, 5).first, at(5, 5).second);
    s.key(XK_W);
    std::string seen;
    ASSERT_TRUE(s.wait_input("Save load script to:./", &seen)) << seen;
    s.answer("script");
    const std::vector<std::string> want{"#I glider 5 5 0 1 0", "#I glider 15 9 1 1 0"};
    std::vector<std::string> lines;
    EXPECT_TRUE(poll_until(
        [&] {
            lines = lines_of(dir.read("script.life"));
            return lines.size() >= want.size();
        },
        timeout(10000)));
    EXPECT_EQ(lines, want);

    // Clear, then replay the script at another pointer.
    clear_unsaved(s, "Universe");
    ASSERT_TRUE(s.wait_cells(3, 0, 0, columns, rows, {}));
    load_at(s, "script", 40, 20, "");
    CellSet replayed = shift(both, 35, 15);
    EXPECT_TRUE(s.wait_cells(3, 0, 0, columns, rows, replayed)) << show(s.cells(3, 0, 0, columns, rows));
    // It floats like any load; I puts it in and o advances it.
    s.key(XK_I);
    s.key(XK_o);
    EXPECT_TRUE(s.wait_cells(3, 0, 0, columns, rows, life_step(replayed)))
        << show(s.cells(3, 0, 0, columns, rows));
}

// A pattern in a folder whose name holds a blank: W quotes its name, the
// script loads back, and F lists the folder when the reply quotes it (and
// again from the reply it then offers).
TEST_F(ScaleThreeTest, NamesWithBlanksSurviveTheLoadScriptAndTheListing) {
    dir.write("My Games/glider.life", "#P\n.*.\n..*\n***\n");
    dir.write("My Games/gun.rle", "x = 1, y = 1\no!\n");
    Session& s = start_at_scale_3();
    const CellSet glider = picture({".*.", "..*", "***"}, 0, 0);

    load_at(s, "My Games/glider", 10, 10, "./patterns/");
    ASSERT_TRUE(s.wait_cells(3, 0, 0, columns, rows, shift(glider, 10, 10)));
    s.point(at(5, 5).first, at(5, 5).second);
    s.key(XK_W);
    std::string seen;
    ASSERT_TRUE(s.wait_input("Save load script to:./", &seen)) << seen;
    s.answer("script");
    std::vector<std::string> lines;
    EXPECT_TRUE(poll_until([&] { return !(lines = lines_of(dir.read("script.life"))).empty(); }, timeout(10000)));
    EXPECT_EQ(lines, std::vector<std::string>{"#I \"My Games/glider\" 5 5 0 1 0"});

    clear_unsaved(s, "Universe");
    ASSERT_TRUE(s.wait_cells(3, 0, 0, columns, rows, {}));
    load_at(s, "script", 40, 20, "My Games/");
    EXPECT_TRUE(s.wait_cells(3, 0, 0, columns, rows, shift(glider, 45, 25))) << show(s.cells(3, 0, 0, columns, rows));
    s.key(XK_I);

    const std::string hit_return = "Hit   R e t u r n   to continue";
    std::string offered = "./patterns/";
    for (const char* reply : {"\"My Games/\"", ""}) {
        SCOPED_TRACE(reply);
        s.point(300, 200);
        s.key(XK_F);
        ASSERT_TRUE(s.wait_input("Filenames:" + offered, &seen)) << seen;
        if (reply[0] != '\0') s.backspace(int(offered.size()));
        s.answer(reply);
        offered = "\"My Games/\"";
        ASSERT_TRUE(s.wait_input(hit_return, &seen)) << seen;
        EXPECT_TRUE(s.wait_life_text(1, 26, " glider.life", false, &seen)) << seen;
        EXPECT_TRUE(s.wait_life_text(1, 39, " gun.rle", false, &seen)) << seen;
        Image page = s.x.grab(s.input);
        s.key(XK_Return);
        ASSERT_TRUE(s.wait_input_changes(page)) << "Return did not end the listing";
    }
}

} // namespace
} // namespace e2e
