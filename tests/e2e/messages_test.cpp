// What the input window tells the user: the unknown-key message, the
// bounding box, markers and the coordinate origin, and a pattern named on the
// command line.
#include "fixture.h"

namespace e2e {
namespace {

// Each message is waited for before the next key goes in, so a key that is not reported fails at
// its own line.
TEST_F(ExplorerTest, UnknownKeysAreNamed) {
    Session& s = start({"=800x300"});
    s.point(300, 100);
    std::string seen;
    s.key(XK_k);
    EXPECT_TRUE(s.wait_input("unknown key: k", &seen)) << seen;
    // A control character shows its code.
    s.x.key(XK_Control_L, true);
    s.x.tap(XK_a);
    // Without this release the keys that follow would still arrive as control characters.
    s.x.key(XK_Control_L, false);
    // Ctrl+a is character 1. Its code is padded with a blank to two places, while Escape fills
    // both as 0x1b.
    EXPECT_TRUE(s.wait_input("unknown key: 0x 1", &seen)) << seen;
    const std::pair<KeySym, const char*> keys[] = {{XK_Escape, "unknown key: 0x1b"},
                                                   {XK_Delete, "unknown key: 0x7f"}};
    for (const auto& [key, shown] : keys) {
        // Puts a known message back first, so each key's code has to replace it.
        s.key(XK_k);
        EXPECT_TRUE(s.wait_input("unknown key: k", &seen)) << seen;
        s.key(key);
        EXPECT_TRUE(s.wait_input(shown, &seen)) << shown << ": " << seen;
    }
}

// Alt leaves the key's character alone: Alt+l is l.
TEST_F(ExplorerTest, AltWithAKeyIsTheKey) {
    Session& s = start({"=800x300"});
    s.point(300, 100);
    s.x.key(XK_Alt_L, true);
    s.x.tap(XK_l);
    s.x.key(XK_Alt_L, false);
    std::string seen;
    EXPECT_TRUE(s.wait_input("Load from:./patterns/", &seen)) << seen;
    // The prompt is still open; this ends it with nothing typed after the offered text.
    s.answer("");
}

TEST_F(ExplorerTest, BoundingBoxIsCountedFromTheOrigin) {
    Session& s = start({"=800x300"});
    s.point(300, 100);
    std::string seen;
    s.key(XK_a);
    EXPECT_TRUE(s.wait_input("   Life is extinct", &seen)) << seen;
    // A cell is 2 pixels wide at scale 1, so pixel (13, 21) lies in column 13 / 2 = 6 and row 21 /
    // 2 = 10.
    s.click(1, 13, 21);   // the cell (6, 10)
    s.click(1, 61, 41);   // the cell (30, 20)
    s.point(300, 100);
    s.key(XK_a);
    EXPECT_TRUE(s.wait_input("   Life is inside   6 <= x <= 30  10 <= y <= 20", &seen)) << seen;
    // O moves the origin to the pointer's cell (150, 50).
    s.key(XK_O);
    EXPECT_TRUE(s.wait_input("Origin set to current cell", &seen)) << seen;
    EXPECT_TRUE(s.wait_coord("(0,0) S=1", &seen)) << seen;
    s.key(XK_a);
    // The cells have not moved, only the numbers: 6 - 150 = -144 and 30 - 150 = -120, 10 - 50 =
    // -40 and 20 - 50 = -30.
    EXPECT_TRUE(s.wait_input("   Life is inside   -144 <= x <= -120  -40 <= y <= -30", &seen)) << seen;
}

struct MarkerCase {
    const char* what;
    KeySym set, jump;
};

// GoogleTest finds this by the argument's type, so it has to stay in the namespace of MarkerCase.
void PrintTo(const MarkerCase& c, std::ostream* os) { *os << c.what; }

class MarkerTest : public ExplorerTest, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(MarkerTest, BringsItsCellBackUnderThePointer) {
    const MarkerCase& c = GetParam();
    Session& s = start({"=400x300"});
    s.click(1, 101, 61);  // the cell (50, 30)
    s.point(101, 61);
    s.key(c.set);
    std::string seen;
    EXPECT_TRUE(s.wait_input("Marker set to current cell", &seen)) << seen;
    s.key(XK_Right);
    s.key(XK_Down);
    // Right shifts the cell from pixel column 100 to 0, still in view; Down then takes it from row
    // 60 to -14. The view must be empty here, or the square seen later would not prove the jump.
    EXPECT_TRUE(wait_lit_exactly(s, Rect{0, 0, s.life.w, s.life.h}, {}));
    // Jump with the pointer elsewhere: the marked cell comes to it.
    s.point(301, 201);
    s.key(c.jump);
    // Pixel (301, 201) is in cell (150, 100), whose 2 x 2 square starts at (300, 200).
    EXPECT_TRUE(wait_lit_exactly(s, Rect{0, 0, s.life.w, s.life.h}, {{300, 200, 2, 2}}));
}

INSTANTIATE_TEST_SUITE_P(Markers, MarkerTest,
                         ::testing::Values(MarkerCase{"( and <", XK_parenleft, XK_less},
                                           MarkerCase{") and >", XK_parenright, XK_greater},
                                           MarkerCase{"{ and [", XK_braceleft, XK_bracketleft},
                                           MarkerCase{"} and ]", XK_braceright, XK_bracketright}));

TEST_F(ExplorerTest, PatternOnTheCommandLineFloatsAtTheTopLeft) {
    dir.write("glider.life", "#P\n.*.\n..*\n***\n");
    Session& s = start({"=400x300", "glider", "-?", "ignored"});
    EXPECT_TRUE(s.wait_cells(1, 0, 0, 40, 30, picture({".*.", "..*", "***"})))
        << show(s.cells(1, 0, 0, 40, 30));
    std::string seen;
    EXPECT_TRUE(s.wait_input("Floating: glider -- I incorporates, U discards, buttons move/flip/rotate", &seen))
        << seen;
    // Floating, not part of the universe.
    s.point(200, 150);
    s.key(XK_U);
    EXPECT_TRUE(s.wait_cells(1, 0, 0, 40, 30, {})) << show(s.cells(1, 0, 0, 40, 30));
}

// The first line says where the keys are, until the first key; a floating
// pattern says so, and what the keys and buttons do with it, until the first
// key (the buttons that move it keep the line); a save says where it wrote.
TEST_F(ExplorerTest, NewcomerIsToldWhereTheKeysAreThatAPatternFloatsAndWhereASaveWent) {
    dir.write("glider.life", "#P\n.*.\n..*\n***\n");
    Session& s = start({"=800x300"});
    std::string seen;
    EXPECT_TRUE(s.wait_input("Tamso 3.52 - ? for help", &seen)) << seen;
    s.click(1, 300, 100);  // a cell drawn: the line stays
    s.sync();
    EXPECT_TRUE(s.wait_input("Tamso 3.52 - ? for help", &seen)) << seen;

    s.point(20, 20);
    s.key(XK_l);
    ASSERT_TRUE(s.wait_input("Load from:./patterns/", &seen)) << seen;
    s.backspace(int(std::string("./patterns/").size()));
    s.answer("glider");
    const std::string floating = "Floating: glider -- I incorporates, U discards, buttons move/flip/rotate";
    EXPECT_TRUE(s.wait_input(floating, &seen)) << seen;
    s.click(1, 100, 60);
    s.click(3, 100, 60);
    EXPECT_TRUE(s.wait_cells(1, 0, 0, 200, 130, {{50, 31}, {49, 32}, {48, 30}, {48, 31}, {48, 32}, {150, 50}}))
        << show(s.cells(1, 0, 0, 200, 130));
    EXPECT_TRUE(s.wait_input(floating, &seen)) << "a button ended the line: " << seen;
    s.key(XK_I);

    s.key(XK_S);
    ASSERT_TRUE(s.wait_input("Save to:./", &seen)) << seen;
    s.answer("saved");
    EXPECT_TRUE(s.wait_input("Saved to " + program_path(dir.path("saved.life")), &seen)) << seen;
}

TEST_F(ExplorerTest, MissingPatternOnTheCommandLineIsReported) {
    Session& s = start({"=800x300", "nosuchfile"});
    std::string seen;
    EXPECT_TRUE(s.wait_input("Can't load nosuchfile", &seen)) << seen;
}

} // namespace
} // namespace e2e
