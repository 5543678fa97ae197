// The user database of the emulation layer: the current user only, whose
// home is the profile folder.
#pragma once

#include <unistd.h>

// The record every query returns.
struct passwd {
    char* pw_name;   // USERNAME (else the logon name, else "winuser")
    uid_t pw_uid;    // 1
    gid_t pw_gid;    // 1
    char* pw_dir;    // USERPROFILE, else HOMEDRIVE HOMEPATH, else HOME, else "."
    char* pw_shell;  // ""
    char* pw_gecos;  // as pw_name
};

#ifdef __cplusplus
extern "C" {
#endif
struct passwd* winshim_getpwuid(uid_t uid);
struct passwd* winshim_getpwnam(const char* name);
#ifdef __cplusplus
}
#endif

#define getpwuid winshim_getpwuid
#define getpwnam winshim_getpwnam
