// The System V IPC names MinGW lacks, for sys/shm.h.
#pragma once

#ifndef WINSHIM_KEY_T_DEFINED
#define WINSHIM_KEY_T_DEFINED
typedef int key_t;
#endif

#define IPC_PRIVATE ((key_t)0)
#define IPC_CREAT 01000
#define IPC_RMID 0
