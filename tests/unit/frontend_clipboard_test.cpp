// What pasted text the clipboard keys take for a pattern.

// GoogleTest comes first: the X headers define None, True and False as
// macros, which GoogleTest uses as names.
#include <gtest/gtest.h>

#include "frontend/clipboard.h"

namespace {

TEST(PastedText, PatternsOfEveryFormatAreTakenProseAndBareHeadersAreNot) {
    struct Case {
        const char* what;
        const char* text;
        bool pattern;
    } cases[] = {
        {"run-length with its header", "#N glider\nx = 3, y = 3, rule = B3/S23\nbo$2bo$3o!\n", true},
        {"run-length with CR LF", "x = 3, y = 3\r\nbo$2bo$3o!\r\n", true},
        {"picture", "#P\n.*.\n..*\n***\n", true},
        {"plaintext", "!Name: glider\n.O.\n..O\nOOO\n", true},
        {"cell list", "#Life 1.06\n0 -1\n1 0\n-1 1\n", true},
        {"macrocell", "[M2] (x)\n#R B3/S23\n$$..*$.*$\n4 0 1 0 2\n", true},
        {"an inclusion", "#I glider.life 0 0\n", true},
        {"prose", "Hello, world!\nThis is no pattern.\n", false},
        {"run-length data, then free text", "x = 3, y = 1\n3o! a blinker\nfrom the web page\n", true},
        {"prose after a picture", "#P\n**\nsee the web page\n", false},
        {"a header and a rule, no cell", "#N nothing\n#r 34/34\nx = 0, y = 0\n!\n", false},
        {"one number", "42\n", false},
        {"blank lines", "\n  \n\t\n", false},
        {"nothing", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(text_may_hold_pattern(c.text), c.pattern) << c.what;
}

}  // namespace
