// Runs inside a private D-Bus session with its own unlocked gnome-keyring-daemon and prints one
// "name=value" line per observation for the test that started it.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/key_file_store.h"
#include "app/password_protector.h"
#include "app/secret_service_key_store.h"
#include "app/settings_store.h"

namespace {

void Report(const char* pszName, bool bValue) {
    std::printf("%s=%d\n", pszName, bValue ? 1 : 0);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace corvane;
    if (argc != 2) {
        return 2;
    }
    const std::filesystem::path pathHome = argv[1];
    const std::filesystem::path pathKeyFile = CQSettingsProfileStore::GetKeyFilePath(pathHome);
    const std::u16string strPassword = u"k3yr1ng p\u00e4ss";

    auto pKeyring = std::make_shared<CSecretServiceKeyStore>();
    Report("reachable", pKeyring->IsReachable());
    {
        // The programs' own choice of stores: the keyring first, the key file second.
        CQSettingsProfileStore store(pathHome);
        store.WriteProfilePassword(strPassword);
        std::u16string strStored = store.GetProfileString(u"Corvane", u"Password", u"");
        Report("write_ok", store.GetLastWriteResult() == 0);
        Report("stored_protected", CPasswordProtector::IsProtected(strStored));
        Report("key_file_made", std::filesystem::exists(pathKeyFile));
        Report("still_reachable", pKeyring->IsReachable());
    }
    PasswordKey key{};
    Report("keyring_has_key", pKeyring->LoadKey(key) == 0);
    {
        // A second process-like reader with a keyring connection of its own.
        CQSettingsProfileStore store(pathHome, {std::make_shared<CSecretServiceKeyStore>()});
        Report("read_back", store.GetProfilePassword() == strPassword);
    }
    {
        CQSettingsProfileStore store(pathHome, {std::make_shared<CKeyFileStore>(pathKeyFile)});
        Report("key_file_alone_reads_empty", store.GetProfilePassword().empty());
    }
    Report("cleared", pKeyring->ClearKey() == 0);
    {
        CQSettingsProfileStore store(pathHome, {std::make_shared<CSecretServiceKeyStore>()});
        Report("after_clear_reads_empty", store.GetProfilePassword().empty());
    }
    return 0;
}
