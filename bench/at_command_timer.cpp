// Times the explorer's own benchmark command, @, from outside, as a user
// would run it:
//   at_command_timer PATTERN GENERATIONS RUNS
// starts the explorer (the end-to-end suite's TAMSO_PROGRAM, by default this
// build's tamso) with PATTERN on its command line, incorporates it with I,
// types @ and GENERATIONS, reads the " Time: ... sec" the explorer shows,
// then the bounds of the live cells (command a), and prints
// "seconds=S bbox=X1,Y1,X2,Y2" (as tamso-batch prints bounds) for each of
// RUNS fresh starts. It needs an X server with XTest and the 8x13 fonts
// (scripts/with-xvfb.sh) and reads the text exactly, so only the X11 build
// can be timed this way.
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>

#include "driver.h"

namespace {

struct AtRun {
    double seconds = -1;  // negative when the explorer never showed them
    std::string bounds;
};

// Polls the input window until `scan` accepts its text; the text last read
// is left in `seen`.
bool wait_for_text(e2e::Session& s, const std::function<bool(const char*)>& scan, std::string* seen,
                   std::chrono::milliseconds limit) {
    return e2e::poll_until([&] { return scan((*seen = s.input_text()).c_str()); }, limit);
}

AtRun time_one_run(e2e::XDriver& x, const std::string& pattern, const std::string& generations) {
    AtRun run;
    e2e::TempDir dir;
    e2e::Session s(x, dir, {"-geometry", "800x600+0+0", pattern});
    s.point(100, 100);
    s.key(XK_I);
    s.key(XK_at);
    std::string seen;
    if (!s.wait_input("Number of generations:", &seen, 60000)) {
        std::fprintf(stderr, "at_command_timer: no prompt for the count (saw \"%s\")\n", seen.c_str());
        return run;
    }
    s.answer(generations);
    double seconds = -1;
    // However long the run takes: the result stays until Return.
    const auto time_shown = [&](const char* text) { return std::sscanf(text, " Time: %lf sec", &seconds) == 1; };
    if (!wait_for_text(s, time_shown, &seen, std::chrono::minutes(10))) {
        std::fprintf(stderr, "at_command_timer: no time shown (saw \"%s\")\n", seen.c_str());
        return run;
    }
    run.seconds = seconds;
    s.key(XK_Return);
    s.key(XK_a);
    long x1, x2, y1, y2;
    const auto bounds_shown = [&](const char* text) {
        return std::sscanf(text, " Life is inside %ld <= x <= %ld %ld <= y <= %ld", &x1, &x2, &y1, &y2) == 4;
    };
    run.bounds = wait_for_text(s, bounds_shown, &seen, std::chrono::minutes(1))
                     ? std::to_string(x1) + "," + std::to_string(y1) + "," + std::to_string(x2) + "," +
                           std::to_string(y2)
                     : "none";
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc == 4 ? std::atoi(argv[3]) : 0;
    if (argc != 4 || runs < 1 || std::atol(argv[2]) < 1) {
        std::fprintf(stderr, "usage: at_command_timer PATTERN GENERATIONS RUNS\n");
        return 2;
    }
    try {
        e2e::XDriver x;
        for (int r = 0; r < runs; r++) {
            const AtRun run = time_one_run(x, argv[1], argv[2]);
            if (run.seconds < 0) return 1;
            std::printf("seconds=%.6f bbox=%s\n", run.seconds, run.bounds.c_str());
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "at_command_timer: %s\n", e.what());
        return 1;
    }
    return 0;
}
