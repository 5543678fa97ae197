// What every test of the emulation layer starts from: the window classes
// registered, the display open, the debugger-output lines captured, and an
// empty event queue.
#pragma once

#include <gtest/gtest.h>

#include "emulation.h"

#include <string>
#include <vector>

inline std::vector<std::string> captured_log;

inline void capture_log_line(const char* line) { captured_log.emplace_back(line); }

class LayerTest : public testing::Test {
protected:
    Display* display = nullptr;

    void SetUp() override {
        static bool initialised = false;
        if (!initialised) {
            InitEmulation(GetModuleHandleA(nullptr));
            initialised = true;
        }
        display = XOpenDisplay(nullptr);
        winshim_log_sink = capture_log_line;
        captured_log.clear();
        x11_app.PumpMessages();
        x11_app.queue.clear();
        key_window = nullptr;
    }

    // A frame of the given client size at (x, y), and a child of it.
    Window make_frame(int x, int y, unsigned width, unsigned height, unsigned long background = 0) {
        return XCreateSimpleWindow(display, 0, x, y, width, height, 2, 0, background);
    }
    Window make_child(Window parent, int x, int y, unsigned width, unsigned height,
                      unsigned long background = 0) {
        return XCreateSimpleWindow(display, parent, x, y, width, height, 2, 0, background);
    }

    static X11Wnd* object(Window w) { return window_of(w); }

    static COLORREF pixel(Window w, int x, int y) { return GetPixel(object(w)->memory_dc, x, y) & 0xFFFFFF; }

    static RECT client_of(Window w) {
        RECT rectangle{};
        GetClientRect(object(w)->hwnd, &rectangle);
        return rectangle;
    }
};
