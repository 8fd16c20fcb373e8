#pragma once

// Why a test is skipped on Windows: what it needs that Windows, or Wine running the Windows
// build of the tests, does not have. Each such test still runs on Linux; on Windows it is
// listed and skipped with one of these reasons (GTEST_SKIP() << reason).
namespace corvane::test {

inline constexpr const char* kNoTlsServer =
    "the test HTTPS server needs OpenSSL, which the Windows build of the tests leaves out; "
    "certificate checks through Schannel are not tested under Wine";
inline constexpr const char* kNoTerminal =
    "needs a pseudo-terminal to type at the program; the Windows test runner drives its "
    "standard streams through pipes only";
inline constexpr const char* kNoSignals =
    "needs POSIX signals (SIGTERM, SIGHUP, SIGINT, SIGKILL), which Windows does not have";
inline constexpr const char* kNoFileModes =
    "checks POSIX file modes and owners; Windows has ACLs instead, and Wine does not enforce "
    "them";
inline constexpr const char* kXdgFolders =
    "the Linux folders (XDG_CACHE_HOME, XDG_CONFIG_HOME, HOME); Windows has its known folders "
    "instead";
inline constexpr const char* kNoDevFull = "needs /dev/full, a full device Windows does not have";
inline constexpr const char* kNoSymlinks =
    "needs symbolic links, which Windows grants only to privileged users and Wine does not make";
inline constexpr const char* kNoFifo = "needs a named pipe in the file system (mkfifo)";
inline constexpr const char* kNoFork =
    "needs fork() to end a copy of the test program (by a signal) and watch what it leaves";
inline constexpr const char* kNoProcFd =
    "reads a file without a name through /proc/self/fd, which Windows does not have";
inline constexpr const char* kNoImmutableFiles =
    "needs an immutable file (chattr +i), a Linux file-system feature";
inline constexpr const char* kNoMounts =
    "needs a small file system mounted for the test (tmpfs), which Windows does not have";

}  // namespace corvane::test

// At the start of a test that needs what Windows lacks: skips it there with the reason; nothing
// on other systems. (GTEST_SKIP comes from gtest/gtest.h, which every test includes.)
#ifdef _WIN32
#define CORVANE_SKIP_ON_WINDOWS(reason) GTEST_SKIP() << (reason)
#else
#define CORVANE_SKIP_ON_WINDOWS(reason) static_cast<void>(0)
#endif
