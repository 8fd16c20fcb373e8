/*
 * Prepares a file that belongs to the current user and later tells whether a path still names it.
 * MakeOwnFolders creates the folders, ResolveOwnFolder gives the path free of links, and
 * CheckOwnFile opens or creates the file there and records its device and inode in SOwnFile.
 * IsSameFile compares a path with that record, so it needs a file CheckOwnFile accepted.
 */
#include "cache/own_file.h"

#include <cerrno>
#include <cstring>

#include "platform/file.h"
#include "platform/paths.h"
#include "platform/private_files.h"

namespace corvane {

namespace {

std::string ErrorText() {
    // Has to run right after the failing call, before another one can change errno.
    return std::strerror(errno);
}

// The reason a file or folder of the store is not the user's own; empty when it is.
std::string WhyNotOwn(platform::EOwnership eOwnership) {
    switch (eOwnership) {
        case platform::EOwnership::kOtherUser:
            return "belongs to another user";
        case platform::EOwnership::kOthersMayWrite:
            return "may be written by others";
        case platform::EOwnership::kOwn:
            break;
    }
    return "";
}

}  // namespace

bool MakeOwnFolders(const std::string& u8Folder) {
    // Parents come before children: "/a/b" gives "/a", then "/a/b". The search starts at 1 so that
    // a leading separator does not yield an empty part.
    for (size_t nSlash = u8Folder.find_first_of(platform::kPathSeparators, 1);;
         nSlash = u8Folder.find_first_of(platform::kPathSeparators, nSlash + 1)) {
        const std::string u8Part = u8Folder.substr(0, nSlash);
        if (!u8Part.empty() && platform::MakePrivateFolder(u8Part) != 0 && errno != EEXIST)
            return false;
        if (nSlash == std::string::npos)
            break;
    }
    platform::SFileInfo info;
    // EEXIST is also what a plain file of that name gives, so the last part is looked at again. A
    // failed look ends in ENOTDIR too.
    if (platform::GetPathInfo(u8Folder, info) != 0 ||
        info.m_eKind != platform::EFileKind::kFolder) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

int ResolveOwnFolder(const std::string& u8Folder, std::string& u8Resolved, std::string& u8Why) {
    std::string u8Real;
    if (platform::ResolvePath(u8Folder, u8Real) != 0) {
        u8Why = "cannot find its folder: " + ErrorText();
        return -1;
    }
    platform::SFileInfo info;
    platform::EOwnership eOwnership = platform::EOwnership::kOwn;
    if (platform::GetLinkInfo(u8Real, info) != 0 || info.m_eKind != platform::EFileKind::kFolder ||
        platform::GetOwnership(u8Real, eOwnership) != 0) {
        u8Why = "its folder is not a folder";
        return -1;
    }
    const std::string u8Not = WhyNotOwn(eOwnership);
    if (!u8Not.empty()) {
        u8Why = "its folder " + u8Real + " " + u8Not;
        return -1;
    }
    // Set only on success; after a failure the caller's string is as it was.
    u8Resolved = u8Real;
    return 0;
}

int CheckOwnFile(const std::string& u8Path, SOwnFile& file, std::string& u8Why) {
    // Clears an earlier identity. A failure after the file was made still leaves m_bCreated true,
    // with device and inode 0.
    file = SOwnFile();
    platform::SFileInfo named;
    int nFile = -1;
    if (platform::GetLinkInfo(u8Path, named) != 0) {
        if (errno != ENOENT) {
            u8Why = "cannot look at it: " + ErrorText();
            return -1;
        }
        // Exclusive: a name that appeared meanwhile, a link included, is not opened.
        nFile = platform::OpenFile(u8Path,
                                   platform::kOpenReadWrite | platform::kOpenCreate |
                                       platform::kOpenExclusive | platform::kOpenNoFollow,
                                   0600);
        if (nFile < 0) {
            u8Why = "cannot make it: " + ErrorText();
            return -1;
        }
        // Made in this run: exactly 0600, whatever the umask.
        platform::MakeFilePrivate(nFile);
        file.m_bCreated = true;
    } else if (named.m_eKind == platform::EFileKind::kLink) {
        u8Why = "it is a symbolic link";
        return -1;
    } else if (named.m_eKind != platform::EFileKind::kRegular) {
        u8Why = "it is not a regular file";
        return -1;
    } else {
        // The name may have changed hands since GetLinkInfo: a link put there meanwhile makes this
        // open fail with ELOOP, reported like one seen earlier.
        nFile = platform::OpenFile(
            u8Path, platform::kOpenReadWrite | platform::kOpenNoFollow | platform::kOpenNoWait);
        if (nFile < 0) {
            u8Why = errno == ELOOP ? "it is a symbolic link" : "cannot open it: " + ErrorText();
            return -1;
        }
    }
    platform::SFileInfo opened;
    platform::EOwnership eOwnership = platform::EOwnership::kOwn;
    // Asked of the descriptor, not the path, so the answers describe the file that was really
    // opened.
    const bool bStat =
        platform::GetFileInfo(nFile, opened) == 0 && platform::GetOwnership(nFile, eOwnership) == 0;
    // Closed before SQLite opens the file: closing any descriptor of a file drops the process's
    // locks on it, SQLite's included.
    platform::CloseFile(nFile);
    // A file made here has no earlier look to compare with: GetLinkInfo failed for it, so "named"
    // describes nothing.
    if (!bStat || (!file.m_bCreated && !platform::IsSameFile(opened, named))) {
        u8Why = "it was replaced while it was opened";
        return -1;
    }
    std::string u8Not = WhyNotOwn(eOwnership);
    if (u8Not.empty() && opened.m_eKind != platform::EFileKind::kRegular)
        u8Not = "is not a regular file";
    // A link count of 2 means a second name, perhaps in another folder, reaches the same data.
    if (u8Not.empty() && opened.m_nLinks != 1)
        u8Not = "has other names (hard links)";
    if (!u8Not.empty()) {
        u8Why = "the file " + u8Not;
        return -1;
    }
    file.m_nDevice = opened.m_nDevice;
    file.m_nInode = opened.m_nInode;
    return 0;
}

bool IsSameFile(const std::string& u8Path, const SOwnFile& file) {
    platform::SFileInfo info;
    // A link put at the path fails the kind test even if it leads to the same file; a missing path
    // gives false.
    return platform::GetLinkInfo(u8Path, info) == 0 &&
           info.m_eKind == platform::EFileKind::kRegular && info.m_nDevice == file.m_nDevice &&
           info.m_nInode == file.m_nInode;
}

}  // namespace corvane
