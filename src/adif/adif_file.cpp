#include "adif/adif_file.h"

#include <cerrno>

#include "adif/file_exception.h"
#include "platform/file.h"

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
    const int nFd = platform::OpenFile(u8Path, platform::kOpenRead | platform::kOpenNoWait);
    platform::SFileInfo info;
    if (nFd >= 0 &&
        (platform::GetFileInfo(nFd, info) != 0 || info.m_eKind != platform::EFileKind::kRegular)) {
        platform::CloseFile(nFd);
        errno = info.m_eKind == platform::EFileKind::kRegular ? EINVAL
                                                              : GetNotRegularError(info.m_eKind);
        return -1;
    }
    return nFd;
}

int CADIFile::GetNotRegularError(platform::EFileKind eKind) {
    if (eKind == platform::EFileKind::kRegular)
        return 0;
    return eKind == platform::EFileKind::kFolder ? EISDIR : EINVAL;
}

bool CADIFile::Open(const std::string& u8Path, EMode eMode) {
    if (IsOpen())
        return false;
    int nFd = -1;
    if (eMode == EMode::kRead) {
        nFd = OpenRegularFile(u8Path);
    } else {
        const unsigned nCreate =
            eMode == EMode::kCreateNew ? platform::kOpenExclusive : platform::kOpenTruncate;
        nFd = platform::OpenFile(u8Path, platform::kOpenWrite | platform::kOpenCreate | nCreate);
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
        platform::CloseFile(nFd);
        throw;
    }
    Detach();
    if (platform::CloseFile(nFd) != 0)
        throw CFileException("cannot close the file", errno);
}

void CADIFile::Detach() {
    m_nFd = -1;
    m_reader.Detach();
    m_writer.Detach();
}

}  // namespace corvane
