#include "fixture.h"

namespace e2e {

// Constructed on the first call and shared by later ones.
XDriver& xdriver() {
    static XDriver driver;
    return driver;
}

Window map_cover(Session& s, unsigned w, unsigned h) {
    Display* d = s.x.display();
    Window cover = XCreateSimpleWindow(d, s.x.root(), 0, 0, w, h, 0, 0, 0xFFFFFF);
    XSetWindowAttributes attributes;
    attributes.override_redirect = True;
    XChangeWindowAttributes(d, cover, CWOverrideRedirect, &attributes);
    XMapRaised(d, cover);
    XSync(d, False);
    return cover;
}

void load_at(Session& s, const std::string& name, int column, int row, const std::string& offered) {
    s.point(at(column, row).first, at(column, row).second);
    s.key(XK_l);
    std::string seen;
    ASSERT_TRUE(s.wait_input("Load from:" + offered, &seen)) << seen;
    s.backspace(int(offered.size()));
    s.answer(name);
}

void clear_unsaved(Session& s, const std::string& what) {
    s.key(XK_C);
    std::string seen;
    EXPECT_TRUE(s.wait_input(what + " not saved. Clear? (yes/no)", &seen)) << seen;
    s.answer("yes");
}

CellSet rotated(const CellSet& cells, int ax, int ay) {
    CellSet out;
    for (const Cell& c : cells)
        out.insert({ax - (c.second - ay), ay + (c.first - ax)});
    return out;
}

CellSet picture(const std::vector<std::string>& rows, int dx, int dy) {
    CellSet cells;
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            if (rows[r][c] == '*' || rows[r][c] == 'o')
                cells.insert({int(c) + dx, int(r) + dy});
    return cells;
}

bool lit_exactly(Session& s, const Rect& region, const std::vector<Rect>& squares) {
    Rect r{s.life.x + region.x, s.life.y + region.y, region.w, region.h};
    Image img = s.x.grab(r);
    for (int y = region.y; y < region.y + region.h; ++y)
        for (int x = region.x; x < region.x + region.w; ++x) {
            // Pixels where the region overhangs the window are skipped, not counted as dark.
            if (x < 0 || y < 0 || x >= s.life.w || y >= s.life.h)
                continue;
            bool inside = false;
            for (const Rect& q : squares)
                inside = inside || (x >= q.x && x < q.x + q.w && y >= q.y && y < q.y + q.h);
            if (img.lit(s.life.x + x, s.life.y + y) != inside)
                return false;
        }
    return true;
}

bool wait_lit_exactly(Session& s, const Rect& region, const std::vector<Rect>& squares, int ms) {
    return poll_until([&] { return lit_exactly(s, region, squares); }, timeout(ms));
}

Rect cell_square(int scale, int c, int r) {
    // From scale 2 on, a one-pixel gap separates neighbours: at scale 3, column 2 covers 16 to 22
    // and leaves 23 dark. At scales 0 and 1 they touch.
    int side = scale == 1 ? 2 : scale == 0 ? 1 : (1 << scale) - 1;
    return Rect{c << scale, r << scale, side, side};
}

} // namespace e2e

namespace e2e {

std::string program_path(const std::string& path) {
    if (!platform().windows_paths) return path;
    std::string shown = "Z:" + path;
    for (char& c : shown)
        if (c == '/') c = '\\';
    return shown;
}

} // namespace e2e
