/*
 * Narrows files and folders to their user through mode bits, and judges from stat data whose they
 * are. Both GetOwnership overloads leave the verdict to GetOwnershipOf and differ only in how they
 * reach the file.
 */
#include "platform/private_files.h"

#include <sys/stat.h>
#include <unistd.h>

namespace corvane::platform {

namespace {

// The owner is tested first: another user's file is kOtherUser whatever its mode, while an own
// file is kOthersMayWrite at 0664 and kOwn at 0644.
EOwnership GetOwnershipOf(const struct stat& info) {
    if (info.st_uid != ::geteuid())
        return EOwnership::kOtherUser;
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return EOwnership::kOthersMayWrite;
    return EOwnership::kOwn;
}

}  // namespace

int MakePrivateFolder(const std::string& u8Path) {
    return ::mkdir(u8Path.c_str(), 0700);
}

int MakeFilePrivate(int nFd) {
    return ::fchmod(nFd, 0600);
}

int MakePathPrivate(const std::string& u8Path) {
    struct stat st {};
    if (::lstat(u8Path.c_str(), &st) != 0)
        return -1;
    if (S_ISLNK(st.st_mode))
        return 0;
    const mode_t nMode = S_ISDIR(st.st_mode) ? 0700 : 0600;
    // Compares the set-ID and sticky bits too, so a file at 04600 is still changed to 0600.
    return (st.st_mode & 07777) == nMode ? 0 : ::chmod(u8Path.c_str(), nMode);
}

int GetOwnership(int nFd, EOwnership& eOwnership) {
    struct stat info {};
    if (::fstat(nFd, &info) != 0)
        return -1;
    eOwnership = GetOwnershipOf(info);
    return 0;
}

int GetOwnership(const std::string& u8Path, EOwnership& eOwnership) {
    struct stat info {};
    if (::lstat(u8Path.c_str(), &info) != 0)
        return -1;
    eOwnership = GetOwnershipOf(info);
    return 0;
}

bool IsOpenToOthers(int nFd) {
    struct stat info {};
    return ::fstat(nFd, &info) == 0 && (info.st_mode & 077) != 0;
}

}  // namespace corvane::platform
