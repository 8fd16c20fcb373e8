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
        std::string strTemplate =
            (std::filesystem::temp_directory_path() / "corvane-XXXXXX").string();
        m_strPath = ::mkdtemp(strTemplate.data());
    }
    ~CTempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_strPath, ec);
    }
    std::string Path(const std::string& strName) const { return m_strPath + "/" + strName; }
    std::string Write(const std::string& strName, const std::string& strBytes) const {
        const std::string strPath = Path(strName);
        std::ofstream(strPath, std::ios::binary) << strBytes;
        return strPath;
    }
    const std::string& GetPath() const { return m_strPath; }

private:
    std::string m_strPath;
};

inline std::string ReadBytes(const std::string& strPath) {
    std::ifstream file(strPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
