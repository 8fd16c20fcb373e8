#pragma once

#include <map>
#include <string>
#include <utility>

#include "callbook/settings.h"

namespace corvane {

// The per-user settings store as the logic sees it. Sections and entries are plain names
// ("Corvane", "Multiline", ...). The desktop implements it on QSettings; tests use
// CMemoryProfileStore.
class IProfileStore {
public:
    virtual ~IProfileStore() = default;

    virtual int GetProfileInt(const std::u16string& strSection, const std::u16string& strEntry,
                              int nDefault) = 0;
    virtual void WriteProfileInt(const std::u16string& strSection, const std::u16string& strEntry,
                                 int nValue) = 0;
    // The stored string, or strDefault when the entry is absent (an empty stored value is not
    // absent).
    virtual std::u16string GetProfileString(const std::u16string& strSection,
                                            const std::u16string& strEntry,
                                            const std::u16string& strDefault) = 0;
    virtual void WriteProfileString(const std::u16string& strSection,
                                    const std::u16string& strEntry,
                                    const std::u16string& strValue) = 0;
    // The clear password of "Password" in section "Corvane"; empty when absent or when the
    // protected value cannot be decrypted.
    virtual std::u16string GetProfilePassword() = 0;
    // Stores the password in its protected form (the empty password as the empty string).
    virtual void WriteProfilePassword(const std::u16string& strPassword) = 0;
    // The same for another protected entry (the fallback service's password).
    virtual std::u16string GetProfileSecret(const SSettingName& key) = 0;
    virtual void WriteProfileSecret(const SSettingName& key, const std::u16string& strSecret) = 0;
    // 0 when every write since the last call reached the store (for a protected entry, its key
    // too); -1, with what failed in strReason ("the settings file PATH cannot be written"),
    // when one did not. Each call starts anew.
    virtual int CheckWrites(std::u16string& strReason) {
        (void)strReason;
        return 0;
    }
};

// An in-memory store. The password is kept as given (there is nothing on disk to protect).
class CMemoryProfileStore : public IProfileStore {
public:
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
    void WriteProfilePassword(const std::u16string& strPassword) override;
    std::u16string GetProfileSecret(const SSettingName& key) override;
    void WriteProfileSecret(const SSettingName& key, const std::u16string& strSecret) override;

    bool HasEntry(const std::u16string& strSection, const std::u16string& strEntry) const;

private:
    std::map<std::pair<std::u16string, std::u16string>, std::u16string> m_mapValues;
};

}  // namespace corvane
