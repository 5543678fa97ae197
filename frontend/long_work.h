// Work that can take long — a load with its inclusions, the floating
// pattern run on its own, a timed run — asks here whether the user typed X,
// and shows its progress here; it never reads the keyboard itself. The
// front end sets the poll at start-up.
#pragma once

#include <cstdint>

// True when the user has typed X since the last call; looks at no more
// than one pending key press. Set by the front end; while it is null
// nothing halts long work.
extern bool (*halt_poll)();

// halt_poll's answer, or false when there is none.
bool halt_typed();

// True when the user has typed Escape or X since the last call; meanwhile
// the windows are repainted where they were exposed and other keys are
// dropped. Set by the front end; while it is null nothing stops.
extern bool (*stop_poll)();

// stop_poll's answer, or false when there is none.
bool stop_typed();

// Which count of steps left the progress message of a step shows: the
// steps left before the step is made, or after it.
enum class StepsShown { BeforeStep, AfterStep };

// Up to `steps` generations of the active set of boxes. Before each one,
// when the steps left (counted as `shown` says) are a multiple of 100,
// "Generating: N steps left (type X to halt)" goes to the input window;
// after each one halt_typed is asked. False when X halted the run (after
// the last step too), else true.
bool advance_with_progress(uint32_t steps, StepsShown shown);

// The front end's poll: a pending key press that types "X".
bool halt_key_pressed();
