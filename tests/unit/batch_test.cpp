// tamso-batch as a program: its output line, exit statuses, -o, -b, -q and
// -r, and its results against a plain dense-grid model of Life.

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "pattern_file_fixture.h"

namespace {

// What one run left behind. status is the exit code passed on by the shell that popen starts, or
// -1 when that shell did not exit normally.
struct BatchRun {
    int status;
    std::string out;
    std::string err;
};

class BatchTest : public PatternFileTest {
protected:
    static std::string program() {
        // The program is found relative to the test's own executable, two folders up and then
        // batch/tamso-batch, so the working directory does not matter. The static keeps the path
        // after the first call.
        static const std::string path =
            (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "../../batch/tamso-batch").string();
        return path;
    }

    // Runs the program through the shell. The arguments are pasted in unquoted, so one string can
    // hold several options, and an empty string gives none. popen returns just standard output, so
    // standard error takes a detour through stderr.txt in the working directory.
    BatchRun run(const std::string& arguments) {
        std::string command = "'" + program() + "' " + arguments + " 2>stderr.txt";
        FILE* pipe = popen(command.c_str(), "r");
        EXPECT_NE(pipe, nullptr);
        std::string out;
        char buffer[512];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        // pclose waits for the shell to end, so stderr.txt is complete when it is read below. The
        // pipe has been drained to its end first; otherwise a long output could block the program
        // while this waits for it.
        int status = pclose(pipe);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, read_file("stderr.txt")};
    }
};

// Reads as the rows .*. then ..* then ***, five cells with the bounds 0,0,2,2. It returns to this
// shape every four generations, one cell further right and down.
const char glider_rle[] = "x = 3, y = 3\nbo$2bo$3o!\n";

// The output line less its box count, which is the engine's own business
// once generations have run.
std::string without_boxes(const std::string& line) {
    // Turns "population=5 boxes=1 bbox=0,0,2,2" into "population=5 bbox=0,0,2,2".
    return std::regex_replace(line, std::regex(" boxes=[0-9]+"), "");
}

struct OutputCase {
    const char* what;
    const char* file;
    const char* arguments;
    const char* out;  // without the box count
};

TEST_F(BatchTest, PrintsGenerationPopulationBoxesAndBounds) {
    const OutputCase cases[] = {
        {"glider after four generations moves one cell down and right", glider_rle, "-g 4",
         "generation=4 population=5 bbox=1,1,3,3\n"},
        {"cells left of and above the centre", "#P -5 -3\n*.*\n", "", "generation=0 population=2 bbox=-5,-3,-3,-3\n"},
        {"absolute cells from the world centre", "#A\n-100 7\n40 -2\n", "",
         "generation=0 population=2 bbox=-100,-2,40,7\n"},
        {"blinker turns", "#P\n***\n", "-g 1", "generation=1 population=3 bbox=1,-1,1,1\n"},
        {"-r applies before loading", "#P\n**\n**\n", "-r /3 -g 1", "generation=1 population=0 bbox=none\n"},
        {"a rule line in the file wins over -r", "#r 23/3\n#P\n**\n**\n", "-r /3 -g 1",
         "generation=1 population=4 bbox=0,0,1,1\n"},
        {"a rule = in the header wins over -r", "x = 2, y = 2, rule = B3/S23\n2o$2o!\n", "-r /3 -g 1",
         "generation=1 population=4 bbox=0,0,1,1\n"},
        {"-r in letters", "#P\n**\n**\n", "-r S/B3 -g 1", "generation=1 population=0 bbox=none\n"},
        {"a Life 1.05 normal rule wins over -r", "#Life 1.05\n#N\n#P 0 0\n**\n**\n", "-r /3 -g 1",
         "generation=1 population=4 bbox=0,0,1,1\n"},
        {"a macrocell rule wins over -r", "[M2]\n#R B3/S23\n**$**$\n", "-r /3 -g 1",
         "generation=1 population=4 bbox=-4,-4,-3,-3\n"},
    };
    for (const OutputCase& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("p.life", c.file);
        BatchRun r = run(std::string(c.arguments) + " p");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(without_boxes(r.out), c.out);
    }
    write_file("p.life", glider_rle);
    EXPECT_EQ(run("p").out, "generation=0 population=5 boxes=1 bbox=0,0,2,2\n");
    write_file("p.life", "#C nothing here\n");
    EXPECT_EQ(run("-g 3 p").out, "generation=3 population=0 boxes=0 bbox=none\n");
}

TEST_F(BatchTest, ExitStatuses) {
    write_file("p.life", glider_rle);
    write_file("partial.life", "#P\n*\n#I missing 0 0\n");
    write_file("wide.rle", "x = 0\n300000o!\n");
    ASSERT_EQ(mkfifo("pipe.life", 0600), 0);
    std::filesystem::create_directory("folder.life");
    struct Case {
        const char* arguments;
        int status;
        const char* err;  // expected on standard error
    } cases[] = {
        {"nofile", 1, "Can't load nofile\n"},
        {"-q nofile", 1, "Can't load nofile\n"},
        {"partial", 0, "Can't load missing\n"},
        {"pipe", 1, "Can't load pipe\n"},
        {"folder", 1, "Can't load folder\n"},
        {"", 2, "usage: tamso-batch"},
        {"-x p", 2, "usage: tamso-batch"},
        {"-g abc p", 2, "usage: tamso-batch"},
        {"-g -5 p", 2, "usage: tamso-batch"},
        {"-f Q p", 2, "usage: tamso-batch"},
        {"-r 9/9 p", 2, "tamso-batch: Unknown rule: 9/9\nusage: tamso-batch"},
        {"-o", 2, "usage: tamso-batch"},
        {"p p", 2, "usage: tamso-batch"},
        {"-o no-such-dir/out.life p", 1, "No such file or directory\n"},
        {"-c 1000 wide.rle", 1, "Load stopped: wide.rle would hold more than 1000 live cells\n"},
        {"-q -c 1000 wide.rle", 1, "Load stopped: wide.rle would hold more than 1000 live cells\n"},
        {"-c 1000000 wide.rle", 0, ""},
        {"-c 0 p", 2, "usage: tamso-batch"},
        {"-c many p", 2, "usage: tamso-batch"},
        {"-c -5 p", 2, "usage: tamso-batch"},
        {"-c 99999999999999999999999 p", 2, "usage: tamso-batch"},
        {"p -c", 2, "usage: tamso-batch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        BatchRun r = run(c.arguments);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        // Neither a usage error nor a load stopped at the bound gives a result.
        if (c.status == 2 || std::strstr(c.err, "Load stopped")) {
            EXPECT_EQ(r.out, "");
        }
    }
}

// -? asks for the usage, as the explorer's does: on standard output, with
// nothing run and no error, wherever it stands among the options.
TEST_F(BatchTest, QuestionMarkPrintsTheUsageAndRunsNothing) {
    write_file("p.life", glider_rle);
    for (const char* arguments : {"'-?'", "-g 5 '-?' p", "p '-?'"}) {
        SCOPED_TRACE(arguments);
        BatchRun r = run(arguments);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind("usage: tamso-batch [-g N] [-j N]", 0), 0u) << r.out;
        EXPECT_EQ(r.out.find("generation="), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
    }
}

// The included part has a delay of 150, long enough for a progress message at 100 steps left. The
// quiet run thus has both a loading and a progress message to hold back, while its output line
// must stay the same.
TEST_F(BatchTest, QuietKeepsOnlyFailures) {
    write_file("p.life", "#I part 0 0 0 1 150\n");
    write_file("part.life", glider_rle);
    BatchRun loud = run("p");
    EXPECT_NE(loud.err.find("Loading p (type X to halt)"), std::string::npos) << loud.err;
    EXPECT_NE(loud.err.find("Generating: 100 steps left (type X to halt)"), std::string::npos) << loud.err;
    BatchRun quiet = run("-q p");
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(quiet.out, loud.out);
    EXPECT_EQ(quiet.out, "generation=0 population=5 boxes=1 bbox=0,0,2,2\n")
        << "the delayed part joins the universe at generation 0";
}

// -q quiets progress, never a report: what the load reports stays on
// standard error.
TEST_F(BatchTest, QuietStillReportsWhatTheLoadReports) {
    const std::pair<const char*, const char*> cases[] = {
        {"#r q\n#P\n*\n", "Unknown rule: q"},
        {"#P\n*\n#I missing 0 0\n", "Can't load missing\n"},
        {"x = 0\n2000o!\n", "Load stopped: p would hold more than 100 live cells\n"},
    };
    for (auto [file, report] : cases) {
        SCOPED_TRACE(report);
        write_file("p.life", file);
        BatchRun r = run("-q -c 100 p");
        EXPECT_NE(r.err.find(report), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Loading"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Generations:"), std::string::npos) << r.err;
    }
}

TEST_F(BatchTest, SavesWithNameAndCommentsInTheChosenFormat) {
    write_file("p.life", "#N Glider\n#C travels\nx = 3, y = 3\nbo$2bo$3o!\n");
    struct Case {
        const char* arguments;
        std::vector<std::string> tail;  // the last lines of the file
    } cases[] = {
        {"-o out.life p", {"#M  x = 3 , y = 3", "bo$2bo$3o!"}},
        {"-f auto -o out.life p", {"#P", ".*.", "..*", "***"}},
        {"-f A -o out.life p", {"#A", "0 2", "1 0", "1 2", "2 1", "2 2"}},
        {"-f R -o out.life -g 4 p", {"#R -1 -1", "0 2", "1 0", "1 2", "2 1", "2 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::filesystem::remove("out.life");
        BatchRun r = run(c.arguments);
        ASSERT_EQ(r.status, 0) << r.err;
        std::string text = read_file("out.life");
        std::string expected_tail;
        for (const std::string& line : c.tail) expected_tail += line + "\n";
        EXPECT_EQ(text.rfind("#N Glider\n#O ", 0), 0u) << text;
        EXPECT_NE(text.find("\n#C travels \n"), std::string::npos) << text;
        ASSERT_GE(text.size(), expected_tail.size());
        EXPECT_EQ(text.substr(text.size() - expected_tail.size()), expected_tail);
    }
    // The standard run-length text, whole: no owner line, the rule in the header.
    BatchRun standard = run("-f rle -r 34/34 -o out.rle p");
    ASSERT_EQ(standard.status, 0) << standard.err;
    EXPECT_EQ(read_file("out.rle"), "#N Glider\n#C travels\nx = 3, y = 3, rule = B34/S34\nbo$2bo$3o!\n");
    // What was saved loads back as the same pattern.
    BatchRun again = run("-f M -o out.life p");
    ASSERT_EQ(again.status, 0);
    EXPECT_EQ(run("out.life").out, again.out);
}

TEST_F(BatchTest, BenchmarkLine) {
    write_file("p.life", glider_rle);
    // 48 generations are twelve glider periods of four, so the bounds 0,0,2,2 move by 12 to
    // 12,12,14,14. Timings differ from run to run, so just their format is checked.
    BatchRun r = run("-b -g 48 p");
    ASSERT_EQ(r.status, 0) << r.err;
    std::regex shape(
        "generation=48 population=5 boxes=[0-9]+ bbox=12,12,14,14\n"
        "seconds=[0-9]+\\.[0-9]+ generations_per_second=[0-9]+\\.[0-9] box_generations_per_second=[0-9]+\\.[0-9]\n");
    EXPECT_TRUE(std::regex_match(r.out, shape)) << r.out;
}

// A plain dense Life grid on a torus far larger than the soups can reach.
struct DenseLife {
    static constexpr int size = 160;
    std::vector<uint8_t> cells = std::vector<uint8_t>(size * size, 0);

    // Adding size before the remainder keeps an index of -1 in range: (-1 + 160) % 160 is 159.
    // Coordinates below -size would still go wrong.
    uint8_t& at(int x, int y) { return cells[((y + size) % size) * size + (x + size) % size]; }

    // Applies the fixed rule 23/3, so it matches runs that set no other rule. The new cells go
    // into a separate grid because the neighbour counts must all come from the old one.
    void step() {
        std::vector<uint8_t> next(cells.size(), 0);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                int n = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (dx || dy) n += at(x + dx, y + dy);
                next[y * size + x] = n == 3 || (n == 2 && at(x, y));
            }
        cells.swap(next);
    }

    // The batch runner's line, cells at (x - size/2, y - size/2).
    std::string summary(int generation) {
        long population = 0;
        // The bounds start inside out, so the first live cell sets all four. They are not used
        // when the population is 0.
        int x1 = size, y1 = size, x2 = -1, y2 = -1;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (cells[y * size + x]) {
                    ++population;
                    x1 = std::min(x1, x);
                    x2 = std::max(x2, x);
                    y1 = std::min(y1, y);
                    y2 = std::max(y2, y);
                }
        std::string bbox = population == 0 ? "none"
                                           : std::to_string(x1 - size / 2) + "," + std::to_string(y1 - size / 2) +
                                                 "," + std::to_string(x2 - size / 2) + "," +
                                                 std::to_string(y2 - size / 2);
        return "generation=" + std::to_string(generation) + " population=" + std::to_string(population) +
               " bbox=" + bbox;
    }
};

TEST_F(BatchTest, RandomSoupsMatchADenseModel) {
    // A fixed seed gives the same soups in each run, and carrying it on through the loop makes the
    // three soups differ.
    uint32_t seed = 12345;
    for (int soup = 0; soup < 3; ++soup) {
        SCOPED_TRACE("soup " + std::to_string(soup));
        DenseLife model;
        std::string picture = "#P -8 -8\n";
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                seed = seed * 1103515245u + 12345u;
                // Three bits of the seed give 0 to 7, and 0, 1 and 2 mean live, about three cells
                // in eight. The low bits of such a generator repeat after short periods, hence the
                // shift.
                bool live = ((seed >> 16) & 7) < 3;
                picture += live ? '*' : '.';
                // Column 0 of the picture is world column -8 through the #P line and model column
                // 72. summary() takes 80 off again, so both sides report -8.
                if (live) model.at(x - 8 + DenseLife::size / 2, y - 8 + DenseLife::size / 2) = 1;
            }
            picture += '\n';
        }
        write_file("soup.life", picture);
        for (int g = 0; g < 120; ++g) model.step();
        BatchRun r = run("-g 120 soup");
        ASSERT_EQ(r.status, 0) << r.err;
        // The box count is the engine's own business; compare the rest.
        EXPECT_EQ(without_boxes(r.out), model.summary(120) + "\n");
    }
}

}  // namespace

namespace {

// -j jumps after -g steps; its line is -g's, the jump's time a line of its
// own.
TEST_F(BatchTest, JumpsAheadAfterTheSteps) {
    write_file("p.life", glider_rle);
    write_file("gun.life", "x = 36, y = 9\n24bo$22bobo$12b2o6b2o12b2o$11bo3bo4b2o12b2o$2o8bo5bo3b2o$2o8bo3bob2o4bobo$"
                           "10bo5bo7bo$11bo3bo$12b2o!\n");
    struct Case {
        const char* arguments;
        const char* out;  // without the box count
    } cases[] = {
        {"-j 4 p", "generation=4 population=5 bbox=1,1,3,3\n"},
        {"-g 3 -j 1 p", "generation=4 population=5 bbox=1,1,3,3\n"},
        {"-j 0 p", "generation=0 population=5 bbox=0,0,2,2\n"},
        // 2^40 generations: 2^38 cells along and down, 64 times round.
        {"-j 1099511627776 p", "generation=0 population=5 bbox=0,0,2,2\n"},
        {"-j 1099511627780 p", "generation=4 population=5 bbox=1,1,3,3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        BatchRun r = run(c.arguments);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(without_boxes(r.out), c.out);
    }
    EXPECT_EQ(without_boxes(run("-j 3000 gun").out), without_boxes(run("-g 3000 gun").out));

    BatchRun timed = run("-b -j 48 p");
    std::regex shape("generation=48 population=5 boxes=[0-9]+ bbox=12,12,14,14\n"
                     "jump_seconds=[0-9]+\\.[0-9]+ jump_generations_per_second=[0-9]+\\.[0-9]\n");
    EXPECT_TRUE(std::regex_match(timed.out, shape)) << timed.out;
}

TEST_F(BatchTest, JumpCountsAndRulesItRefuses) {
    write_file("p.life", glider_rle);
    struct Case {
        const char* arguments;
        int status;
        const char* err;
    } cases[] = {
        {"-j p", 2, "-j needs a number of generations"},
        {"-j -5 p", 2, "-j needs a number of generations"},
        {"-j 12x p", 2, "-j needs a number of generations"},
        {"-j 9223372036854775809 p", 2, "-j needs a number of generations"},
        {"-r 23/03 -j 10 p", 1, "Jump needs a rule without birth on 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        BatchRun r = run(c.arguments);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(run("-j 9223372036854775808 p").status, 0);
}

}  // namespace
