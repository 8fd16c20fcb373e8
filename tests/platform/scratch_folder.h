#pragma once

#include <filesystem>
#include <random>
#include <string>

namespace corvane::platform {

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
                m_u8Path = path.generic_string();
        }
    }
    ~CScratchFolder() {
        std::error_code error;
        std::filesystem::remove_all(m_u8Path, error);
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
