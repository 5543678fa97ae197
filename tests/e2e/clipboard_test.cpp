// The clipboard: Ctrl+V floats the pattern of the text another program put
// on the X clipboard (xclip plays that program), Ctrl+C offers the box or
// the universe as standard run-length text that other programs, and a second
// explorer, read back.
#include "fixture.h"

#include <X11/Xatom.h>

#include <cstdio>
#include <cstdlib>

namespace e2e {
namespace {

const std::vector<std::string> glider_rows{".*.", "..*", "***"};

// xclip serves the text from the background until another program takes
// the selection. Its output goes nowhere: a server left holding the test
// run's output would keep the run open after the suite ends.
void put_on_clipboard(const TempDir& dir, const std::string& text, const char* selection = "clipboard") {
    dir.write("clip.txt", text);
    std::string command = std::string("xclip -selection ") + selection + " -i '" + dir.path("clip.txt") +
                          "' </dev/null >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// What another program gets from the clipboard as `target`; empty when
// nothing answers.
std::string clipboard_as(const char* target) {
    std::string command = std::string("xclip -selection clipboard -o -t ") + target + " 2>/dev/null";
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[4096];
        size_t n;
        while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) text.append(chunk, n);
        pclose(pipe);
    }
    return text;
}

// A window of the driver's own takes CLIPBOARD; it answers nothing.
Window take_clipboard(Display* d, Window root) {
    Window w = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(d, XInternAtom(d, "CLIPBOARD", False), w, CurrentTime);
    XSync(d, False);
    return w;
}

void press_control(Session& s, KeySym letter) {
    s.x.key(XK_Control_L, true);
    s.x.tap(letter);
    s.x.key(XK_Control_L, false);
}

// The live cells of standard run-length data: the independent reading the
// copied text is checked against.
CellSet cells_of_run_length(const std::string& text) {
    CellSet cells;
    int x = 0, y = 0, count = 0;
    for (const std::string& line : lines_of(text)) {
        if (line.empty() || line[0] == '#' || line[0] == 'x') continue;
        for (char c : line) {
            if (c >= '0' && c <= '9') {
                count = count * 10 + (c - '0');
                continue;
            }
            int n = count ? count : 1;
            count = 0;
            if (c == 'b') x += n;
            else if (c == 'o') for (int k = 0; k < n; ++k) cells.insert({x++, y});
            else if (c == '$') { y += n; x = 0; }
            else if (c == '!') return cells;
        }
    }
    return cells;
}

class ClipboardTest : public ScaleThreeTest {
  protected:
    void SetUp() override { start_at_scale_3(); }
    void point_at(int column, int row) { session->point(at(column, row).first, at(column, row).second); }
};

// Pasted text floats at the pointer like a loaded file; I incorporates it
// and S saves it with its name and the rule its header named.
TEST_F(ClipboardTest, PastedRunLengthTextFloatsAtThePointerAndSavesWithItsRule) {
    Session& s = *session;
    put_on_clipboard(dir, "#N pasted glider\n#C from elsewhere\nx = 3, y = 3, rule = B36/S23\nbo$2bo$3o!\n");
    point_at(20, 12);
    press_control(s, XK_v);
    CellSet want = picture(glider_rows, 20, 12);
    ASSERT_TRUE(shows(want)) << shown();
    // Floating: button 1 moves it.
    s.click(1, at(40, 20).first, at(40, 20).second);
    want = picture(glider_rows, 40, 20);
    EXPECT_TRUE(shows(want)) << shown();
    s.point(400, 300);
    s.key(XK_I);
    s.key(XK_S);
    std::string seen;
    ASSERT_TRUE(s.wait_input("Save to:./", &seen)) << seen;
    s.answer("saved");
    std::vector<std::string> lines;
    EXPECT_TRUE(poll_until([&] {
        lines = lines_of(dir.read("saved.life"));
        return !lines.empty() && lines.back() == "bo$2bo$3o!";
    }, timeout(10000))) << dir.read("saved.life");
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "#N pasted glider");
    EXPECT_EQ(lines[2], "#C from elsewhere ");
    EXPECT_EQ(lines[3], "#r 23/36") << "the header's rule applies as in a file";
}

TEST_F(ClipboardTest, PrimaryServesWhenTheClipboardHasNoOwner) {
    if (platform().platform != Platform::Linux) GTEST_SKIP() << "Windows has no PRIMARY selection";
    Session& s = *session;
    // Taking CLIPBOARD with a window that is then destroyed leaves it
    // without an owner.
    Display* d = s.x.display();
    XDestroyWindow(d, take_clipboard(d, s.x.root()));
    XSync(d, False);
    put_on_clipboard(dir, "#P\n**\n**\n", "primary");
    point_at(5, 5);
    press_control(s, XK_v);
    EXPECT_TRUE(shows(picture({"**", "**"}, 5, 5))) << shown();
}

// Ctrl+C offers the chosen box as standard run-length text in the rule of
// the moment, in each text form another program may ask for; what it gives
// pastes back into a second explorer as the same cells.
TEST_F(ClipboardTest, CopiedBoxIsRunLengthTextThatASecondExplorerPastesBack) {
    Session& s = *session;
    const CellSet glider = picture(glider_rows, 10, 10), block = picture({"**", "**"}, 30, 10);
    CellSet all = glider;
    all.insert(block.begin(), block.end());
    for (const Cell& c : all) s.click(1, at(c.first, c.second).first, at(c.first, c.second).second);
    ASSERT_TRUE(shows(all)) << shown();
    // The box around the glider only.
    s.key(XK_b);
    std::string seen;
    ASSERT_TRUE(s.wait_input("Click on first box corner   or  hit Escape to abort", &seen)) << seen;
    s.click(1, at(9, 9).first, at(9, 9).second);
    ASSERT_TRUE(s.wait_input("Click on second box corner   or  hit Escape to abort", &seen)) << seen;
    s.click(1, at(13, 13).first, at(13, 13).second);
    s.point(400, 300);
    press_control(s, XK_c);
    EXPECT_TRUE(s.wait_input("Copied to the clipboard: x = 3, y = 3, rule = B3/S23", &seen)) << seen;

    const std::string want = "x = 3, y = 3, rule = B3/S23\nbo$2bo$3o!\n";
    std::string text;
    EXPECT_TRUE(poll_until([&] { return (text = clipboard_as("UTF8_STRING")) == want; }, timeout(5000)))
        << text;
    EXPECT_EQ(clipboard_as("STRING"), want);
    EXPECT_EQ(clipboard_as("TEXT"), want);
    std::string targets = clipboard_as("TARGETS");
    for (const char* target : {"TARGETS", "UTF8_STRING", "STRING", "TEXT"})
        EXPECT_NE(targets.find(target), std::string::npos) << target << " not in " << targets;

    // The whole universe when no box is chosen (the same cell clicked twice
    // chooses none), here in another rule.
    s.key(XK_d);
    ASSERT_TRUE(s.wait_input("Click on first box corner   or  hit Escape to abort", &seen)) << seen;
    s.click(1, at(60, 30).first, at(60, 30).second);
    ASSERT_TRUE(s.wait_input("Click on second box corner   or  hit Escape to abort", &seen)) << seen;
    s.click(1, at(60, 30).first, at(60, 30).second);
    s.point(400, 300);
    s.key(XK_R);
    ASSERT_TRUE(s.wait_input("Rules:   23/3   New Rules:  ", &seen)) << seen;
    s.answer("34/34");
    press_control(s, XK_c);
    EXPECT_TRUE(poll_until([&] { return (text = clipboard_as("UTF8_STRING")).find("rule = B34/S34") != std::string::npos; },
                           timeout(5000)))
        << text;
    EXPECT_EQ(lines_of(text).front(), "x = 22, y = 3, rule = B34/S34");
    EXPECT_EQ(cells_of_run_length(text), shift(all, -10, -10));

    // A second explorer pastes the text back: the first is gone (its
    // unsaved cells given up), xclip keeps the text.
    s.key(XK_Q);
    s.answer("yes");
    EXPECT_TRUE(s.wait_exit().has_value());
    session.reset();
    put_on_clipboard(dir, text);
    start({"=800x400"});
    zoom(1, 3);
    point_at(10, 10);
    press_control(*session, XK_v);
    EXPECT_TRUE(shows(all)) << shown();
}

// Text that holds no pattern, or no cell, is named and changes nothing: the
// floating pattern stays afloat, the rule and the name stay.
TEST_F(ClipboardTest, TextWithoutAPatternChangesNothing) {
    Session& s = *session;
    dir.write("glider.life", "#N glider\n#P\n.*.\n..*\n***\n");
    point_at(10, 10);
    s.key(XK_l);
    std::string seen;
    ASSERT_TRUE(s.wait_input("Load from:./patterns/", &seen)) << seen;
    s.backspace(int(std::string("./patterns/").size()));
    s.answer("glider");
    const CellSet glider = picture(glider_rows, 10, 10);
    ASSERT_TRUE(shows(glider)) << shown();
    struct NoPattern {
        const char* what;
        const char* text;
    } cases[] = {
        {"prose", "Hello, world!\nThis is no pattern.\n"},
        {"a rule and a name but no cell", "#N nothing\n#r 34/34\n"},
        {"blank lines", "\n  \n"},
    };
    for (const NoPattern& c : cases) {
        SCOPED_TRACE(c.what);
        put_on_clipboard(dir, c.text);
        point_at(40, 30);
        press_control(s, XK_v);
        EXPECT_TRUE(s.wait_input("Can't load the clipboard: it holds no pattern", &seen)) << seen;
        EXPECT_TRUE(shows(glider)) << shown();
    }
    // Still floating: U drops it.
    s.key(XK_U);
    EXPECT_TRUE(shows({})) << shown();
    s.key(XK_R);
    EXPECT_TRUE(s.wait_input("Rules:   23/3   New Rules:  ", &seen)) << "the rule changed: " << seen;
    s.key(XK_Escape);
    s.key(XK_N);
    EXPECT_TRUE(s.wait_input("Old Name:  glider, New Name: ", &seen)) << "the name changed: " << seen;
}

// Several megabytes come from xclip in pieces (the INCR protocol); the
// pattern after them arrives whole.
TEST_F(ClipboardTest, LargeTextArrivesInPieces) {
    Session& s = *session;
    std::string text = "#C " + std::string(8 << 20, 'a') + "\nx = 3, y = 3\nbo$2bo$3o!\n";
    put_on_clipboard(dir, text);
    point_at(30, 20);
    press_control(s, XK_v);
    EXPECT_TRUE(session->wait_cells(3, 0, 0, columns, rows, picture(glider_rows, 30, 20), 30000)) << shown();
}

// An owner that never answers is given up after a moment, with a message;
// the explorer goes on.
TEST_F(ClipboardTest, OwnerThatNeverAnswersTimesOut) {
    if (platform().platform != Platform::Linux) GTEST_SKIP() << "Wine's clipboard asks the owner itself";
    Session& s = *session;
    Display* d = s.x.display();
    Window silent = take_clipboard(d, s.x.root());
    point_at(5, 5);
    press_control(s, XK_v);
    std::string seen;
    EXPECT_TRUE(s.wait_input("Can't load the clipboard: its owner did not answer", &seen, 6000)) << seen;
    s.click(1, at(5, 5).first, at(5, 5).second);
    EXPECT_TRUE(shows({{5, 5}})) << shown();
    XDestroyWindow(d, silent);
    XSync(d, False);
}

} // namespace
} // namespace e2e
