#pragma once

#include <stdexcept>
#include <string>

namespace corvane {

// A platform failure of a file operation (read, write, seek, close). The run's catch-all turns
// it into "Autofill aborted.".
class CFileException : public std::runtime_error {
public:
    CFileException(const std::string& u8What, int nErrno)
        : std::runtime_error(u8What), m_nErrno(nErrno) {}
    int GetErrno() const { return m_nErrno; }

private:
    int m_nErrno;
};

}  // namespace corvane
