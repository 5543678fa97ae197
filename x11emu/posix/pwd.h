// The user database of the emulation layer: one fixed user for every query.
#pragma once

#include <unistd.h>

// The record every query returns.
struct passwd {
    char* pw_name;   // "winuser"
    uid_t pw_uid;    // 1
    gid_t pw_gid;    // 1
    char* pw_dir;    // "" (no home directory)
    char* pw_shell;  // ""
    char* pw_gecos;  // "winuser"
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
