#include "patternfiles/load_script.h"

#include <cstdio>

#include "patternfiles/file_replace.h"

// An empty list has head.next and last both pointing at head. Appending therefore needs no special
// case: writing last->next sets head.next for the first entry.
LoadScript load_script = {{0, "", {0, 0, 0, 0, 0, 0}, &load_script.head}, &load_script.head};

namespace {

// Counts every change of the script, so that a saved state can be told
// from a later one.
uint64_t revision = 0;

// Quarter turns r = 0 ... 3 as (cosine, sine).
constexpr int32_t turn_cos[4] = {1, 0, -1, 0};
constexpr int32_t turn_sin[4] = {0, 1, 0, -1};

// A name the reader would not take as one word is written in double quotes.
bool needs_quotes(const char* name) {
    if (name[0] == '"' || name[0] == '\0') return true;
    for (const char* c = name; *c; c++)
        if (*c == ' ' || *c == '\t' || *c == '\v' || *c == '\f' || *c == '\r' || *c == '\n') return true;
    return false;
}

}  // namespace

void append_script_entry(const char* name, int32_t loadtime, const PlacementTransform& placement) {
    LoadScriptEntry* entry = new LoadScriptEntry;
    entry->loadtime = loadtime;
    snprintf(entry->name, sizeof entry->name, "%s", name);
    entry->placement = placement;
    entry->next = &load_script.head;
    load_script.last->next = entry;
    load_script.last = entry;
    ++revision;
}

void discard_load_script() {
    LoadScriptEntry* entry = load_script.head.next;
    if (entry != &load_script.head) ++revision;
    while (entry != &load_script.head) {
        LoadScriptEntry* next = entry->next;
        delete entry;
        entry = next;
    }
    load_script.head.next = &load_script.head;
    load_script.last = &load_script.head;
}

uint64_t script_revision() { return revision; }

int script_length() {
    int n = 0;
    for (const LoadScriptEntry* e = load_script.head.next; e != &load_script.head; e = e->next) n++;
    return n;
}

Rotation matrix_to_rotation(int32_t xx, int32_t xy, int32_t yx, int32_t yy) {
    for (int32_t r = 0; r < 4; r++) {
        int32_t c = turn_cos[r], s = turn_sin[r];
        // The first column (c, s) fixes the turn and the second tells the flip: (s, -c) when
        // flipped, (-s, c) when not. For xx = 0, xy = 1, yx = 1, yy = 0 the result is r = 1 with
        // flip -1.
        if (xx == c && yx == s) return {r, (xy == s && yy == -c) ? -1 : 1};
    }
    // Unreachable for the eight quarter-turn matrices every placement holds.
    return {0, 1};
}

bool write_load_script(FILE* file, WorldCoord rx, WorldCoord ry) {
    int32_t t0 = static_cast<int32_t>(universe.generation);
    for (const LoadScriptEntry* e = load_script.head.next; e != &load_script.head; e = e->next)
        if (e->loadtime < t0) t0 = e->loadtime;

    for (const LoadScriptEntry* e = load_script.head.next; e != &load_script.head; e = e->next) {
        const PlacementTransform& p = e->placement;
        Rotation rotation = matrix_to_rotation(p.xx, p.xy, p.yx, p.yy);
        long dx = static_cast<int32_t>(p.anchor_x - rx);
        long dy = static_cast<int32_t>(p.anchor_y - ry);
        long delay = static_cast<int32_t>(static_cast<uint32_t>(e->loadtime) - static_cast<uint32_t>(t0));
        const char* quote = needs_quotes(e->name) ? "\"" : "";
        if (fprintf(file, "#I %s%s%s %ld %ld %d %d %ld\n", quote, e->name, quote, dx, dy, rotation.rotate,
                    rotation.flip, delay) < 0)
            return false;
    }
    return fflush(file) == 0 && !ferror(file);
}

bool save_load_script_to(const char* name, WorldCoord rx, WorldCoord ry) {
    return replace_file(name, [rx, ry](FILE* file) { return write_load_script(file, rx, ry); });
}
