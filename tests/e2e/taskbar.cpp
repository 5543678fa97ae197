// Stands for a desktop's taskbar while the Windows build is tested: sets
// the root window's _NET_WORKAREA (which Wine reads as the work area) to the
// screen less a strip of `height` pixels at the bottom, prints "ready" and
// keeps the property, with its connection, until it is ended. The X server
// would drop the property once its last client left.
//
// Usage: taskbar HEIGHT
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: taskbar HEIGHT\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "taskbar: no display\n");
        return 1;
    }
    long height = std::atol(argv[1]);
    int screen = DefaultScreen(display);
    long area[4] = {0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen) - height};
    XChangeProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_WORKAREA", False),
                    XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(area), 4);
    XSync(display, False);
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) pause();
}
