// MinGW's unistd.h, with the user, the memory, the host, the program's own
// path and the flushing of a file to the disk of the emulation layer.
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
// The owner the run-time library's stat gives every file (0), so that a
// file is the saver's own.
uid_t winshim_geteuid(void);
// The file's written data flushed to the disk (_commit).
int winshim_fsync(int descriptor);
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
#define geteuid winshim_geteuid
#define fsync winshim_fsync
#define gethostname winshim_gethostname
#define readlink winshim_readlink
