/*
 * Gives a test scratch files under the system's temporary folder: the constructor makes a uniquely
 * named folder, the helpers build paths and write files in it, and the destructor deletes it.
 */
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// A temporary folder removed with its contents at the end of the test.
class CTempDir {
public:
    CTempDir() {
        std::string u8Template =
            (std::filesystem::temp_directory_path() / "corvane-XXXXXX").string();
        // mkdtemp replaces the trailing X characters in place, so it needs a writable buffer.
        m_u8Path = ::mkdtemp(u8Template.data());
    }
    ~CTempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_u8Path, ec);
    }
    std::string Path(const std::string& u8Name) const { return m_u8Path + "/" + u8Name; }
    std::string Write(const std::string& u8Name, const std::string& u8Bytes) const {
        const std::string u8Path = Path(u8Name);
        // The temporary stream is closed at the end of this statement, so the bytes are written
        // out before the path is returned.
        std::ofstream(u8Path, std::ios::binary) << u8Bytes;
        return u8Path;
    }
    const std::string& GetPath() const { return m_u8Path; }

private:
    std::string m_u8Path;
};

inline std::string ReadBytes(const std::string& u8Path) {
    std::ifstream file(u8Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
