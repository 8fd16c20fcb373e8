#pragma once

#include <cstdlib>
#include <string>

namespace corvane::test {

// Sets an environment variable of this process (and of the programs it starts).
inline void SetEnvironment(const std::string& u8Name, const std::string& u8Value) {
#ifdef _WIN32
    ::_putenv_s(u8Name.c_str(), u8Value.c_str());
#else
    ::setenv(u8Name.c_str(), u8Value.c_str(), 1);
#endif
}

// Removes an environment variable of this process.
inline void UnsetEnvironment(const std::string& u8Name) {
#ifdef _WIN32
    ::_putenv_s(u8Name.c_str(), "");  // an empty value removes it there
#else
    ::unsetenv(u8Name.c_str());
#endif
}

}  // namespace corvane::test
