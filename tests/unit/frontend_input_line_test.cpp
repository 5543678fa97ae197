#include <X11/keysym.h>

#include <cstring>
#include <string>

#include "frontend_fixture.h"

namespace {

class InputLineTest : public FrontendTest {
protected:
    // Starts an edit: `prompt` is the prompt, `offered` a default reply.
    void start(const char* prompt, const char* offered = "") {
        begin_reply(prompt, offered);
        scroll = 0;
    }
    EditAction type(const char* text, int visible = 200) {
        EditAction last = EditIgnored;
        for (const char* c = text; *c; ++c) {
            char key[2] = {*c, 0};
            KeySym symbol = *c == '~' ? XK_asciitilde : static_cast<KeySym>(*c);
            last = edit_key(symbol, key, visible, &scroll);
        }
        return last;
    }
    EditAction backspace(int visible = 200) {
        const char key[2] = {8, 0};
        return edit_key(XK_BackSpace, key, visible, &scroll);
    }
    std::string reply() const { return message + prompt_length; }
    int scroll = 0;
};

TEST_F(InputLineTest, TypingAppendsAndBackspaceStopsAtThePrompt) {
    start("Load from:", "./p/");
    EXPECT_EQ(type("x"), EditDrawn);
    EXPECT_EQ(reply(), "./p/x");
    // Five removals use up "./p/x"; the sixth would reach into the prompt and is ignored.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(backspace(), EditClearDrawn);
    EXPECT_EQ(reply(), "");
    EXPECT_EQ(backspace(), EditIgnored);
    EXPECT_STREQ(message, "Load from:");
}

TEST_F(InputLineTest, AFullPathTypedAfterTheOfferReplacesIt) {
    struct Case {
        const char* offered;
        const char* typed;
        const char* reply;
    };
    const Case cases[] = {
        {"./", "/tmp/x", "/tmp/x"},
        {"./patterns/", "~/life", "~/life"},
        {"./", "C:\\x", "C:\\x"},
        {"./", "z:/x", "z:/x"},
        {"./", "\\\\host\\x", "\\\\host\\x"},
        // Anywhere else these are ordinary characters.
        {"./", "a~b", "./a~b"},
        {"", "PROGRA~1", "PROGRA~1"},
        {"./", "ab:c", "./ab:c"},
        {"./", "x/y", "./x/y"},
        {"./", "1:x", "./1:x"},
        {"", "~~", "~~"},
        {"", "/a/~b", "/a/~b"},
    };
    for (const Case& c : cases) {
        start("Save to:", c.offered);
        type(c.typed);
        EXPECT_EQ(reply(), c.reply) << c.offered << " + " << c.typed;
    }
    start("Load from:", "./patterns/");
    EXPECT_EQ(type("~"), EditClearDrawn);
    // What is left of an offer erased into is kept.
    start("Save to:", "./sub/");
    backspace();
    type("/a");
    EXPECT_EQ(reply(), "./sub/a");
}

TEST_F(InputLineTest, ReturnEndsAndModifiersAreIgnored) {
    start("Jump to x,y : ", "3,4");
    const KeySym modifiers[] = {XK_Shift_L, XK_Control_R, XK_Caps_Lock, XK_Alt_L, XK_Hyper_R,
                                XK_Mode_switch, XK_Num_Lock};
    for (KeySym m : modifiers) EXPECT_EQ(edit_key(m, "", 200, &scroll), EditIgnored);
    EXPECT_EQ(reply(), "3,4");
    // All three keys carry a control character as text, which must not end up in the reply.
    EXPECT_EQ(edit_key(XK_Return, "\r", 200, &scroll), EditFinished);
    EXPECT_EQ(edit_key(XK_Linefeed, "\n", 200, &scroll), EditFinished);
    EXPECT_EQ(edit_key(XK_KP_Enter, "\r", 200, &scroll), EditFinished);
    EXPECT_EQ(reply(), "3,4");
}

TEST_F(InputLineTest, EscapeAbandonsWithoutTypingItsCharacter) {
    start("Save to:", "./");
    EXPECT_EQ(edit_key(XK_Escape, "\x1b", 200, &scroll), EditAbandoned);
    EXPECT_EQ(reply(), "./");
}

TEST_F(InputLineTest, LongLinesScrollAndBackspaceKeepsThemInPlace) {
    start("12345678901234567890");  // 20 characters, window of 60
    EXPECT_EQ(type(std::string(40, 'a').c_str(), 60), EditDrawn);
    EXPECT_EQ(scroll, 0);
    EXPECT_EQ(type("b", 60), EditClearDrawn);  // the 41st character
    EXPECT_EQ(scroll, 1);
    EXPECT_EQ(backspace(60), EditClearDrawn);
    // The offset comes from the length before the removal: 61 - 60 = 1 here, then 60 - 60 = 0 for
    // the next backspace.
    EXPECT_EQ(scroll, 1);  // length before the removal counts
    EXPECT_EQ(backspace(60), EditClearDrawn);
    EXPECT_EQ(scroll, 0);
}

TEST_F(InputLineTest, MessageNeverExceeds255Characters) {
    start("Save to:");
    type(std::string(300, 'z').c_str());
    EXPECT_EQ(strlen(message), 255u);
    // The 8 characters of the prompt leave room for 247 of the 300 typed; the rest are dropped and
    // no longer move the offset.
    EXPECT_EQ(scroll, 255 - 200);
    show_message(std::string(400, 'q').c_str());
    EXPECT_EQ(strlen(message), 255u);
}

TEST_F(InputLineTest, AbsurdEditorStatesDoNotBreakTheBuffer) {
    // A prompt length beyond the text, a negative one, a window too narrow
    // for a single character: the buffer stays a terminated text.
    start("abc");
    prompt_length = 200;
    EXPECT_EQ(backspace(), EditIgnored);
    type("~x");
    EXPECT_STREQ(message, "abc~x");
    start("abc");
    // A negative prompt length counts as zero, so the tilde replaces the whole text.
    prompt_length = -5;
    type("~");
    EXPECT_STREQ(message, "~");
    start("abc", "def");
    type("g", -30);
    EXPECT_LE(scroll, static_cast<int>(strlen(message)));
    // Nothing is compared here: offsets far beyond either end only have to be survived.
    draw_message_from(1000, true);
    draw_message_from(-1000, false);
}

TEST_F(InputLineTest, VisibleWidthFollowsThePositionDisplay) {
    struct Case {
        int width, position;
        int visible;
    };
    // A character takes 8 pixels: 600 more pixels give 75 more characters. The position display
    // costs 20 characters, and windows too narrow for one yield 0 rather than a negative count.
    const Case cases[] = {{400, 1, 29}, {400, 0, 49}, {1000, 1, 104}, {100, 1, 0}, {3, 0, 0}};
    for (const Case& c : cases) {
        viewport.width = c.width;
        position_on = c.position;
        EXPECT_EQ(visible_characters(), c.visible) << c.width << " " << c.position;
    }
}

}  // namespace
