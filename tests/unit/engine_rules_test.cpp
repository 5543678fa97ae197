#include <string>

#include "engine_fixture.h"

namespace {

class Rules : public EngineTest {};

// Index of the four cells' counts n0..n3 (cell 0 leftmost) and states.
uint32_t table_index(uint32_t n0, uint32_t n1, uint32_t n2, uint32_t n3, uint32_t states) {
    // Each count takes four bits above the four state bits, so it must stay below 16. Counts 0, 3,
    // 4, 0 with states 6 give 0x430 << 4 | 6 = 0x4306.
    return (n0 | n1 << 4 | n2 << 8 | n3 << 12) << 4 | states;
}

TEST_F(Rules, DefaultTableEntries) {
    struct Case {
        const char* what;
        uint32_t index;
        uint8_t entry;
    } cases[] = {
        {"cell 0 dead with three", table_index(3, 0, 0, 0, 0), 1},
        {"cell 0 live with two", table_index(2, 0, 0, 0, 1), 1},
        {"cell 0 live with one", table_index(1, 0, 0, 0, 1), 0},
        {"all live with two", table_index(2, 2, 2, 2, 15), 15},
        {"cell 3 dead with three", table_index(0, 0, 0, 3, 0), 8},
        {"cells 1 and 2 live with three and four", table_index(0, 3, 4, 0, 6), 2},
    };
    for (const Case& c : cases) EXPECT_EQ(current_rule_table()[c.index], c.entry) << c.what;
}

// Every entry of the table against the rule applied cell by cell, for rules
// whose masks differ in every bit the index can reach.
TEST_F(Rules, EveryEntryFollowsTheMasks) {
    // Bit 9 is no neighbour count, but the table is defined for counts up
    // to 15 whatever the masks hold.
    const uint32_t masks[][2] = {{0x0C, 0x08}, {0x001, 0x1FE}, {0x200, 0x001}, {0x0AA, 0x155}};
    for (const auto& m : masks) {
        set_rule_masks(m[0], m[1]);
        const uint8_t* table = current_rule_table();
        const std::string text = std::to_string(m[0]) + "/" + std::to_string(m[1]);
        for (uint32_t index = 0; index < rule_table_size; index++) {
            uint32_t expected = 0;
            for (int k = 0; k < 4; k++) {
                const uint32_t count = (index >> (4 + 4 * k)) & 15;
                const uint32_t state = (index >> k) & 1;
                expected |= (((state ? survival_mask : birth_mask) >> count) & 1) << k;
            }
            ASSERT_EQ(table[index], expected) << text << " index " << index;
        }
    }
}

// One reader for the rule prompt and the rule lines of files: the digit
// notation and the letter notation; anything else changes nothing.
TEST_F(Rules, SetRuleReadsBothNotationsAndRefusesTheRest) {
    struct Case {
        const char* text;
        RuleText kind;
        uint32_t survival, birth;
        const char* formatted;
    } cases[] = {
        {"", RuleText::Blank, 0x0C, 0x08, "23/3"},
        {"  \t ", RuleText::Blank, 0x0C, 0x08, "23/3"},
        {"\x01\x20\x80\xff", RuleText::Blank, 0x0C, 0x08, "23/3"},
        {"23", RuleText::Rule, 0x0C, 0x108, "23/38"},  // birth kept from the previous "/38" below
        {"/3", RuleText::Rule, 0x00, 0x08, "/3"},
        {"32/33", RuleText::Rule, 0x0C, 0x08, "23/3"},
        {"\x80 \x05 1/2", RuleText::Rule, 0x02, 0x04, "1/2"},
        {"012345678/876543210", RuleText::Rule, 0x1FF, 0x1FF, "012345678/012345678"},
        {"36/", RuleText::Rule, 0x48, 0x00, "36/"},
        {"/", RuleText::Rule, 0x00, 0x00, "/"},
        {"34/34 \r\n", RuleText::Rule, 0x18, 0x18, "34/34"},
        {"B36/S23", RuleText::Rule, 0x0C, 0x48, "23/36"},
        {"S23/B36", RuleText::Rule, 0x0C, 0x48, "23/36"},
        {"b36s23", RuleText::Rule, 0x0C, 0x48, "23/36"},
        {"s23B36 ", RuleText::Rule, 0x0C, 0x48, "23/36"},
        {"B3/S", RuleText::Rule, 0x00, 0x08, "/3"},
        {"9/9", RuleText::NotARule, 0x0C, 0x08, "23/3"},
        {"99/x", RuleText::NotARule, 0x0C, 0x08, "23/3"},
        {"2 3/3", RuleText::NotARule, 0x0C, 0x08, "23/3"},
        {"23/3x", RuleText::NotARule, 0x0C, 0x08, "23/3"},
        {"23 /6", RuleText::NotARule, 0x0C, 0x08, "23/3"},
        {"B9/S23", RuleText::NotARule, 0x0C, 0x08, "23/3"},
        {"B3/S23/B4", RuleText::NotARule, 0x0C, 0x08, "23/3"},
        {"B3B4", RuleText::NotARule, 0x0C, 0x08, "23/3"},
        {"B3/S23:T10,10", RuleText::NotARule, 0x0C, 0x08, "23/3"},
        {"Life", RuleText::NotARule, 0x0C, 0x08, "23/3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        init_rules();
        if (c.text == std::string("23")) {
            ASSERT_TRUE(set_rule("1/38"));
        }
        uint32_t survival = 0xDEAD, birth = 0xBEEF;
        EXPECT_EQ(read_rule(c.text, &survival, &birth), c.kind);
        if (c.kind != RuleText::Rule) {
            EXPECT_EQ(survival, 0xDEADu) << "nothing is written for no rule";
            EXPECT_EQ(birth, 0xBEEFu);
        }
        const uint8_t sample_before = current_rule_table()[table_index(3, 0, 0, 0, 0)];
        EXPECT_EQ(set_rule(c.text), c.kind == RuleText::Rule);
        EXPECT_EQ(survival_mask, c.survival);
        EXPECT_EQ(birth_mask, c.birth);
        EXPECT_EQ(format_rule(), c.formatted);
        if (c.kind != RuleText::Rule) {
            EXPECT_EQ(current_rule_table()[table_index(3, 0, 0, 0, 0)], sample_before);
        }
    }
}

TEST_F(Rules, AnEmptySurvivalRunKillsEveryLiveCell) {
    ASSERT_TRUE(set_rule("/3"));
    // A block would live forever under 23/3.
    place({{0x100, 0x100}, {0x101, 0x100}, {0x100, 0x101}, {0x101, 0x101}});
    // Each block cell has three live neighbours but the survival mask is 0, and no dead cell
    // beside the block has the three a birth needs.
    next_generation();
    EXPECT_TRUE(live_cells().empty());
}

}  // namespace
