// The engine benchmark's soups written as pattern files: loaded as
// tamso-batch loads them, they are the benchmark's soups cell for cell, in
// the same places.

#include "bench/soup_file.h"
#include "pattern_file_fixture.h"

namespace {

class SoupFileTest : public PatternFileTest {};

TEST_F(SoupFileTest, LoadsBackAsTheBenchmarksSoupInItsPlace) {
    // A side that is no multiple of 8 puts the soup's corner inside a box.
    for (uint32_t side : {64u, 100u}) {
        SCOPED_TRACE(side);
        ASSERT_TRUE(write_soup_file("soup.rle", side));
        const std::vector<Point> soup = universe_cells();
        ASSERT_GT(soup.size(), side * side / 3);

        init_universe();
        load("soup.rle");
        EXPECT_TRUE(incorporate_pattern());
        EXPECT_EQ(universe_cells(), soup);
    }
}

}  // namespace
