#pragma once

namespace corvane::platform {

// Keeps the process's memory to itself for the rest of its life, so that a secret it holds
// (or held, in freed memory) does not leave it through a dump or another process. 0, or -1
// when the system refused or has no such switch.
//
// Linux: the process is made non-dumpable (prctl PR_SET_DUMPABLE 0): no core dump is written and
// no other process of the user may attach to it or read its memory. Other POSIX systems: -1.
// Windows: the process object's access list is replaced by one that lets the user only see,
// wait for and end the process, so no other process of the user may open it to read or write
// its memory, start threads in it or write a dump of it (Task Manager's "Create dump file"
// fails). What it does not stop: an administrator with the debug privilege, and the user's own
// programs changing the list back (its owner may), as Windows has no switch like Linux's.
int KeepMemoryPrivate();

// Whether KeepMemoryPrivate is in force now (Linux: the process is non-dumpable).
bool IsMemoryPrivate();

}  // namespace corvane::platform
