#include "adif/adif_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "adif/file_exception.h"

namespace corvane {

CADIFile::CADIFile(const CCodePage& codePage)
    : m_reader(codePage, false), m_writer(codePage, false) {}

CADIFile::CADIFile(const CFileEncoding& encoding)
    : m_reader(encoding.GetCodePage(), encoding.IsUtf8()),
      m_writer(encoding.GetCodePage(), encoding.IsUtf8()) {}

CADIFile::~CADIFile() {
    try {
        Close();
    } catch (...) {
        // Destruction during unwinding must not throw; what was written stays written.
    }
}

int CADIFile::OpenRegularFile(const std::string& u8Path) {
    // Only a regular file is read: a device such as /dev/zero never ends and a pipe cannot be
    // read at a position. O_NONBLOCK keeps the open of a pipe from waiting for a writer (it
    // changes nothing for a regular file).
    const int nFd = ::open(u8Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    if (nFd >= 0 && (::fstat(nFd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(nFd);
        errno = S_ISREG(st.st_mode) ? EINVAL : GetNotRegularError(st.st_mode);
        return -1;
    }
    return nFd;
}

int CADIFile::GetNotRegularError(unsigned int nMode) {
    if (S_ISREG(nMode))
        return 0;
    return S_ISDIR(nMode) ? EISDIR : EINVAL;
}

bool CADIFile::Open(const std::string& u8Path, EMode eMode) {
    if (IsOpen())
        return false;
    int nFd = -1;
    if (eMode == EMode::kRead) {
        nFd = OpenRegularFile(u8Path);
    } else {
        const int nCreate = eMode == EMode::kCreateNew ? O_EXCL : O_TRUNC;
        nFd = ::open(u8Path.c_str(), O_WRONLY | O_CREAT | nCreate | O_CLOEXEC, 0666);
    }
    if (nFd < 0)
        return false;
    m_nFd = nFd;
    m_eMode = eMode;
    m_reader.Attach(nFd);
    m_writer.Attach(nFd);
    return true;
}

void CADIFile::Close() {
    if (!IsOpen())
        return;
    const int nFd = m_nFd;
    try {
        if (m_eMode != EMode::kRead)
            m_writer.WriteOut();
    } catch (...) {
        Detach();
        ::close(nFd);
        throw;
    }
    Detach();
    if (::close(nFd) != 0)
        throw CFileException("cannot close the file", errno);
}

void CADIFile::Detach() {
    m_nFd = -1;
    m_reader.Detach();
    m_writer.Detach();
}

}  // namespace corvane
