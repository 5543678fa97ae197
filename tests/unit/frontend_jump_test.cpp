// The j command's pieces: the key, the reply it reads, the progress text.
#include "frontend_fixture.h"

#include "engine/jump.h"
#include "frontend/jump_command.h"
#include "frontend/keyboard_commands.h"

namespace {

TEST(JumpCommand, TheKeyJReachesIt) { EXPECT_EQ(character_command('j'), jump_ahead); }

TEST(JumpCommand, RepliesAreOneCountUpToTwoToTheSixtyThird) {
    struct Case {
        const char* reply;
        bool read;
        uint64_t count;
    } cases[] = {
        {"100000", true, 100000},
        {"  42 ", true, 42},
        {"0", true, 0},
        {"9223372036854775808", true, largest_jump},
        {"9223372036854775809", false, 0},
        {"18446744073709551616", false, 0},
        {"99999999999999999999999", false, 0},
        {"-5", false, 0},
        {"+5", false, 0},
        {"1e6", false, 0},
        {"12abc", false, 0},
        {"1 2", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        uint64_t count = 7;
        EXPECT_EQ(read_jump_reply(c.reply, &count), c.read) << c.reply;
        if (c.read) {
            EXPECT_EQ(count, c.count) << c.reply;
        }
    }
}

TEST(JumpCommand, ProgressNamesTheGenerationsDoneOfTheCount) {
    char text[message_size];
    format_jump_progress(text, 65536, largest_jump);
    EXPECT_STREQ(text, "Jumping: generation 65536 of 9223372036854775808 (type X to halt)");
}

}  // namespace
