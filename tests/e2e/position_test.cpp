// The position display: the coordinate window shows the cell under the
// pointer and the scale, and is written again whenever either changes, when
// it comes back into view, and when the numbers are too wide for it.
#include "fixture.h"

namespace e2e {
namespace {

TEST_F(ExplorerTest, PositionDisplayFollowsZoomsThatKeepTheCell) {
    Session& s = start({"=800x600"});
    // On pixel 396 the cell stays 198 through every zoom, though at scale 3
    // the pixel lies inside the cell, not on its edge.
    s.point(396, 296);
    std::string seen;
    ASSERT_TRUE(s.wait_coord("(198,148) S=1", &seen)) << seen;
    const std::pair<KeySym, const char*> steps[] = {
        {XK_plus, "(198,148) S=2"}, {XK_plus, "(198,148) S=3"}, {XK_minus, "(198,148) S=2"}};
    for (const auto& [key, want] : steps) {
        s.key(key);
        EXPECT_TRUE(s.wait_coord(want, &seen)) << "want " << want << ", shown " << seen;
    }
}

TEST_F(ExplorerTest, PositionDisplayIsWrittenAgainWhenItComesBackIntoView) {
    Session& s = start({"=800x600"});
    s.point(400, 300);
    std::string seen;
    ASSERT_TRUE(s.wait_coord("(200,150) S=1", &seen)) << seen;

    // Off, one cell to the left, on again: the numbers it last wrote were
    // one more than the cell now shown.
    // (The display cannot be synchronised with while it is off; the events
    // are handled in the order they are sent.)
    s.key(XK_p);
    s.point(398, 300);
    s.key(XK_p);
    EXPECT_TRUE(s.wait_coord("(199,150) S=1", &seen)) << "after p, a move and p: " << seen;

    // Covered by another window and uncovered again.
    Display* dpy = s.x.display();
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(dpy, DefaultScreen(dpy));
    Window cover = XCreateWindow(dpy, s.x.root(), s.coord.x - 10, s.coord.y - 10,
                                 unsigned(s.coord.w + 20), unsigned(s.coord.h + 20), 0,
                                 CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(dpy, cover);
    XSync(dpy, False);
    EXPECT_TRUE(s.wait_coord("", &seen)) << "the cover did not hide the display: " << seen;
    XDestroyWindow(dpy, cover);
    XSync(dpy, False);
    EXPECT_TRUE(s.wait_coord("(199,150) S=1", &seen)) << "after being covered: " << seen;
}

TEST_F(ExplorerTest, PositionDisplayCutsWideCoordinatesAndKeepsTheScale) {
    Session& s = start({"=800x600"});
    s.point(400, 300);
    s.key(XK_J);
    std::string seen;
    ASSERT_TRUE(s.wait_input("Jump to x,y : ", &seen)) << seen;
    s.answer("123456,-7890123");
    // "(123456,-7890123) S=1" is two characters too many for the window.
    EXPECT_TRUE(s.wait_coord("(123456,-7890.. S=1", &seen)) << seen;
    s.key(XK_plus);
    EXPECT_TRUE(s.wait_coord("(123456,-7890.. S=2", &seen)) << seen;
}

} // namespace
} // namespace e2e
