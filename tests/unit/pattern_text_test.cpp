#include "load_mode_fixture.h"

#include <sys/stat.h>

#include <cstring>

#include "patternfiles/pattern_text.h"
#include "patternfiles/reader.h"

namespace {

using PatternTextTest = LoadModeTest;

// In a bracket set a "]" placed first and a "-" placed last stand for themselves, and "!" or "^"
// at the start negates the set. "*" also matches an empty run, which is why "g*.life" accepts
// "g.life". In the last row ";" and the blank are plain characters.
TEST_F(PatternTextTest, WildcardsMatchRunsAndSingleCharactersOnly) {
    struct {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"*.life", "glider.life", true},
        {"*.life", "glider.lif", false},
        {"g*.life", "acorn.life", false},
        {"g*.life", "g.life", true},
        {"?.life", "a.life", true},
        {"?.life", "ab.life", false},
        {"a*b*c", "aXbYbZc", true},
        {"a*b", "a", false},
        {"*", "", true},
        {".life", ".life", true},
        {".life", "x.life", false},
        {"[ab].life", "a.life", true},
        {"[ab].life", "[ab].life", false},
        {"[a-c]x", "bx", true},
        {"[a-c]x", "dx", false},
        {"[!a]x", "ax", false},
        {"[^a]x", "bx", true},
        {"[]a]", "]", true},
        {"[a-]", "-", true},
        {"*[0-9]?", "gun12", true},
        {"[a", "[a", true},  // not closed: a plain "["
        {"a;b *.life", "a;b c.life", true},
    };
    for (auto k : cases)
        EXPECT_EQ(name_matches(k.pattern, k.name), k.matches) << k.pattern << " / " << k.name;
}

class ListingTest : public PatternTextTest {
protected:
    // The base SetUp comes first because the paths made here are relative to the directory it
    // leaves current.
    void SetUp() override {
        PatternTextTest::SetUp();
        mkdir("lib", 0700);
        // Several names hold shell syntax: if one reached a shell, it would create a file such as
        // pwned, which a later test looks for. "b.lif" and "gun.life.bak" must fail to match
        // "*.life".
        for (const char* name : {"acorn.life", "Glider.life", "zeta.life", "b.lif", "a;rm -rf x.life",
                                 "$(touch pwned).life", "`touch pwned2`.life", "gun.life.bak"})
            write_file(std::string("lib/") + name, "#P\n*\n");
        // A directory whose name matches is listed like a file, and the default-directory test
        // also uses it.
        mkdir("lib/dir.life", 0700);
        write_file("lib/.hidden.life", "#P\n*\n");
    }
};

TEST_F(ListingTest, NamesAreListedInByteOrderWithoutTheirDirectory) {
    // Byte order puts "$" before "G", "G" before "`" and "`" before "a"; "a;" precedes "ac"
    // because ";" is less than "c".
    EXPECT_EQ(list_directory("lib/*.life"),
              (std::vector<std::string>{"$(touch pwned).life", "Glider.life",
                                        "`touch pwned2`.life", "a;rm -rf x.life", "acorn.life",
                                        "dir.life", "zeta.life"}))
        << "names beginning with a dot are left out";
    // Matching is case-sensitive, so "Glider.life" does not answer to "g*.life", and
    // "gun.life.bak" has the wrong ending.
    EXPECT_EQ(list_directory("lib/g*.life"), std::vector<std::string>{});
    EXPECT_EQ(list_directory("lib/missing*.life"), std::vector<std::string>{});
    EXPECT_EQ(list_directory("no-such-dir/*.life"), std::vector<std::string>{});
    write_file("here.life", "");
    EXPECT_EQ(list_directory("h*.life"), std::vector<std::string>{"here.life"});
}

TEST_F(ListingTest, TheTypedTextIsMatchedAsItIsAndNeverRun) {
    auto nothing = [](const std::string& pattern) {
        return std::vector<std::string>{"No file matches '" + pattern + "' with .life, .lif, .rle, .cells or .mc"};
    };
    write_file("patternsx.life", "");
    struct {
        const char* reply;
        std::vector<std::string> names;
    } cases[] = {
        {"no-such-dir/*", nothing("no-such-dir/*")},
        {"lib/$(touch*", {"$(touch pwned).life"}},
        {"lib/`touch*", {"`touch pwned2`.life"}},
        // Blanks and " ;>|<&" are removed from the reply, as always.
        {"./pat terns;x", {"patternsx.life"}},
        {"lib/a;rm -rf x", nothing("lib/arm-rfx")},
        {"lib/*; touch pwned3", nothing("lib/*touchpwned3")},
        {"lib/*|touch pwned4 >x", nothing("lib/*touchpwned4x")},
        {"lib/G*", {"Glider.life"}},
        {"lib/[ab]*", {"a;rm -rf x.life", "acorn.life", "b.lif"}},
        {"lib/.h*", {".hidden.life"}},
        {"lib/*.lif", {"b.lif"}},
        {"lib/x.rle", {"No file matches 'lib/x.rle'"}},
    };
    for (auto& k : cases) EXPECT_EQ(listing_for_reply(k.reply), k.names) << k.reply;
    for (const char* made : {"pwned", "pwned2", "pwned3", "pwned4", "x", "lib/pwned", "lib/x"})
        EXPECT_FALSE(std::filesystem::exists(made)) << made;
    EXPECT_STREQ(list_prompt_default, "lib/");
}

// With no suffix typed, every file the reader can read is listed; the
// offered directory alone lists all of them in it.
TEST_F(ListingTest, EveryReadableSuffixIsListedAndTheOfferedReplyListsTheDirectory) {
    for (const char* name : {"c.rle", "d.cells", "e.mc", "f.txt", "g.RLE"}) write_file(std::string("lib/") + name, "");
    const std::vector<std::string> everything = {"$(touch pwned).life", "Glider.life", "`touch pwned2`.life",
                                                 "a;rm -rf x.life",     "acorn.life",  "b.lif",
                                                 "c.rle",               "d.cells",     "dir.life",
                                                 "e.mc",                "zeta.life"};
    EXPECT_EQ(listing_for_reply("lib/"), everything);
    EXPECT_EQ(listing_for_reply("lib/*"), everything);
    EXPECT_EQ(listing_for_reply("lib/[cde]*"), (std::vector<std::string>{"c.rle", "d.cells", "dir.life", "e.mc"}));
    EXPECT_EQ(listing_for_reply("lib/*.cells"), std::vector<std::string>{"d.cells"});
}

// A folder whose name holds a blank is listed when the reply quotes it, and
// offered again in quotes.
TEST_F(ListingTest, AQuotedReplyKeepsItsBlanks) {
    write_file("My Games/glider.life", "");
    write_file("My Games/gun.rle", "");
    write_file("MyGames/other.life", "");
    EXPECT_EQ(listing_for_reply("\"My Games/\""), (std::vector<std::string>{"glider.life", "gun.rle"}));
    EXPECT_STREQ(list_prompt_default, "\"My Games/\"");
    EXPECT_EQ(listing_for_reply((std::string(list_prompt_default) + "gl*").c_str()),
              std::vector<std::string>{"glider.life"});
    EXPECT_EQ(listing_for_reply("My Games/"), std::vector<std::string>{"other.life"}) << "unquoted, the blank goes";
    EXPECT_STREQ(list_prompt_default, "MyGames/");
}

TEST_F(ListingTest, TheAnswersDirectoryBecomesTheNextDefault) {
    listing_for_reply("lib/dir.life/*");
    EXPECT_STREQ(list_prompt_default, "lib/dir.life/");
    listing_for_reply("acorn");
    EXPECT_STREQ(list_prompt_default, "");
    // The directory part is 4 + 150 + 1 = 155 characters, of which the default keeps the first 99:
    // "lib/" and 95 times "d".
    std::string long_reply = "lib/" + std::string(150, 'd') + "/x";
    listing_for_reply(long_reply.c_str());
    EXPECT_EQ(std::string(list_prompt_default), long_reply.substr(0, 99));
}

TEST_F(PatternTextTest, CommandsLoseOnlyTheForbiddenCharactersOfTheTypedText) {
    struct {
        const char* prefix;
        const char* text;
        const char* forbidden;
        const char* suffix;
        const char* command;
    } cases[] = {
        {"exec 2>&1 <&- ; ", "ls & echo", "&", "", "exec 2>&1 <&- ; ls  echo"},
        {"exec 2>&1 <&- ; ", "ls -l | wc", "&", "", "exec 2>&1 <&- ; ls -l | wc"},
        {"/bin/ls ", "./pat terns;x", " ;>|<&", ".life 2>&1", "/bin/ls ./patternsx.life 2>&1"},
    };
    for (auto k : cases) {
        char command[255];
        // Filtering applies to the typed text alone: the "&" in "2>&1" of the prefix survives,
        // while "ls & echo" loses its "&" and keeps both blanks.
        build_command(k.prefix, k.text, k.forbidden, k.suffix, command);
        EXPECT_STREQ(command, k.command);
    }
    std::string long_text(400, 'y');
    char command[255];
    // The command is cut to the 255-byte buffer: "echo " and 249 times "y" make 254 characters,
    // plus the terminator.
    build_command("echo ", long_text.c_str(), "&", "", command);
    EXPECT_EQ(strlen(command), 254u);
}

// Page lines drawn before the page is full, by the pager's own decisions.
std::vector<int> comment_baselines(int height) {
    // Comment k has its baseline at 13 * (k + 2) + 1, so the first is at 27. The page-full
    // question is asked after the line is recorded, so the returned list includes the last line
    // drawn.
    std::vector<int> baselines;
    for (int k = 0;; k++) {
        baselines.push_back(13 * (k + 2) + 1);
        if (comment_page_full(k, height)) return baselines;
    }
}

// Here k is the row number from 2, giving baselines 26, 39 and so on. It is incremented before the
// question, so output_page_full gets the next row, unlike comment_page_full, which gets the
// current one.
std::vector<int> output_baselines(int height) {
    std::vector<int> baselines;
    for (int k = 2;;) {
        baselines.push_back(13 * k);
        if (output_page_full(++k, height)) return baselines;
    }
}

TEST_F(PatternTextTest, PagesFillTheLifeWindowAndNoLineFallsBelowIt) {
    for (int height : {60, 100, 300, 768}) {
        const int life_height = height - 26;
        for (auto baselines : {comment_baselines(height), output_baselines(height)}) {
            ASSERT_FALSE(baselines.empty());
            // The 8x13 font reaches 2 pixels below its baseline.
            EXPECT_LE(baselines.back() + 2, life_height) << height;
            // A second further line would not fit, so at most one line's room is left unused. At
            // height 300 the last output baseline is 260: 262 fits in 274, but 288 does not.
            EXPECT_GT(baselines.back() + 13 + 2 + 13, life_height) << height;
        }
    }
    EXPECT_EQ(comment_baselines(300).size(), 19u);
    EXPECT_EQ(output_baselines(300).size(), 19u);
    EXPECT_EQ(output_baselines(768).size(), 55u);
}

TEST_F(PatternTextTest, CommentsStopAtAnEmptyReplyAndAt49) {
    EXPECT_TRUE(add_comment_reply("first"));
    EXPECT_FALSE(add_comment_reply(""));
    EXPECT_EQ(comment_count, 1);
    // Runs until a reply is refused, so the loop depends on the limit to end.
    while (add_comment_reply("more")) {
    }
    EXPECT_EQ(comment_count, 49);
    EXPECT_FALSE(add_comment_reply("one too many"));
    EXPECT_EQ(comment_count, 49);
    EXPECT_STREQ(comments[0], "first");
    EXPECT_STREQ(comments[48], "more");
    std::string long_reply(300, 'c');
    // Resetting the count makes the next reply reuse slot 0, where its cut to 255 characters can
    // be read.
    comment_count = 0;
    add_comment_reply(long_reply.c_str());
    EXPECT_EQ(std::string(comments[0]), std::string(255, 'c'));
}

TEST_F(PatternTextTest, TheRenamePromptShowsTheOldNameCut) {
    char prompt[256];
    rename_prompt(prompt);
    EXPECT_STREQ(prompt, "New Name: ");
    strcpy(pattern_name, "glider");
    rename_prompt(prompt);
    EXPECT_STREQ(prompt, "Old Name: glider, New Name: ");
    memset(pattern_name, 'n', 255);
    // memset writes no terminator, so the 255-character name needs one by hand before it is used
    // as a string.
    pattern_name[255] = 0;
    rename_prompt(prompt);
    // The old name is cut to 99 characters, giving a prompt of 10 + 99 + 12 = 121 characters.
    EXPECT_EQ(std::string(prompt), "Old Name: " + std::string(99, 'n') + ", New Name: ");
}

}  // namespace
