#include "callbook/secret_memory.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <string>

#include "callbook/credentials.h"
#include "callbook/profile_store.h"
#include "support/system_limits.h"

namespace corvane {
namespace {

// Whether every unit of the string's whole buffer, past its size too, is zero.
template <typename TString>
bool IsBufferZero(const TString& text) {
    for (size_t i = 0; i < text.capacity(); ++i) {
        if (text.data()[i] != 0)
            return false;
    }
    return true;
}

// Short texts live inside the string object, long ones on the heap; a shortened one keeps its
// old characters past its size until they are wiped.
TEST(SecretMemoryTest, WipingClearsTheWholeBuffer) {
    const std::string u8Long(100, 'p');
    for (std::string u8Text : {std::string("pw"), u8Long, u8Long.substr(0, 60)}) {
        SCOPED_TRACE(u8Text.size());
        u8Text.resize(u8Text.size() / 2);
        WipeSecret(u8Text);
        EXPECT_TRUE(u8Text.empty());
        EXPECT_GT(u8Text.capacity(), 0u);
        EXPECT_TRUE(IsBufferZero(u8Text));
    }
    for (std::u16string strText : {std::u16string(u"pw"), std::u16string(100, u'p')}) {
        SCOPED_TRACE(strText.size());
        strText.resize(strText.size() / 2);
        WipeSecret(strText);
        EXPECT_TRUE(strText.empty());
        EXPECT_TRUE(IsBufferZero(strText));
    }
    std::u16string strScoped(80, u's');
    { const CWipeOnExit wipe(strScoped); }
    EXPECT_TRUE(strScoped.empty());
    EXPECT_TRUE(IsBufferZero(strScoped));
}

// Reading the stored password makes the process non-dumpable (no core dump, no other process
// of the user reading its memory). Checked in a child process, which starts dumpable.
TEST(SecretMemoryTest, LoadingCredentialsKeepsThemFromDumps) {
#ifdef _WIN32
    GTEST_SKIP() << test::kNoFork;
#else
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (AreSecretsKeptFromDumps())
            ::_exit(2);
        CMemoryProfileStore profile;
        profile.WriteProfilePassword(u"secret");
        const SCredentials credentials = LoadCredentials(profile);
        ::_exit(credentials.m_strPassword == u"secret" && AreSecretsKeptFromDumps() ? 0 : 1);
    }
    int nStatus = 0;
    ASSERT_EQ(::waitpid(pid, &nStatus, 0), pid);
    ASSERT_TRUE(WIFEXITED(nStatus));
    EXPECT_EQ(WEXITSTATUS(nStatus), 0) << "2: the child was non-dumpable from its start";
#endif
}

}  // namespace
}  // namespace corvane
