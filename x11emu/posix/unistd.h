// MinGW's unistd.h, with the user and host of the emulation layer.
#pragma once

#include_next <unistd.h>
#include <stddef.h>

#ifndef WINSHIM_UID_T_DEFINED
#define WINSHIM_UID_T_DEFINED
typedef int uid_t;
typedef int gid_t;
#endif

#ifdef __cplusplus
extern "C" {
#endif
uid_t winshim_getuid(void);
int winshim_gethostname(char* name, size_t len);
#ifdef __cplusplus
}
#endif

#define getuid winshim_getuid
#define gethostname winshim_gethostname
