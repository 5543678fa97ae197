// Times the explorer's own benchmark command, @, from outside, as a user
// would run it:
//   at_command_timer PATTERN GENERATIONS RUNS
// starts the explorer (the end-to-end suite's TAMSO_PROGRAM, by default this
// build's tamso) with PATTERN on its command line, incorporates it with I,
// types @ and GENERATIONS, reads the " Time: ... sec" the explorer shows and
// prints "seconds=S" for each of RUNS fresh starts. It needs an X server
// with XTest and the 8x13 fonts (scripts/with-xvfb.sh) and reads the text
// exactly, so only the X11 build can be timed this way.
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "driver.h"

namespace {

// The seconds of one @ run, or a negative number when the explorer never
// showed them.
double time_one_run(e2e::XDriver& x, const std::string& pattern, const std::string& generations) {
    e2e::TempDir dir;
    e2e::Session s(x, dir, {"-geometry", "640x480+0+0", pattern});
    s.point(100, 100);
    s.key(XK_I);
    s.key(XK_at);
    std::string seen;
    if (!s.wait_input("Number of generations:", &seen, 60000)) {
        std::fprintf(stderr, "at_command_timer: no prompt for the count (saw \"%s\")\n", seen.c_str());
        return -1;
    }
    s.answer(generations);
    double seconds = -1;
    // However long the run takes: the result stays until Return.
    e2e::poll_until(
        [&] {
            seen = s.input_text();
            return std::sscanf(seen.c_str(), " Time: %lf sec", &seconds) == 1 &&
                   seen.find(" sec") != std::string::npos;
        },
        std::chrono::minutes(10));
    if (seconds < 0) std::fprintf(stderr, "at_command_timer: no time shown (saw \"%s\")\n", seen.c_str());
    return seconds;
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
            const double seconds = time_one_run(x, argv[1], argv[2]);
            if (seconds < 0) return 1;
            std::printf("seconds=%.6f\n", seconds);
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "at_command_timer: %s\n", e.what());
        return 1;
    }
    return 0;
}
