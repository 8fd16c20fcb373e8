#pragma once

#ifdef _WIN32
#include <random>
#else
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// A new, empty folder under the system's temporary folder, named u8Prefix and six random
// characters; empty when none could be made.
inline std::string MakeTempFolder(const std::string& u8Prefix) {
#ifdef _WIN32
    // No mkdtemp: a random name, tried until one did not exist yet.
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    for (int nTry = 0; nTry < 100; ++nTry) {
        std::string u8Name = u8Prefix;
        for (int i = 0; i < 6; ++i)
            u8Name += kChars[random() % (sizeof kChars - 1)];
        const std::filesystem::path path = std::filesystem::temp_directory_path() / u8Name;
        std::error_code ec;
        if (std::filesystem::create_directory(path, ec))
            return path.generic_string();
    }
    return {};
#else
    std::string u8Template =
        (std::filesystem::temp_directory_path() / (u8Prefix + "XXXXXX")).string();
    return ::mkdtemp(u8Template.data()) != nullptr ? u8Template : std::string();
#endif
}

// A temporary folder removed with its contents at the end of the test.
class CTempDir {
public:
    CTempDir() : m_u8Path(MakeTempFolder("corvane-")) {}
    ~CTempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_u8Path, ec);
    }
    std::string Path(const std::string& u8Name) const { return m_u8Path + "/" + u8Name; }
    std::string Write(const std::string& u8Name, const std::string& u8Bytes) const {
        const std::string u8Path = Path(u8Name);
        std::ofstream(u8Path, std::ios::binary) << u8Bytes;
        return u8Path;
    }
    const std::string& GetPath() const { return m_u8Path; }

private:
    std::string m_u8Path;
};

#ifdef _WIN32
// A path there: a std::filesystem::path is no std::string on Windows, and both are passed.
inline std::string ReadBytes(const std::filesystem::path& u8Path) {
#else
inline std::string ReadBytes(const std::string& u8Path) {
#endif
    std::ifstream file(u8Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
