// MinGW's signal.h, with kill for the one use the core makes of it: asking
// with signal 0 whether a process still runs.
#pragma once

#include_next <signal.h>

#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif
// Signal 0 only: 0 while the process runs, else -1 with errno ESRCH.
int winshim_kill(int pid, int signal);
#ifdef __cplusplus
}
#endif

#define kill winshim_kill
