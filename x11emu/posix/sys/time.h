// MinGW's sys/time.h (struct timeval, struct timezone), with the layer's
// gettimeofday: whole seconds from time() and milliseconds from the system
// time.
#pragma once

#include_next <sys/time.h>

#ifdef __cplusplus
extern "C" {
#endif
int winshim_gettimeofday(struct timeval* tv, struct timezone* tz);
#ifdef __cplusplus
}
#endif

#undef gettimeofday
#define gettimeofday winshim_gettimeofday
