/*
 * Checks how trace_period turns a sequence of populations into a verdict: 0 while undecided, then
 * the period found. It works on global state, the ring population_history with history_cursor and
 * repeat_run, so each sequence starts with reset_period_trace. Most tests write
 * universe.cell_count by hand before each call; the last one lets real generations supply it. In
 * the cases here the verdict comes once the run of matches with the value P generations earlier
 * reaches 12 or P, whichever is larger.
 */
#include "engine_fixture.h"

namespace {

class PeriodTrace : public EngineTest {};

// Feeds a population sequence to trace_period, returning the results.
std::vector<uint32_t> trace(uint32_t p, const std::vector<uint32_t>& populations) {
    reset_period_trace(p);
    std::vector<uint32_t> results;
    for (uint32_t population : populations) {
        universe.cell_count = population;
        results.push_back(trace_period());
    }
    return results;
}

// length counts entries, not cycles, so the last cycle may be cut short: three values and length
// 40 end on the first value. The cycle must not be empty, as its size is the divisor.
std::vector<uint32_t> repeat_cycle(const std::vector<uint32_t>& cycle, int length) {
    std::vector<uint32_t> out;
    for (int i = 0; i < length; i++) out.push_back(cycle[i % cycle.size()]);
    return out;
}

// Index of the first nonzero result, -1 if none; and the result there.
std::pair<int, uint32_t> first_verdict(const std::vector<uint32_t>& results) {
    for (size_t i = 0; i < results.size(); i++)
        if (results[i] != 0) return {static_cast<int>(i), results[i]};
    return {-1, 0};
}

// For P = 3 the generations 0 to 2 fill the ring and 3 to 14 are the 12 matches, hence index 14.
// In the ring of 6 the matches run from 6 to 17, and the verdict is the shorter period 2, not the
// ring's length.
TEST_F(PeriodTrace, VerdictsComeAfterLongEnoughRepetition) {
    struct Case {
        const char* name;
        uint32_t p;
        std::vector<uint32_t> populations;
        int first_index;  // generation (from 0) of the first verdict
        uint32_t verdict;
    } cases[] = {
        // stored at 0, then repeat_run 1 ... 12: the 13th generation.
        {"constant, P = 1", 1, std::vector<uint32_t>(20, 7), 12, 1},
        // the first two fill the ring, then 12 repeats.
        {"blinker, P = 2", 2, std::vector<uint32_t>(20, 3), 13, 1},
        // 30 stored, then 30 matching generations.
        {"period 15, P = 30", 30, repeat_cycle({5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}, 80), 59, 15},
        {"period 3, P = 3", 3, repeat_cycle({4, 9, 6}, 40), 14, 3},
        {"period 2 in a ring of 6", 6, repeat_cycle({4, 9}, 40), 17, 2},
        // An all-zero ring matches zero from the start.
        {"no cells, P = 1", 1, std::vector<uint32_t>(20, 0), 11, 1},
        {"no cells, P = 20", 20, std::vector<uint32_t>(30, 0), 19, 1},
        {"never repeating", 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, -1, 0},
    };
    for (const Case& c : cases) {
        const std::vector<uint32_t> results = trace(c.p, c.populations);
        const std::pair<int, uint32_t> verdict = first_verdict(results);
        EXPECT_EQ(verdict.first, c.first_index) << c.name;
        EXPECT_EQ(verdict.second, c.verdict) << c.name;
        // Repeated after every further generation while the repetition holds.
        if (c.first_index >= 0) {
            for (size_t i = c.first_index; i < results.size(); i++) EXPECT_EQ(results[i], c.verdict) << c.name;
        }
    }
}

// Twelve sevens give only 11 repeats, one short of a verdict. The first 8, at index 12, ends that
// run; the 13 eights after it bring repeat_run to 13, and the twelfth of them, at index 24, gives
// the first verdict.
TEST_F(PeriodTrace, AChangeRestartsTheRun) {
    std::vector<uint32_t> populations(12, 7);
    populations.push_back(8);
    populations.insert(populations.end(), 13, 8);
    const std::vector<uint32_t> results = trace(1, populations);
    EXPECT_EQ(repeat_run, 13u);
    EXPECT_EQ(first_verdict(results).first, 12 + 12);
}

TEST_F(PeriodTrace, OffGivesNoVerdictAndResetClearsTheRing) {
    // Zero populations would match a cleared ring at once, so they show that P = 0 really turns
    // tracing off.
    EXPECT_EQ(trace(0, std::vector<uint32_t>(30, 0)), std::vector<uint32_t>(30, 0));
    trace(5, repeat_cycle({1, 2, 3, 4, 5}, 12));
    // Twelve entries in a ring of 5 leave the cursor at 12 % 5 = 2, so the reset has a nonzero
    // cursor to clear.
    EXPECT_EQ(history_cursor, 2u);
    reset_period_trace(5);
    EXPECT_EQ(history_cursor, 0u);
    EXPECT_EQ(repeat_run, 0u);
    for (uint32_t j = 0; j < 5; j++) EXPECT_EQ(population_history[j], 0u);
}

// A blinker repeats every two generations but keeps three cells, and only populations are
// compared, so the period is 1. Two generations fill the ring and 12 match, which makes 14. The
// limit of 100 ends the loop if no verdict comes.
TEST_F(PeriodTrace, ARealBlinkerRunSettlesOnPeriodOne) {
    place({{0x100, 0x100}, {0x101, 0x100}, {0x102, 0x100}});
    reset_period_trace(2);
    uint32_t verdict = 0;
    int generations = 0;
    while (verdict == 0 && generations < 100) {
        next_generation();
        verdict = trace_period();
        generations++;
    }
    EXPECT_EQ(verdict, 1u);
    EXPECT_EQ(generations, 14);
}

}  // namespace
