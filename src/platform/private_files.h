#pragma once

#include <string>

namespace corvane::platform {

// Files and folders for this user alone: modes 0600 and 0700 on POSIX, on Windows a protected
// DACL (nothing inherited from above) that admits the current user alone. The calls return 0,
// or -1 with errno.

// Makes the folder (the one above must exist). EEXIST when the name is taken: a folder that
// exists is left as it is.
int MakePrivateFolder(const std::string& u8Path);

// Narrows the open file to this user.
int MakeFilePrivate(int nFd);

// Narrows the file or folder at the path to this user unless it is so already; a symbolic link
// is left alone (0).
int MakePathPrivate(const std::string& u8Path);

// Whom a file or folder belongs to, and who else may change it.
enum class EOwnership {
    kOwn,             // this user's, and nobody else may write it
    kOtherUser,       // owned by another user
    kOthersMayWrite,  // this user's, but group or others (other accounts) may write it
};

// The open file's; the path's, a symbolic link itself and not its target.
int GetOwnership(int nFd, EOwnership& eOwnership);
int GetOwnership(const std::string& u8Path, EOwnership& eOwnership);

// Whether anyone but this user (group or others; another account) has any access to the open
// file; false when that cannot be told.
bool IsOpenToOthers(int nFd);

}  // namespace corvane::platform
