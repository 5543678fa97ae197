// The load script: every incorporated load (file, place, orientation and
// generation), written on request as a file of inclusion lines that loads
// the whole construction back.
#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/universe.h"

// One incorporated load (about 288 bytes).
struct LoadScriptEntry {
    int32_t loadtime;  // universe generation at which the pattern was at its generation 0
    char name[256];    // the top-level load's name, at most 255 characters
    PlacementTransform placement;  // the pattern's placement when incorporated
    LoadScriptEntry* next;
};

// The entries in order of incorporation: a circular list through `next`
// whose sentinel is `head`; `last` is the newest entry, or &head when empty.
struct LoadScript {
    LoadScriptEntry head;
    LoadScriptEntry* last;
};

extern LoadScript load_script;

// Links a new entry after the last one; the name is cut to 255 characters.
void append_script_entry(const char* name, int32_t loadtime, const PlacementTransform& placement);

// Releases every entry.
void discard_load_script();

// Number of entries.
int script_length();

// Changes with every entry added and every discard of a non-empty script.
uint64_t script_revision();

// The inclusion line's rotate (0 ... 3) and flip (1 or -1) that rebuild a
// placement matrix: the inverse of the reader's inclusion transform.
struct Rotation {
    int32_t rotate;
    int32_t flip;
};
Rotation matrix_to_rotation(int32_t xx, int32_t xy, int32_t yx, int32_t yy);

// Writes one "#I" line per entry, anchors relative to (rx, ry) and delays
// relative to the earliest load time (or the universe generation when that
// is earlier). False when a write failed (errno tells why).
bool write_load_script(FILE* file, WorldCoord rx, WorldCoord ry);

// The script saved as the file `name`, replacing it only when the whole
// script was written. False when it could not be, with the reason in errno.
bool save_load_script_to(const char* name, WorldCoord rx, WorldCoord ry);

