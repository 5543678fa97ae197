// The input line and the help screen: a prompt collects typed text with
// backspace, and the help screen covers the cells until Return.
#include "fixture.h"

#include <filesystem>
#include <functional>
#include <set>
#include <tuple>

namespace e2e {
namespace {

std::set<std::string> files_in(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

struct AbandonCase {
    const char* what;
    KeySym key;
    const char* prompt;  // as shown, with the reply it offers
    const char* typed;   // what the reply would have been, if answered
};

void PrintTo(const AbandonCase& c, std::ostream* os) { *os << c.what; }

class AbandonTest : public ExplorerTest, public ::testing::WithParamInterface<AbandonCase> {};

TEST_P(AbandonTest, EscapeAbandonsThePromptAndItsCommandDoesNothing) {
    const AbandonCase& c = GetParam();
    dir.write("glider.life", "#P\n.*.\n..*\n***\n");
    Session& s = start({"=800x300", "-dir", "./"});
    s.click(1, 41, 41);
    ASSERT_TRUE(wait_lit_exactly(s, Rect{0, 0, s.life.w, s.life.h}, {{40, 40, 2, 2}}));
    s.point(300, 100);
    s.sync();
    Image before = s.grab_life();
    std::set<std::string> files = files_in(dir.run);

    s.key(c.key);
    std::string seen;
    ASSERT_TRUE(s.wait_input(c.prompt, &seen)) << c.what << ": " << seen;
    s.type(c.typed);
    s.key(XK_Escape);
    // The status line comes back, still at generation 0, so the prompt is
    // closed and nothing ran.
    EXPECT_TRUE(s.wait_input("Generations:      0, Boxes:      1", &seen))
        << c.what << ": the status line did not come back: " << seen;
    s.sync();
    // The view did not move, nothing was loaded, no file was written.
    EXPECT_TRUE(s.grab_life() == before) << c.what << ": the life window changed";
    EXPECT_EQ(files_in(dir.run), files) << c.what << ": a file was written";
}

INSTANTIATE_TEST_SUITE_P(
    Prompts, AbandonTest,
    ::testing::Values(AbandonCase{"jump", XK_J, "Jump to x,y : ", "10,5"},
                      AbandonCase{"save", XK_S, "Save to:./", "kept"},
                      AbandonCase{"load", XK_l, "Load from:./", "glider"},
                      AbandonCase{"shell command", XK_exclam, "!", "echo x > made"},
                      AbandonCase{"benchmark", XK_at, "Number of generations:", "100"},
                      AbandonCase{"load script", XK_W, "Save load script to:./", "script"}));

// A pattern floats (given at start-up) while a command is abandoned: it
// still floats afterwards, so U takes it away and leaves nothing.
struct FloatingCase {
    const char* what;
    KeySym key;
    const char* question;  // what the command shows first
};

void PrintTo(const FloatingCase& c, std::ostream* os) { *os << c.what; }

class FloatingAbandonTest : public ExplorerTest, public ::testing::WithParamInterface<FloatingCase> {};

TEST_P(FloatingAbandonTest, AnAbandonedCommandLeavesThePatternFloating) {
    const FloatingCase& c = GetParam();
    dir.write("glider.life", "#P\n.*.\n..*\n***\n");
    Session& s = start({"=800x300", "glider.life"});
    ASSERT_TRUE(s.wait_cells(1, 0, 0, 40, 30, picture({".*.", "..*", "***"})));
    s.point(300, 100);
    s.key(c.key);
    std::string seen;
    ASSERT_TRUE(s.wait_input(c.question, &seen)) << c.what << ": " << seen;
    s.key(XK_Escape);
    s.sync();
    s.key(XK_U);
    EXPECT_TRUE(s.wait_cells(1, 0, 0, 40, 30, {})) << c.what << ": the pattern was incorporated";
}

const char first_corner[] = "Click on first box corner   or  hit Escape to abort";

INSTANTIATE_TEST_SUITE_P(
    Commands, FloatingAbandonTest,
    ::testing::Values(FloatingCase{"load", XK_l, "Load from:./patterns/"},
                      FloatingCase{"load script", XK_W, "Save load script to:./"},
                      FloatingCase{"save", XK_S, "Incorporate the floating pattern first? (yes/no)"},
                      FloatingCase{"copy box", XK_b, first_corner},
                      FloatingCase{"delete box", XK_d, first_corner},
                      FloatingCase{"move box", XK_M, first_corner},
                      FloatingCase{"save box", XK_T, first_corner},
                      FloatingCase{"fill box", XK_asterisk, first_corner}));

// S while a pattern floats: "no" saves the universe without it and leaves
// it floating, "yes" incorporates it and saves it with the universe.
TEST_F(ExplorerTest, SaveAsksWhetherTheFloatingPatternBelongsInTheFile) {
    dir.write("glider.life", "#P\n.*.\n..*\n***\n");
    Session& s = start({"=800x300", "glider.life"});
    ASSERT_TRUE(s.wait_cells(1, 0, 0, 40, 30, picture({".*.", "..*", "***"})));
    s.point(300, 100);
    for (const auto& [answer, name, last_line] :
         std::vector<std::tuple<std::string, std::string, std::string>>{{"no", "without", "!"},
                                                                         {"yes", "with", "bo$2bo$3o!"}}) {
        s.key(XK_S);
        std::string seen;
        ASSERT_TRUE(s.wait_input("Incorporate the floating pattern first? (yes/no)", &seen)) << seen;
        s.answer(answer);
        ASSERT_TRUE(s.wait_input("Save to:./", &seen)) << seen;
        s.answer(name);
        std::vector<std::string> lines;
        EXPECT_TRUE(poll_until([&, file = name + ".life"] { return !(lines = lines_of(dir.read(file))).empty(); },
                               timeout(10000)));
        EXPECT_EQ(lines.empty() ? "" : lines.back(), last_line) << answer;
    }
    // Incorporated: U has nothing to take away.
    s.key(XK_U);
    s.sync();
    EXPECT_TRUE(s.wait_cells(1, 0, 0, 40, 30, picture({".*.", "..*", "***"})));
}

TEST_F(ExplorerTest, JumpPromptCollectsTextWithBackspace) {
    Session& s = start({"=800x300"});
    s.click(1, 21, 11);  // the cell (10, 5) at scale 1
    ASSERT_TRUE(wait_lit_exactly(s, Rect{0, 0, s.life.w, s.life.h}, {{20, 10, 2, 2}}));
    s.point(100, 60);
    s.key(XK_J);
    std::string seen;
    EXPECT_TRUE(s.wait_input("Jump to x,y : ", &seen)) << seen;
    s.type("10,55");
    s.backspace(1);
    EXPECT_TRUE(s.wait_input("Jump to x,y : 10,5", &seen)) << seen;
    // Backspace never eats into the prompt.
    s.backspace(8);
    EXPECT_TRUE(s.wait_input("Jump to x,y :", &seen)) << seen;
    s.answer("10,5");
    // The cell (10, 5) now lies under the pointer.
    EXPECT_TRUE(wait_lit_exactly(s, Rect{0, 0, s.life.w, s.life.h}, {{100, 60, 2, 2}}))
        << "the jump did not bring the cell under the pointer";
    EXPECT_TRUE(s.wait_coord("(10,5) S=1", &seen)) << seen;
}

TEST_F(ExplorerTest, KeypadTypesDigitsWithNumLockOffAndItsEnterEndsThePrompt) {
    Session& s = start({"=800x300"});
    s.point(100, 60);
    s.key(XK_J);
    std::string seen;
    ASSERT_TRUE(s.wait_input("Jump to x,y : ", &seen)) << seen;
    // 1 0 , 5 on the keypad with Num Lock off, the comma from the keyboard.
    s.key(XK_KP_End);
    s.key(XK_KP_Insert);
    s.type(",");
    s.key(XK_KP_Begin);
    EXPECT_TRUE(s.wait_input("Jump to x,y : 10,5", &seen)) << seen;
    s.key(XK_KP_Enter);
    EXPECT_TRUE(s.wait_coord("(10,5) S=1", &seen)) << "the keypad's Enter did not end the prompt: " << seen;
}

// Numbers are read into 64 bits on every platform and the world wraps, so a
// jump beyond 32 bits lands modulo 2^32.
TEST_F(ExplorerTest, JumpBeyondThirtyTwoBitsWrapsAlikeOnEveryPlatform) {
    Session& s = start({"=800x300"});
    s.point(100, 60);
    s.key(XK_J);
    std::string seen;
    ASSERT_TRUE(s.wait_input("Jump to x,y : ", &seen)) << seen;
    s.answer("3000000000,7");
    EXPECT_TRUE(s.wait_coord("(-1294967296,7) S=1", &seen)) << seen;
}

TEST_F(ExplorerTest, MouseStillDrawsWhileAPromptIsOpen) {
    Session& s = start({"=800x300"});
    s.point(300, 100);
    s.key(XK_n);
    std::string seen;
    const std::string prompt = "Number of generations to perform (default= infinite): ";
    ASSERT_TRUE(s.wait_input(prompt, &seen)) << seen;
    s.type("12");
    s.click(1, 41, 41);
    EXPECT_TRUE(wait_lit_exactly(s, Rect{0, 0, s.life.w, s.life.h}, {{40, 40, 2, 2}}));
    EXPECT_TRUE(s.wait_input(prompt + "12", &seen)) << "the reply was lost: " << seen;
    // The position display follows the pointer while the prompt is open.
    s.point(61, 81);
    EXPECT_TRUE(s.wait_coord("(30,40) S=1", &seen)) << seen;
    s.answer("");
}

TEST_F(ExplorerTest, HelpScreenCoversTheCellsUntilReturn) {
    Session& s = start({"=800x600"});
    const CellSet cells = picture({"**.*", "*..*", ".**."}, 20, 10);
    for (const Cell& c : cells)
        s.click(1, 2 * c.first + 1, 2 * c.second + 1);
    ASSERT_TRUE(s.wait_cells(1, 0, 0, 60, 40, cells)) << show(s.cells(1, 0, 0, 60, 40));
    s.point(500, 500);
    s.sync();
    Image before = s.grab_life();

    // The Help key does what ? does.
    s.key(XK_Help);
    std::string seen;
    EXPECT_TRUE(s.wait_input("Hit   R e t u r n   to continue", &seen)) << seen;
    struct Line {
        int x, baseline;
        bool bold;
        const char* text;
    };
    // Line n of a column stands on row n + 1 (baseline 13 · row + 1); 600
    // pixels hold 42 lines in the first column, the second starts 400 pixels
    // further right.
    const Line lines[] = {
        {10, 27, true, "  T a m s o   H e l p     V   3.52"},
        {10, 53, false, "Move up            : 8, Up Arrow"},
        {10, 13 * 35 + 1, false, "Load               : l"},
        {10, 13 * 43 + 1, false, "Discard            : D"},
        {410, 13 * 3 + 1, false, "Clear              : C"},
        {410, 13 * 25 + 1, true, " Manipulating Loaded Patterns (Load Mode)"},
        {410, 13 * 37 + 1, false, "Quit               : Q"},
    };
    for (const Line& l : lines)
        EXPECT_TRUE(s.wait_life_text(l.x, l.baseline, l.text, l.bold, &seen))
            << "want \"" << l.text << "\", read \"" << seen << "\"";

    s.key(XK_Return);
    EXPECT_TRUE(poll_until([&] { return s.grab_life() == before; }, timeout(10000)))
        << "the cells were not restored after Return";
}

// R takes the rule in either notation; a reply that is no rule is named
// and the rule stays as it was.
TEST_F(ExplorerTest, RTakesBothNotationsAndNamesAReplyThatIsNoRule) {
    Session& s = start({"=800x300"});
    s.point(300, 100);
    std::string seen;
    const struct {
        const char* shown;
        const char* reply;
    } steps[] = {{"23/3", "B36/S23"}, {"23/36", "s34b34"}, {"34/34", "9/9"}, {"34/34", ""}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.reply);
        s.key(XK_R);
        ASSERT_TRUE(s.wait_input(std::string("Rules:   ") + step.shown + "   New Rules:  ", &seen)) << seen;
        s.answer(step.reply);
        if (std::string(step.reply) == "9/9") {
            EXPECT_TRUE(s.wait_input("Unknown rule: 9/9", &seen)) << seen;
        }
    }
}

} // namespace
} // namespace e2e

namespace e2e {
namespace {

// The text rows of the life window as a text screen lays them out: from
// baseline 27 every 13 pixels at x = 10, each read in the font that reads it
// without an unknown character; rows that read as nothing are left out.
std::vector<std::string> text_rows(Session& s) {
    Image img = s.grab_life();
    std::vector<std::string> rows;
    for (int baseline = 27; baseline + 2 < s.life.h; baseline += 13) {
        for (bool bold : {false, true}) {
            std::string text = s.x.read_text(img, s.life.x + 10, s.life.y + baseline, bold);
            if (!text.empty() && text.find('\x01') == std::string::npos) {
                rows.push_back(text);
                break;
            }
        }
    }
    return rows;
}

// At 640 x 400 the help comes in pages of whole columns: each page's lines
// lie wholly inside the window, and together they hold every group of keys,
// the last column's too.
TEST_F(ExplorerTest, HelpFitsASmallWindowPageByPage) {
    Session& s = start({"=640x400"});
    s.point(300, 200);
    s.sync();  // the pointer's window takes the key
    s.key(XK_Help);
    std::set<std::string> seen_lines;
    int pages = 0;
    for (; pages < 10; ++pages) {
        std::string seen;
        if (!s.wait_input("Hit   R e t u r n   to continue", &seen, 3000)) break;
        s.sync();
        // The page is drawn (where text is compared loosely, the prompt may
        // seem to stand before it is).
        Image page;
        auto inked = [&] {
            page = s.grab_life();
            for (uint32_t pixel : page.pixels)
                if ((pixel & 0xFFFFFF) != 0) return true;
            return false;
        };
        ASSERT_TRUE(poll_until(inked, timeout(5000))) << "page " << pages + 1 << " is empty";
        // Where text is drawn with TrueType fonts it is not read back.
        if (platform().exact_text) {
            std::vector<std::string> rows = text_rows(s);
            seen_lines.insert(rows.begin(), rows.end());
        }
        // Nothing is drawn right of the column: it would be cut off.
        Image right = s.x.grab(Rect{s.life.x + 400, s.life.y, s.life.w - 400, s.life.h});
        for (uint32_t pixel : right.pixels) ASSERT_EQ(pixel & 0xFFFFFF, 0u) << "page " << pages + 1;
        s.key(XK_Return);
        ASSERT_TRUE(poll_until([&] { return s.grab_life() != page; }, timeout(5000)));
    }
    EXPECT_GE(pages, 2);
    if (!platform().exact_text) return;
    for (const char* line : {"  T a m s o   H e l p     V   3.52", " Copy and Paste Patterns",
                             " Manipulating Loaded Patterns (Load Mode)", " Speed Control",
                             "Redraw screen      : r, Return", "Paste (float it)   : Ctrl+V",
                             "Quit               : Q"})
        EXPECT_EQ(seen_lines.count(line), 1u) << "never shown whole: " << line;
}

// A text screen as the tests open it, and its first line of text.
struct TextScreen {
    const char* what;
    std::function<void()> open;
    int x, baseline;
    bool bold;
    std::string text;
};

// A window passing over a text screen leaves no hole: help, comments, a
// listing and command output are painted again.
TEST_F(ExplorerTest, TextScreensRepaintAfterAWindowPassesOverThem) {
    dir.write("commented.life", "#C first comment\n#P\n**\n");
    dir.write("listed.life", "#P\n*\n");
    Session& s = start({"=800x600", "commented.life"});
    s.point(500, 300);
    s.key(XK_I);
    const TextScreen screens[] = {
        {"help", [&] { s.key(XK_question); }, 10, 27, true, "  T a m s o   H e l p     V   3.52"},
        {"comments", [&] { s.key(XK_V); }, 10, 27, false, " first comment"},
        {"listing", [&] {
             s.key(XK_F);
             std::string seen;
             ASSERT_TRUE(s.wait_input("Filenames:./patterns/", &seen)) << seen;
             s.backspace(int(std::string("./patterns/").size()));
             s.answer("l*");
         }, 1, 26, false, " listed.life"},
        {"command output", [&] {
             s.key(XK_exclam);
             std::string seen;
             ASSERT_TRUE(s.wait_input("!", &seen)) << seen;
             s.answer("echo hello");
         }, 1, 26, false, " hello"},
    };
    Display* d = s.x.display();
    for (const TextScreen& screen : screens) {
        SCOPED_TRACE(screen.what);
        screen.open();
        std::string seen;
        ASSERT_TRUE(s.wait_life_text(screen.x, screen.baseline, screen.text, screen.bold, &seen)) << seen;
        // A white window over the text's corner of the life window, then gone.
        XSetWindowAttributes attributes;
        attributes.override_redirect = True;
        attributes.background_pixel = WhitePixel(d, DefaultScreen(d));
        Window cover = XCreateWindow(d, s.x.root(), s.life.x, s.life.y, 300, 80, 0, CopyFromParent,
                                     InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel,
                                     &attributes);
        XMapRaised(d, cover);
        XSync(d, False);
        EXPECT_TRUE(poll_until([&] { return s.x.grab(Rect{s.life.x + 250, s.life.y + 60, 1, 1}).lit(s.life.x + 250, s.life.y + 60); },
                               timeout(3000)));
        XDestroyWindow(d, cover);
        XSync(d, False);
        EXPECT_TRUE(s.wait_life_text(screen.x, screen.baseline, screen.text, screen.bold, &seen, 3000))
            << "not painted again: " << seen;
        s.key(XK_Return);
        EXPECT_TRUE(s.wait_cells(1, 0, 0, 400, 280, {{0, 0}, {1, 0}})) << "the cells did not come back";
    }
}

// While a text screen covers the cells, clicks and drags in the life window
// neither draw cells nor wipe the text: the universe stays empty.
TEST_F(ExplorerTest, ButtonsDrawNothingWhileTheHelpIsShown) {
    Session& s = start({"=640x400"});
    s.point(300, 200);
    s.key(XK_question);
    const std::string title = "  T a m s o   H e l p     V   3.52";
    std::string seen;
    ASSERT_TRUE(s.wait_life_text(10, 27, title, true, &seen)) << seen;
    s.click(1, 300, 250);
    s.click(3, 320, 250);
    s.x.move_to(s.life.x + 310, s.life.y + 210);
    s.x.button(x_button_for(1), true);
    s.x.move_to(s.life.x + 430, s.life.y + 210);
    s.x.button(x_button_for(1), false);
    s.sync();
    EXPECT_TRUE(s.wait_life_text(10, 27, title, true, &seen, 1000)) << "the help was drawn over: " << seen;
    s.key(XK_Escape);
    EXPECT_TRUE(s.wait_input("Generations:      0, Boxes:      0", &seen)) << seen;
    s.sync();
    int lit = 0;
    for (uint32_t pixel : s.grab_life().pixels) lit += (pixel & 0xFFFFFF) != 0;
    EXPECT_EQ(lit, 0) << "cells were drawn under the help";
}

// A resize while a text screen covers the cells keeps the text and paints
// no cell over it: what both sizes hold is as it was, the rest dark, and
// the cells come back when the screen is left.
TEST_F(ExplorerTest, TextScreensStayWholeThroughAResize) {
    dir.write("commented.life", "#C first comment\n#P\n**\n");
    Session& s = start({"=800x600", "commented.life"});
    // The cells away from the corner, where every size below keeps them in view.
    s.click(1, 400, 300);
    s.key(XK_I);
    struct Screen : TextScreen {
        int width, height;  // the client size it is resized to
    };
    const Screen screens[] = {
        {{"help", [&] { s.key(XK_question); }, 10, 27, true, "  T a m s o   H e l p     V   3.52"}, 900, 650},
        {{"comments", [&] { s.key(XK_V); }, 10, 27, false, " first comment"}, 800, 600},
        {{"command output", [&] {
              s.key(XK_exclam);
              std::string seen;
              ASSERT_TRUE(s.wait_input("!", &seen)) << seen;
              s.answer("echo hello");
          }, 1, 26, false, " hello"}, 700, 500},
    };
    const int inset = platform().client_inset;
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.what);
        screen.open();
        std::string seen;
        ASSERT_TRUE(s.wait_life_text(screen.x, screen.baseline, screen.text, screen.bold, &seen)) << seen;
        s.sync();
        const Image before = s.grab_life();
        XResizeWindow(s.x.display(), s.main_window, unsigned(screen.width + 2 * inset),
                      unsigned(screen.height + 2 * inset));
        XSync(s.x.display(), False);
        int wrong = 0;
        auto kept = [&] {
            s.refresh_layout();
            if (s.life.w != screen.width - 4 || s.life.h != screen.height - 26) return false;
            s.sync();
            const Image after = s.grab_life();
            wrong = 0;
            for (int y = 0; y < s.life.h; ++y)
                for (int x = 0; x < s.life.w; ++x) {
                    const bool inside = x < before.area.w && y < before.area.h;
                    const uint32_t want = inside ? before.at(before.area.x + x, before.area.y + y) & 0xFFFFFF : 0;
                    if ((after.at(after.area.x + x, after.area.y + y) & 0xFFFFFF) != want) ++wrong;
                }
            return wrong == 0;
        };
        // Where text is drawn with TrueType fonts the pixels of a text may
        // differ from one drawing to the next: the text is read loosely.
        if (platform().exact_text) {
            EXPECT_TRUE(poll_until(kept, timeout(5000))) << wrong << " pixels differ from the screen before the resize";
        }
        EXPECT_TRUE(poll_until(
            [&] {
                s.refresh_layout();
                return s.life.w == screen.width - 4 && s.life.h == screen.height - 26;
            },
            timeout(5000)));
        EXPECT_TRUE(s.wait_life_text(screen.x, screen.baseline, screen.text, screen.bold, &seen, 3000))
            << "not shown after the resize: " << seen;
        s.key(XK_Return);
        // Two cells of 2 x 2 pixels at scale 1, wherever the resize put them.
        int lit = 0;
        auto cells_back = [&] {
            const Image life = s.grab_life();
            lit = 0;
            for (uint32_t pixel : life.pixels) lit += (pixel & 0xFFFFFF) != 0;
            return lit == 8;
        };
        EXPECT_TRUE(poll_until(cells_back, timeout(5000))) << "the cells did not come back alone: " << lit << " pixels lit";
    }
}

} // namespace
} // namespace e2e
