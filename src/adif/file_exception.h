#pragma once

#include <cstring>
#include <stdexcept>
#include <string>

namespace corvane {

// A platform failure of a file operation (read, write, seek, close). The run's catch-all turns
// it into "Autofill aborted." and shows its reason.
class CFileException : public std::runtime_error {
public:
    CFileException(const std::string& u8What, int nErrno)
        : std::runtime_error(u8What), m_nErrno(nErrno) {}
    int GetErrno() const { return m_nErrno; }
    // What failed and the system's text for errno ("cannot write the output file: No space
    // left on device"); what failed alone when errno is 0.
    std::string GetReason() const {
        return m_nErrno == 0 ? std::string(what())
                             : std::string(what()) + ": " + std::strerror(m_nErrno);
    }

private:
    int m_nErrno;
};

}  // namespace corvane
