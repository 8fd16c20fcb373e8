/*
 * Checks the settings store against its INI file from both sides: values go in through the store
 * and are looked for in the file, or the file is written by hand and read through the store. The
 * fixture puts that file in a temporary config home, and a second store over the same home shows
 * what was really saved. Further tests turn to file modes, to threads that share one store and to
 * the default location. The umask and the environment variable changed there belong to the whole
 * process, so those tests put them back.
 */
#include "app/settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "adif/text.h"
#include "app/key_file_store.h"
#include "support/system_limits.h"
#include "support/temp_dir.h"
#include "temp_folder.h"

namespace corvane {
namespace {

using test::CTempFolder;
#ifndef _WIN32
using test::GetMode;
#endif

// Makes the parent folders first, because an ofstream does not create them. An existing file is
// replaced as a whole, and binary mode keeps "\n" from becoming CR LF on Windows. The temporary
// stream closes at the end of its statement, so the text is in the file when the function returns.
void WriteFile(const std::filesystem::path& path, const std::string& u8Text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << u8Text;
}

// The lines of each "[section]" of an INI text.
std::map<std::string, std::vector<std::string>> ReadSections(const std::string& u8Text) {
    // The keys keep their brackets, and a blank line does not end a section: "[A]", "x=1", "",
    // "y=2" gives "[A]" the lines "x=1" and "y=2". Lines ahead of the first header would land
    // under the empty key.
    std::map<std::string, std::vector<std::string>> mapSections;
    std::istringstream in(u8Text);
    std::string u8Line;
    std::string u8Section;
    while (std::getline(in, u8Line)) {
        // QSettings ends the lines with CR LF on Windows.
        if (!u8Line.empty() && u8Line.back() == '\r')
            u8Line.pop_back();
        if (u8Line.empty()) {
            continue;
        }
        if (u8Line.front() == '[') {
            u8Section = u8Line;
            // Indexing alone creates the entry, so a section without lines still counts in the
            // size of the map.
            mapSections[u8Section];
        } else {
            mapSections[u8Section].push_back(u8Line);
        }
    }
    return mapSections;
}

// MakeStore and GetFile both build on the folder "config" under m_temp and have to agree on it, or
// a test would look at a file that the store does not write.
class SettingsStoreTest : public ::testing::Test {
protected:
    // A store under the temporary config home whose password key lives in the key file only.
    std::unique_ptr<CQSettingsProfileStore> MakeStore() {
        std::filesystem::path pathHome = m_temp.GetPath() / "config";
        return std::make_unique<CQSettingsProfileStore>(
            pathHome, std::vector<std::shared_ptr<IKeyStore>>{std::make_shared<CKeyFileStore>(
                          CQSettingsProfileStore::GetKeyFilePath(pathHome))});
    }
    std::filesystem::path GetFile() const {
        return CQSettingsProfileStore::GetSettingsFilePath(m_temp.GetPath() / "config");
    }

    // The test framework builds a new fixture object for each test, so no settings carry over from
    // one to the next.
    CTempFolder m_temp;
};

TEST_F(SettingsStoreTest, AbsentEntriesGiveTheirDefaultsAndReadingCreatesNothing) {
    auto pStore = MakeStore();
    EXPECT_EQ(pStore->GetProfileInt(settings::kSectionCorvane, u"Grid", 0), 0);
    // A second default for the same entry shows that the value comes from the argument and that
    // the first read did not store its own.
    EXPECT_EQ(pStore->GetProfileInt(settings::kSectionCorvane, u"Grid", 7), 7);
    EXPECT_EQ(pStore->GetProfileString(settings::kSectionCorvane, settings::kSite.m_pszEntry,
                                       kSiteLabelQRZ),
              kSiteLabelQRZ);
    EXPECT_EQ(pStore->GetProfileString(settings::kSectionCorvane, settings::kCall.m_pszEntry, u""),
              u"");
    EXPECT_EQ(pStore->GetProfilePassword(), u"");
    EXPECT_FALSE(std::filesystem::exists(GetFile()));
}

TEST_F(SettingsStoreTest, ValuesRoundTripThroughTheFile) {
    struct SIntCase {
        const char16_t* pszEntry;
        int nValue;
    };
    // Covers both signs, zero and the two ends of int's range. The default of 99 used when reading
    // back is none of these, so a lost entry cannot pass.
    const SIntCase aInts[] = {{u"Multiline", 2}, {u"Grid", 5},       {u"State", -1},
                              {u"County", 0},    {u"DXCC", INT_MAX}, {u"CQ", INT_MIN}};
    struct SStringCase {
        const char16_t* pszEntry;
        std::u16string strValue;
    };
    // Most of these hold something an INI format may treat in its own way: separators, quotes, a
    // backslash, outer spaces, line breaks, or the leading "@" that QSettings uses for typed
    // values. "0042" has to keep its zeros, as text and not as a number.
    const SStringCase aStrings[] = {
        {u"Call", u"K1ABC"},
        {u"Site", u"HamQTH"},
        {u"Plain", u"Hello World"},
        {u"Empty", u""},
        {u"Unicode", u"M\u00fcller \u2603 \U0001D11E \u0416"},
        {u"Punctuation", u"a, b; c = \"d\" #e \\f"},
        {u"At", u"@Variant(x)"},
        {u"Spaces", u"  padded  "},
        {u"Lines", u"one\r\ntwo\nthree"},
        {u"Numeric", u"0042"},
    };
    {
        // The inner scope destroys this store before the reading one is made, so the values have
        // to come back from the file.
        auto pStore = MakeStore();
        for (const auto& c : aInts) {
            pStore->WriteProfileInt(settings::kSectionCorvane, c.pszEntry, c.nValue);
        }
        for (const auto& c : aStrings) {
            pStore->WriteProfileString(settings::kSectionCorvane, c.pszEntry, c.strValue);
        }
        pStore->WriteProfileString(settings::kSectionServices, u"Maker", u"https://example.org");
        EXPECT_EQ(pStore->GetLastWriteResult(), 0);
    }
    auto pStore = MakeStore();
    for (const auto& c : aInts) {
        SCOPED_TRACE(ToUtf8(c.pszEntry));
        EXPECT_EQ(pStore->GetProfileInt(settings::kSectionCorvane, c.pszEntry, 99), c.nValue);
    }
    for (const auto& c : aStrings) {
        SCOPED_TRACE(ToUtf8(c.pszEntry));
        // The default is none of the samples, so the entry "Empty" must be found as present and
        // not be taken for absent.
        EXPECT_EQ(pStore->GetProfileString(settings::kSectionCorvane, c.pszEntry, u"default"),
                  c.strValue);
    }
    EXPECT_EQ(pStore->GetProfileString(settings::kSectionServices, u"Maker", u""),
              u"https://example.org");
    // Sections are kept apart.
    EXPECT_EQ(
        pStore->GetProfileString(settings::kSectionServices, settings::kCall.m_pszEntry, u"none"),
        u"none");
}

TEST_F(SettingsStoreTest, AnEmptyValueIsNotAbsentAndOverwritesTheOldOne) {
    auto pStore = MakeStore();
    // One label is stored first and another serves as the default when reading, so the empty
    // string can only come from the second write.
    pStore->WriteProfileString(settings::kSectionCorvane, settings::kSite.m_pszEntry,
                               kSiteLabelHamQTH);
    pStore->WriteProfileString(settings::kSectionCorvane, settings::kSite.m_pszEntry, u"");
    EXPECT_EQ(pStore->GetProfileString(settings::kSectionCorvane, settings::kSite.m_pszEntry,
                                       kSiteLabelQRZ),
              u"");
    // A new store repeats the check, because the empty value has to be in the file and not just in
    // the memory of the first store.
    EXPECT_EQ(MakeStore()->GetProfileString(settings::kSectionCorvane, settings::kSite.m_pszEntry,
                                            kSiteLabelQRZ),
              u"");
    // An empty integer entry reads as 0, not as the default.
    EXPECT_EQ(pStore->GetProfileInt(settings::kSectionCorvane, settings::kSite.m_pszEntry, 3), 0);
}

TEST_F(SettingsStoreTest, EntriesArePlainKeysOfTheirSections) {
    auto pStore = MakeStore();
    pStore->WriteProfileInt(settings::kSectionCorvane, u"Multiline", 1);
    pStore->WriteProfileInt(settings::kSectionCorvane, u"LatLong", -2);
    pStore->WriteProfileString(settings::kSectionCorvane, settings::kCall.m_pszEntry, u"K1ABC");
    pStore->WriteProfileString(settings::kSectionCorvane, settings::kSite.m_pszEntry, u"");
    pStore->WriteProfileString(settings::kSectionServices, u"Maker", u"https://example.org");

    // Works on the raw lines to pin down the file format: bare entry names, integers as decimal
    // text, and an address without quotes or escapes.
    auto mapSections = ReadSections(ReadBytes(GetFile()));
    // The size is checked before the sections are indexed, because indexing a std::map adds a
    // missing key without notice.
    ASSERT_EQ(mapSections.size(), 2u) << ReadBytes(GetFile());
    // The lines are expected in the order of their keys, although Multiline was written first and
    // Call third. Comparing vectors makes that order part of the test.
    const std::vector<std::string> vecCorvane = {"Call=K1ABC", "LatLong=-2", "Multiline=1",
                                                 "Site="};
    EXPECT_EQ(mapSections["[Corvane]"], vecCorvane);
    const std::vector<std::string> vecServices = {"Maker=https://example.org"};
    EXPECT_EQ(mapSections["[Services]"], vecServices);
}

TEST_F(SettingsStoreTest, ReadsAFileWrittenByHand) {
    // The space in "Name= 2" must not spoil the number, and "Call=" is present but empty. "Note=a,
    // b" has to arrive as one string, although QSettings takes an unquoted comma for the separator
    // of a list.
    WriteFile(GetFile(),
              "[Corvane]\nGrid=5\nName= 2\nSite=HamQTH\nCall=\n\n[Services]\n"
              "QRZ=http://127.0.0.1:8080\nNote=a, b\n");
    auto pStore = MakeStore();
    EXPECT_EQ(pStore->GetProfileInt(settings::kSectionCorvane, u"Grid", 0), 5);
    EXPECT_EQ(pStore->GetProfileInt(settings::kSectionCorvane, u"Name", 0), 2);
    EXPECT_EQ(pStore->GetProfileString(settings::kSectionCorvane, settings::kSite.m_pszEntry,
                                       kSiteLabelQRZ),
              u"HamQTH");
    EXPECT_EQ(pStore->GetProfileString(settings::kSectionCorvane, settings::kCall.m_pszEntry, u"x"),
              u"");
    EXPECT_EQ(pStore->GetProfileString(settings::kSectionServices, u"QRZ", u""),
              u"http://127.0.0.1:8080");
    EXPECT_EQ(pStore->GetProfileString(settings::kSectionServices, u"Note", u""), u"a, b");
}

TEST_F(SettingsStoreTest, WritesReachTheFileAtOnceAndOtherWritersAreSeen) {
    auto pStore = MakeStore();
    pStore->WriteProfileString(settings::kSectionCorvane, settings::kCall.m_pszEntry, u"K1ABC");
    // The store is still alive here, so the write cannot have waited for its destructor.
    EXPECT_NE(ReadBytes(GetFile()).find("Call=K1ABC"), std::string::npos);

    // Another program (the command line, an editor) changes the file.
    WriteFile(GetFile(), "[Corvane]\nCall=DL1XYZ/P\nGrid=2\n");
    // This store wrote K1ABC itself and was not told of the change, so it has to notice the new
    // file content when it reads.
    EXPECT_EQ(pStore->GetProfileString(settings::kSectionCorvane, settings::kCall.m_pszEntry, u""),
              u"DL1XYZ/P");
    EXPECT_EQ(pStore->GetProfileInt(settings::kSectionCorvane, u"Grid", 0), 2);

    // A write keeps what the other program wrote.
    pStore->WriteProfileInt(settings::kSectionCorvane, u"QTH", 1);
    EXPECT_EQ(
        MakeStore()->GetProfileString(settings::kSectionCorvane, settings::kCall.m_pszEntry, u""),
        u"DL1XYZ/P");
}

TEST_F(SettingsStoreTest, FolderAndFileAreForTheUserAlone) {
#ifdef _WIN32
    GTEST_SKIP() << test::kNoFileModes;
#else
    struct SCase {
        const char* pszName;
        int nFolderModeBefore;  // -1: nothing there yet
        int nFileModeBefore;
    };
    // The cases make the store create both folder and file, narrow both, or create only the file
    // in a folder that is too open, where 0775 has to become 0700.
    const SCase aCases[] = {
        {"fresh", -1, -1},
        {"folder and file too open", 0755, 0644},
        {"folder only", 0775, -1},
    };
    // With no umask, anything not created with explicit modes would come out 0666/0777.
    mode_t nOldMask = umask(0);
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.pszName);
        // Each case has a folder of its own, so neither files nor modes are left over from the
        // case before.
        CTempFolder temp;
        // Neither "home" nor ".config" exists yet, so in the fresh case the store has to create
        // several levels of folders.
        std::filesystem::path pathHome = temp.GetPath() / "home" / ".config";
        std::filesystem::path pathFile = CQSettingsProfileStore::GetSettingsFilePath(pathHome);
        std::filesystem::path pathFolder = pathFile.parent_path();
        if (c.nFolderModeBefore >= 0) {
            std::filesystem::create_directories(pathFolder);
            // create_directories takes no mode, so the wanted one is set afterwards.
            chmod(pathFolder.c_str(), c.nFolderModeBefore);
        }
        if (c.nFileModeBefore >= 0) {
            WriteFile(pathFile, "[Corvane]\nGrid=1\n");
            chmod(pathFile.c_str(), c.nFileModeBefore);
        }
        CQSettingsProfileStore store(
            pathHome,
            {std::make_shared<CKeyFileStore>(CQSettingsProfileStore::GetKeyFilePath(pathHome))});
        // The modes are checked after each round, because they have to hold when an existing file
        // is saved again as well as when it is first made.
        for (int n = 0; n < 3; ++n) {
            store.WriteProfileInt(settings::kSectionCorvane, u"Grid", n);
            store.WriteProfilePassword(u"secret" + IntToText(n));
            EXPECT_EQ(GetMode(pathFolder), 0700);
            EXPECT_EQ(GetMode(pathFile), 0600);
        }
        // In the other cases the test itself made the parent folders, with a umask of 0, and their
        // modes are not checked.
        if (c.nFolderModeBefore < 0) {
            // Folders made on the way are private too.
            EXPECT_EQ(GetMode(pathHome), 0700);
            EXPECT_EQ(GetMode(pathHome.parent_path()), 0700);
        }
        EXPECT_EQ(GetMode(CQSettingsProfileStore::GetKeyFilePath(pathHome)), 0600);
        // Nothing else is left in the folder (no temporary or lock files).
        std::vector<std::string> vecNames;
        for (const auto& entry : std::filesystem::directory_iterator(pathFolder)) {
            vecNames.push_back(entry.path().filename().string());
        }
        // A directory_iterator gives the names in no set order, so they are sorted before the
        // comparison.
        std::sort(vecNames.begin(), vecNames.end());
        EXPECT_EQ(vecNames, (std::vector<std::string>{"Corvane.conf", "Corvane.key"}));
        // The last round wrote 2, and no later save of the password may have lost it.
        EXPECT_EQ(store.GetProfileInt(settings::kSectionCorvane, u"Grid", 9), 2);
    }
    // Reached even when a check above fails, since EXPECT_ macros carry on where ASSERT_ ones
    // would leave the test.
    umask(nOldMask);
#endif
}

TEST_F(SettingsStoreTest, ThreadsWritingAtOnceLoseNothing) {
    auto pStore = MakeStore();
    constexpr int kThreads = 4;
    constexpr int kWrites = 15;
    std::vector<std::thread> vecThreads;
    for (int t = 0; t < kThreads; ++t) {
        // The number t is copied because the loop variable moves on while the threads run. The
        // store is taken by reference, so the threads share one object.
        vecThreads.emplace_back([&pStore, t] {
            for (int n = 0; n < kWrites; ++n) {
                // No two writes use the same entry: thread 2 stores 205 under "T2_5" in its write
                // 5. An entry missing afterwards was therefore lost when one thread's save
                // overwrote another's.
                pStore->WriteProfileInt(settings::kSectionCorvane,
                                        u"T" + IntToText(t) + u"_" + IntToText(n), t * 100 + n);
            }
        });
    }
    for (auto& thread : vecThreads) {
        thread.join();
    }
    auto pReader = MakeStore();
    for (int t = 0; t < kThreads; ++t) {
        for (int n = 0; n < kWrites; ++n) {
            // Reads 60 entries in all, with values from 0 to 314, so the default of -1 stands out
            // as a lost one.
            EXPECT_EQ(pReader->GetProfileInt(settings::kSectionCorvane,
                                             u"T" + IntToText(t) + u"_" + IntToText(n), -1),
                      t * 100 + n);
        }
    }
}

TEST_F(SettingsStoreTest, TheDefaultLocationFollowsXdgConfigHome) {
#ifdef _WIN32
    GTEST_SKIP() << test::kXdgFolders;
#else
    const char* pszOld = std::getenv("XDG_CONFIG_HOME");
    // Copied at once, because the text behind getenv's pointer may change or go away when setenv
    // is called.
    std::string u8Old = pszOld != nullptr ? pszOld : "";
    std::filesystem::path pathHome = m_temp.GetPath() / "xdg";
    setenv("XDG_CONFIG_HOME", pathHome.c_str(), 1);

    EXPECT_EQ(CQSettingsProfileStore::GetDefaultConfigHome(), pathHome);
    // Built without a home, so the store has to find its place through the variable set above.
    CQSettingsProfileStore store;
    EXPECT_EQ(store.GetSettingsFile(), pathHome / "Pellan" / "Corvane.conf");
    store.WriteProfileInt(settings::kSectionCorvane, u"CQ", 2);
    EXPECT_NE(ReadBytes(pathHome / "Pellan" / "Corvane.conf").find("CQ=2"), std::string::npos);

    // The pointer only serves to tell whether the variable was set. One that was absent has to be
    // removed again, as an empty variable is not the same as none.
    if (pszOld != nullptr) {
        setenv("XDG_CONFIG_HOME", u8Old.c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
#endif
}

}  // namespace
}  // namespace corvane
