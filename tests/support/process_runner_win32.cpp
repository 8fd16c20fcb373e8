// The Windows side of the test programs' process runner: CreateProcessW with the standard
// streams on pipes. No pseudo-terminal: the tests that type at one skip on Windows.
#include <windows.h>

#include <cwctype>
#include <thread>

#include "support/process_runner.h"
#include "support/system_limits.h"

namespace corvane {

namespace {

// The first conversion call only measures, the second fills. The explicit length keeps a
// terminator out of the count; empty text returns early because the conversion rejects a length of
// 0.
std::wstring Widen(const std::string& u8Text) {
    if (u8Text.empty())
        return {};
    const int nChars = ::MultiByteToWideChar(CP_UTF8, 0, u8Text.data(),
                                             static_cast<int>(u8Text.size()), nullptr, 0);
    std::wstring strText(static_cast<size_t>(nChars), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, u8Text.data(), static_cast<int>(u8Text.size()),
                          strText.data(), nChars);
    return strText;
}

// One argument as CommandLineToArgvW and the C runtime split it again: in quotes when it is
// empty or holds a blank or a quote, backslashes doubled where they precede a quote.
void AppendQuoted(std::wstring& strLine, const std::wstring& strArg) {
    // Backslashes alone need no quoting, since they are literal unless a quote follows:
    // C:\dir\file goes in unchanged.
    if (!strArg.empty() && strArg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        strLine += strArg;
        return;
    }
    strLine += L'"';
    // Backslashes are held back as a count until the next character shows whether they precede a
    // quote.
    size_t nBackslashes = 0;
    for (wchar_t ch : strArg) {
        if (ch == L'\\') {
            ++nBackslashes;
            continue;
        }
        // Before a quote, n backslashes become 2n + 1, the last one escaping the quote: a\"b is
        // written as "a\\\"b". Before other characters they stay n.
        strLine.append(ch == L'"' ? 2 * nBackslashes + 1 : nBackslashes, L'\\');
        nBackslashes = 0;
        strLine += ch;
    }
    strLine.append(2 * nBackslashes, L'\\');
    strLine += L'"';
}

std::wstring UpperName(const std::wstring& strEntry) {
    // The search starts at 1 because Windows keeps entries for drives whose names begin with an
    // equals sign: "=C:=C:\work" has the name "=C:".
    std::wstring strName = strEntry.substr(0, strEntry.find(L'=', 1));
    for (wchar_t& ch : strName)
        ch = static_cast<wchar_t>(std::towupper(ch));
    return strName;
}

// This process's environment with the extra variables set (names compared without regard to
// case, as Windows does), as a block for CreateProcessW.
std::wstring EnvironmentBlock(const std::map<std::string, std::string>& mapEnv) {
    std::map<std::wstring, std::wstring> mapEntries;  // by upper-case name
    if (wchar_t* pszBlock = ::GetEnvironmentStringsW()) {
        // The block is a run of zero-terminated strings closed by an empty one, so stepping past
        // each terminator ends at that empty string.
        for (const wchar_t* psz = pszBlock; *psz != L'\0'; psz += wcslen(psz) + 1)
            mapEntries[UpperName(psz)] = psz;
        ::FreeEnvironmentStringsW(pszBlock);
    }
    mapEntries.erase(L"DBUS_SESSION_BUS_ADDRESS");
    for (const auto& [u8Name, u8Value] : mapEnv) {
        const std::wstring strEntry = Widen(u8Name) + L"=" + Widen(u8Value);
        // The key decides what is replaced, the value keeps the caller's spelling: a given "PATH"
        // takes the place of an inherited "Path", and the child never gets both.
        mapEntries[UpperName(strEntry)] = strEntry;
    }
    std::wstring strBlock;
    // The map yields the entries sorted by upper-case name, the order Windows expects in an
    // environment block. Each ends in a zero, and one more closes the block.
    for (const auto& entry : mapEntries) {
        strBlock += entry.second;
        strBlock += L'\0';
    }
    strBlock += L'\0';
    return strBlock;
}

// Reads a pipe to its end.
void ReadAll(HANDLE hPipe, std::string& u8Out) {
    char buffer[4096];
    DWORD nRead = 0;
    // A read fails once the last write handle of the pipe is closed, so failure is the usual end
    // here, not an error to report.
    while (::ReadFile(hPipe, buffer, sizeof buffer, &nRead, nullptr) && nRead > 0)
        u8Out.append(buffer, nRead);
}

// A pipe whose child end alone is inherited.
bool MakePipe(HANDLE& hRead, HANDLE& hWrite, bool bChildReads) {
    // Both ends are created inheritable, then the parent's end is taken back. A child that
    // inherited the write end of its own input would never read the end of it.
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, TRUE};
    if (!::CreatePipe(&hRead, &hWrite, &attributes, 0))
        return false;
    return ::SetHandleInformation(bChildReads ? hWrite : hRead, HANDLE_FLAG_INHERIT, 0) != 0;
}

}  // namespace

// Starts the child on three pipes, serves each pipe from its own thread, and waits for the process
// on the calling thread. The threads refer to u8Input and result, so they are joined before the
// function returns. After a time-out the output gathered so far is kept and the exit code stays
// -1.
SProcessResult RunProcess(const std::vector<std::string>& vecArgs,
                          const std::map<std::string, std::string>& mapEnv,
                          const std::string& u8Input, int nTimeoutSeconds) {
    SProcessResult result;
    HANDLE hInRead = nullptr, hInWrite = nullptr, hOutRead = nullptr, hOutWrite = nullptr,
           hErrRead = nullptr, hErrWrite = nullptr;
    if (!MakePipe(hInRead, hInWrite, true) || !MakePipe(hOutRead, hOutWrite, false) ||
        !MakePipe(hErrRead, hErrWrite, false))
        return result;
    std::wstring strLine;
    for (const std::string& u8Arg : vecArgs) {
        // A first argument that is empty still leaves a pair of quotes in the line, so the blank
        // before the second is not lost.
        if (!strLine.empty())
            strLine += L' ';
        AppendQuoted(strLine, Widen(u8Arg));
    }
    std::wstring strEnvironment = EnvironmentBlock(mapEnv);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = hInRead;
    startup.hStdOutput = hOutWrite;
    startup.hStdError = hErrWrite;
    PROCESS_INFORMATION process{};
    const std::wstring strProgram = Widen(vecArgs.empty() ? std::string() : vecArgs[0]);
    // CreateProcessW may write into the command line, so it gets the string's own buffer. Without
    // CREATE_UNICODE_ENVIRONMENT the wide block would be read as ANSI text.
    const BOOL bStarted = ::CreateProcessW(strProgram.c_str(), strLine.data(), nullptr, nullptr,
                                           TRUE, CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW,
                                           strEnvironment.data(), nullptr, &startup, &process);
    // The child holds its own copies; the ends left here must close, or the reads never end.
    ::CloseHandle(hInRead);
    ::CloseHandle(hOutWrite);
    ::CloseHandle(hErrWrite);
    if (!bStarted) {
        ::CloseHandle(hInWrite);
        ::CloseHandle(hOutRead);
        ::CloseHandle(hErrRead);
        result.m_nExitCode = 127;  // as a POSIX child whose exec failed
        return result;
    }
    // Input and both outputs on threads of their own, so that no pipe's buffer holds up the
    // others.
    std::thread writer([hInWrite, &u8Input] {
        DWORD nDone = 0;
        // A write may take only part of the input, so the loop moves on by what was taken. It
        // stops when the child no longer reads; closing the handle then gives the child its end of
        // input, at once when u8Input is empty.
        for (size_t nAt = 0; nAt < u8Input.size(); nAt += nDone) {
            if (!::WriteFile(hInWrite, u8Input.data() + nAt,
                             static_cast<DWORD>(u8Input.size() - nAt), &nDone, nullptr))
                break;
        }
        ::CloseHandle(hInWrite);
    });
    std::thread outReader([hOutRead, &result] { ReadAll(hOutRead, result.m_u8Stdout); });
    std::thread errReader([hErrRead, &result] { ReadAll(hErrRead, result.m_u8Stderr); });
    const bool bEnded =
        ::WaitForSingleObject(process.hProcess, static_cast<DWORD>(nTimeoutSeconds) * 1000) ==
        WAIT_OBJECT_0;
    // TerminateProcess only begins the end, so the second wait makes sure the process is gone
    // before the threads are joined.
    if (!bEnded) {
        ::TerminateProcess(process.hProcess, 1);
        ::WaitForSingleObject(process.hProcess, INFINITE);
    }
    writer.join();
    outReader.join();
    errReader.join();
    ::CloseHandle(hOutRead);
    ::CloseHandle(hErrRead);
    DWORD nExitCode = 0;
    // The code is read only for a program that ended in time, so the 1 given to TerminateProcess
    // is not taken for the program's own.
    if (bEnded && ::GetExitCodeProcess(process.hProcess, &nExitCode))
        result.m_nExitCode = static_cast<int>(nExitCode);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return result;
}

// A failure throws nothing: m_hProcess stays null, which is what IsStarted reports and what Kill
// and the destructor check.
CStartedProcess::CStartedProcess(const std::vector<std::string>& vecArgs,
                                 const std::map<std::string, std::string>& mapEnv) {
    // The handle must be inheritable for the child to use it; opened for reading and writing, it
    // serves all three streams.
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, TRUE};
    const HANDLE hNull =
        ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      &attributes, OPEN_EXISTING, 0, nullptr);
    if (hNull == INVALID_HANDLE_VALUE || vecArgs.empty())
        return;
    std::wstring strLine;
    for (const std::string& u8Arg : vecArgs) {
        if (!strLine.empty())
            strLine += L' ';
        AppendQuoted(strLine, Widen(u8Arg));
    }
    std::wstring strEnvironment = EnvironmentBlock(mapEnv);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = hNull;
    PROCESS_INFORMATION process{};
    if (::CreateProcessW(Widen(vecArgs[0]).c_str(), strLine.data(), nullptr, nullptr, TRUE,
                         CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, strEnvironment.data(),
                         nullptr, &startup, &process)) {
        ::CloseHandle(process.hThread);
        // The object owns this handle from here until Kill closes it.
        m_hProcess = process.hProcess;
    }
    ::CloseHandle(hNull);
}

CStartedProcess::~CStartedProcess() {
    if (m_hProcess != nullptr)
        Kill(1);
}

// Waits before asking for the code, as termination is not immediate. A program that had already
// ended keeps its own exit code, which is returned instead of nExitCode. The handle is cleared, so
// a second call returns -1 and the destructor has nothing left to end.
int CStartedProcess::Kill(unsigned nExitCode) {
    if (m_hProcess == nullptr)
        return -1;
    ::TerminateProcess(m_hProcess, nExitCode);
    ::WaitForSingleObject(m_hProcess, INFINITE);
    DWORD nCode = 0;
    const int nResult = ::GetExitCodeProcess(m_hProcess, &nCode) ? static_cast<int>(nCode) : -1;
    ::CloseHandle(m_hProcess);
    m_hProcess = nullptr;
    return nResult;
}

SProcessResult RunOnTerminal(const std::vector<std::string>&,
                             const std::map<std::string, std::string>&,
                             const std::vector<SExchange>&, int) {
    SProcessResult result;
    result.m_u8Stderr = test::kNoTerminal;
    return result;
}

}  // namespace corvane
