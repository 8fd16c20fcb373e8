#pragma once

namespace corvane::platform {

// How many Ctrl-C and Ctrl-Break events a watch has taken (the handler may still be running)
// since the program started.
unsigned GetHandledConsoleInterrupts();

}  // namespace corvane::platform
