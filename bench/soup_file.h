// The random soups of the engine benchmark as pattern files, so that
// tamso-batch and the explorer can run the very workload the benchmark runs.
//
// The cells are written by the program's own writer (run-length) into a
// block of the file, and the file's main part includes that block at the
// soup's offset from the centre: a load with its reference cell on the
// world centre (tamso-batch; the explorer's command line, whose start view
// has its top-left cell there) puts every cell where place_engine_soup
// puts it.
#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/universe.h"
#include "engine_soups.h"
#include "patternfiles/writer.h"

// The smallest x and y of the live cells of the universe, from the world
// centre.
inline void soup_top_left(int32_t* x, int32_t* y) {
    *x = INT32_MAX;
    *y = INT32_MAX;
    for_each_box([x, y](Box box) {
        for (uint64_t cells = box_cells(box); cells != 0; cells &= cells - 1) {
            const int bit = __builtin_ctzll(cells);
            const int32_t cx = static_cast<int32_t>(box_x(box) + (bit & 7) - world_centre);
            const int32_t cy = static_cast<int32_t>(box_y(box) + (bit >> 3) - world_centre);
            if (cx < *x) *x = cx;
            if (cy < *y) *y = cy;
        }
    });
}

// Places the soup of `side` in the universe (cleared first) and writes it to
// `path`; false with errno set when the file could not be written.
inline bool write_soup_file(const char* path, uint32_t side) {
    init_universe();
    place_engine_soup(side);
    int32_t x, y;
    soup_top_left(&x, &y);
    std::FILE* file = std::fopen(path, "w");
    if (file == nullptr) return false;
    std::fprintf(file, "#C The engine benchmark's %ux%u soup, where it places it.\n", side, side);
    std::fprintf(file, "#I :soup %d %d 0 1 0\n", static_cast<int>(x), static_cast<int>(y));
    std::fputs("#B soup\n", file);
    bool written = save_pattern(file, 'M', 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu);
    written = std::fputs("#E\n", file) >= 0 && written;
    return std::fclose(file) == 0 && written;
}
