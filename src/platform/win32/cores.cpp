/*
 * Counts hardware threads, taking 1 when the library cannot tell.
 */
#include "platform/cores.h"

#include <thread>

namespace corvane::platform {

unsigned CountUsableCores() {
    const unsigned nCores = std::thread::hardware_concurrency();
    return nCores > 0 ? nCores : 1;
}

}  // namespace corvane::platform
