// System V shared memory, which Windows does not have, within the process:
// private segments only (a keyed one fails with ENOSYS), which are what the
// layer's shared-memory images are made of.
#pragma once

#include <stddef.h>
#include <sys/ipc.h>

struct shmid_ds;

#ifdef __cplusplus
extern "C" {
#endif
int winshim_shmget(key_t key, size_t size, int flags);
void* winshim_shmat(int id, const void* address, int flags);
int winshim_shmdt(const void* address);
int winshim_shmctl(int id, int command, struct shmid_ds* buffer);
#ifdef __cplusplus
}
#endif

#define shmget winshim_shmget
#define shmat winshim_shmat
#define shmdt winshim_shmdt
#define shmctl winshim_shmctl
