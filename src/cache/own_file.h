#pragma once

#include <cstdint>
#include <string>

namespace corvane {

// A file that was checked to be the user's own: what names it on disk.
struct SOwnFile {
    uint64_t m_nDevice = 0;
    uint64_t m_nInode = 0;
    bool m_bCreated = false;  // made by CheckOwnFile, empty, mode 0600
};

// Makes each missing folder of the path for this user alone (mode 0700). Folders that exist are
// left as they are: a folder the program did not make is never chmod-ed. false with errno when one
// cannot be made or the last is no folder.
bool MakeOwnFolders(const std::string& u8Folder);

// The folder's path with every link resolved (a user's ~/.cache may be one), when it is a folder
// that belongs to this user and that neither group nor others may write: only the user can then
// add, replace or rename what is in it. 0 with the path; -1 with the reason in words.
int ResolveOwnFolder(const std::string& u8Folder, std::string& u8Resolved, std::string& u8Why);

// Checks the file in a folder ResolveOwnFolder accepted: a regular file of this user with no
// other name, that neither group nor others may write, and never a symbolic link (opened with
// O_NOFOLLOW; a dangling link is refused too, so nothing is created at its target). A file that
// does not exist is created empty with mode 0600. 0 with what names it; -1 with the reason.
int CheckOwnFile(const std::string& u8Path, SOwnFile& file, std::string& u8Why);

// Whether the path names that file now, itself and not through a link.
bool IsSameFile(const std::string& u8Path, const SOwnFile& file);

}  // namespace corvane
