// Writes a random soup of the engine benchmark to a pattern file:
//   engine_soup_file SIDE FILE
// e.g. "engine_soup_file 1024 soup1024.rle" for the soup of the soup1024
// case, which "tamso-batch -b -g 1000 soup1024.rle" then runs as the
// benchmark does.
#include <X11/Xlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/startup.h"
#include "patternfiles/reader.h"
#include "soup_file.h"

int main(int argc, char** argv) {
    char* end = nullptr;
    const unsigned long side = argc == 3 ? std::strtoul(argv[1], &end, 10) : 0;
    if (argc != 3 || *end != '\0' || side == 0 || side > 65536) {
        std::fprintf(stderr, "usage: engine_soup_file SIDE FILE (SIDE 1 to 65536)\n");
        return 2;
    }
    // The writer's header and messages as the batch runner has them.
    display = XOpenDisplay(nullptr);
    set_start_values(default_pattern_directory);
    if (!write_soup_file(argv[2], static_cast<uint32_t>(side))) {
        std::fprintf(stderr, "engine_soup_file: %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    return 0;
}
