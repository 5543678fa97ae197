#include "frontend/unsaved_work.h"

#include <cstdint>
#include <cstdio>

#include "engine/rules.h"
#include "engine/universe.h"
#include "frontend/input_line.h"
#include "frontend/screen.h"
#include "patternfiles/load_script.h"

namespace {

uint64_t saved_universe;  // the fingerprint of the universe last saved
bool universe_ever_saved = false;
uint64_t saved_script = 0;  // the script revision last saved

uint64_t mixed(uint64_t v) {
    v ^= v >> 30;
    v *= 0xBF58476D1CE4E5B9ull;
    v ^= v >> 27;
    v *= 0x94D049BB133111EBull;
    return v ^ (v >> 31);
}

// A summary of the live cells and the rule. The boxes are summed, so the
// order of the live-box list does not matter; a change that keeps it is
// as unlikely as a 64-bit collision.
uint64_t universe_fingerprint() {
    uint64_t sum = mixed((uint64_t{survival_mask} << 16) | birth_mask);
    for_each_box([&sum](Box box) {
        if (box_idle_generations(box) != 0) return;
        uint64_t cells = box_cells(box);
        if (cells == 0) return;
        sum += mixed(mixed(cells) ^ ((uint64_t{box_x(box)} << 32) | box_y(box)));
    });
    return sum;
}

bool holds_cells() {
    bool any = false;
    for_each_box([&any](Box box) { any = any || (box_idle_generations(box) == 0 && box_cells(box) != 0); });
    return any;
}

}  // namespace

void init_unsaved_work() {
    universe_ever_saved = false;
    saved_script = script_revision();
}

void mark_universe_saved() {
    saved_universe = universe_fingerprint();
    universe_ever_saved = true;
}

void mark_script_saved() { saved_script = script_revision(); }

bool universe_unsaved() {
    if (!holds_cells()) return false;
    return !universe_ever_saved || universe_fingerprint() != saved_universe;
}

bool script_unsaved() { return script_length() > 0 && script_revision() != saved_script; }

bool may_lose_unsaved_work(const char* action) {
    bool universe_lost = universe_unsaved(), script_lost = script_unsaved();
    if (!universe_lost && !script_lost) return true;
    const char* what = universe_lost && script_lost ? "Universe and load script"
                       : universe_lost              ? "Universe"
                                                    : "Load script";
    char question[message_size];
    snprintf(question, sizeof question, "%s not saved. %s? (yes/no) ", what, action);
    const char* answer = prompt_line(question);
    return answer && (answer[0] == 'y' || answer[0] == 'Y');
}
