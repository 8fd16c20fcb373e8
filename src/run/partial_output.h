#pragma once

#include <string>

namespace corvane {

// Keeps a named temporary output from outliving its process. While one exists, SIGTERM, SIGHUP
// and SIGINT (on Windows Ctrl-Break, a closed console and Ctrl-C), where their handling is the
// default (ending the program), first remove every registered file and then end the program as
// they would have; a request the program ignores or handles itself is left alone. Up to kSlots
// files at once; more are not guarded.
class CPartialOutputGuard {
public:
    static constexpr int kSlots = 8;

    explicit CPartialOutputGuard(const std::string& u8Path);
    // The file is no longer removed by a signal (it was moved into place or removed).
    ~CPartialOutputGuard();
    CPartialOutputGuard(const CPartialOutputGuard&) = delete;
    CPartialOutputGuard& operator=(const CPartialOutputGuard&) = delete;

private:
    int m_nSlot = -1;
};

// Removes every file guarded now; safe to call from a signal handler (a handler of the program's
// own that ends the program at once calls it first).
void RemovePartialOutputs();

}  // namespace corvane
