// MinGW's stdio.h, with the process pipe of the emulation layer (a pipe
// from a directory listing command, served from a temporary file) and a
// rename that replaces an existing file, as POSIX rename does.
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
int winshim_rename(const char* from, const char* to);
#ifdef __cplusplus
}
#endif

// Defined after MinGW's header, whose own declaration of rename stays as it is.
#define rename winshim_rename
