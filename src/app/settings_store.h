#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/key_store.h"
#include "callbook/profile_store.h"

namespace corvane {

class CPasswordProtector;

// The settings store of both programs: an INI file written through QSettings at
// <config home>/Pellan/Corvane.conf, where the config home is $XDG_CONFIG_HOME (default
// ~/.config). The folder is kept at mode 0700 and the file at 0600. Every write is flushed to
// the file before it returns, and every read sees what another process wrote last.
//
// Sections map to INI groups ("Corvane", "Services"); integers are stored as plain decimal
// text. The password is kept in the protected form of CPasswordProtector; its key comes from
// the Secret Service when reachable, else from <config home>/Pellan/Corvane.key.
//
// On Windows the default location is the registry instead, the key
// HKEY_CURRENT_USER\Software\Pellan\Corvane, with the sections as its subkeys (QSettings' native
// format), and the password key is sealed for the user (DPAPI) in <config home>\Pellan\Corvane.key,
// the config home being the user's local application data. An explicit config home, or
// $XDG_CONFIG_HOME when it is set to an absolute path, is an INI file there, as on Linux.
//
// Safe to use from several threads at once; needs no QCoreApplication. Writing the
// "Password" entry with WriteProfileString stores the text as given; a password to keep goes
// through WriteProfilePassword (the empty password is stored as the empty string either way).
class CQSettingsProfileStore : public IProfileStore {
public:
    // The default location, with the default key stores.
    CQSettingsProfileStore();
    // Settings under an explicit config home (a stand-in for $XDG_CONFIG_HOME), with the
    // default key stores.
    explicit CQSettingsProfileStore(const std::filesystem::path& pathConfigHome);
    // Settings under an explicit config home, with the password key taken from the given
    // stores in order.
    CQSettingsProfileStore(const std::filesystem::path& pathConfigHome,
                           std::vector<std::shared_ptr<IKeyStore>> vecKeyStores);
    ~CQSettingsProfileStore() override;
    CQSettingsProfileStore(const CQSettingsProfileStore&) = delete;
    CQSettingsProfileStore& operator=(const CQSettingsProfileStore&) = delete;

    int GetProfileInt(const std::u16string& strSection, const std::u16string& strEntry,
                      int nDefault) override;
    void WriteProfileInt(const std::u16string& strSection, const std::u16string& strEntry,
                         int nValue) override;
    std::u16string GetProfileString(const std::u16string& strSection,
                                    const std::u16string& strEntry,
                                    const std::u16string& strDefault) override;
    void WriteProfileString(const std::u16string& strSection, const std::u16string& strEntry,
                            const std::u16string& strValue) override;
    std::u16string GetProfilePassword() override;
    // When no key can be had at all, the stored value is left as it was: the password is
    // never written in the clear.
    void WriteProfilePassword(const std::u16string& strPassword) override;
    // Other protected entries, kept in the same form and under the same key as the password.
    std::u16string GetProfileSecret(const SSettingName& key) override;
    void WriteProfileSecret(const SSettingName& key, const std::u16string& strSecret) override;

    // 0 when the last write reached the file; -1 when it did not.
    int GetLastWriteResult() const;
    // Every write since the last call checked: QSettings' sync and status for the file, and
    // whether a key could be had for a protected entry.
    int CheckWrites(std::u16string& strReason) override;

    // $XDG_CONFIG_HOME when set and absolute, else ~/.config (on Windows %LOCALAPPDATA%).
    static std::filesystem::path GetDefaultConfigHome();
    // The settings file and the fallback key file for a config home.
    static std::filesystem::path GetSettingsFilePath(const std::filesystem::path& pathConfigHome);
    static std::filesystem::path GetKeyFilePath(const std::filesystem::path& pathConfigHome);
    // The file of the key that checks the user's change plans, beside the settings.
    static std::filesystem::path GetPlanKeyFilePath(const std::filesystem::path& pathConfigHome);
    // The Secret Service first, then the key file of the config home; on Windows the key file
    // of the config home sealed for the user (CSealedKeyFileStore).
    static std::vector<std::shared_ptr<IKeyStore>> MakeDefaultKeyStores(
        const std::filesystem::path& pathConfigHome);
    // The store of the plan key of a config home: its key file, on Windows sealed for the user.
    static std::shared_ptr<IKeyStore> MakePlanKeyStore(const std::filesystem::path& pathConfigHome);

    const std::filesystem::path& GetSettingsFile() const;

private:
    struct SImpl;
    std::unique_ptr<SImpl> m_pImpl;
};

}  // namespace corvane
