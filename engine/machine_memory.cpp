#include "engine/machine_memory.h"

#include <unistd.h>

uint64_t physical_memory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGESIZE);
    return pages > 0 && page_size > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size) : 0;
}

uint64_t box_budget() {
    const uint64_t bytes = physical_memory();
    return (bytes != 0 ? bytes : uint64_t{4} << 30) / 4 / box_cost_bytes;
}
