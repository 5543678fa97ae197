// A few well-known patterns as pictures, for the engine's tests and
// benchmarks.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace known_patterns {

using Offsets = std::vector<std::pair<int, int>>;

// Cells of a picture, 'O' live, measured from its top-left corner.
inline Offsets picture(const std::vector<const char*>& rows) {
    Offsets cells;
    for (size_t y = 0; y < rows.size(); y++)
        for (size_t x = 0; rows[y][x] != '\0'; x++)
            if (rows[y][x] == 'O') cells.emplace_back(static_cast<int>(x), static_cast<int>(y));
    return cells;
}

inline const Offsets r_pentomino = picture({
    ".OO",
    "OO.",
    ".O.",
});

inline const Offsets acorn = picture({
    ".O.....",
    "...O...",
    "OO..OOO",
});

inline const Offsets gosper_gun = picture({
    "........................O...........",
    "......................O.O...........",
    "............OO......OO............OO",
    "...........O...O....OO............OO",
    "OO........O.....O...OO..............",
    "OO........O...O.OO....O.O...........",
    "..........O.....O.......O...........",
    "...........O...O....................",
    "............OO......................",
});

}  // namespace known_patterns
