// j: a gun jumped far ahead in the explorer holds the cells the batch
// runner's jump reports.
#include "fixture.h"

#include <cstdio>
#include <sstream>

namespace e2e {
namespace {

const char gun_rle[] =
    "x = 36, y = 9, rule = B3/S23\n"
    "24bo$22bobo$12b2o6b2o12b2o$11bo3bo4b2o12b2o$2o8bo5bo3b2o$2o8bo3bob2o4b\n"
    "obo$10bo5bo7bo$11bo3bo$12b2o!\n";

struct BatchCount {
    long population = -1;
    long boxes = -1;
};

// The population and boxes tamso-batch prints for `arguments`, run in the
// test's folder; -1 when it prints none.
BatchCount batch_count(const TempDir& dir, const std::string& arguments) {
    const std::string command = "cd '" + dir.run + "' && '" TAMSO_BATCH "' -q " + arguments;
    BatchCount count;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return count;
    char line[256] = "";
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    pclose(pipe);
    long generation = -1;
    if (read)
        std::sscanf(line, "generation=%ld population=%ld boxes=%ld", &generation, &count.population, &count.boxes);
    return count;
}

// The cells of a file saved in the absolute format: its lines of two
// numbers after "#A".
long absolute_cells(const std::string& text) {
    long cells = 0;
    bool listing = false;
    for (const std::string& line : lines_of(text)) {
        long x, y;
        char rest;
        if (line == "#A")
            listing = true;
        else if (listing && std::sscanf(line.c_str(), "%ld %ld %c", &x, &y, &rest) == 2)
            ++cells;
    }
    return cells;
}

TEST_F(ExplorerTest, JJumpsAFloatingGunToThePopulationTheBatchRunnerPrints) {
    dir.write("gun.life", gun_rle);
    const BatchCount expected = batch_count(dir, "-j 100000 gun");
    // 3333 gliders of 5 cells and the gun.
    ASSERT_GT(expected.population, 16000);
    Session& s = start({"=800x300", "gun"});
    std::string seen;
    s.point(100, 100);
    s.key(XK_j);
    ASSERT_TRUE(s.wait_input("Jump ahead how many generations: ", &seen)) << seen;
    s.answer("100000");
    // Keys typed while the jump runs are looked at for an X and dropped:
    // the next one waits for the status line after it, whose boxes are
    // those of the batch runner's cells.
    char status[64];
    std::snprintf(status, sizeof status, "Generations: %6lu, Boxes: %6lu", 100000ul,
                  static_cast<unsigned long>(expected.boxes));
    ASSERT_TRUE(s.wait_input(status, &seen, 20000)) << seen;
    s.key(XK_i);
    ASSERT_TRUE(s.wait_input("Imageformat for saving patterns: A R D P M X (default=M): ", &seen)) << seen;
    s.answer("A");
    s.key(XK_S);
    ASSERT_TRUE(s.wait_input("Save to:./", &seen)) << seen;
    s.answer("jumped");
    // The file appears only once written whole.
    std::string text;
    EXPECT_TRUE(poll_until([&] { return !(text = dir.read("jumped.life")).empty(); }, timeout(20000)));
    EXPECT_EQ(absolute_cells(text), expected.population);
}

// The puffer train's trail of debris grows for ever: once it has wrapped
// round the world it burns through its own trail, and a jump of 2^63
// generations would take far longer than the test waits. X must be looked at
// while the jump works.
TEST_F(ExplorerTest, XHaltsAJumpOfAHugeCountOnAPufferTrain) {
    dir.write("puffer.life", "x = 5, y = 18, rule = B3/S23\n3bo$4bo$o3bo$b4o4$o$b2o$2bo$2bo$bo3$3bo$4bo$o3bo$b4o!\n");
    Session& s = start({"=800x300", "puffer"});
    std::string seen;
    s.point(400, 150);
    s.key(XK_j);
    ASSERT_TRUE(s.wait_input("Jump ahead how many generations: ", &seen)) << seen;
    Image asked = s.x.grab(s.input);
    s.answer("9223372036854775808");
    if (platform().exact_text) {
        EXPECT_TRUE(poll_until([&] { return (seen = s.input_text()).rfind("Jumping: generation ", 0) == 0; },
                               timeout(10000)))
            << seen;
        EXPECT_NE(seen.find(" of 9223372036854775808 (type X to halt)"), std::string::npos) << seen;
    } else {
        EXPECT_TRUE(s.wait_input_changes(asked)) << "no progress shown";
    }
    s.type("X");
    // Keys reach their commands again once the jump has stopped.
    s.key(XK_o);
    if (platform().exact_text) {
        long generation = -1;
        EXPECT_TRUE(poll_until(
            [&] {
                seen = s.input_text();
                return std::sscanf(seen.c_str(), "Generations: %ld,", &generation) == 1;
            },
            timeout(10000)))
            << seen;
        EXPECT_GT(generation, 0);
    }
    s.key(XK_i);
    EXPECT_TRUE(s.wait_input("Imageformat for saving patterns: A R D P M X (default=M): ", &seen)) << seen;
    s.answer("");
}

TEST_F(ExplorerTest, JAbandonedOrAnsweredWithNonsenseChangesNothing) {
    dir.write("gun.life", gun_rle);
    Session& s = start({"=800x300", "gun"});
    std::string seen;
    s.point(100, 100);
    s.key(XK_I);
    s.key(XK_j);
    ASSERT_TRUE(s.wait_input("Jump ahead how many generations: ", &seen)) << seen;
    s.answer("lots");
    ASSERT_TRUE(s.wait_input("Not a number of generations from 0 to 9223372036854775808: lots", &seen)) << seen;
    s.key(XK_j);
    ASSERT_TRUE(s.wait_input("Jump ahead how many generations: ", &seen)) << seen;
    s.key(XK_Escape);
    s.key(XK_o);
    if (platform().exact_text) {
        EXPECT_TRUE(poll_until([&] { return (seen = s.input_text()).rfind("Generations:      1,", 0) == 0; },
                               timeout(10000)))
            << seen;
    }
}

} // namespace
} // namespace e2e
