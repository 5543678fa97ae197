// The shipped pattern library, run through tamso-batch: every file loads and
// evolves as a plain dense-grid model of the automaton says it must, and the
// files show the periods, speeds and populations their comments promise.
//
// The model below shares nothing with the engine: it reads the cells that
// tamso-batch saves as an absolute list (world cells counted from the world
// centre, with the "#r" line when the rule is not the default), steps them on
// a byte grid and compares population and bounding box with tamso-batch's own
// run of the same length.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

#ifdef TAMSO_BATCH
const char batch_program[] = TAMSO_BATCH;
const char library_dir[] = PATTERNS_DIR;
#else
const char batch_program[] = "";
const char library_dir[] = "";
#endif

// Generations of the cross-check: long enough for every gun to fire, every
// methuselah to spread and the gun field to run through ten periods.
const int cross_check_generations = 300;

using Cell = std::pair<int64_t, int64_t>;
using Cells = std::set<Cell>;

// tamso-batch's report line, and whatever else it said (a failed inclusion
// is reported on standard error while the rest still loads).
struct Report {
    bool read = false;
    long population = -1;
    bool empty = false;
    long x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::string other_output;
};

std::string run_command(const std::string& command) {
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
    return out;
}

std::string pattern_path(const std::string& file) { return std::string(library_dir) + "/" + file; }

// tamso-batch on the file at `path`.
Report run_batch_on(const std::string& path, long generations, const std::string& extra = "") {
    std::istringstream out(run_command(std::string(batch_program) + " -q -g " + std::to_string(generations) + " " +
                                       extra + " '" + path + "'"));
    Report r;
    std::string line;
    while (std::getline(out, line)) {
        long generation = 0;
        char box[64] = "";
        if (r.read || std::sscanf(line.c_str(), "generation=%ld population=%ld boxes=%*d bbox=%63s", &generation,
                                  &r.population, box) != 3) {
            r.other_output += line + "\n";
            continue;
        }
        r.read = true;
        r.empty = std::string(box) == "none";
        if (!r.empty && std::sscanf(box, "%ld,%ld,%ld,%ld", &r.x1, &r.y1, &r.x2, &r.y2) != 4) r.read = false;
    }
    return r;
}

// tamso-batch on a library file.
Report run_batch(const std::string& file, long generations, const std::string& extra = "") {
    return run_batch_on(pattern_path(file), generations, extra);
}

// The rule as survival and birth bit sets (bit n: n live neighbours).
struct Rule {
    unsigned survival = (1u << 2) | (1u << 3);
    unsigned birth = 1u << 3;
};

struct Loaded {
    bool ok = false;
    Cells cells;
    Rule rule;
    std::string messages;  // what tamso-batch said besides its report
};

// A scratch file of this process: ctest runs the tests of this file side by
// side.
std::string scratch_file(const std::string& name) {
    return testing::TempDir() + "pattern_library_" + std::to_string(getpid()) + "_" + name;
}

// The pattern at `path` as tamso-batch loads it, through its absolute-list
// output.
Loaded load_cells_at(const std::string& path) {
    Loaded l;
    std::string saved = scratch_file("cells.life");
    std::remove(saved.c_str());
    Report r = run_batch_on(path, 0, "-f A -o '" + saved + "'");
    l.messages = r.other_output;
    std::ifstream in(saved);
    if (!r.read || !in) return l;
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, 2, "#r") == 0) {
            l.rule = Rule{0, 0};
            size_t i = 2;
            while (i < line.size() && line[i] == ' ') ++i;
            unsigned* set = &l.rule.survival;
            for (; i < line.size(); ++i) {
                if (line[i] == '/') set = &l.rule.birth;
                else if (line[i] >= '0' && line[i] <= '8') *set |= 1u << (line[i] - '0');
            }
        } else if (line.empty() || line[0] != '#') {
            long long x = 0, y = 0;
            if (std::sscanf(line.c_str(), "%lld %lld", &x, &y) == 2) l.cells.insert({x, y});
        }
    }
    std::remove(saved.c_str());
    l.ok = static_cast<long>(l.cells.size()) == r.population;
    return l;
}

Loaded load_cells(const std::string& file) { return load_cells_at(pattern_path(file)); }

// A byte per cell on a grid wide enough for `generations` of growth at the
// speed of light on every side. Only the live bounding box plus one cell is
// stepped, so a still or slow pattern costs little however large the grid.
struct Grid {
    int64_t origin_x = 0, origin_y = 0;
    int width = 0, height = 0;
    std::vector<uint8_t> now, next;
    int x1 = 0, y1 = 0, x2 = -1, y2 = -1;  // live bounds in grid columns/rows
    Rule rule;
    bool overflow = false;
};

uint8_t& at(std::vector<uint8_t>& v, const Grid& g, int x, int y) { return v[static_cast<size_t>(y) * g.width + x]; }

Grid make_grid(const Loaded& l, int generations) {
    Grid g;
    g.rule = l.rule;
    if (l.cells.empty()) return g;
    int64_t minx = INT64_MAX, miny = INT64_MAX, maxx = INT64_MIN, maxy = INT64_MIN;
    for (const Cell& c : l.cells) {
        minx = std::min(minx, c.first), maxx = std::max(maxx, c.first);
        miny = std::min(miny, c.second), maxy = std::max(maxy, c.second);
    }
    int margin = generations + 2;
    g.origin_x = minx - margin, g.origin_y = miny - margin;
    g.width = static_cast<int>(maxx - minx) + 1 + 2 * margin;
    g.height = static_cast<int>(maxy - miny) + 1 + 2 * margin;
    g.now.assign(static_cast<size_t>(g.width) * g.height, 0);
    g.next = g.now;
    g.x1 = g.width, g.y1 = g.height, g.x2 = -1, g.y2 = -1;
    for (const Cell& c : l.cells) {
        int x = static_cast<int>(c.first - g.origin_x), y = static_cast<int>(c.second - g.origin_y);
        at(g.now, g, x, y) = 1;
        g.x1 = std::min(g.x1, x), g.x2 = std::max(g.x2, x), g.y1 = std::min(g.y1, y), g.y2 = std::max(g.y2, y);
    }
    return g;
}

void step(Grid& g) {
    if (g.x2 < g.x1) return;
    if (g.x1 < 2 || g.y1 < 2 || g.x2 > g.width - 3 || g.y2 > g.height - 3) {
        g.overflow = true;
        return;
    }
    int nx1 = g.width, ny1 = g.height, nx2 = -1, ny2 = -1;
    // Plain row pointers: the test build is unoptimised and sanitized, and
    // the gun field alone is some twenty million cell updates.
    for (int y = g.y1 - 1; y <= g.y2 + 1; ++y) {
        const uint8_t* up = &at(g.now, g, 0, y - 1);
        const uint8_t* row = up + g.width;
        const uint8_t* down = row + g.width;
        uint8_t* out = &at(g.next, g, 0, y);
        for (int x = g.x1 - 1; x <= g.x2 + 1; ++x) {
            int n = up[x - 1] + up[x] + up[x + 1] + row[x - 1] + row[x + 1] + down[x - 1] + down[x] + down[x + 1];
            unsigned set = row[x] ? g.rule.survival : g.rule.birth;
            uint8_t live = (set >> n) & 1u;
            out[x] = live;
            if (live) nx1 = std::min(nx1, x), nx2 = std::max(nx2, x), ny1 = std::min(ny1, y), ny2 = std::max(ny2, y);
        }
    }
    // The old generation lives inside its bounds only: clearing them leaves
    // the buffer empty for the step after next.
    for (int y = g.y1; y <= g.y2; ++y) std::fill(&at(g.now, g, g.x1, y), &at(g.now, g, g.x2, y) + 1, 0);
    std::swap(g.now, g.next);
    g.x1 = nx1, g.y1 = ny1, g.x2 = nx2, g.y2 = ny2;
}

Cells cells_of(Grid& g) {
    Cells out;
    for (int y = g.y1; y <= g.y2; ++y)
        for (int x = g.x1; x <= g.x2; ++x)
            if (at(g.now, g, x, y)) out.insert({g.origin_x + x, g.origin_y + y});
    return out;
}

Report report_of(Grid& g) {
    Report r;
    r.read = true;
    Cells c = cells_of(g);
    r.population = static_cast<long>(c.size());
    r.empty = c.empty();
    if (!r.empty) {
        r.x1 = static_cast<long>(g.origin_x + g.x1), r.y1 = static_cast<long>(g.origin_y + g.y1);
        r.x2 = static_cast<long>(g.origin_x + g.x2), r.y2 = static_cast<long>(g.origin_y + g.y2);
    }
    return r;
}

Cells translated(const Cells& cells, int64_t dx, int64_t dy) {
    Cells out;
    for (const Cell& c : cells) out.insert({c.first + dx, c.second + dy});
    return out;
}

// The cells moved so that their bounding box starts at (0, 0).
Cells normalised(const Cells& cells) {
    if (cells.empty()) return cells;
    int64_t minx = INT64_MAX, miny = INT64_MAX;
    for (const Cell& c : cells) minx = std::min(minx, c.first), miny = std::min(miny, c.second);
    return translated(cells, -minx, -miny);
}

std::string first_line_starting(const std::string& file, const std::string& head) {
    std::ifstream in(pattern_path(file));
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, head.size(), head) == 0) return line;
    return "";
}

std::vector<std::string> library_files() {
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(library_dir, error))
        if (entry.path().extension() == ".life") files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    return files;
}

class PatternLibrary : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(batch_program[0], '\0') << "this build has no tamso-batch target";
        ASSERT_TRUE(std::filesystem::exists(batch_program)) << batch_program;
    }
};

TEST_F(PatternLibrary, EveryFileRunsAsTheModelSays) {
    std::vector<std::string> files = library_files();
    EXPECT_GE(files.size(), 30u);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        EXPECT_NE(first_line_starting(file, "#N "), "") << "no name line";
        EXPECT_NE(first_line_starting(file, "#C "), "") << "no comment line";
        Loaded l = load_cells(file);
        ASSERT_TRUE(l.ok) << "tamso-batch did not load or save the file";
        EXPECT_EQ(l.messages, "");
        ASSERT_FALSE(l.cells.empty());
        Grid g = make_grid(l, cross_check_generations);
        for (int i = 0; i < cross_check_generations; ++i) step(g);
        ASSERT_FALSE(g.overflow);
        Report want = report_of(g);
        Report got = run_batch(file, cross_check_generations);
        ASSERT_TRUE(got.read);
        EXPECT_EQ(got.population, want.population);
        EXPECT_EQ(got.empty, want.empty);
        EXPECT_EQ(std::vector<long>({got.x1, got.y1, got.x2, got.y2}),
                  std::vector<long>({want.x1, want.y1, want.x2, want.y2}));
    }
}

// Every library pattern written as standard run-length text (what Ctrl+C
// copies and -f rle saves) reads back as the same cells in the same rule,
// from the top-left of their bounds, in lines of at most 70 characters.
TEST_F(PatternLibrary, EveryFileRoundTripsThroughStandardRunLengthText) {
    for (const std::string& file : library_files()) {
        SCOPED_TRACE(file);
        Loaded original = load_cells(file);
        ASSERT_TRUE(original.ok);
        std::string text_file = scratch_file("copy.rle");
        std::remove(text_file.c_str());
        ASSERT_TRUE(run_batch(file, 0, "-f rle -o '" + text_file + "'").read);
        std::ifstream in(text_file);
        std::string line;
        bool header = false;
        while (std::getline(in, line)) {
            if (line.compare(0, 4, "x = ") == 0) {
                header = true;
            } else if (header) {
                EXPECT_LE(line.size(), 70u) << line;
            }
        }
        EXPECT_TRUE(header);
        Loaded again = load_cells_at(text_file);
        std::remove(text_file.c_str());
        ASSERT_TRUE(again.ok);
        EXPECT_EQ(normalised(again.cells), normalised(original.cells));
        EXPECT_EQ(again.rule.survival, original.rule.survival);
        EXPECT_EQ(again.rule.birth, original.rule.birth);
    }
}

// Oscillators, spaceships and still lifes: once `warm_up` generations have
// passed, the cells come back moved by (dx, dy) after `period` generations,
// and after no fewer.
struct PeriodCase {
    const char* file;
    int period;
    int dx, dy;
    int warm_up = 0;
};

const PeriodCase period_cases[] = {
    {"block.life", 1, 0, 0},           {"beehive.life", 1, 0, 0},
    {"loaf.life", 1, 0, 0},            {"boat.life", 1, 0, 0},
    {"ship.life", 1, 0, 0},            {"tub.life", 1, 0, 0},
    {"pond.life", 1, 0, 0},            {"eater.life", 1, 0, 0},
    {"components.life", 1, 0, 0},      {"blinker.life", 2, 0, 0},
    {"toad.life", 2, 0, 0},            {"beacon.life", 2, 0, 0},
    {"clock.life", 2, 0, 0},           {"pulsar.life", 3, 0, 0},
    {"octagon.life", 5, 0, 0},         {"figure-eight.life", 8, 0, 0},
    {"galaxy.life", 8, 0, 0},          {"tumbler.life", 14, 0, 0},
    {"pentadecathlon.life", 15, 0, 0}, {"queen-bee-shuttle.life", 30, 0, 0},
    {"gun-field.life", 30, 0, 0, 90},  // first gliders eaten      {"glider.life", 4, 1, 1},
    {"lwss.life", 4, -2, 0},           {"mwss.life", 4, -2, 0},
    {"hwss.life", 4, -2, 0},
};

TEST_F(PatternLibrary, OscillatorsAndSpaceshipsKeepTheirPeriod) {
    for (const PeriodCase& c : period_cases) {
        SCOPED_TRACE(c.file);
        Loaded l = load_cells(c.file);
        ASSERT_TRUE(l.ok);
        Grid g = make_grid(l, c.warm_up + c.period);
        for (int t = 0; t < c.warm_up; ++t) step(g);
        Cells start = cells_of(g);
        for (int t = 1; t < c.period; ++t) {
            step(g);
            EXPECT_NE(normalised(cells_of(g)), normalised(start)) << "repeats after " << t;
        }
        step(g);
        ASSERT_FALSE(g.overflow);
        EXPECT_EQ(cells_of(g), translated(start, c.dx, c.dy));
    }
}

// Populations that the files' comments state, run by tamso-batch alone.
struct PopulationCase {
    const char* file;
    long generations;
    long population;
};

const PopulationCase population_cases[] = {
    {"r-pentomino.life", 1103, 116},         // settles, six gliders included
    {"acorn.life", 5206, 633},               // settles, thirteen gliders included
    {"diehard.life", 129, 2},                // last two cells
    {"diehard.life", 130, 0},                // gone
    {"rabbits.life", 17331, 1744},           // settles
    {"gosper-gun.life", 120, 36 + 4 * 5},    // four gliders out
    {"simkin-gun.life", 480, 36 + 4 * 5},    // four gliders out
    {"glider-collisions.life", 100, 8 + 6 + 7 + 7},  // pond, beehive, eater, loaf
    {"highlife-replicator.life", 84, 8 * 12},         // eight copies, in its own rule
};

TEST_F(PatternLibrary, PublishedPopulations) {
    for (const PopulationCase& c : population_cases) {
        SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.generations));
        Report r = run_batch(c.file, c.generations);
        ASSERT_TRUE(r.read);
        EXPECT_EQ(r.population, c.population);
        EXPECT_EQ(r.empty, c.population == 0);
    }
}

TEST_F(PatternLibrary, ConstructionsBuildWhatTheySay) {
    // The gun from its turned and mirrored parts is the gun, cell for cell.
    Loaded parts = load_cells("gosper-gun-parts.life");
    Loaded gun = load_cells("gosper-gun.life");
    ASSERT_TRUE(parts.ok && gun.ok);
    EXPECT_EQ(parts.cells, gun.cells);

    // The glider pairs leave still lifes only.
    Report at_100 = run_batch("glider-collisions.life", 100);
    Report at_101 = run_batch("glider-collisions.life", 101);
    EXPECT_EQ(std::vector<long>({at_100.population, at_100.x1, at_100.y1, at_100.x2, at_100.y2}),
              std::vector<long>({at_101.population, at_101.x1, at_101.y1, at_101.x2, at_101.y2}));

    // The puffer's front moves two cells every four generations.
    Report early = run_batch("puffer-train.life", 140);
    Report late = run_batch("puffer-train.life", 280);
    EXPECT_EQ(late.x2 - early.x2, 70);
    EXPECT_GT(late.population, early.population);
}

}  // namespace
