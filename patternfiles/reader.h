// The pattern file reader: the queue of file loads that builds the floating
// LoadedPattern and the line syntax of pattern files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/universe.h"
#include "patternfiles/path_names.h"

constexpr int typed_name_size = 100;   // a name typed at a prompt: at most 99
constexpr int comment_slots = 50;      // the last slot is scratch space
constexpr int max_comments = 49;
constexpr int loaded_name_limit = 100; // loading grows pattern_name below this length
constexpr int max_inclusion_depth = 64;
// Inclusions queued by one load at most; a file that includes itself more
// than once would otherwise multiply its requests at every level.
constexpr long max_requests_per_load = 65536;

extern const char* const default_pattern_directory;  // "./patterns/"

// One queued file load (about 300 bytes), on the heap until it is read.
struct LoadRequest {
    uint32_t loadtime;    // generation of the pattern at which the file is read
    char name[name_size]; // file name, optionally ":" and a block name
    int32_t dir_prefix_len;  // leading characters of name that are the includer's directory
    PlacementTransform placement;  // file points to cells of the pattern's space
    int32_t depth;        // inclusion nesting: 0 for a top-level load
    const std::string* text;  // lines read instead of the file's; null for a file
    LoadRequest* next;
};

// The queue used by start-up and load_pattern (one load at a time).
extern LoadRequest* loadqueue;

// The most live cells one load may read (a cell given twice counts twice);
// 0, the start value, for as many as the boxes holding them fit in a
// quarter of physical memory. A load that would pass it stops as X stops
// it, what was read floating, with "Load stopped: NAME would hold more
// than BOUND live cells" (or "... more live cells than fit in memory
// (COUNT read)"), NAME the file then being read.
extern uint64_t load_cell_bound;

// Whether the last load stopped at that bound.
bool load_stopped_at_bound();

// Whether the last load ran out of memory: it then read nothing ("Insufficient
// memory"), the universe as it was.
bool load_ran_out_of_memory();

// The shared pattern text.
extern char pattern_name[name_size];
extern char comments[comment_slots][name_size];
extern int32_t comment_count;

extern char load_prompt_default[typed_name_size];  // offered after "Load from:"
extern char last_load_name[name_size];  // the latest top-level load, less "./patterns/"
extern bool last_load_from_file;        // false after a load of text no file holds

// No name, no comments; `directory` offered after "Load from:".
void init_reader(const char* directory);

// Inserts a request in front of the first one whose loadtime is greater than
// or equal to its own (signed): among equal times the last queued is read
// first. The name is cut to 255 characters.
void queue_load(LoadRequest** queue, uint32_t loadtime, const char* name,
                int32_t dir_prefix_len, const PlacementTransform& placement,
                int32_t depth = 0);

// Frees every request of the queue.
void drop_load_queue(LoadRequest** queue);

// A world cell (8 bytes).
struct CellPosition {
    WorldCoord x;
    WorldCoord y;
};

// Reads `name` as a new floating pattern whose reference cell lands on
// `at`, unturned: one request on the load queue, then process_load_queue.
// The end of load_pattern, and the pattern named on a command line.
// Returns what process_load_queue returns.
const char* load_floating_pattern(const char* name, CellPosition at);

// Counts the floating patterns begun by the two calls above, so that a
// command can tell whether the pattern floating now is the one it loaded.
uint64_t floating_patterns_begun();

// Reads `text` as the lines of a pattern file, as a new floating pattern
// whose reference cell lands on `at`, unturned. Its inclusions name files as
// from the current directory; `name` is what the messages call the text.
// Nothing names it in the load script. Returns what process_load_queue
// returns.
const char* load_floating_text(const std::string& text, const char* name, CellPosition at);

// Builds the LoadedPattern from the queue (which it empties), reading
// inclusions in loadtime order and advancing the pattern where they are
// delayed. Shows the last failure with "Can't load " and returns the short
// name of the file (or block) that failed, or null when every one was read.
const char* process_load_queue(LoadRequest** queue);

// Reads the first request's file (and block) into the current Universe and
// queues its inclusions. 1 when the file (and its block) was found, else 0.
int read_pattern_file(LoadRequest** queue);
