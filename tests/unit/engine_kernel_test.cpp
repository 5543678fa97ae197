// The kernel of the generation step on its own, every variant the processor
// runs against a cell-by-cell model: a 24 x 24 grid made of the nine boxes
// of each lane, counted cell by cell, the rule looked up digit by digit.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/step_kernel.h"

namespace {

// One rule in two forms: the name shown in failure messages and the masks handed to the kernel.
// Bit n of a mask stands for n live neighbours, so "23/36" survives on bits 2 and 3 (0x0C) and is
// born on bits 3 and 6 (0x48).
struct Rule {
    const char* name;
    uint32_t survival_mask, birth_mask;
};

constexpr Rule rules[] = {
    {"23/3", 0x0C, 0x08},    {"23/36", 0x0C, 0x48},   {"/2", 0x00, 0x04},
    {"/0", 0x00, 0x01},      {"0/", 0x01, 0x00},      {"012345678/3", 0x1FF, 0x08},
    {"1358/357", 0x12A, 0xA8}, {"/012345678", 0x00, 0x1FF},
};

// The nine boxes of a lane, centre first, as the Neighbourhoods hold them.
struct Lane {
    BoxCells box[9];  // centre, up, down, left, right, up_left, up_right, down_left, down_right
};

// Where box b of a lane lies in the 3 x 3 arrangement, in the same order as Lane::box. Entry 5,
// up_left, is column 0, row 0; the centre is column 1, row 1, so its cells are grid columns and
// rows 8 to 15.
constexpr int box_column[9] = {1, 1, 1, 0, 2, 0, 2, 0, 2};
constexpr int box_row[9] = {1, 0, 2, 1, 1, 0, 0, 2, 2};

// x and y are grid coordinates from 0 to 23. For (7, 8) the quotients 0 and 1 select box 3, left,
// and the remainders 7 and 0 select its bit 7.
bool live_at(const Lane& lane, int x, int y) {
    for (int b = 0; b < 9; b++)
        if (x / 8 == box_column[b] && y / 8 == box_row[b]) return (lane.box[b] >> (8 * (y % 8) + x % 8)) & 1;
    return false;
}

// Here x and y are from 0 to 7 within the centre box. Adding 8 moves them into the grid, so
// neighbours lie between 7 and 16 and are found in one of the nine boxes.
int count_at(const Lane& lane, int x, int y) {
    int count = 0;
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++)
            if (dx != 0 || dy != 0) count += live_at(lane, 8 + x + dx, 8 + y + dy);
    return count;
}

// The centre box's next cells: the rule, except in a group of four cells of
// a row (columns 0-3 or 4-7) whose counts are all 0, which stays dead.
BoxCells model_next(const Lane& lane, const Rule& rule) {
    BoxCells next = 0;
    for (int y = 0; y < 8; y++)
        for (int group = 0; group < 8; group += 4) {
            // The whole group is counted before a cell is decided, because one nonzero count
            // brings in all four. With counts 0, 0, 1, 2 under "/0" the first two cells are born;
            // with four zeros none is. A skipped group can't hold a live cell, since that cell
            // would give its row neighbour in the group a count, so only births on 0 are affected.
            bool counted = false;
            for (int x = group; x < group + 4; x++) counted |= count_at(lane, x, y) != 0;
            if (!counted) continue;
            for (int x = group; x < group + 4; x++) {
                const uint32_t mask = (lane.box[0] >> (8 * y + x)) & 1 ? rule.survival_mask : rule.birth_mask;
                if ((mask >> count_at(lane, x, y)) & 1) next |= 1ull << (8 * y + x);
            }
        }
    return next;
}

// A corner cell counts for both its edges and for the diagonal: a lone cell at (0, 0) gives
// touches_up, touches_left and touches_up_left.
uint8_t model_touched(BoxCells cells) {
    const auto live = [cells](int x, int y) { return ((cells >> (8 * y + x)) & 1) != 0; };
    bool up = false, down = false, left = false, right = false;
    for (int i = 0; i < 8; i++) {
        up |= live(i, 0);
        down |= live(i, 7);
        left |= live(0, i);
        right |= live(7, i);
    }
    return static_cast<uint8_t>((up ? touches_up : 0) | (down ? touches_down : 0) | (left ? touches_left : 0) |
                                (right ? touches_right : 0) | (live(0, 0) ? touches_up_left : 0) |
                                (live(0, 7) ? touches_down_left : 0) | (live(7, 0) ? touches_up_right : 0) |
                                (live(7, 7) ? touches_down_right : 0));
}

// Random cells, each live with probability 1 / `one_in` (0: no cells).
BoxCells random_cells(std::mt19937_64& random, int one_in) {
    // Returns before the loop, where a zero would be the divisor of the remainder.
    if (one_in == 0) return 0;
    BoxCells cells = 0;
    for (int i = 0; i < 64; i++)
        if (random() % one_in == 0) cells |= 1ull << i;
    return cells;
}

class Kernel : public ::testing::TestWithParam<KernelVariant> {
protected:
    void SetUp() override {
        // gtest still calls TearDown after a skip in SetUp. At that point `before` has not been
        // read from the active kernel, which is why TearDown restores it only when the test was
        // not skipped.
        if (!kernel_available(GetParam())) GTEST_SKIP() << kernel_name(GetParam()) << " is not available here";
        before = active_kernel();
        use_kernel(GetParam());
    }
    void TearDown() override {
        if (!IsSkipped()) use_kernel(before);
    }
    KernelVariant before = KernelVariant::Portable;
};

TEST_P(Kernel, NewCellsTouchedBitsAndIdleCountsMatchTheModel) {
    std::mt19937_64 random(15);
    constexpr int densities[] = {0, 2, 4, 16, 64};
    for (const Rule& rule : rules) {
        const RuleForm form = compile_rule_form(rule.survival_mask, rule.birth_mask);
        for (uint32_t lifetime : {0u, 3u, 10u, most_box_lifetime}) {
            for (int round = 0; round < 40; round++) {
                Neighbourhoods in;
                Lane lanes[kernel_lanes];
                BoxCells* fields[9] = {in.centre,  in.up,       in.down,      in.left,      in.right,
                                       in.up_left, in.up_right, in.down_left, in.down_right};
                uint8_t idle[kernel_lanes], idle_before[kernel_lanes];
                for (int k = 0; k < kernel_lanes; k++) {
                    for (int b = 0; b < 9; b++) {
                        lanes[k].box[b] = random_cells(random, densities[random() % 5]);
                        fields[b][k] = lanes[k].box[b];
                    }
                    idle[k] = idle_before[k] = static_cast<uint8_t>(random() % (lifetime + 2));
                }
                // What `next` held before: the new cells themselves in every
                // other lane, so that the kernel tells differing lanes from
                // equal ones.
                BoxCells next[kernel_lanes];
                for (int k = 0; k < kernel_lanes; k++)
                    next[k] = k % 2 ? model_next(lanes[k], rule) : random_cells(random, densities[random() % 5]);
                BoxCells held[kernel_lanes];
                std::copy(next, next + kernel_lanes, held);
                uint8_t touched[kernel_lanes];
                uint32_t differing = 0;
                const uint32_t doomed = run_kernel(in, {next, touched, idle, lifetime, &differing}, form);
                for (int k = 0; k < kernel_lanes; k++) {
                    const std::string where = std::string(rule.name) + " lifetime " + std::to_string(lifetime) +
                                              " round " + std::to_string(round) + " lane " + std::to_string(k);
                    const BoxCells expected = model_next(lanes[k], rule);
                    ASSERT_EQ(next[k], expected) << where;
                    ASSERT_EQ(touched[k], model_touched(expected)) << where;
                    const uint32_t counted = expected != 0 ? 0 : idle_before[k] + 1;
                    ASSERT_EQ(idle[k], counted > lifetime ? 0 : counted) << where;
                    ASSERT_EQ((doomed >> k) & 1, counted > lifetime ? 1u : 0u) << where;
                    ASSERT_EQ((differing >> k) & 1, held[k] != expected ? 1u : 0u) << where;
                }
                ASSERT_EQ(doomed >> kernel_lanes, 0u);
                ASSERT_EQ(differing >> kernel_lanes, 0u);
            }
        }
    }
}

// TAMSO_KERNEL's values: a variant by name, or the best one; a name of no
// variant, or of one the processor does not run, is said on standard error.
TEST(KernelSetting, NamesAVariantOrSaysWhyNot) {
    KernelVariant best = KernelVariant::Portable;
    for (KernelVariant v : kernel_variants)
        if (kernel_available(v)) best = v;
    struct Case {
        const char* setting;
        KernelVariant chosen;
        const char* said;  // on standard error, "" for nothing
    };
    std::vector<Case> cases = {
        {nullptr, best, ""},
        {"portable", KernelVariant::Portable, ""},
        {"avx-512", best, "TAMSO_KERNEL: no kernel is called \"avx-512\" (portable, avx2, avx512); using "},
        {"", best, "TAMSO_KERNEL: no kernel is called \"\""},
    };
    for (KernelVariant v : kernel_variants)
        cases.push_back({kernel_name(v), kernel_available(v) ? v : best,
                         kernel_available(v) ? "" : "does not run on this processor; using "});
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        const KernelVariant chosen = kernel_for_setting(c.setting);
        const std::string said = ::testing::internal::GetCapturedStderr();
        const std::string where = c.setting ? c.setting : "(unset)";
        EXPECT_EQ(chosen, c.chosen) << where;
        if (*c.said == '\0') {
            EXPECT_EQ(said, "") << where;
        } else {
            EXPECT_NE(said.find(c.said), std::string::npos) << where << ": " << said;
            EXPECT_NE(said.find(std::string("using ") + kernel_name(best) + "\n"), std::string::npos) << said;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKernel, Kernel, ::testing::ValuesIn(kernel_variants),
                         [](const ::testing::TestParamInfo<KernelVariant>& info) {
                             return std::string(kernel_name(info.param));
                         });

}  // namespace
