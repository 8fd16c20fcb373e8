/*
 * Follows a password through its protected storage, from the settings store down to the key that
 * seals it. The fixture gives a test a config home of its own, and stores built on that home meet
 * in the same settings file and key file, which is how a test shows that a value outlives the
 * object that wrote it. The key file tests and the test of the store order leave the settings
 * store out and drive CKeyFileStore and CPasswordProtector directly. The fake key store covers
 * what a real file cannot easily show: a store that drops out and comes back.
 */
#include "app/password_protector.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "adif/text.h"
#include "app/key_file_store.h"
#include "app/settings_store.h"
#include "support/temp_dir.h"
#include "temp_folder.h"

namespace corvane {
namespace {

using test::CTempFolder;
#ifndef _WIN32
using test::GetMode;
#endif

// A key store in memory that can be switched out of reach.
class CFakeKeyStore : public IKeyStore {
public:
    // The byte is repeated over the whole key, so fakes built with different bytes hold different
    // keys.
    explicit CFakeKeyStore(uint8_t nFill) { m_key.fill(nFill); }
    // Fails until LoadOrCreateKey has succeeded once, even when the store is in reach. On failure
    // the caller's key is left as it was.
    int LoadKey(PasswordKey& key) override {
        if (!m_bReachable || !m_bHasKey) {
            return -1;
        }
        key = m_key;
        return 0;
    }
    // Creating only marks the key as present: its bytes were set by the constructor and are the
    // same at each call.
    int LoadOrCreateKey(PasswordKey& key) override {
        if (!m_bReachable) {
            return -1;
        }
        m_bHasKey = true;
        key = m_key;
        return 0;
    }
    // Tests flip this directly. A key already made is kept while the store is out of reach and is
    // found again afterwards.
    bool m_bReachable = true;
    bool m_bHasKey = false;

private:
    PasswordKey m_key{};
};

// The folder "config" is only named here, not made, so a test starts without a settings file and
// without a key file.
class PasswordTest : public ::testing::Test {
protected:
    std::filesystem::path GetHome() const { return m_temp.GetPath() / "config"; }
    std::filesystem::path GetKeyFile() const {
        return CQSettingsProfileStore::GetKeyFilePath(GetHome());
    }
    std::filesystem::path GetSettingsFile() const {
        return CQSettingsProfileStore::GetSettingsFilePath(GetHome());
    }
    // Each call builds a new store over the same home, with the key file as its only source of
    // keys.
    std::unique_ptr<CQSettingsProfileStore> MakeStore() {
        return std::make_unique<CQSettingsProfileStore>(
            GetHome(),
            std::vector<std::shared_ptr<IKeyStore>>{std::make_shared<CKeyFileStore>(GetKeyFile())});
    }
    // Reads the entry as plain text, without decrypting it. The default "<absent>" keeps a missing
    // entry apart from one that holds the empty string.
    std::u16string GetStored(CQSettingsProfileStore& store) {
        return store.GetProfileString(settings::kSectionCorvane, settings::kPassword.m_pszEntry,
                                      u"<absent>");
    }

    CTempFolder m_temp;
};

TEST_F(PasswordTest, StoredFormIsProtectedAndReadsBack) {
    // The samples hold characters with a meaning in INI files and URLs, text beyond ASCII with a
    // surrogate pair, and a clear password that itself looks protected. That one has to be
    // protected like the others and not be taken for a stored form.
    const std::u16string aPasswords[] = {u"s3cret-pw", u"p&ss;w=rd %20 +",
                                         u"P\u00e4\u00dfw\u00f6rt \U0001F4FB",
                                         u"enc1:looks-protected", u"x9!Q"};
    for (const auto& strPassword : aPasswords) {
        SCOPED_TRACE(ToUtf8(strPassword));
        MakeStore()->WriteProfilePassword(strPassword);
        auto pStore = MakeStore();
        std::u16string strStored = GetStored(*pStore);
        // Searching backwards from position 0 can only match at the start, so this is a test for
        // the prefix.
        EXPECT_EQ(strStored.rfind(kProtectedMarker, 0), 0u);
        EXPECT_EQ(pStore->GetProfilePassword(), strPassword);

        std::string u8File = ReadBytes(GetSettingsFile());
        EXPECT_EQ(u8File.find(ToUtf8(strPassword)), std::string::npos) << u8File;
        EXPECT_EQ(ReadBytes(GetKeyFile()).find(ToUtf8(strPassword)), std::string::npos);
    }
    // A fresh nonce each time: the same password never gives the same stored text.
    auto pStore = MakeStore();
    pStore->WriteProfilePassword(u"same");
    std::u16string strFirst = GetStored(*pStore);
    pStore->WriteProfilePassword(u"same");
    EXPECT_NE(GetStored(*pStore), strFirst);
}

TEST_F(PasswordTest, TheEmptyPasswordIsStoredAsTheEmptyString) {
    auto pStore = MakeStore();
    // A real password goes first, so the empty one has to replace a stored value and cannot pass
    // by leaving the entry out.
    pStore->WriteProfilePassword(u"before");
    pStore->WriteProfilePassword(u"");
    EXPECT_EQ(GetStored(*pStore), u"");
    EXPECT_EQ(pStore->GetProfilePassword(), u"");
}

TEST_F(PasswordTest, AnOlderClearValueIsUsedAndSavedProtected) {
    auto pStore = MakeStore();
    // WriteProfileString goes past the protection and puts the clear text into the entry.
    pStore->WriteProfileString(settings::kSectionCorvane, settings::kPassword.m_pszEntry,
                               u"old clear pw");
    EXPECT_EQ(pStore->GetProfilePassword(), u"old clear pw");
    EXPECT_FALSE(std::filesystem::exists(GetKeyFile()));  // reading needs no key

    // The read above left no key file behind, so it is this write that brings in the key and the
    // protected form.
    pStore->WriteProfilePassword(pStore->GetProfilePassword());
    EXPECT_EQ(GetStored(*pStore).rfind(kProtectedMarker, 0), 0u);
    EXPECT_EQ(ReadBytes(GetSettingsFile()).find("old clear pw"), std::string::npos);
    EXPECT_EQ(MakeStore()->GetProfilePassword(), u"old clear pw");
}

TEST_F(PasswordTest, AValueThatCannotBeDecryptedReadsAsEmpty) {
    auto pStore = MakeStore();
    pStore->WriteProfilePassword(u"genuine");
    std::u16string strGood = GetStored(*pStore);
    std::u16string strTampered = strGood;
    // An 'A' becomes 'B' and anything else becomes 'A', so the text is sure to differ while its
    // length and its alphabet stay valid. The refusal then has to come from decrypting, not from
    // decoding.
    strTampered[strTampered.size() / 2] = strTampered[strTampered.size() / 2] == u'A' ? u'B' : u'A';

    struct SCase {
        const char* pszName;
        std::u16string strStored;
    };
    // The last two cases are cut from the good value: one loses its final four characters, a whole
    // base64 group, and the other has the character at index 10, past the five of "enc1:",
    // replaced without a change in length.
    const SCase aCases[] = {
        {"marker only", u"enc1:"},
        {"not base64", u"enc1:!!!*not base64*!!!"},
        {"too short for nonce and tag", u"enc1:AAAAAAAAAAAAAAAAAAAA"},
        {"one character changed", strTampered},
        {"cut short", strGood.substr(0, strGood.size() - 4)},
        {"non-ASCII inside", strGood.substr(0, 10) + u"\u00e9" + strGood.substr(11)},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.pszName);
        pStore->WriteProfileString(settings::kSectionCorvane, settings::kPassword.m_pszEntry,
                                   c.strStored);
        EXPECT_EQ(pStore->GetProfilePassword(), u"");
    }

    // The key is lost: a new key file gets made at the next save, the old value stays unreadable.
    pStore->WriteProfileString(settings::kSectionCorvane, settings::kPassword.m_pszEntry, strGood);
    // Proves that the good value still opens after the bad ones, so the empty results below are
    // due to the key alone.
    ASSERT_EQ(pStore->GetProfilePassword(), u"genuine");
    std::filesystem::remove(GetKeyFile());
    // The same store object fails as soon as the file is gone, so it has to look up the key at
    // each read instead of keeping it.
    EXPECT_EQ(pStore->GetProfilePassword(), u"");
    PasswordKey keyNew{};
    // Puts a different key in the old place. The value is now refused because the key does not
    // match, not because there is none.
    ASSERT_EQ(CKeyFileStore(GetKeyFile()).LoadOrCreateKey(keyNew), 0);
    EXPECT_EQ(pStore->GetProfilePassword(), u"");
}

TEST_F(PasswordTest, KeyFileIsPrivateCompleteAndSharedByConcurrentCreators) {
#ifndef _WIN32
    // With a umask of 0 the system takes no permission bits away, so the modes checked below must
    // be set by the code that creates the file and its folder. The umask belongs to the whole
    // process, hence it is changed before the threads start and restored after they are joined.
    mode_t nOldMask = umask(0);
#endif
    constexpr int kThreads = 6;
    // Both vectors have their full size before the threads start, so each thread writes to its own
    // element and nothing is reallocated meanwhile.
    std::vector<PasswordKey> vecKeys(kThreads);
    std::vector<int> vecResults(kThreads, -1);
    std::vector<std::thread> vecThreads;
    for (int t = 0; t < kThreads; ++t) {
        vecThreads.emplace_back(
            [&, t] { vecResults[t] = CKeyFileStore(GetKeyFile()).LoadOrCreateKey(vecKeys[t]); });
    }
    for (auto& thread : vecThreads) {
        thread.join();
    }
#ifndef _WIN32
    umask(nOldMask);
#endif
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(vecResults[t], 0);
        EXPECT_EQ(vecKeys[t], vecKeys[0]);
    }
#ifndef _WIN32  // no file modes there
    EXPECT_EQ(GetMode(GetKeyFile()), 0600);
    EXPECT_EQ(GetMode(GetKeyFile().parent_path()), 0700);
#endif
    EXPECT_EQ(std::filesystem::file_size(GetKeyFile()), 32u);
    EXPECT_NE(vecKeys[0], PasswordKey{});
    // Only the key file: no temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(GetKeyFile().parent_path()),
                            std::filesystem::directory_iterator()),
              1);

    PasswordKey keyAgain{};
    // The file must hold the very key the creators returned; a thread given a key that lost the
    // race could not open its values later.
    EXPECT_EQ(CKeyFileStore(GetKeyFile()).LoadKey(keyAgain), 0);
    EXPECT_EQ(keyAgain, vecKeys[0]);
}

TEST_F(PasswordTest, ADamagedOrOpenKeyFileIsMended) {
    CKeyFileStore store(GetKeyFile());
    PasswordKey key{};
    EXPECT_EQ(store.LoadKey(key), -1);  // none yet

    std::filesystem::create_directories(GetKeyFile().parent_path());
    // The temporary stream closes at the end of the statement, so the five bytes are in the file
    // before the store reads it.
    std::ofstream(GetKeyFile()) << "short";
    EXPECT_EQ(store.LoadKey(key), -1);
    ASSERT_EQ(store.LoadOrCreateKey(key), 0);
    EXPECT_EQ(std::filesystem::file_size(GetKeyFile()), 32u);
#ifndef _WIN32  // no file modes there
    EXPECT_EQ(GetMode(GetKeyFile()), 0600);

    // Opens the file to other users. LoadKey still returns the key but sets the mode back to 0600,
    // so even a read may change the file's permissions.
    chmod(GetKeyFile().c_str(), 0644);
    PasswordKey keyRead{};
    EXPECT_EQ(store.LoadKey(keyRead), 0);
    EXPECT_EQ(keyRead, key);
    EXPECT_EQ(GetMode(GetKeyFile()), 0600);
#endif
}

TEST_F(PasswordTest, KeyStoresAreTriedInOrder) {
    auto pKeyring = std::make_shared<CFakeKeyStore>(0x11);
    auto pFile = std::make_shared<CKeyFileStore>(GetKeyFile());
    // The order of the list is the order of preference.
    CPasswordProtector protector({pKeyring, pFile});

    // Keyring out of reach: the key file takes over.
    pKeyring->m_bReachable = false;
    std::u16string strFromFile;
    ASSERT_EQ(protector.Protect(u"via file", strFromFile), 0);
    EXPECT_TRUE(std::filesystem::exists(GetKeyFile()));

    // Keyring back: new values use its key, and the older value still opens.
    pKeyring->m_bReachable = true;
    std::u16string strFromKeyring;
    // The key file already holds a key by now, yet the keyring comes first and is asked to create
    // its own.
    ASSERT_EQ(protector.Protect(u"via keyring", strFromKeyring), 0);
    EXPECT_TRUE(pKeyring->m_bHasKey);
    // The keyring's key cannot open this value, so Unprotect has to go on to the next store after
    // a failed attempt.
    EXPECT_EQ(protector.Unprotect(strFromFile), u"via file");
    EXPECT_EQ(protector.Unprotect(strFromKeyring), u"via keyring");
    // Without the keyring the value stays closed, which proves that it was not made with the
    // file's key.
    EXPECT_EQ(CPasswordProtector({pFile}).Unprotect(strFromKeyring), u"");

    // No key anywhere: nothing is produced.
    pKeyring->m_bReachable = false;
    auto pNone = std::make_shared<CFakeKeyStore>(0x22);
    pNone->m_bReachable = false;
    // Filled beforehand to show that a failed Protect leaves its output alone.
    std::u16string strUntouched = u"untouched";
    EXPECT_EQ(CPasswordProtector({pKeyring, pNone}).Protect(u"x", strUntouched), -1);
    EXPECT_EQ(strUntouched, u"untouched");
}

TEST_F(PasswordTest, WithoutAnyKeyThePasswordIsNeverWrittenInTheClear) {
    auto pNone = std::make_shared<CFakeKeyStore>(0x33);
    pNone->m_bReachable = false;
    CQSettingsProfileStore store(GetHome(), {pNone});
    // An empty entry is written first, so the settings file exists and the check below can tell a
    // kept entry from an absent one.
    store.WriteProfileString(settings::kSectionCorvane, settings::kPassword.m_pszEntry, u"");
    store.WriteProfilePassword(u"must not appear");
    EXPECT_EQ(store.GetLastWriteResult(), -1);
    EXPECT_EQ(GetStored(store), u"");
    EXPECT_EQ(ReadBytes(GetSettingsFile()).find("must not appear"), std::string::npos);
}

}  // namespace
}  // namespace corvane
