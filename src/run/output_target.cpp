#include "run/output_target.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "adif/file_exception.h"
#include "run/partial_output.h"

namespace corvane {

namespace {

// Links followed before a path counts as a loop, as the kernel's own limit.
constexpr int kMaxLinks = 40;
// Names tried before the temporary file counts as impossible to create.
constexpr int kTempNameTries = 100;
// Partial names tried before keeping the records beside the output counts as impossible.
constexpr int kPartialNameTries = 1000;

// The folder part of a path with its last "/" ("" for a name without a folder).
std::string GetFolderPart(const std::string& u8Path) {
    const size_t nSlash = u8Path.rfind('/');
    return nSlash == std::string::npos ? std::string() : u8Path.substr(0, nSlash + 1);
}

std::atomic<bool> s_bRefuseUnnamed{false};

// The name under which the process reaches one of its descriptors: opening it opens the same
// file, linking it gives a file without a name a name.
std::string GetDescriptorPath(int nFd) {
    return "/proc/self/fd/" + std::to_string(nFd);
}

// A replaced file keeps its permissions and, where allowed (only root may give a file away),
// its owner, as writing over it kept them.
void KeepModeAndOwner(int nFd, const struct stat& replaced) {
    [[maybe_unused]] const int nOwned = ::fchown(nFd, replaced.st_uid, replaced.st_gid);
    ::fchmod(nFd, replaced.st_mode & 07777);
}

std::string MakeTempPath(const std::string& u8FinalPath, std::mt19937& rng) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const std::string u8Folder = GetFolderPart(u8FinalPath);
    std::string u8Path = u8Folder + "." + u8FinalPath.substr(u8Folder.size()) + ".corvane-partial-";
    for (int i = 0; i < 6; ++i)
        u8Path += kLetters[rng() % (sizeof kLetters - 1)];
    return u8Path;
}

// Moves the file at u8From to u8To unless a file stands there (EEXIST then): a rename that
// replaces nothing, or, where the file system has none, a new link and the old one removed.
int MoveWithoutReplacing(const std::string& u8From, const std::string& u8To) {
    if (::renameat2(AT_FDCWD, u8From.c_str(), AT_FDCWD, u8To.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    if (::link(u8From.c_str(), u8To.c_str()) != 0)
        return -1;
    ::unlink(u8From.c_str());
    return 0;
}

}  // namespace

std::string GetPartialName(const std::string& u8OutputPath, int n) {
    const std::string u8Folder = GetFolderPart(u8OutputPath);
    const std::string u8Name = u8OutputPath.substr(u8Folder.size());
    // The extension after the name's last dot; a leading dot starts no extension.
    const size_t nDot = u8Name.rfind('.');
    const bool bExtension = nDot != std::string::npos && nDot > 0;
    const std::string u8Stem = bExtension ? u8Name.substr(0, nDot) : u8Name;
    const std::string u8Extension = bExtension ? u8Name.substr(nDot) : std::string();
    return u8Folder + u8Stem + ".partial" + (n > 1 ? "-" + std::to_string(n) : std::string()) +
           u8Extension;
}

std::string ResolveOutputPath(const std::string& u8Path) {
    std::string u8Current = u8Path;
    for (int i = 0; i < kMaxLinks; ++i) {
        struct stat st {};
        if (::lstat(u8Current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return u8Current;
        if (char* pszReal = ::realpath(u8Current.c_str(), nullptr)) {
            std::string u8Real = pszReal;
            std::free(pszReal);
            return u8Real;
        }
        // A dangling link: its target, relative to the link's folder unless absolute.
        char szTarget[PATH_MAX];
        const ssize_t n = ::readlink(u8Current.c_str(), szTarget, sizeof szTarget - 1);
        if (n <= 0)
            return u8Current;
        const std::string u8Target(szTarget, static_cast<size_t>(n));
        u8Current = u8Target[0] == '/' ? u8Target : GetFolderPart(u8Current) + u8Target;
    }
    return u8Current;
}

COutputTarget::COutputTarget() = default;

COutputTarget::~COutputTarget() {
    if (!m_u8TempPath.empty())
        ::unlink(m_u8TempPath.c_str());
    m_pGuard.reset();
    if (m_nUnnamed >= 0)
        ::close(m_nUnnamed);
}

void COutputTarget::RefuseUnnamedFiles(bool bRefuse) {
    s_bRefuseUnnamed = bRefuse;
}

bool COutputTarget::OpenUnnamed(CADIFile& output) {
#ifdef O_TMPFILE
    if (s_bRefuseUnnamed) {
        errno = EOPNOTSUPP;
        return false;
    }
    const std::string u8Folder = GetFolderPart(m_u8FinalPath);
    const int nFd =
        ::open(u8Folder.empty() ? "." : u8Folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (nFd < 0)
        return false;
    // The writer opens it again by its descriptor's name (no /proc: the named file is used).
    if (!output.Open(GetDescriptorPath(nFd), CADIFile::EMode::kCreateWrite)) {
        ::close(nFd);
        return false;
    }
    m_nUnnamed = nFd;
    return true;
#else
    (void)output;
    errno = EOPNOTSUPP;
    return false;
#endif
}

bool COutputTarget::Open(const std::string& u8OutputPath, CADIFile& output) {
    m_u8FinalPath = ResolveOutputPath(u8OutputPath);
    struct stat st {};
    if (::lstat(m_u8FinalPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        errno = ELOOP;  // still a link after following kMaxLinks of them
        return false;
    }
    platform::SFileInfo info;
    m_bReplacesFile = platform::GetPathInfo(m_u8FinalPath, info) == 0;
    // Opening a pipe to write waits for a reader, and a device or a folder is no log.
    if (m_bReplacesFile && info.m_eKind != platform::EFileKind::kRegular) {
        errno = CADIFile::GetNotRegularError(info.m_eKind);
        return false;
    }
    // A file the user may not write stays refused, as opening it for writing refused it.
    if (m_bReplacesFile && ::access(m_u8FinalPath.c_str(), W_OK) != 0)
        return false;
    if (m_u8FinalPath.empty() || m_u8FinalPath.back() == '/') {
        errno = m_u8FinalPath.empty() ? ENOENT : EISDIR;
        return false;
    }
    // Any refusal falls back to the named file: a file system without files without a name
    // refuses them (EOPNOTSUPP, or EISDIR and EINVAL from older systems), and a folder that
    // cannot be written refuses the named file too, with the reason the user then reads.
    if (OpenUnnamed(output)) {
        if (m_bReplacesFile)
            KeepModeAndOwner(output.GetDescriptor(), st);
        return true;
    }
    std::random_device device;
    std::mt19937 rng(device());
    for (int i = 0; i < kTempNameTries; ++i) {
        const std::string u8TempPath = MakeTempPath(m_u8FinalPath, rng);
        if (output.Open(u8TempPath, CADIFile::EMode::kCreateNew)) {
            m_u8TempPath = u8TempPath;
            m_pGuard = std::make_unique<CPartialOutputGuard>(u8TempPath);
            if (m_bReplacesFile)
                KeepModeAndOwner(output.GetDescriptor(), st);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

int COutputTarget::LinkUnnamed() {
    std::random_device device;
    std::mt19937 rng(device());
    const std::string u8Source = GetDescriptorPath(m_nUnnamed);
    // A name beside the final one first, then the rename replaces an existing output at once.
    for (int i = 0; i < kTempNameTries; ++i) {
        const std::string u8TempPath = MakeTempPath(m_u8FinalPath, rng);
        if (::linkat(AT_FDCWD, u8Source.c_str(), AT_FDCWD, u8TempPath.c_str(), AT_SYMLINK_FOLLOW) !=
            0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        const CPartialOutputGuard guard(u8TempPath);
        if (::rename(u8TempPath.c_str(), m_u8FinalPath.c_str()) == 0)
            return 0;
        const int nErrno = errno;
        ::unlink(u8TempPath.c_str());
        errno = nErrno;
        return -1;
    }
    errno = EEXIST;
    return -1;
}

int COutputTarget::KeepBeside() {
    const std::string u8Source =
        m_nUnnamed >= 0 ? GetDescriptorPath(m_nUnnamed) : std::string(m_u8TempPath);
    for (int i = 1; i <= kPartialNameTries; ++i) {
        const std::string u8Partial = GetPartialName(m_u8FinalPath, i);
        const int nResult = m_nUnnamed >= 0 ? ::linkat(AT_FDCWD, u8Source.c_str(), AT_FDCWD,
                                                       u8Partial.c_str(), AT_SYMLINK_FOLLOW)
                                            : MoveWithoutReplacing(u8Source, u8Partial);
        if (nResult == 0) {
            m_u8PartialPath = u8Partial;
            return 0;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

int COutputTarget::Finish(CADIFile& output, EFinish eFinish) {
    int nErrno = 0;
    const bool bOwnFile = m_nUnnamed >= 0 || !m_u8TempPath.empty();
    if (eFinish != EFinish::kDrop) {
        try {
            output.Flush();
        } catch (const CFileException&) {
            // The file is cut back to its last whole record below.
        }
    }
    // What the file holds must be on the disk before it replaces anything (file systems
    // without the call answer EINVAL); the records of an unfinished run are kept even so.
    if (eFinish == EFinish::kPlace && output.IsOpen() && bOwnFile &&
        ::fsync(output.GetDescriptor()) != 0 && errno != EINVAL)
        nErrno = errno;
    else if (eFinish == EFinish::kKeepBeside && output.IsOpen())
        ::fsync(output.GetDescriptor());
    try {
        output.Close();
    } catch (const CFileException&) {
        // Close failures are ignored; a failed write is dealt with below.
    }
    const bool bCut = output.HasWriteFailed();
    m_nRecordsKept = bCut ? output.GetWholeRecords() : output.GetRecordsWritten();
    if (eFinish == EFinish::kKeepBeside && m_nRecordsKept == 0)
        eFinish = EFinish::kDrop;
    // A failed write may have left part of a record: the file ends with its last whole one.
    if (eFinish != EFinish::kDrop && bCut && bOwnFile) {
        const int nCut =
            m_nUnnamed >= 0
                ? ::ftruncate(m_nUnnamed, static_cast<off_t>(output.GetWholeBytes()))
                : ::truncate(m_u8TempPath.c_str(), static_cast<off_t>(output.GetWholeBytes()));
        if (nCut != 0 && nErrno == 0)
            nErrno = errno;
    }
    const bool bBeside = eFinish == EFinish::kKeepBeside && m_bReplacesFile;
    const bool bKeep = eFinish != EFinish::kDrop;
    if (m_nUnnamed >= 0) {
        // Not kept: closing it is its end.
        if (bKeep && nErrno == 0 && (bBeside ? KeepBeside() : LinkUnnamed()) != 0)
            nErrno = errno;
        ::close(m_nUnnamed);
        m_nUnnamed = -1;
    } else if (!m_u8TempPath.empty()) {
        const std::string u8TempPath = m_u8TempPath;  // KeepBeside moves it from there
        if (bKeep && nErrno == 0 &&
            (bBeside ? KeepBeside() : ::rename(u8TempPath.c_str(), m_u8FinalPath.c_str())) != 0)
            nErrno = errno;
        m_u8TempPath.clear();
        if (!bKeep || nErrno != 0)
            ::unlink(u8TempPath.c_str());
        m_pGuard.reset();
    }
    if (!bKeep || nErrno == 0)
        return 0;
    m_u8PartialPath.clear();
    errno = nErrno;
    return -1;
}

}  // namespace corvane
