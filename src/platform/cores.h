#pragma once

namespace corvane::platform {

// The processor cores this process may run on (fewer than the machine's when it is pinned to
// some), at least 1: how many threads work that fills cores is worth.
unsigned CountUsableCores();

}  // namespace corvane::platform
