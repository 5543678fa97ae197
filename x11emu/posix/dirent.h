// Directory enumeration of the emulation layer on the platform's file
// search. Replaces MinGW's dirent.h, whose records differ.
#pragma once

// One entry; the one record is reused by every readdir.
struct dirent {
    unsigned char d_namlen;  // length of d_name
    char d_name[260];        // zero-terminated, at most the platform's path length
};

// An open listing: the platform's search handle and whether it has been
// ended already (readdir ends it at the end of the listing, so that closedir
// releases it exactly once).
typedef struct WinshimDir DIR;

#ifdef __cplusplus
extern "C" {
#endif
DIR* winshim_opendir(const char* dirname);
struct dirent* winshim_readdir(DIR* dir);
int winshim_closedir(DIR* dir);
#ifdef __cplusplus
}
#endif

#define opendir winshim_opendir
#define readdir winshim_readdir
#define closedir winshim_closedir
