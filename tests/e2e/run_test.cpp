// Generations: one step with o, a run started and stopped with g, and a
// limited run of n generations, each checked against a Life model.
#include "fixture.h"

#include <cstdio>
#include <cstdlib>

namespace e2e {
namespace {

// Draws cells by clicking them at scale `scale`, then waits until all are
// shown.
void draw(Session& s, int scale, const CellSet& cells) {
    for (const Cell& c : cells)
        s.click(1, (c.first << scale) + (1 << scale) / 2, (c.second << scale) + (1 << scale) / 2);
    ASSERT_TRUE(s.wait_cells(scale, 0, 0, 40, 30, cells)) << show(s.cells(scale, 0, 0, 40, 30));
}

// The generation count of the status line, or −1 when it does not read as
// one.
long status_generation(Session& s) {
    std::string text = s.input_text();
    const std::string head = "Generations: ";
    if (text.compare(0, head.size(), head) != 0)
        return -1;
    return std::strtol(text.c_str() + head.size(), nullptr, 10);
}

const CellSet blinker_row{{5, 5}, {6, 5}, {7, 5}};
const CellSet blinker_column{{6, 4}, {6, 5}, {6, 6}};

TEST_F(ExplorerTest, OneGenerationWithOFlipsTheBlinker) {
    Session& s = start({"=400x300"});
    zoom(1, 3);
    draw(s, 3, blinker_row);
    s.point(200, 150);
    s.key(XK_o);
    EXPECT_TRUE(s.wait_cells(3, 0, 0, 40, 30, blinker_column)) << show(s.cells(3, 0, 0, 40, 30));
    std::string seen;
    if (platform().exact_text) {
        EXPECT_TRUE(poll_until([&] { return status_generation(s) == 1; }, timeout(10000)))
            << s.input_text();
    }
    s.key(XK_o);
    EXPECT_TRUE(s.wait_cells(3, 0, 0, 40, 30, blinker_row)) << show(s.cells(3, 0, 0, 40, 30));
    if (platform().exact_text) {
        EXPECT_TRUE(poll_until([&] { return status_generation(s) == 2; }, timeout(10000)))
            << s.input_text();
    }
}

TEST_F(ExplorerTest, GStartsAndStopsARun) {
    Session& s = start({"=400x300"});
    zoom(1, 3);
    draw(s, 3, blinker_row);
    s.point(200, 150);
    s.sync();
    Image idle = s.x.grab(s.input);
    s.key(XK_g);
    // Running: the status line keeps changing.
    ASSERT_TRUE(s.wait_input_changes(idle)) << "g started no run";
    Image first = s.x.grab(s.input);
    EXPECT_TRUE(s.wait_input_changes(first)) << "the status line stopped changing while running";
    if (platform().exact_text) {
        EXPECT_TRUE(poll_until([&] { return status_generation(s) >= 4; }, timeout(10000)))
            << s.input_text();
    }
    s.key(XK_g);
    s.sync();
    s.sync();
    Image stopped = s.x.grab(s.input);
    long generation = platform().exact_text ? status_generation(s) : -1;
    s.sync();
    s.sync();
    EXPECT_TRUE(s.x.grab(s.input) == stopped) << "the run went on after the second g";
    // The blinker shows the phase of the generation it stopped at.
    if (generation >= 0) {
        const CellSet& phase = generation % 2 ? blinker_column : blinker_row;
        EXPECT_EQ(s.cells(3, 0, 0, 40, 30), phase) << "stopped at generation " << generation;
    }
}

TEST_F(ExplorerTest, NWithFiveRunsExactlyFiveGenerations) {
    Session& s = start({"=800x300"});
    zoom(1, 2);
    const CellSet glider = picture({".*.", "..*", "***"}, 10, 10);
    draw(s, 2, glider);
    s.point(400, 150);
    s.key(XK_n);
    std::string seen;
    EXPECT_TRUE(s.wait_input("Number of generations to perform (default= infinite): ", &seen)) << seen;
    s.answer("5");
    s.key(XK_g);
    CellSet want = glider;
    for (int i = 0; i < 5; ++i)
        want = life_step(want);
    EXPECT_TRUE(s.wait_cells(2, 0, 0, 60, 40, want)) << show(s.cells(2, 0, 0, 60, 40));
    // Stopped: two more rounds through the event loop change nothing.
    s.sync();
    s.sync();
    EXPECT_EQ(s.cells(2, 0, 0, 60, 40), want) << "the run went past five generations";
    if (platform().exact_text) {
        EXPECT_EQ(status_generation(s), 5) << s.input_text();
    }
    // The count stays: g runs five more.
    s.key(XK_g);
    for (int i = 0; i < 5; ++i)
        want = life_step(want);
    EXPECT_TRUE(s.wait_cells(2, 0, 0, 60, 40, want)) << show(s.cells(2, 0, 0, 60, 40));
    s.sync();
    s.sync();
    EXPECT_EQ(s.cells(2, 0, 0, 60, 40), want) << "the second run went past five generations";
}

// The status line is written at a human pace during a run, and always for
// the run's last generation: when the count is reached (drawn and hidden),
// and when g or h stops it, the number shown is the generation the run
// ended at, as one more step with o shows. (X halting a timed run: the
// benchmark test below.)
TEST_F(ExplorerTest, TheStatusLineShowsTheRunsLastGeneration) {
    if (!platform().exact_text) GTEST_SKIP() << "the status line's numbers are read only where text is exact";
    struct Case {
        const char* what;
        KeySym start;
        long count;     // generations to perform, 0 for unlimited
        KeySym stop;    // the key that stops an unlimited run
    };
    const Case cases[] = {
        {"count reached, watched", XK_g, 30007, 0},
        {"count reached, hidden", XK_h, 200003, 0},
        {"stopped with g", XK_g, 0, XK_g},
        {"stopped with h", XK_h, 0, XK_h},
    };
    Session& s = start({"=400x300"});
    zoom(1, 3);
    draw(s, 3, blinker_row);
    s.point(200, 150);
    long last = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string seen;
        s.key(XK_n);
        ASSERT_TRUE(s.wait_input("Number of generations to perform (default= infinite): ", &seen)) << seen;
        s.answer(c.count ? std::to_string(c.count) : "");
        s.key(c.start);
        if (c.count) {
            EXPECT_TRUE(poll_until([&] { return status_generation(s) == last + c.count; }, timeout(20000)))
                << "want " << last + c.count << ", shown " << s.input_text();
        } else {
            ASSERT_TRUE(poll_until([&] { return status_generation(s) > last + 1000; }, timeout(20000)))
                << s.input_text();
            s.key(c.stop);
        }
        s.sync();
        s.sync();
        const long shown = status_generation(s);
        s.key(XK_o);
        EXPECT_TRUE(poll_until([&] { return status_generation(s) == shown + 1; }, timeout(10000)))
            << "shown " << shown << " after the run, then " << s.input_text() << " after one more step";
        const CellSet& phase = (shown + 1) % 2 ? blinker_column : blinker_row;
        EXPECT_TRUE(s.wait_cells(3, 0, 0, 40, 30, phase)) << show(s.cells(3, 0, 0, 40, 30));
        last = shown + 1;
    }
}

TEST_F(ExplorerTest, BenchmarkHaltsOnXAndReportsTheGenerationsRun) {
    // Wide enough for the whole result line.
    Session& s = start({"=1000x300"});
    zoom(1, 3);
    draw(s, 3, blinker_row);
    s.point(200, 150);
    s.key(XK_at);
    std::string seen;
    ASSERT_TRUE(s.wait_input("Number of generations:", &seen)) << seen;
    // Far more than the test could wait for.
    s.answer("2000000000");
    ASSERT_TRUE(s.wait_input("Running ... (type X to halt)", &seen)) << seen;
    Image running = s.x.grab(s.input);
    s.type("X");
    ASSERT_TRUE(s.wait_input_changes(running)) << "X did not halt the benchmark";
    long generations = -1;
    if (platform().exact_text) {
        // " Time: 1.234567 sec for N generations (halted)    Hit Return to continue"
        EXPECT_TRUE(poll_until(
            [&] {
                double seconds;
                seen = s.input_text();
                return std::sscanf(seen.c_str(), " Time: %lf sec for %ld generations (halted)", &seconds,
                                   &generations) == 2 &&
                       seen.find("Hit Return to continue") != std::string::npos;
            },
            timeout(10000)))
            << seen;
        EXPECT_GT(generations, 0);
        EXPECT_EQ(generations % 100, 0) << "X is looked for every 100 generations";
    }
    s.key(XK_Return);
    s.sync();
    Image answered = s.x.grab(s.input);
    // The program takes commands again, one generation after the halt.
    s.key(XK_o);
    if (generations >= 0) {
        EXPECT_TRUE(poll_until([&] { return status_generation(s) == generations + 1; }, timeout(10000)))
            << s.input_text();
        const CellSet& phase = (generations + 1) % 2 ? blinker_column : blinker_row;
        EXPECT_TRUE(s.wait_cells(3, 0, 0, 40, 30, phase)) << show(s.cells(3, 0, 0, 40, 30));
    } else {
        EXPECT_TRUE(s.wait_input_changes(answered)) << "o showed no status line";
    }
}

} // namespace
} // namespace e2e
