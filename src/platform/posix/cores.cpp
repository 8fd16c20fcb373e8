/*
 * Counts the cores in the calling thread's affinity mask on Linux, and otherwise takes the
 * standard library's figure, where 0 means unknown and becomes 1.
 */
#include "platform/cores.h"

#include <sched.h>

#include <thread>

namespace corvane::platform {

unsigned CountUsableCores() {
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
#endif
    const unsigned nCores = std::thread::hardware_concurrency();
    return nCores > 0 ? nCores : 1;
}

}  // namespace corvane::platform
