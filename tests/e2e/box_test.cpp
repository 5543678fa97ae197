// The pattern box: two clicks choose a rectangle of the universe, then b
// copies it to the box file, B brings the copy back at the pointer, M lifts
// it out to float, u puts it back unchanged, T saves it under a name, d
// empties it and * fills it at random.
#include "fixture.h"

namespace e2e {
namespace {

const std::vector<std::string> glider_rows{".*.", "..*", "***"};
const std::vector<std::string> block_rows{"**", "**"};

// A glider and a block drawn in an 800 x 400 window at scale 3.
class BoxCommandTest : public ScaleThreeTest {
  protected:
    const CellSet glider;
    const CellSet block;

    BoxCommandTest(Cell glider_at, Cell block_at)
        : glider(picture(glider_rows, glider_at.first, glider_at.second)),
          block(picture(block_rows, block_at.first, block_at.second)) {}

    CellSet both() const {
        CellSet all = glider;
        all.insert(block.begin(), block.end());
        return all;
    }

    // Chooses the box with its two corner clicks after the command key.
    void select_corners(KeySym command, Cell first, Cell second) {
        Session& s = *session;
        s.key(command);
        std::string seen;
        ASSERT_TRUE(s.wait_input("Click on first box corner   or  hit Escape to abort", &seen)) << seen;
        s.click(1, at(first.first, first.second).first, at(first.first, first.second).second);
        ASSERT_TRUE(s.wait_input("Click on second box corner   or  hit Escape to abort", &seen)) << seen;
        s.click(1, at(second.first, second.second).first, at(second.first, second.second).second);
    }

    // Whether, within the time a command gets, the cells shown outside the
    // rectangle from `first` to `last` (both included) are just `outside`,
    // and more than `more_than` cells live inside it.
    bool fills(Cell first, Cell last, const CellSet& outside, size_t more_than) {
        return poll_until(
            [&] {
                CellSet now = session->cells(3, 0, 0, columns, rows);
                CellSet out, in;
                for (const Cell& c : now) {
                    const bool inside = c.first >= first.first && c.first <= last.first &&
                                        c.second >= first.second && c.second <= last.second;
                    (inside ? in : out).insert(c);
                }
                return out == outside && in.size() > more_than;
            },
            timeout(10000));
    }
};

class BoxTest : public BoxCommandTest {
  protected:
    // A glider inside the box (9,9)–(13,13) and a block outside it.
    BoxTest() : BoxCommandTest({10, 10}, {30, 10}) {}

    void SetUp() override {
        Session& s = start_at_scale_3();
        for (const Cell& c : both())
            s.click(1, at(c.first, c.second).first, at(c.first, c.second).second);
        ASSERT_TRUE(shows(both())) << shown();
        s.point(400, 300);
    }

    void select_box(KeySym command, Cell first = {9, 9}, Cell second = {13, 13}) {
        select_corners(command, first, second);
    }

    std::vector<std::string> wait_file(const std::string& name, const std::string& last_line) {
        std::vector<std::string> lines;
        poll_until(
            [&] {
                lines = lines_of(dir.read(name));
                return !lines.empty() && lines.back() == last_line;
            },
            timeout(10000));
        return lines;
    }
};

TEST_F(BoxTest, BCopiesTheBoxAndShiftBBringsItBackAtThePointer) {
    Session& s = *session;
    select_box(XK_b);
    // The picture is centred on its own cells: half the width and half the
    // height before the first row.
    EXPECT_EQ(wait_file(".boxcontents.life", "***"),
              (std::vector<std::string>{"#P -1 -1", ".*.", "..*", "***"}));
    EXPECT_TRUE(shows(both())) << "b changed the universe: " << shown();

    s.point(at(50, 30).first, at(50, 30).second);
    s.key(XK_B);
    CellSet want = both();
    CellSet copy = picture(glider_rows, 49, 29);
    want.insert(copy.begin(), copy.end());
    EXPECT_TRUE(shows(want)) << "the copy does not float centred on the pointer: " << shown();
    // It floats until incorporated.
    s.key(XK_U);
    EXPECT_TRUE(shows(both())) << shown();
}

TEST_F(BoxTest, MLiftsTheBoxAndUPutsItBackWhereItWas) {
    Session& s = *session;
    select_box(XK_M);
    // Lifted out and floating over the same place.
    EXPECT_TRUE(poll_until([&] { return !dir.read(".boxcontents.life").empty(); }, timeout(10000)));
    s.sync();
    EXPECT_TRUE(shows(both())) << shown();
    s.click(3, at(50, 30).first, at(50, 30).second);  // rotate it about the box centre (11, 11)
    CellSet want = rotated(glider, 11, 11);
    want.insert(block.begin(), block.end());
    EXPECT_TRUE(shows(want)) << "the lifted box did not float: " << shown();
    s.key(XK_u);
    EXPECT_TRUE(shows(both())) << "u did not restore the lifted box: " << shown();
    s.key(XK_I);
    // Back in the universe exactly where it was taken.
    s.key(XK_o);
    CellSet next = life_step(glider);
    CellSet block_next = life_step(block);
    next.insert(block_next.begin(), block_next.end());
    EXPECT_TRUE(shows(next)) << shown();
}

TEST_F(BoxTest, UAfterMPutsTheLiftedBoxBack) {
    Session& s = *session;
    select_box(XK_M);
    EXPECT_TRUE(poll_until([&] { return !dir.read(".boxcontents.life").empty(); }, timeout(10000)));
    s.click(3, at(50, 30).first, at(50, 30).second);  // turned while it floats
    s.key(XK_U);
    EXPECT_TRUE(shows(both())) << "U lost the lifted box: " << shown();
    // Back in the universe: a generation moves it.
    s.key(XK_o);
    CellSet next = life_step(glider);
    CellSet block_next = life_step(block);
    next.insert(block_next.begin(), block_next.end());
    EXPECT_TRUE(shows(next)) << shown();
}

TEST_F(BoxTest, TSavesTheBoxUnderAName) {
    Session& s = *session;
    select_box(XK_T, {13, 13}, {9, 9});  // corners in either order
    std::string seen;
    ASSERT_TRUE(s.wait_input("Save to: ", &seen)) << seen;
    s.answer("boxout");
    EXPECT_EQ(wait_file("boxout.life", "***"), (std::vector<std::string>{"#P -1 -1", ".*.", "..*", "***"}));
    EXPECT_TRUE(shows(both())) << shown();
}

TEST_F(BoxTest, DEmptiesTheBoxOnly) {
    select_box(XK_d);
    EXPECT_TRUE(shows(block)) << shown();
}

TEST_F(BoxTest, StarFillsTheBoxOnly) {
    select_box(XK_asterisk, {60, 5}, {80, 25});
    EXPECT_TRUE(fills({60, 5}, {80, 25}, both(), 20)) << shown();
}

TEST_F(BoxTest, EscapeAbortsTheSelection) {
    Session& s = *session;
    s.key(XK_d);
    std::string seen;
    ASSERT_TRUE(s.wait_input("Click on first box corner   or  hit Escape to abort", &seen)) << seen;
    s.click(1, at(9, 9).first, at(9, 9).second);
    ASSERT_TRUE(s.wait_input("Click on second box corner   or  hit Escape to abort", &seen)) << seen;
    s.key(XK_Escape);
    s.sync();
    EXPECT_TRUE(shows(both())) << "an aborted selection deleted cells: " << shown();
}

// The world's corner lies under the middle of the window: a glider drawn
// across it, a block away from it. Every box command acts on the box drawn
// across the corner, not on the rest of the world.
class EdgeBoxTest : public BoxCommandTest {
  protected:
    EdgeBoxTest() : BoxCommandTest({49, 24}, {70, 35}) {}  // the glider on world columns and rows -1 ... 1

    void SetUp() override {
        Session& s = start_at_scale_3();
        s.point(at(50, 25).first, at(50, 25).second);
        s.key(XK_J);
        std::string seen;
        ASSERT_TRUE(s.wait_input("Jump to x,y : ", &seen)) << seen;
        s.answer("-2147483648,-2147483648");
        for (const Cell& c : both()) s.click(1, at(c.first, c.second).first, at(c.first, c.second).second);
        ASSERT_TRUE(shows(both())) << shown();
        s.point(400, 300);
    }

    // The box from (52, 27) to (48, 23): five columns and rows round the corner.
    void select_across(KeySym command, Cell first = {52, 27}, Cell second = {48, 23}) {
        select_corners(command, first, second);
    }
    std::string wait_file(const std::string& name) {
        std::string text;
        poll_until([&] { return !(text = dir.read(name)).empty() && text.back() == '\n'; }, timeout(10000));
        return text;
    }
};

TEST_F(EdgeBoxTest, DDeletesWhatWasDrawnAcrossTheCorner) {
    select_across(XK_d);
    EXPECT_TRUE(shows(block)) << shown();
}

TEST_F(EdgeBoxTest, BAndTWriteWhatWasDrawnAcrossTheCorner) {
    const std::vector<std::string> picture_of_glider{"#P -1 -1", ".*.", "..*", "***"};
    select_across(XK_b);
    EXPECT_EQ(lines_of(wait_file(".boxcontents.life")), picture_of_glider);
    select_across(XK_T, {48, 27}, {52, 23});
    std::string seen;
    ASSERT_TRUE(session->wait_input("Save to: ", &seen)) << seen;
    session->answer("edge");
    EXPECT_EQ(lines_of(wait_file("edge.life")), picture_of_glider);
    EXPECT_TRUE(shows(both())) << shown();
}

TEST_F(EdgeBoxTest, MLiftsWhatWasDrawnAcrossTheCorner) {
    Session& s = *session;
    select_across(XK_M);
    EXPECT_TRUE(poll_until([&] { return !dir.read(".boxcontents.life").empty(); }, timeout(10000)));
    s.click(3, at(80, 10).first, at(80, 10).second);  // turn it about the box centre (50, 25)
    CellSet want = rotated(glider, 50, 25);
    want.insert(block.begin(), block.end());
    EXPECT_TRUE(shows(want)) << "the glider was not lifted: " << shown();
}

TEST_F(EdgeBoxTest, StarFillsTheBoxAcrossTheCorner) {
    select_across(XK_asterisk, {60, 35}, {40, 15});
    EXPECT_TRUE(fills({40, 15}, {59, 34}, block, 12)) << shown();
}

} // namespace
} // namespace e2e
