/*
 * Clears the process's dumpable flag on Linux and reads it back; elsewhere it reports that the
 * memory is not private.
 */
#include "platform/private_memory.h"

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace corvane::platform {

int KeepMemoryPrivate() {
#ifdef __linux__
    return ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 ? 0 : -1;
#else
    return -1;
#endif
}

bool IsMemoryPrivate() {
#ifdef __linux__
    return ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0;
#else
    return false;
#endif
}

}  // namespace corvane::platform
