// What differs between the explorer on X11 and the same explorer on the
// Windows emulation layer under Wine, as seen from outside. Every test asks
// here instead of testing the platform itself.
#pragma once

#include <string>
#include <vector>

namespace e2e {

enum class Platform { Linux, Windows };

// How far a top-level window's outer edges lie outside the X window that
// shows it, on each side.
struct FrameMargin {
    int left, top, right, bottom;
};

struct PlatformTraits {
    Platform platform;
    // The emulation layer produces Expose only after a resize; the start-up
    // paint and the status line then come only from commands.
    bool has_expose;
    // Text is drawn with the real 8x13 fonts, so it can be read back exactly
    // against glyphs rendered by the driver. Otherwise (TrueType fonts) text
    // is compared loosely: ink in the cells where characters are expected.
    bool exact_text;
    // Pixels between the outer edge of the X window holding the main window
    // and its client area (WS_EX_CLIENTEDGE puts the client 2 px inside).
    int client_inset;
    // Children are real X windows with a 2 px border (X11) or drawn inside
    // the frame without border (emulation layer).
    bool children_are_x_windows;
    // The core's window-manager hints reach the X window (size hints, class,
    // icon name).
    bool has_wm_hints;
    // The start-up checks of the display name can be observed (the emulation
    // layer always sets DISPLAY itself).
    bool checks_display_variable;
    // Pointer motion that arrives while the program is busy is merged into
    // one event at the latest position (the Win32 message queue keeps only
    // one mouse move), so a drag lets each step be handled before the next.
    bool merges_motion;
    // Wine leaves the frame's caption and sizing border to a window manager:
    // the X window is the frame less them (Win32's default metrics). On X11
    // the X window (with its border, or a window manager's frame) is all.
    FrameMargin frame_margin;
    // "\" separates directories as "/" does, file names are matched without
    // regard to letter case, and the "patterns" folder beside the program is
    // a place patterns are loaded from (Windows).
    bool windows_paths;
    // Generous multiplier for every time-out (Wine is slower to start).
    int timeout_factor;
};

const PlatformTraits& platform();

// The X button to press so that the program sees its button `program_button`
// (1, 2 or 3). On Windows the right button arrives as button 2 and the middle
// button as button 3.
unsigned x_button_for(int program_button);

// The program under test as an argument vector (TAMSO_PROGRAM split on
// blanks, or the tamso target of this build).
std::vector<std::string> program_command();

// Folder of the shipped pattern library (the sources' patterns/).
std::string library_directory();

} // namespace e2e
