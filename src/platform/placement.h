#pragma once

#include <string>

#include "platform/file.h"

namespace corvane::platform {

// A finished file is written beside its final name and then put in place whole: a reader of
// the final name sees the old file or the new one, never a part. These calls return 0, or -1
// with errno.

// Puts the file at u8From in place of u8To, replacing a file standing there at once (on
// Windows through the system's replace call, which keeps the replaced file's permissions, or
// a move that is written through to the disk).
int MoveReplacing(const std::string& u8From, const std::string& u8To);

// Moves the file at u8From to u8To unless a name stands there (EEXIST then, nothing moved).
int MoveWithoutReplacing(const std::string& u8From, const std::string& u8To);

// Gives the file at u8Existing the further name u8New (a hard link); EEXIST when it is taken.
int LinkFile(const std::string& u8Existing, const std::string& u8New);

// The open file gets the permissions and, where allowed (only root may give a file away on
// POSIX), the owner of the file it will replace, as writing over that file kept them. On
// Windows the replace call of MoveReplacing keeps them itself; only read-only is copied here.
void KeepModeAndOwner(int nFd, const SFileInfo& replaced);

// Files without a name (Linux's O_TMPFILE): written in the folder and given a name only when
// finished, so that an interrupted run leaves nothing behind. Where the system or the file
// system has none (always on Windows), OpenUnnamedFile fails with EOPNOTSUPP, EISDIR or
// EINVAL and the caller writes a named file beside the final one.
int OpenUnnamedFile(const std::string& u8Folder);
// The name under which the process reaches the unnamed file: opening it opens that file.
std::string GetUnnamedFilePath(int nFd);
// Gives the unnamed file the name; EEXIST when the name is taken.
int NameUnnamedFile(int nFd, const std::string& u8Path);

// Creates a new file from a name that ends in "XXXXXX", those letters replaced so that no
// file had the name before; readable and writable by this user only. The descriptor, or -1.
int CreateTempFile(std::string& u8Template);

}  // namespace corvane::platform
