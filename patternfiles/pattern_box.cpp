#include "patternfiles/pattern_box.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "frontend/cell_display.h"
#include "patternfiles/file_replace.h"
#include "patternfiles/reader.h"
#include "patternfiles/writer.h"

WorldCoord box_x1;
WorldCoord box_y1;
WorldCoord box_x2;
WorldCoord box_y2;

const char* const box_file_name = ".boxcontents.life";
const char* const box_load_name = ".boxcontents";

void init_pattern_box() { box_x1 = box_y1 = box_x2 = box_y2 = 0; }

bool box_chosen() { return box_x1 != box_x2 || box_y1 != box_y2; }

// x1 + ((x2 - x1 + 1) >> 1), without the overflow of the + 1 for a box
// spanning the whole range.
static WorldCoord half_way(WorldCoord low, WorldCoord high) {
    uint32_t d = high - low;
    // An odd difference rounds up: corners 2 and 5 give d = 3, so 2 + 1 + 1 = 4.
    return low + (d >> 1) + (d & 1);
}

WorldCoord box_centre_x() { return half_way(box_x1, box_x2); }
WorldCoord box_centre_y() { return half_way(box_y1, box_y2); }

void order_box_axis(WorldCoord a, WorldCoord b, WorldCoord* low, WorldCoord* high) {
    bool forward = static_cast<uint32_t>(b - a) <= static_cast<uint32_t>(a - b);
    *low = forward ? a : b;
    *high = forward ? b : a;
}

void set_box_from_clicks(WorldCoord x1, WorldCoord y1, WorldCoord x2, WorldCoord y2) {
    order_box_axis(x1, x2, &box_x1, &box_x2);
    order_box_axis(y1, y2, &box_y1, &box_y2);
}

bool box_needs_wait_message() {
    return static_cast<uint32_t>((box_x2 - box_x1) * (box_y2 - box_y1)) > wait_message_area;
}

void clear_box_cells() {
    // Visiting the boxes instead of every position keeps a huge selection
    // (such as the bounding box of a far-flung pattern) cheap.
    for_each_box([](Box box) {
        for (int j = 0; j < 8; j++)
            for (int i = 0; i < 8; i++)
                if (box_cell_in_rect(box, i, j, box_x1, box_y1, box_x2, box_y2)) box_put_cell(box, i, j, 0);
    });
}

bool write_box_file(const char* name, char format) {
    return replace_file(name, [format](FILE* file) {
        return save_pattern(file, format, box_x1, box_y1, box_x2, box_y2);
    });
}

bool fill_box_at_random() {
    return !box_chosen() || random_fill(box_x1, box_y1, box_x2 - box_x1, box_y2 - box_y1);
}

void box_save_name(const char* reply, char* out) {
    char answer[99];
    int n = 0;
    while (n < 98) {
        unsigned char c = static_cast<unsigned char>(reply[n]);
        if (c < 32 || c >= 128) break;
        answer[n++] = static_cast<char>(c);
    }
    answer[n] = 0;
    snprintf(out, name_size, "%s%s", answer, saved_suffix(answer));
}

