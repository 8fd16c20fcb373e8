#include "run/output_target.h"

#include <atomic>
#include <cerrno>
#include <random>

#include "adif/file_exception.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "platform/placement.h"
#include "run/partial_output.h"

namespace corvane {

namespace {

// Links followed before a path counts as a loop, as the kernel's own limit.
constexpr int kMaxLinks = 40;
// Names tried before the temporary file counts as impossible to create.
constexpr int kTempNameTries = 100;
// Partial names tried before keeping the records beside the output counts as impossible.
constexpr int kPartialNameTries = 1000;

// The folder part of a path with its last separator ("" for a name without a folder).
std::string GetFolderPart(const std::string& u8Path) {
    const size_t nSlash = u8Path.find_last_of(platform::kPathSeparators);
    return nSlash == std::string::npos ? std::string() : u8Path.substr(0, nSlash + 1);
}

std::atomic<bool> s_bRefuseUnnamed{false};

std::string MakeTempPath(const std::string& u8FinalPath, std::mt19937& rng) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const std::string u8Folder = GetFolderPart(u8FinalPath);
    std::string u8Path = u8Folder + "." + u8FinalPath.substr(u8Folder.size()) + ".corvane-partial-";
    for (int i = 0; i < 6; ++i)
        u8Path += kLetters[rng() % (sizeof kLetters - 1)];
    return u8Path;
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
        platform::SFileInfo info;
        if (platform::GetLinkInfo(u8Current, info) != 0 ||
            info.m_eKind != platform::EFileKind::kLink)
            return u8Current;
        std::string u8Real;
        if (platform::ResolvePath(u8Current, u8Real) == 0)
            return u8Real;
        // A dangling link: its target, relative to the link's folder unless absolute.
        std::string u8Target;
        if (platform::ReadLinkTarget(u8Current, u8Target) != 0 || u8Target.empty())
            return u8Current;
        u8Current =
            platform::IsAbsolutePath(u8Target) ? u8Target : GetFolderPart(u8Current) + u8Target;
    }
    return u8Current;
}

COutputTarget::COutputTarget() = default;

COutputTarget::~COutputTarget() {
    if (!m_u8TempPath.empty())
        platform::RemoveFile(m_u8TempPath);
    m_pGuard.reset();
    if (m_nUnnamed >= 0)
        platform::CloseFile(m_nUnnamed);
}

void COutputTarget::RefuseUnnamedFiles(bool bRefuse) {
    s_bRefuseUnnamed = bRefuse;
}

bool COutputTarget::OpenUnnamed(CADIFile& output) {
    if (s_bRefuseUnnamed) {
        errno = EOPNOTSUPP;
        return false;
    }
    const int nFd = platform::OpenUnnamedFile(GetFolderPart(m_u8FinalPath));
    if (nFd < 0)
        return false;
    // The writer opens it again by its descriptor's name (no /proc: the named file is used).
    if (!output.Open(platform::GetUnnamedFilePath(nFd), CADIFile::EMode::kCreateWrite)) {
        platform::CloseFile(nFd);
        return false;
    }
    m_nUnnamed = nFd;
    return true;
}

bool COutputTarget::Open(const std::string& u8OutputPath, CADIFile& output) {
    m_u8FinalPath = ResolveOutputPath(u8OutputPath);
    platform::SFileInfo info;
    if (platform::GetLinkInfo(m_u8FinalPath, info) == 0 &&
        info.m_eKind == platform::EFileKind::kLink) {
        errno = ELOOP;  // still a link after following kMaxLinks of them
        return false;
    }
    m_bReplacesFile = platform::GetPathInfo(m_u8FinalPath, info) == 0;
    // Opening a pipe to write waits for a reader, and a device or a folder is no log.
    if (m_bReplacesFile && info.m_eKind != platform::EFileKind::kRegular) {
        errno = CADIFile::GetNotRegularError(info.m_eKind);
        return false;
    }
    // A file the user may not write stays refused, as opening it for writing refused it.
    if (m_bReplacesFile && !platform::MayWrite(m_u8FinalPath))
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
            platform::KeepModeAndOwner(output.GetDescriptor(), info);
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
                platform::KeepModeAndOwner(output.GetDescriptor(), info);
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
    // A name beside the final one first, then the rename replaces an existing output at once.
    for (int i = 0; i < kTempNameTries; ++i) {
        const std::string u8TempPath = MakeTempPath(m_u8FinalPath, rng);
        if (platform::NameUnnamedFile(m_nUnnamed, u8TempPath) != 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        const CPartialOutputGuard guard(u8TempPath);
        if (platform::MoveReplacing(u8TempPath, m_u8FinalPath) == 0)
            return 0;
        const int nErrno = errno;
        platform::RemoveFile(u8TempPath);
        errno = nErrno;
        return -1;
    }
    errno = EEXIST;
    return -1;
}

int COutputTarget::KeepBeside() {
    for (int i = 1; i <= kPartialNameTries; ++i) {
        const std::string u8Partial = GetPartialName(m_u8FinalPath, i);
        const int nResult = m_nUnnamed >= 0
                                ? platform::NameUnnamedFile(m_nUnnamed, u8Partial)
                                : platform::MoveWithoutReplacing(m_u8TempPath, u8Partial);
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
        platform::FlushToDisk(output.GetDescriptor()) != 0 && errno != EINVAL)
        nErrno = errno;
    else if (eFinish == EFinish::kKeepBeside && output.IsOpen())
        platform::FlushToDisk(output.GetDescriptor());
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
        const int nCut = m_nUnnamed >= 0
                             ? platform::ResizeFile(m_nUnnamed, output.GetWholeBytes())
                             : platform::ResizeFile(m_u8TempPath, output.GetWholeBytes());
        if (nCut != 0 && nErrno == 0)
            nErrno = errno;
    }
    const bool bBeside = eFinish == EFinish::kKeepBeside && m_bReplacesFile;
    const bool bKeep = eFinish != EFinish::kDrop;
    if (m_nUnnamed >= 0) {
        // Not kept: closing it is its end.
        if (bKeep && nErrno == 0 && (bBeside ? KeepBeside() : LinkUnnamed()) != 0)
            nErrno = errno;
        platform::CloseFile(m_nUnnamed);
        m_nUnnamed = -1;
    } else if (!m_u8TempPath.empty()) {
        const std::string u8TempPath = m_u8TempPath;  // KeepBeside moves it from there
        if (bKeep && nErrno == 0 &&
            (bBeside ? KeepBeside() : platform::MoveReplacing(u8TempPath, m_u8FinalPath)) != 0)
            nErrno = errno;
        m_u8TempPath.clear();
        if (!bKeep || nErrno != 0)
            platform::RemoveFile(u8TempPath);
        m_pGuard.reset();
    }
    if (!bKeep || nErrno == 0)
        return 0;
    m_u8PartialPath.clear();
    errno = nErrno;
    return -1;
}

}  // namespace corvane
