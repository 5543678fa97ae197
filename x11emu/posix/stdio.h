// MinGW's stdio.h, with the process pipe of the emulation layer (a pipe from
// a directory listing command, served from a temporary file) and fmemopen,
// which MinGW lacks, served the same way.
#pragma once

// Defined first, so that MinGW's header does not map popen onto its own
// _popen.
#define popen winshim_popen
#define pclose winshim_pclose
#define fmemopen winshim_fmemopen

#include_next <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif
FILE* winshim_popen(const char* command, const char* mode);
int winshim_pclose(FILE* stream);
FILE* winshim_fmemopen(void* buffer, size_t size, const char* mode);
#ifdef __cplusplus
}
#endif
