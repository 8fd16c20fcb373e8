#pragma once

#include <filesystem>
#include <random>
#include <string>

namespace corvane::platform {

// The path of a UTF-8 name, and the UTF-8 name of a path, on both systems (a narrow string is
// the ANSI code page's on Windows).
inline std::filesystem::path ToPath(const std::string& u8Path) {
    return std::filesystem::path(std::u8string(u8Path.begin(), u8Path.end()));
}
inline std::string ToUtf8(const std::filesystem::path& path) {
    const std::u8string u8Text = path.generic_u8string();
    return std::string(u8Text.begin(), u8Text.end());
}

// A folder of the test's own under the system's temporary folder, removed with what it holds;
// made with std::filesystem so that it stands on both systems without the layer under test.
class CScratchFolder {
public:
    CScratchFolder() {
        std::random_device device;
        for (int i = 0; i < 100 && m_u8Path.empty(); ++i) {
            const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                               ("corvane-platform-" + std::to_string(device()));
            std::error_code error;
            if (std::filesystem::create_directory(path, error))
                m_u8Path = ToUtf8(path);
        }
    }
    ~CScratchFolder() {
        std::error_code error;
        std::filesystem::remove_all(ToPath(m_u8Path), error);
    }
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;

    bool IsMade() const { return !m_u8Path.empty(); }
    const std::string& GetPath() const { return m_u8Path; }
    std::string Path(const std::string& u8Name) const { return m_u8Path + "/" + u8Name; }

private:
    std::string m_u8Path;
};

}  // namespace corvane::platform
