#include "load_mode_fixture.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "frontend/file_commands.h"
#include "frontend/input_line.h"
#include "patternfiles/load_mode.h"
#include "patternfiles/load_script.h"
#include "patternfiles/pattern_box.h"
#include "patternfiles/reader.h"

namespace {

using PatternBoxTest = LoadModeTest;

// Stores the corners as given, without ordering them; apart from the ordering test, callers pass
// the smaller coordinates first.
void set_box(WorldCoord x1, WorldCoord y1, WorldCoord x2, WorldCoord y2) {
    box_x1 = x1;
    box_y1 = y1;
    box_x2 = x2;
    box_y2 = y2;
}

const WorldCoord c = world_centre;
// Offsets from the top-left corner of the glider's 3 x 3 square; that corner cell itself is dead.
const std::vector<std::pair<int, int>> glider = {{1, 0}, {2, 1}, {0, 2}, {1, 2}, {2, 2}};

void set_cells(WorldCoord x, WorldCoord y, const std::vector<std::pair<int, int>>& offsets) {
    for (auto [dx, dy] : offsets) set_cell(x + dx, y + dy);
}

TEST_F(PatternBoxTest, TheBoxRunsTheShorterWayBetweenTheClicks) {
    struct {
        WorldCoord x1, y1, x2, y2;      // the clicks
        WorldCoord bx1, by1, bx2, by2;  // the box
    } cases[] = {
        // second click above and left of the first
        {c + 10, c + 2, c - 5, c + 1, c - 5, c + 1, c + 10, c + 2},
        // across the world's edge, in either order
        {0xFFFFFFF0u, 5, 10, 0xFFFFFFFAu, 0xFFFFFFF0u, 0xFFFFFFFAu, 10, 5},
        {10, 0xFFFFFFFAu, 0xFFFFFFF0u, 5, 0xFFFFFFF0u, 0xFFFFFFFAu, 10, 5},
        {0, 0, 0xFFFFFFFFu, 1, 0xFFFFFFFFu, 0, 0, 1},
    };
    for (auto k : cases) {
        set_box_from_clicks(k.x1, k.y1, k.x2, k.y2);
        EXPECT_EQ((std::vector<WorldCoord>{box_x1, box_y1, box_x2, box_y2}),
                  (std::vector<WorldCoord>{k.bx1, k.by1, k.bx2, k.by2}))
            << std::hex << k.x1 << "," << k.y1 << " " << k.x2 << "," << k.y2;
    }
    set_box(c, c, c, c);
    EXPECT_FALSE(box_chosen());
    set_box(c, c, c, c + 1);  // a one-column box is a box
    EXPECT_TRUE(box_chosen());
}

// A glider drawn over the world's corner, another one half a world away.
TEST_F(PatternBoxTest, ABoxAcrossTheEdgeHoldsWhatWasDrawnThere) {
    const WorldCoord near = 0xFFFFFFFFu;  // the glider spans near .. near + 2
    auto across = [&] {
        clear_universe();
        set_cells(near, near, glider);
        set_cells(c, c, glider);
        set_box_from_clicks(near + 3, near + 3, near - 1, near - 1);
    };
    across();
    clear_box_cells();
    EXPECT_EQ(live_cells(), cells_at(c, c, glider));

    across();
    ASSERT_TRUE(write_box_file("edge.life", 'B'));
    EXPECT_EQ(read_file("edge.life"), "#P -1 -1\n.*.\n..*\n***\n");

    across();
    viewport.scale = 7;
    fill_box_at_random();
    size_t outside = 0;
    for (Cell cell : live_cells())
        if (cell.first - box_x1 >= 4 || cell.second - box_y1 >= 4) ++outside;
    EXPECT_EQ(outside, 5u) << "only the far glider lies outside";
}

// The centre is x1 plus half the difference, rounded up: 3 / 2 becomes 2. Halving x1 + x2 would
// fail in 32 bits: (c - 3) + (c + 3) is 2^32, which wraps to 0.
TEST_F(PatternBoxTest, TheCentreIsHalfWayRoundedUpWithoutOverflow) {
    struct {
        WorldCoord x1, x2, centre;
    } cases[] = {
        {c - 3, c + 3, c},     // 7 columns
        {c, c + 3, c + 2},     // 4 columns: the right one of the middle two
        {0, 0xFFFFFFFFu, c},   // the whole range
        {c - 1, c - 1, c - 1},
    };
    for (auto k : cases) {
        set_box(k.x1, k.x1, k.x2, k.x2);
        EXPECT_EQ(box_centre_x(), k.centre) << k.x1 << ".." << k.x2;
        EXPECT_EQ(box_centre_y(), k.centre) << k.x1 << ".." << k.x2;
    }
}

TEST_F(PatternBoxTest, AWideBoxIsWrittenAndLiftedWhole) {
    for (uint32_t width : {511u, 512u, 600u, 5000u}) {
        SCOPED_TRACE(width);
        clear_universe();
        discard_pattern();
        set_cell(c, c);
        set_cell(c + width - 1, c + 1);
        set_box(c, c, c + width - 1, c + 1);
        ASSERT_TRUE(write_box_file("wide.life", 'B'));
        std::string rows = read_file("wide.life");
        rows = rows.substr(rows.find('\n') + 1);
        EXPECT_EQ(rows, "*" + std::string(width - 1, '.') + "\n" + std::string(width - 1, '.') + "*\n");
        ASSERT_TRUE(move_box_contents());
        EXPECT_TRUE(live_cells().empty());
        EXPECT_EQ(pattern_cells().size(), 2u);
    }
}

TEST_F(PatternBoxTest, OnlyBoxesLargerThan101By101ShowTheWaitMessage) {
    set_box(c, c, c + 101, c + 101);  // 102 x 102 cells
    EXPECT_TRUE(box_needs_wait_message());
    set_box(c, c, c + 100, c + 100);  // 101 x 101
    EXPECT_FALSE(box_needs_wait_message());
}

TEST_F(PatternBoxTest, DeleteClearsTheBoxInclusiveAndNothingElse) {
    set_cells(c, c, glider);
    // One cell beyond each of the four sides, so a bound that is off by one on any side removes a
    // cell too many.
    set_cells(c, c, {{-1, 0}, {3, 1}, {1, 3}, {1, -1}});  // just outside
    set_box(c, c, c + 2, c + 2);
    clear_box_cells();
    EXPECT_EQ(live_cells(), cells_at(c, c, {{-1, 0}, {3, 1}, {1, 3}, {1, -1}}));
}

// The reference cell is the middle of the copied cells, not of the box: the glider spans 100 to
// 102, middle 101, while the box from 99 to 104 has its centre at 102.
TEST_F(PatternBoxTest, ACopiedBoxComesBackCentredOnThePointer) {
    set_cells(c + 100, c + 100, glider);
    set_cell(c + 140, c + 100);  // outside the box
    set_box(c + 99, c + 99, c + 104, c + 104);
    ASSERT_TRUE(write_box_file(box_file_name, 'B'));
    pointer_x = 2 * 7;  // scale 1: the cell (c + 7, c + 3)
    pointer_y = 2 * 3;
    copy_back_box();
    ASSERT_TRUE(load_mode_on());
    EXPECT_EQ(loaded_pattern.placement.anchor_x, c + 7);
    EXPECT_EQ(loaded_pattern.placement.anchor_y, c + 3);
    // The 3 x 3 glider's middle cell is the pattern's reference cell.
    EXPECT_EQ(pattern_cells(), cells_at(world_centre - 1, world_centre - 1, glider));
}

// Unlike a copied box, a moved one is anchored at the box's centre, so cells off the centre must
// keep their distance from it. In the second case the centre is (c + 14, c + 22) and the glider's
// corner lies at (-3, -1) from it, before the move and after the drop.
TEST_F(PatternBoxTest, MovedBoxFloatsOverItselfAndDropsBackWhereItWas) {
    struct {
        WorldCoord x1, y1, x2, y2;  // box
        WorldCoord gx, gy;          // the glider's top-left
    } cases[] = {
        {c - 4, c - 4, c + 4, c + 4, c - 1, c - 1},  // around the world centre
        {c + 10, c + 20, c + 17, c + 24, c + 11, c + 21},  // even sizes
        {c + 10, c + 20, c + 16, c + 23, c + 14, c + 21},
    };
    for (auto k : cases) {
        SCOPED_TRACE(k.gx - c);
        clear_universe();
        set_cells(k.gx, k.gy, glider);
        set_cell(k.x2 + 3, k.y1);  // outside the box: stays
        set_box(k.x1, k.y1, k.x2, k.y2);
        ASSERT_TRUE(move_box_contents());
        EXPECT_EQ(live_cells(), cells_at(k.x2 + 3, k.y1, {{0, 0}}));
        ASSERT_TRUE(load_mode_on());
        EXPECT_EQ(loaded_pattern.placement.anchor_x, box_centre_x());
        EXPECT_EQ(loaded_pattern.placement.anchor_y, box_centre_y());

        // Turned, then put back unmanipulated with u, then dropped with I.
        rotate_pattern();
        // A glider looks different after a quarter turn, so a turn left in place would show in the
        // final comparison.
        undo_manipulation();
        ASSERT_TRUE(load_mode_on());
        incorporate_and_redraw();
        std::vector<Cell> expected = cells_at(k.gx, k.gy, glider);
        expected.push_back({k.x2 + 3, k.y1});
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(live_cells(), expected);
    }
}

TEST_F(PatternBoxTest, UndoingAMovePutsTheCellsBackAndALoadIsStillDiscarded) {
    set_cells(c, c, glider);
    set_box(c - 1, c - 1, c + 3, c + 3);
    ASSERT_TRUE(move_box_contents());
    EXPECT_TRUE(live_cells().empty());
    rotate_pattern();
    undo_and_clear();
    EXPECT_FALSE(load_mode_on());
    EXPECT_EQ(live_cells(), cells_at(c, c, glider)) << "the lifted cells are lost";
    EXPECT_EQ(script_length(), 0) << "putting back is no load";

    // Incorporated and loaded again, the box file is a load like any other.
    ASSERT_TRUE(move_box_contents());
    incorporate_and_redraw();
    CellPosition far{c + 100, c + 100};
    load_pattern(box_load_name, &far);
    ASSERT_TRUE(load_mode_on());
    undo_and_clear();
    EXPECT_EQ(live_cells(), cells_at(c, c, glider));
}

// The cells may be cleared only once the file is written, because from then on it holds their only
// copy.
TEST_F(PatternBoxTest, AMoveWhoseFileCannotBeWrittenKeepsTheCells) {
    ASSERT_EQ(mkdir(box_file_name, 0700), 0);  // a directory cannot be opened for writing
    set_cells(c, c, glider);
    set_box(c, c, c + 2, c + 2);
    errno = 0;
    EXPECT_FALSE(move_box_contents());
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(live_cells(), cells_at(c, c, glider));
    EXPECT_FALSE(load_mode_on());
}

// The two names fail at different stages: /dev/full opens and refuses the data, while the missing
// directory already stops the open. Both must leave errno as the system set it.
TEST_F(PatternBoxTest, WriteFailuresGiveTheSystemsErrorNumber) {
    set_cells(c, c, glider);
    set_box(c, c, c + 2, c + 2);
    struct {
        const char* name;
        int error;
    } failures[] = {{"/dev/full", ENOSPC}, {"no-such-directory/box.life", ENOENT}};
    for (auto f : failures) {
        SCOPED_TRACE(f.name);
        errno = 0;
        EXPECT_FALSE(write_box_file(f.name, 'B'));
        EXPECT_EQ(errno, f.error);
    }
    EXPECT_TRUE(write_box_file("box.life", 'B'));
    EXPECT_NE(read_file("box.life").find("*"), std::string::npos);
}

// ".life" is added when the name has no extension, so "gun.rle" stays as it is. The long reply is
// cut to 98 characters first, and the suffix then makes 103.
TEST_F(PatternBoxTest, TheSaveAnswerEndsAtControlOrNonAsciiBytesAndIsCut) {
    struct {
        std::string reply, name;
    } cases[] = {
        {"", ".life"},
        {"gun", "gun.life"},
        {"gun.rle", "gun.rle"},
        {"gun\x01tail", "gun.life"},
        {"g\xe9n", "g.life"},
        {std::string(120, 'x'), std::string(98, 'x') + ".life"},
    };
    for (auto& k : cases) {
        char name[256];
        box_save_name(k.reply.c_str(), name);
        EXPECT_EQ(std::string(name), k.name) << k.reply;
    }
}

TEST_F(PatternBoxTest, RandomFillStaysInsideTheBoxLessItsLastColumnAndRow) {
    viewport.scale = 7;  // one placement per cell of the filled area
    set_box(c + 3, c + 5, c + 13, c + 15);
    fill_box_at_random();
    std::vector<Cell> cells = live_cells();
    // The filled area is 10 x 10, columns c + 3 to c + 12. Which cells come alive is random, so
    // the count has just a loose lower bound out of 100.
    EXPECT_GT(cells.size(), 30u);
    for (Cell cell : cells) {
        EXPECT_GE(cell.first, c + 3);
        EXPECT_LT(cell.first, c + 13);
        EXPECT_GE(cell.second, c + 5);
        EXPECT_LT(cell.second, c + 15);
    }
    clear_universe();
    set_box(c, c, c, c);  // no box: nothing
    fill_box_at_random();
    EXPECT_TRUE(live_cells().empty());
}

}  // namespace
