/*
 * Finds out whether a folder and a file in it belong to the user and cannot be written by others,
 * and makes them when they are missing. The calls build on each other: MakeOwnFolders, then
 * ResolveOwnFolder for a path without links, then CheckOwnFile on a name in that folder, whose
 * device and inode numbers IsSameFile later compares with what the path names. Nothing is kept
 * between calls.
 */
#include "cache/own_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace corvane {

namespace {

std::string ErrorText() {
    return std::strerror(errno);
}

// The reason a file or folder of the store is not the user's own; empty when it is.
std::string WhyNotOwn(const struct stat& info) {
    if (info.st_uid != ::geteuid())
        return "belongs to another user";
    // Only the write bits count: mode 0755 passes, 0775 is refused for its group bit 020.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return "may be written by others";
    return "";
}

}  // namespace

bool MakeOwnFolders(const std::string& u8Folder) {
    // The search starts at 1 to step over a leading slash: "/a/b" makes "/a", then "/a/b".
    for (size_t nSlash = u8Folder.find('/', 1);; nSlash = u8Folder.find('/', nSlash + 1)) {
        const std::string u8Part = u8Folder.substr(0, nSlash);
        if (!u8Part.empty() && ::mkdir(u8Part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (nSlash == std::string::npos)
            break;
    }
    // mkdir gives EEXIST for a plain file too, so the last part is looked at again; stat lets it
    // be a link to a folder.
    struct stat info {};
    if (::stat(u8Folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

int ResolveOwnFolder(const std::string& u8Folder, std::string& u8Resolved, std::string& u8Why) {
    char szResolved[PATH_MAX];
    if (::realpath(u8Folder.c_str(), szResolved) == nullptr) {
        u8Why = "cannot find its folder: " + ErrorText();
        return -1;
    }
    struct stat info {};
    // realpath left no links, so lstat refuses one that has taken the folder's place since.
    if (::lstat(szResolved, &info) != 0 || !S_ISDIR(info.st_mode)) {
        u8Why = "its folder is not a folder";
        return -1;
    }
    const std::string u8Not = WhyNotOwn(info);
    if (!u8Not.empty()) {
        u8Why = "its folder " + std::string(szResolved) + " " + u8Not;
        return -1;
    }
    u8Resolved = szResolved;
    return 0;
}

int CheckOwnFile(const std::string& u8Path, SOwnFile& file, std::string& u8Why) {
    file = SOwnFile();
    struct stat named {};
    int nFile = -1;
    if (::lstat(u8Path.c_str(), &named) != 0) {
        if (errno != ENOENT) {
            u8Why = "cannot look at it: " + ErrorText();
            return -1;
        }
        // O_EXCL: a name that appeared meanwhile, a link included, is not opened.
        nFile = ::open(u8Path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (nFile < 0) {
            u8Why = "cannot make it: " + ErrorText();
            return -1;
        }
        // Made in this run: exactly 0600, whatever the umask.
        ::fchmod(nFile, 0600);
        file.m_bCreated = true;
    } else if (S_ISLNK(named.st_mode)) {
        u8Why = "it is a symbolic link";
        return -1;
    } else if (!S_ISREG(named.st_mode)) {
        u8Why = "it is not a regular file";
        return -1;
    } else {
        // O_NONBLOCK keeps the open from waiting when a FIFO has taken the name since the lstat.
        nFile = ::open(u8Path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (nFile < 0) {
            u8Why = errno == ELOOP ? "it is a symbolic link" : "cannot open it: " + ErrorText();
            return -1;
        }
    }
    struct stat opened {};
    const bool bStat = ::fstat(nFile, &opened) == 0;
    // Closed before SQLite opens the file: closing any descriptor of a file drops the process's
    // locks on it, SQLite's included.
    ::close(nFile);
    // Device and inode tie the opened file to the one lstat saw. A created file has no earlier
    // lstat result to compare; O_EXCL already ensured that it is new.
    if (!bStat ||
        (!file.m_bCreated && (opened.st_dev != named.st_dev || opened.st_ino != named.st_ino))) {
        u8Why = "it was replaced while it was opened";
        return -1;
    }
    std::string u8Not = WhyNotOwn(opened);
    if (u8Not.empty() && !S_ISREG(opened.st_mode))
        u8Not = "is not a regular file";
    // With a second hard link the same contents could be reached by a name outside the checked
    // folder.
    if (u8Not.empty() && opened.st_nlink != 1)
        u8Not = "has other names (hard links)";
    if (!u8Not.empty()) {
        u8Why = "the file " + u8Not;
        return -1;
    }
    file.m_nDevice = opened.st_dev;
    file.m_nInode = opened.st_ino;
    return 0;
}

bool IsSameFile(const std::string& u8Path, const SOwnFile& file) {
    struct stat info {};
    return ::lstat(u8Path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           info.st_dev == file.m_nDevice && info.st_ino == file.m_nInode;
}

}  // namespace corvane
