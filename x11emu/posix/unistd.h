// MinGW's unistd.h, with the user, the host and the program's own path of
// the emulation layer.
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
// Only the machine's memory: _SC_PHYS_PAGES pages of _SC_PAGESIZE bytes.
long winshim_sysconf(int name);
int winshim_gethostname(char* name, size_t len);
// Only "/proc/self/exe" is a link: the program's own path.
ssize_t winshim_readlink(const char* path, char* buf, size_t size);
#ifdef __cplusplus
}
#endif

#ifndef _SC_PAGESIZE
#define _SC_PAGESIZE 30
#endif
#ifndef _SC_PHYS_PAGES
#define _SC_PHYS_PAGES 85
#endif

#define getuid winshim_getuid
#define sysconf winshim_sysconf
#define gethostname winshim_gethostname
#define readlink winshim_readlink
