// select() as the core uses it: a timed wait with no descriptors. The
// descriptor sets are accepted and never examined.
#pragma once

#include <sys/time.h>

#if !defined(_WINSOCKAPI_) && !defined(_WINSOCK2API_)
#ifndef FD_SETSIZE
#define FD_SETSIZE 64
#endif
typedef struct fd_set {
    unsigned int fd_count;
    unsigned long long fd_array[FD_SETSIZE];
} fd_set;
#define FD_ZERO(set) ((set)->fd_count = 0)
#define FD_SET(fd, set) \
    ((set)->fd_count < FD_SETSIZE ? (void)((set)->fd_array[(set)->fd_count++] = (fd)) : (void)0)
#endif

#ifdef __cplusplus
extern "C" {
#endif
int winshim_select(int nfds, fd_set* readfds, fd_set* writefds, fd_set* exceptfds,
                   struct timeval* timeout);
#ifdef __cplusplus
}
#endif

#define select winshim_select
