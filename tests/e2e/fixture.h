// What every end-to-end test shares: its own working folder, the one X
// connection of the suite, and the explorer started in that folder.
#pragma once

// GoogleTest first: Xlib's macros (None, Bool, Status) would break it.
#include <gtest/gtest.h>

#include "driver.h"
#include "platform.h"

#include <X11/keysym.h>

#include <memory>
#include <string>
#include <vector>

namespace e2e {

XDriver& xdriver();

class ExplorerTest : public ::testing::Test {
  protected:
    TempDir dir;
    std::unique_ptr<Session> session;

    Session& start(const std::vector<std::string>& args = {}) {
        session = std::make_unique<Session>(xdriver(), dir, args);
        return *session;
    }
    void TearDown() override { session.reset(); }

    // Zooms with the pointer on the life window's top-left pixel, which keeps
    // the view's origin, from scale `from` to scale `to`.
    void zoom(int from, int to) {
        Session& s = *session;
        s.point(0, 0);
        for (int k = from; k != to; k += to > from ? 1 : -1)
            s.key(to > from ? XK_plus : XK_minus);
        std::string seen;
        EXPECT_TRUE(s.wait_coord("(0,0) S=" + std::to_string(to), &seen)) << seen;
        s.sync();
    }
};

// The explorer in an 800 x 400 window zoomed to scale 3, whose life window
// shows 99 x 46 whole cells.
class ScaleThreeTest : public ExplorerTest {
  protected:
    static constexpr int columns = 99, rows = 46;

    Session& start_at_scale_3() {
        Session& s = start({"=800x400"});
        zoom(1, 3);
        return s;
    }
    bool shows(const CellSet& want) { return session->wait_cells(3, 0, 0, columns, rows, want); }
    std::string shown() { return show(session->cells(3, 0, 0, columns, rows)); }
};

// A white window of the suite's own over the screen's top-left w x h
// pixels, mapped above everything; XDestroyWindow uncovers what it hid.
Window map_cover(Session& s, unsigned w, unsigned h);

// A cell's centre pixel at scale 3, from the life window's top-left cell.
inline std::pair<int, int> at(int column, int row) { return {column * 8 + 3, row * 8 + 3}; }

// l with the pointer on the cell (column, row) at scale 3: the prompt offers
// `offered` (the folder of the name typed last, at first the pattern folder),
// which is erased and replaced by `name`.
void load_at(Session& s, const std::string& name, int column, int row, const std::string& offered);

// C when unsaved work would be lost: the question names `what` ("Universe",
// "Load script", "Universe and load script") and is answered yes.
void clear_unsaved(Session& s, const std::string& what);

// Whether, inside `region` of the life window, exactly the pixels of
// `squares` are lit (all rectangles in life-window positions).
bool lit_exactly(Session& s, const Rect& region, const std::vector<Rect>& squares);
// Polls lit_exactly.
bool wait_lit_exactly(Session& s, const Rect& region, const std::vector<Rect>& squares, int ms = 10000);
// The square a live cell at column c, row r (from the life window's top-left
// cell) occupies at scale s ≥ 0: side 2 at scale 1, 2^s − 1 from scale 2 on.
Rect cell_square(int scale, int c, int r);

// A path of the test's folders as the program names it: on Windows under
// Wine the root is drive Z: and "\" separates the folders.
std::string program_path(const std::string& path);

// The cells turned a quarter turn clockwise about the cell (ax, ay).
CellSet rotated(const CellSet& cells, int ax, int ay);

// The cells of a picture: '*' or 'o' live, anything else dead; row 0 first.
CellSet picture(const std::vector<std::string>& rows, int dx = 0, int dy = 0);

} // namespace e2e
