// Loading a pattern file at the pointer: it floats over the universe, the
// buttons move, flip and rotate it, I puts it into the universe, and S
// writes the universe to a file the test reads back.
#include "fixture.h"

namespace e2e {
namespace {

const char* const glider_file =
    "#N glider\n"
    "#C a small spaceship\n"
    "#P\n"
    ".*.\n"
    "..*\n"
    "***\n";
const std::vector<std::string> glider_rows{".*.", "..*", "***"};

std::string trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// The load prompt offers the pattern directory; replace it with `name`.
void load(Session& s, const std::string& name) {
    s.key(XK_l);
    std::string seen;
    ASSERT_TRUE(s.wait_input("Load from:./patterns/", &seen)) << seen;
    s.backspace(int(std::string("./patterns/").size()));
    s.answer(name);
}

void point_at(Session& s, int column, int row) { s.point(at(column, row).first, at(column, row).second); }

CellSet flipped(const CellSet& cells, int ay) {  // top to bottom about row ay
    CellSet out;
    for (const Cell& c : cells)
        out.insert({c.first, ay - (c.second - ay)});
    return out;
}

class LoadModeTest : public ScaleThreeTest {
  protected:
    void SetUp() override {
        dir.write("glider.life", glider_file);
        start_at_scale_3();
    }
};

TEST_F(LoadModeTest, LoadedPatternFloatsAtThePointer) {
    Session& s = *session;
    point_at(s, 10, 10);
    load(s, "glider");
    EXPECT_TRUE(shows(picture(glider_rows, 10, 10))) << shown();
    if (platform().exact_text) {
        std::string seen;
        s.key(XK_r);
        EXPECT_TRUE(s.wait_input("Generations:      0, Boxes:      0", &seen))
            << "a floating pattern is not part of the universe: " << seen;
    }
    // Floating: U drops it, and nothing stays behind.
    s.key(XK_U);
    EXPECT_TRUE(shows({})) << shown();
}

TEST_F(LoadModeTest, ButtonsMoveFlipAndRotateThenIIncorporates) {
    Session& s = *session;
    point_at(s, 10, 10);
    load(s, "glider");
    CellSet want = picture(glider_rows, 10, 10);
    ASSERT_TRUE(shows(want)) << shown();

    s.click(1, at(40, 20).first, at(40, 20).second);
    want = picture(glider_rows, 40, 20);
    EXPECT_TRUE(shows(want)) << "button 1 did not move the pattern: " << shown();
    s.click(3, at(5, 5).first, at(5, 5).second);
    want = rotated(want, 40, 20);
    EXPECT_TRUE(shows(want)) << "button 3 did not rotate the pattern: " << shown();
    s.click(2, at(5, 5).first, at(5, 5).second);
    want = flipped(want, 20);
    EXPECT_TRUE(shows(want)) << "button 2 did not flip the pattern: " << shown();

    // Dragging moves the anchor to the press and draws nothing on the way.
    s.drag(1, {at(60, 30), at(61, 30), at(62, 30), at(63, 30)});
    want = shift(want, 20, 10);
    EXPECT_TRUE(shows(want)) << "the drag drew or moved wrongly: " << shown();

    s.point(400, 200);
    s.key(XK_I);
    s.key(XK_U);  // nothing floats any more, so nothing is dropped
    s.sync();
    EXPECT_TRUE(shows(want)) << shown();
    // The cells are the universe's now: a generation advances them.
    s.key(XK_o);
    EXPECT_TRUE(shows(life_step(want))) << shown();
}

// Every press counts, however quickly it follows the one before at the same
// place (Windows calls the second a double click).
TEST_F(LoadModeTest, QuickClicksEachTurnThePattern) {
    Session& s = *session;
    point_at(s, 30, 20);
    load(s, "glider");
    CellSet want = picture(glider_rows, 30, 20);
    ASSERT_TRUE(shows(want)) << shown();
    for (int turn = 0; turn < 3; ++turn) {
        s.click(3, at(5, 5).first, at(5, 5).second);
        want = rotated(want, 30, 20);
    }
    EXPECT_TRUE(shows(want)) << "three quick clicks did not turn it three times: " << shown();
}

// "~name" of someone unknown is named, and the name is used without it.
TEST_F(LoadModeTest, UnknownUserAtTheSavePromptIsNamed) {
    Session& s = *session;
    s.click(1, at(3, 3).first, at(3, 3).second);
    s.point(400, 200);
    s.key(XK_S);
    std::string seen;
    ASSERT_TRUE(s.wait_input("Save to:./", &seen)) << seen;
    s.answer("~mygun");
    EXPECT_TRUE(s.wait_input("Unknown user mygun -- saved to " + program_path(dir.path("mygun.life")), &seen)) << seen;
    EXPECT_TRUE(poll_until([&] { return !dir.read("mygun.life").empty(); }, timeout(10000)))
        << "mygun.life was not written";
}

struct SaveCase {
    const char* what;
    const char* format;  // the reply to i
    std::vector<std::string> body;  // the lines after the header
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.what; }

class SaveTest : public LoadModeTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveTest, SWritesTheUniverseInTheChosenFormat) {
    const SaveCase& c = GetParam();
    Session& s = *session;
    point_at(s, 10, 10);
    load(s, "glider");
    ASSERT_TRUE(shows(picture(glider_rows, 10, 10))) << shown();
    s.key(XK_I);
    if (*c.format) {
        s.key(XK_i);
        std::string seen;
        EXPECT_TRUE(s.wait_input("Imageformat for saving patterns: A R D P M X (default=M): ", &seen)) << seen;
        s.answer(c.format);
    }
    s.key(XK_S);
    std::string seen;
    EXPECT_TRUE(s.wait_input("Save to:./", &seen)) << seen;
    s.answer("saved");
    std::vector<std::string> lines;
    // The file is complete once its last body line is there.
    EXPECT_TRUE(poll_until(
        [&] {
            lines = lines_of(dir.read("saved.life"));
            return !lines.empty() && lines.back() == c.body.back();
        },
        timeout(10000)))
        << dir.read("saved.life");
    ASSERT_GE(lines.size(), c.body.size() + 3);
    // The name and comment read from the file are written back (a blank
    // more or less after the tag is the writer's business).
    EXPECT_EQ(lines[0].substr(0, 3), "#N ");
    EXPECT_EQ(trimmed(lines[0].substr(2)), "glider");
    EXPECT_EQ(lines[1].substr(0, 3), "#O ");
    EXPECT_EQ(lines[2].substr(0, 3), "#C ");
    EXPECT_EQ(trimmed(lines[2].substr(2)), "a small spaceship");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()), c.body);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SaveTest,
    ::testing::Values(
        SaveCase{"run-length (default)", "", {"#M  x = 3 , y = 3", "bo$2bo$3o!"}},
        SaveCase{"picture", "P", {"#P", ".*.", "..*", "***"}},
        SaveCase{"relative", "R", {"#R -1 -1", "0 2", "1 0", "1 2", "2 1", "2 2"}},
        SaveCase{"delta", "D", {"#D", "0 2", "1 -2", "0 2", "1 -1", "0 1"}}));

} // namespace
} // namespace e2e
