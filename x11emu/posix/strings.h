// MinGW's strings.h, with bzero.
#pragma once

#include_next <strings.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif
void winshim_bzero(void* s, size_t n);
#ifdef __cplusplus
}
#endif

// Comes after MinGW's header, so declarations in there keep their names.
#define bzero winshim_bzero
