// MinGW's stdio.h, with the process pipe of the emulation layer: a pipe
// from a directory listing command, served from a temporary file.
#pragma once

// Defined first, so that MinGW's header does not map popen onto its own
// _popen.
#define popen winshim_popen
#define pclose winshim_pclose

#include_next <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif
FILE* winshim_popen(const char* command, const char* mode);
int winshim_pclose(FILE* stream);
#ifdef __cplusplus
}
#endif
