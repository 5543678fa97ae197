// The peak resident size of a benchmark's process, case by case (Linux:
// /proc/self; elsewhere 0).
#pragma once

#include <malloc.h>

#include <cstdio>

// The peak resident size of the process since the last restart_peak_rss,
// from the kernel's VmHWM; 0 where the system does not tell.
inline double peak_rss_mb() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return 0;
    char line[256];
    double kib = 0;
    while (std::fgets(line, sizeof line, status) != nullptr)
        if (std::sscanf(line, "VmHWM: %lf kB", &kib) == 1) break;
    std::fclose(status);
    return kib / 1024;
}

// Gives the memory of earlier cases back to the system and starts the peak
// from the present size (writing 5 to clear_refs resets VmHWM).
inline void restart_peak_rss() {
    malloc_trim(0);
    if (std::FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
}
