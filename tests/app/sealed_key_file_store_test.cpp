#include "app/sealed_key_file_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/protected_data.h"
#include "support/temp_dir.h"

namespace corvane {
namespace {

TEST(SealedKeyFileStoreTest, WithoutSealingTheStoreIsOutOfReachAndWritesNothing) {
    if (platform::IsProtectedDataOffered())
        GTEST_SKIP() << "this system seals data for its user";
    CTempDir temp;
    CSealedKeyFileStore store(std::filesystem::path(temp.Path("Pellan")) / "Corvane.key");
    PasswordKey key{};
    EXPECT_EQ(store.LoadOrCreateKey(key), -1);
    EXPECT_EQ(store.LoadKey(key), -1);
    EXPECT_FALSE(std::filesystem::exists(temp.Path("Pellan")));
}

class CSealedKeyFileStoreSealingTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!platform::IsProtectedDataOffered())
            GTEST_SKIP() << "this system keeps no data sealed for its user";
    }
    CTempDir m_temp;
    std::filesystem::path m_pathKey = std::filesystem::path(m_temp.Path("Pellan")) / "Corvane.key";
};

// A new key is made once, in a file that does not show it, and every later store of that file
// reads the same key.
TEST_F(CSealedKeyFileStoreSealingTest, KeepsOneKeyInAFileThatHidesIt) {
    PasswordKey key{};
    EXPECT_EQ(CSealedKeyFileStore(m_pathKey).LoadKey(key), -1);
    ASSERT_EQ(CSealedKeyFileStore(m_pathKey).LoadOrCreateKey(key), 0);
    const std::string bytes = ReadBytes(m_pathKey.string());
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(std::search(bytes.begin(), bytes.end(), key.begin(), key.end()), bytes.end());

    PasswordKey keyAgain{};
    ASSERT_EQ(CSealedKeyFileStore(m_pathKey).LoadKey(keyAgain), 0);
    EXPECT_EQ(keyAgain, key);
    ASSERT_EQ(CSealedKeyFileStore(m_pathKey).LoadOrCreateKey(keyAgain), 0);
    EXPECT_EQ(keyAgain, key);
}

// A file that holds no key this user can unseal (changed, cut short, or a key in the clear) is
// no key; creating one then replaces it.
TEST_F(CSealedKeyFileStoreSealingTest, AFileThatDoesNotUnsealIsReplaced) {
    PasswordKey key{};
    ASSERT_EQ(CSealedKeyFileStore(m_pathKey).LoadOrCreateKey(key), 0);
    const std::string sealed = ReadBytes(m_pathKey.string());
    std::string changed = sealed;
    changed.back() = static_cast<char>(changed.back() ^ 0x01);
    for (const std::string& bytes :
         {changed, sealed.substr(0, sealed.size() / 2), std::string(key.begin(), key.end())}) {
        std::filesystem::remove(m_pathKey);
        std::ofstream(m_pathKey, std::ios::binary) << bytes;
        PasswordKey keyRead{};
        EXPECT_EQ(CSealedKeyFileStore(m_pathKey).LoadKey(keyRead), -1);
        PasswordKey keyNew{};
        ASSERT_EQ(CSealedKeyFileStore(m_pathKey).LoadOrCreateKey(keyNew), 0);
        EXPECT_NE(keyNew, key);
        ASSERT_EQ(CSealedKeyFileStore(m_pathKey).LoadKey(keyRead), 0);
        EXPECT_EQ(keyRead, keyNew);
    }
}

// Stores that create the key at the same time end up with one key between them.
TEST_F(CSealedKeyFileStoreSealingTest, ConcurrentCreationsShareOneKey) {
    constexpr int kStores = 6;
    std::vector<PasswordKey> vecKeys(kStores);
    std::vector<int> vecResults(kStores, -1);
    std::vector<std::thread> vecThreads;
    for (int i = 0; i < kStores; ++i) {
        vecThreads.emplace_back(
            [&, i] { vecResults[i] = CSealedKeyFileStore(m_pathKey).LoadOrCreateKey(vecKeys[i]); });
    }
    for (std::thread& thread : vecThreads)
        thread.join();
    for (int i = 0; i < kStores; ++i) {
        EXPECT_EQ(vecResults[i], 0);
        EXPECT_EQ(vecKeys[i], vecKeys[0]);
    }
}

}  // namespace
}  // namespace corvane
