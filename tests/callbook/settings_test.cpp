/*
 * Pins down where settings and credentials are stored and what reading gives back. The first test
 * compares the setting keys with literal names and defaults, the others write through an in-memory
 * store and read again. The rule behind most checks is that an absent entry gives the default,
 * while an entry holding an empty text gives that empty text. CRecordingStore adds the order of
 * the writes, which the final contents alone would not show.
 */
#include "callbook/settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adif/text.h"
#include "callbook/credentials.h"
#include "callbook/profile_store.h"

namespace corvane {
namespace {

// The names and defaults as settings files written by every earlier version hold them: a
// change here loses what users have stored.
TEST(SettingsTableTest, NamesAndDefaultsAreThoseOfTheSettingsFile) {
    // The names are spelled out a second time on purpose: taking them from the keys would make the
    // comparison pass after a renaming.
    struct SStringRow {
        SStringSetting key;
        const char16_t* pszSection;
        const char16_t* pszEntry;
        const char16_t* pszDefault;
    };
    const SStringRow aStrings[] = {
        {settings::kCall, u"Corvane", u"Call", u""},
        {settings::kSite, u"Corvane", u"Site", u"QRZ.com"},
        {settings::kCodePage, u"Corvane", u"CodePage", u"auto"},
        {settings::kServiceQRZ, u"Services", u"QRZ", u"https://xmldata.qrz.com"},
        {settings::kServiceHamQTH, u"Services", u"HamQTH", u"https://www.hamqth.com"},
        {settings::kServiceMaker, u"Services", u"Maker", u""},
    };
    for (const SStringRow& row : aStrings) {
        SCOPED_TRACE(ToUtf8(row.pszEntry));
        // Wrapped in strings so that the characters are compared; on bare pointers the check would
        // compare addresses.
        EXPECT_EQ(std::u16string(row.key.m_pszSection), row.pszSection);
        EXPECT_EQ(std::u16string(row.key.m_pszEntry), row.pszEntry);
        EXPECT_EQ(std::u16string(row.key.m_pszDefault), row.pszDefault);
    }
    EXPECT_EQ(std::u16string(settings::kPassword.m_pszSection), u"Corvane");
    EXPECT_EQ(std::u16string(settings::kPassword.m_pszEntry), u"Password");
    EXPECT_EQ(std::u16string(settings::kConcurrency.m_pszSection), u"Corvane");
    EXPECT_EQ(std::u16string(settings::kConcurrency.m_pszEntry), u"Concurrency");
    EXPECT_EQ(settings::kConcurrency.m_nDefault, 4);

    const char16_t* const apszSelectors[] = {u"Multiline", u"Grid", u"State", u"County", u"DXCC",
                                             u"CQ",        u"QTH",  u"Name",  u"LatLong"};
    // Has to stop the test on a mismatch, because the loop uses the same index for both arrays.
    ASSERT_EQ(settings::kSelectors.size(), std::size(apszSelectors));
    for (size_t i = 0; i < settings::kSelectors.size(); ++i) {
        EXPECT_EQ(std::u16string(settings::kSelectors[i].m_pszSection), u"Corvane");
        // The position counts as well as the name, so moving a selector within kSelectors fails
        // here.
        EXPECT_EQ(std::u16string(settings::kSelectors[i].m_pszEntry), apszSelectors[i]);
        EXPECT_EQ(settings::kSelectors[i].m_nDefault, 0);
    }
}

// An empty site stays empty and a grid of -1 stays -1: reading neither falls back to the default
// nor corrects the value.
TEST(SettingsTableTest, ReadGivesTheDefaultOnlyForAnAbsentEntry) {
    CMemoryProfileStore profile;
    EXPECT_EQ(ReadSetting(profile, settings::kSite), u"QRZ.com");
    EXPECT_EQ(ReadSetting(profile, settings::kConcurrency), 4);
    EXPECT_EQ(ReadSetting(profile, settings::kGrid), 0);

    WriteSetting(profile, settings::kSite, u"");
    // The number is kept as text, which is why it can be read back below as the string "9".
    WriteSetting(profile, settings::kConcurrency, 9);
    WriteSetting(profile, settings::kGrid, -1);
    EXPECT_EQ(ReadSetting(profile, settings::kSite), u"");
    EXPECT_EQ(ReadSetting(profile, settings::kConcurrency), 9);
    EXPECT_EQ(ReadSetting(profile, settings::kGrid), -1);
    // Written under the table's own section and entry.
    EXPECT_EQ(profile.GetProfileString(u"Corvane", u"Concurrency", u"absent"), u"9");
    EXPECT_TRUE(profile.HasEntry(u"Corvane", u"Site"));
    EXPECT_FALSE(profile.HasEntry(u"Services", u"Site"));
}

// A store that records every write, in order, with the password writes told apart.
class CRecordingStore : public CMemoryProfileStore {
public:
    // Notes the write as "section/entry=value" and then passes it on, so that reading from this
    // store still works.
    void WriteProfileString(const std::u16string& strSection, const std::u16string& strEntry,
                            const std::u16string& strValue) override {
        m_vecWrites.push_back(strSection + u"/" + strEntry + u"=" + strValue);
        CMemoryProfileStore::WriteProfileString(strSection, strEntry, strValue);
    }
    void WriteProfilePassword(const std::u16string& strPassword) override {
        m_vecWrites.push_back(u"password=" + strPassword);
        // Kept as the in-memory store keeps it, without recording that as a second write.
        CMemoryProfileStore::WriteProfileString(settings::kPassword.m_pszSection,
                                                settings::kPassword.m_pszEntry, strPassword);
    }
    // Compared as a whole, so an extra write or another order fails. Tests clear it between two
    // steps.
    std::vector<std::u16string> m_vecWrites;
};

// The braces give site, call and password, but the writes come as call, password, site.
TEST(CredentialsTest, StoreAndEraseWriteTheThreeEntriesInOrder) {
    CRecordingStore profile;
    StoreCredentials(profile, {u"HamQTH", u"W1AW", u"s3cret;&="});
    EXPECT_EQ(profile.m_vecWrites,
              (std::vector<std::u16string>{u"Corvane/Call=W1AW", u"password=s3cret;&=",
                                           u"Corvane/Site=HamQTH"}));
    profile.m_vecWrites.clear();
    // Erasing writes three empty texts and does not remove the entries. Reading afterwards
    // therefore finds an empty site instead of the default.
    EraseCredentials(profile);
    EXPECT_EQ(profile.m_vecWrites,
              (std::vector<std::u16string>{u"Corvane/Call=", u"password=", u"Corvane/Site="}));
}

// Covers the three states in turn: nothing stored, stored, and erased.
TEST(CredentialsTest, LoadReadsWhatWasStored) {
    CMemoryProfileStore profile;
    SCredentials loaded = LoadCredentials(profile);
    EXPECT_EQ(loaded.m_strSite, u"QRZ.com");
    EXPECT_EQ(loaded.m_strCall, u"");
    EXPECT_EQ(loaded.m_strPassword, u"");

    StoreCredentials(profile, {u"Other", u"K1ABC", u"pw"});
    loaded = LoadCredentials(profile);
    EXPECT_EQ(loaded.m_strSite, u"Other");
    EXPECT_EQ(loaded.m_strCall, u"K1ABC");
    EXPECT_EQ(loaded.m_strPassword, u"pw");

    // After a reset the site is an empty label, not the default.
    EraseCredentials(profile);
    loaded = LoadCredentials(profile);
    EXPECT_EQ(loaded.m_strSite, u"");
    EXPECT_EQ(loaded.m_strCall, u"");
    EXPECT_EQ(loaded.m_strPassword, u"");
}

}  // namespace
}  // namespace corvane
