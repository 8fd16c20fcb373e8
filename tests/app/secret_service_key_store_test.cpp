/*
 * Tests the key store that keeps the password key in the desktop keyring, reached over the D-Bus
 * session bus. The bus address in the environment decides what the store can reach, so the tests
 * set it for one scope each: unset, pointing at nothing, or pointing at a socket that stays
 * silent. The last test starts a private bus and keyring, runs a helper program inside them and
 * checks the name=value lines it prints. It is skipped where the needed programs are missing or
 * the keyring does not start.
 */
#include "app/secret_service_key_store.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "app/settings_store.h"
#include "temp_folder.h"

namespace corvane {
namespace {

using test::CTempFolder;

// The tests never reach the keyring of the person who runs them: the real keyring is tested in
// a private D-Bus session of its own below.
[[maybe_unused]] const bool g_bSessionBusHidden = (unsetenv("DBUS_SESSION_BUS_ADDRESS"), true);

// Sets an environment variable for one scope.
class CScopedEnv {
public:
    // The old value is copied before the variable changes, because the pointer from getenv may not
    // stay valid after setenv or unsetenv.
    CScopedEnv(const char* pszName, const char* pszValue) : m_u8Name(pszName) {
        const char* pszOld = std::getenv(pszName);
        if (pszOld != nullptr) {
            m_optOld = pszOld;
        }
        // A null value means that the variable is absent for the scope, which is not the same as
        // being empty.
        if (pszValue != nullptr) {
            setenv(pszName, pszValue, 1);
        } else {
            unsetenv(pszName);
        }
    }
    ~CScopedEnv() {
        // An empty optional records that the variable was not set before, so it is removed again
        // instead of being left as an empty string.
        if (m_optOld) {
            setenv(m_u8Name.c_str(), m_optOld->c_str(), 1);
        } else {
            unsetenv(m_u8Name.c_str());
        }
    }

private:
    std::string m_u8Name;
    std::optional<std::string> m_optOld;
};

TEST(SecretServiceKeyStoreTest, WithoutASessionBusTheKeyFileIsUsed) {
    CScopedEnv env("DBUS_SESSION_BUS_ADDRESS", nullptr);
    CSecretServiceKeyStore keyring;
    PasswordKey key{};
    EXPECT_FALSE(keyring.IsReachable());
    EXPECT_EQ(keyring.LoadOrCreateKey(key), -1);

    CTempFolder temp;
    // With the default key stores and no bus, the password must still round-trip, and the key file
    // found below shows which store supplied the key.
    CQSettingsProfileStore store(temp.GetPath(),
                                 CQSettingsProfileStore::MakeDefaultKeyStores(temp.GetPath()));
    store.WriteProfilePassword(u"fallback");
    EXPECT_EQ(store.GetProfilePassword(), u"fallback");
    EXPECT_TRUE(std::filesystem::exists(CQSettingsProfileStore::GetKeyFilePath(temp.GetPath())));
}

TEST(SecretServiceKeyStoreTest, ABusThatIsGoneOrSilentDoesNotHoldTheCaller) {
    CTempFolder temp;
    // A socket that accepts connections and never says a word.
    std::filesystem::path pathSilent = temp.GetPath() / "silent";
    int fdListen = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fdListen, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof(addr.sun_path), "%s", pathSilent.c_str());
    ASSERT_EQ(bind(fdListen, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    // Nothing ever calls accept. The kernel completes connections up to the backlog by itself, so
    // a client connects and then waits for an answer that never comes.
    ASSERT_EQ(listen(fdListen, 4), 0);

    struct SCase {
        const char* pszName;
        std::string u8Address;
    };
    // The first address fails at the connection itself. The second lets the connection succeed, so
    // only the time limit can end the wait.
    const SCase aCases[] = {
        {"no socket there", "unix:path=" + (temp.GetPath() / "missing").string()},
        {"silent socket", "unix:path=" + pathSilent.string()},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.pszName);
        CScopedEnv env("DBUS_SESSION_BUS_ADDRESS", c.u8Address.c_str());
        // The wait is limited to 300 ms, which leaves ample room below the bound of three seconds
        // for a slow machine.
        CSecretServiceKeyStore keyring(std::chrono::milliseconds(300));
        PasswordKey key{};
        auto tStart = std::chrono::steady_clock::now();
        EXPECT_EQ(keyring.LoadOrCreateKey(key), -1);
        EXPECT_FALSE(keyring.IsReachable());
        // Once found unreachable, it is not waited for again.
        EXPECT_EQ(keyring.LoadKey(key), -1);
        EXPECT_LT(std::chrono::steady_clock::now() - tStart, std::chrono::seconds(3));
    }
    close(fdListen);
}

// Finds a program on PATH.
bool IsOnPath(const std::string& u8Program) {
    // The shell's own lookup answers through its exit status, 0 when the program is found; what it
    // prints is thrown away.
    std::string u8Command = "command -v " + u8Program + " >/dev/null 2>&1";
    return std::system(u8Command.c_str()) == 0;
}

TEST(SecretServiceKeyStoreTest, TheKeyLivesInARealKeyring) {
    for (const char* pszProgram : {"dbus-run-session", "gnome-keyring-daemon", "timeout"}) {
        if (!IsOnPath(pszProgram)) {
            GTEST_SKIP() << pszProgram << " is not installed, so no keyring can be started";
        }
    }
    CTempFolder temp;
    const std::filesystem::path pathHome = temp.GetPath() / "home";
    const std::filesystem::path pathRuntime = temp.GetPath() / "run";
    const std::filesystem::path pathConfig = temp.GetPath() / "config";
    std::filesystem::create_directories(pathHome);
    std::filesystem::create_directories(pathRuntime);
    // The XDG rules require the runtime folder to be accessible to its owner alone.
    std::filesystem::permissions(pathRuntime, std::filesystem::perms::owner_all);

    // A private bus and keyring: HOME, data and runtime folders all inside the temporary folder,
    // so neither a running keyring nor the user's keyring files are touched. The daemon ends
    // with the bus.
    std::string u8Script =
        "echo -n test-keyring-pw | gnome-keyring-daemon --unlock --components=secrets "
        ">/dev/null 2>&1 || { echo keyring_started=0; exit 0; }; echo keyring_started=1; "
        "exec \"$0\" \"$1\"";
    // The script stands between single quotes, so it must contain none itself. The two arguments
    // after it become $0, the helper, and $1, the config folder. env -i drops the caller's
    // environment, PATH is filled in by the outer shell before that, and timeout ends a run that
    // hangs after 60 seconds.
    std::string u8Command =
        "env -i PATH=\"$PATH\" HOME='" + pathHome.string() + "' XDG_DATA_HOME='" +
        (pathHome / "data").string() + "' XDG_RUNTIME_DIR='" + pathRuntime.string() +
        "' timeout 60 dbus-run-session -- sh -c '" + u8Script + "' '" + CORVANE_KEYRING_HELPER +
        "' '" + pathConfig.string() + "' 2>" + (temp.GetPath() / "stderr").string();
    FILE* pPipe = popen(u8Command.c_str(), "r");
    ASSERT_NE(pPipe, nullptr);
    std::map<std::string, std::string> mapReport;
    char szLine[256];
    std::string u8Output;
    // A line longer than the buffer arrives in pieces. The whole output is collected too, to be
    // shown when a check fails.
    while (std::fgets(szLine, sizeof(szLine), pPipe) != nullptr) {
        std::string u8Line = szLine;
        u8Output += u8Line;
        while (!u8Line.empty() && (u8Line.back() == '\n' || u8Line.back() == '\r')) {
            u8Line.pop_back();
        }
        // Splits at the first equals sign: "write_ok=1" becomes the entry write_ok with the value
        // 1. Lines without one stay in the collected output only.
        size_t nEquals = u8Line.find('=');
        if (nEquals != std::string::npos) {
            mapReport[u8Line.substr(0, nEquals)] = u8Line.substr(nEquals + 1);
        }
    }
    int nStatus = pclose(pPipe);
    // Looked at before the exit status, because the script exits with 0 when the daemon fails. A
    // missing line reads as an empty string here and leads to the skip as well.
    if (mapReport["keyring_started"] != "1") {
        GTEST_SKIP() << "gnome-keyring-daemon could not be started in a private D-Bus session: "
                     << u8Output;
    }
    ASSERT_EQ(nStatus, 0) << u8Output;

    const char* aExpected[][2] = {
        {"reachable", "1"},        {"write_ok", "1"},
        {"stored_protected", "1"}, {"key_file_made", "0"},
        {"still_reachable", "1"},  {"keyring_has_key", "1"},
        {"read_back", "1"},        {"key_file_alone_reads_empty", "1"},
        {"cleared", "1"},          {"after_clear_reads_empty", "1"},
    };
    for (const auto& row : aExpected) {
        SCOPED_TRACE(row[0]);
        // A result the helper did not print reads as an empty string, so it fails its row instead
        // of passing unnoticed.
        EXPECT_EQ(mapReport[row[0]], row[1]) << u8Output;
    }
}

}  // namespace
}  // namespace corvane
