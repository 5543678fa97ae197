#include "frontend/long_work.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>

#include "engine/generation.h"
#include "frontend/input_line.h"
#include "frontend/screen.h"

bool (*halt_poll)();

bool halt_typed() { return halt_poll && halt_poll(); }

bool (*stop_poll)();

bool stop_typed() { return stop_poll && stop_poll(); }

bool advance_with_progress(uint32_t steps, StepsShown shown) {
    for (uint32_t done = 0; done < steps;) {
        uint32_t left = steps - done - (shown == StepsShown::AfterStep ? 1 : 0);
        if (left % 100 == 0) {
            char text[message_size];
            std::snprintf(text, sizeof text, "Generating: %lu steps left (type X to halt)",
                          static_cast<unsigned long>(left));
            show_progress(text);
        }
        next_generation();
        ++done;
        if (halt_typed()) return false;
    }
    return true;
}

bool halt_key_pressed() {
    XEvent key;
    if (!XCheckMaskEvent(display, KeyPressMask, &key)) return false;
    char text[16] = {0};
    KeySym symbol;
    int n = XLookupString(&key.xkey, text, sizeof text - 1, &symbol, nullptr);
    return n > 0 && text[0] == 'X';
}
