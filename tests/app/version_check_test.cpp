/*
 * Checks the notice of a newer version: the site's answer is fetched, its leading number is
 * compared with the program's own version, and a higher one is turned into a text with the
 * download address. A fake fetch steers the answers and counts the requests, while the last test
 * runs a local HTTP server to try the default fetch. GetUpdateNotice remembers its first outcome
 * for the whole process, so ResetUpdateNotice has to come before each case that expects a request
 * of its own.
 */
#include "app/version_check.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <cmath>
#include <optional>
#include <thread>
#include <vector>

#include "adif/text.h"
#include "callbook/settings.h"
#include "corvane_version.h"

namespace corvane {
namespace {

constexpr char16_t kMaker[] = u"https://maker.example";

// A fetch that records its calls and gives a set answer (none: the request failed).
struct SFakeFetch {
    // Looked at anew in each call, so a test may change or reset it after handing out the
    // function.
    std::optional<std::u16string> optAnswer;
    std::vector<std::u16string> vecAddresses;
    // The function returned keeps a pointer to this object, which must therefore stay alive and in
    // place while the function is used. The address is recorded before the outcome is decided, so
    // failed requests count as well.
    HttpGetFunction Get() {
        return [this](const std::u16string& strAddress, std::u16string& strResponse) {
            vecAddresses.push_back(strAddress);
            if (!optAnswer) {
                return -1;
            }
            strResponse = *optAnswer;
            return 0;
        };
    }
};

class VersionCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetUpdateNotice();
        WriteSetting(m_profile, settings::kServiceMaker, kMaker);
    }
    // Leaves no remembered notice behind for the tests that follow.
    void TearDown() override { ResetUpdateNotice(); }

    CMemoryProfileStore m_profile;
};

TEST_F(VersionCheckTest, NoticeOnlyForAHigherNumber) {
    struct SCase {
        const char* pszName;
        std::optional<std::u16string> optAnswer;
        std::u16string strNotice;
    };
    const std::u16string strPage = u" is available on https://maker.example/software";
    // The notice quotes the answer as it arrived, but only the number at its start is compared:
    // "3.0 beta" counts as 3.0 and is shown whole. "1.10" counts as 1.1 and so is lower than
    // "1.8". The numbers are chosen around an own version of 1.9 and need replacing when that
    // rises; "1.90000001" gives the same float as 1.9.
    const SCase aCases[] = {
        {"own version", kVersionUtf16, u""},
        {"higher by a hundredth", u"1.91", u"Version 1.91" + strPage},
        {"1.10 reads as 1.1", u"1.10", u""},
        {"next major", u"2.0", u"Version 2.0" + strPage},
        {"1.95", u"1.95", u"Version 1.95" + strPage},
        {"lower", u"1.8", u""},
        {"request failed", std::nullopt, u""},
        {"own version and a line break", kVersionUtf16 + std::u16string(u"\n"), u""},
        {"line break kept in the notice", u"2.0\r\n", u"Version 2.0\r\n" + strPage},
        {"leading white space", u"  \t2.1", u"Version   \t2.1" + strPage},
        {"not a number", u"<html>Not Found</html>", u""},
        {"empty answer", u"", u""},
        {"equal in single precision", u"1.90000001", u""},
        {"exponent", u"2e0", u"Version 2e0" + strPage},
        {"text after the number", u"3.0 beta", u"Version 3.0 beta" + strPage},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.pszName);
        ResetUpdateNotice();
        SFakeFetch fetch{c.optAnswer, {}};
        EXPECT_EQ(GetUpdateNotice(m_profile, fetch.Get()), c.strNotice);
        // Stops the test here when nothing was recorded, before the first element is read.
        ASSERT_EQ(fetch.vecAddresses.size(), 1u);
        EXPECT_EQ(fetch.vecAddresses[0], u"https://maker.example/adifversion");
    }
}

TEST_F(VersionCheckTest, FetchGivesTheBodyAsItArrivedOrZero) {
    SFakeFetch fetch{u" 2.0 \n", {}};
    EXPECT_EQ(FetchLatestVersion(kMaker, fetch.Get()), u" 2.0 \n");
    fetch.optAnswer.reset();
    // A failed request gives "0", which reads as a number below a real version and so leads to no
    // notice.
    EXPECT_EQ(FetchLatestVersion(kMaker, fetch.Get()), u"0");
    EXPECT_EQ(FetchLatestVersion(u"", fetch.Get()), u"0");
    EXPECT_EQ(fetch.vecAddresses.size(), 2u);  // none for the empty address
}

TEST_F(VersionCheckTest, WithoutAMakerAddressNoRequestIsMade) {
    // White space alone counts as no address, just like the empty string.
    for (const char16_t* pszMaker : {u"", u"  "}) {
        ResetUpdateNotice();
        WriteSetting(m_profile, settings::kServiceMaker, pszMaker);
        // The answer 9.9 would bring up a notice if it were fetched, so an empty result is not due
        // to a low number.
        SFakeFetch fetch{u"9.9", {}};
        EXPECT_EQ(GetUpdateNotice(m_profile, fetch.Get()), u"");
        EXPECT_TRUE(fetch.vecAddresses.empty());
    }
    ResetUpdateNotice();
    // Here the entry is missing altogether, unlike the blank ones above.
    CMemoryProfileStore empty;
    SFakeFetch fetch{u"9.9", {}};
    EXPECT_EQ(GetUpdateNotice(empty, fetch.Get()), u"");
    EXPECT_TRUE(fetch.vecAddresses.empty());
}

TEST_F(VersionCheckTest, OneRequestPerProcessEvenFromSeveralThreads) {
    std::atomic<int> nCalls{0};
    auto fnSlowGet = [&nCalls](const std::u16string&, std::u16string& strResponse) {
        ++nCalls;
        // Holds the first request open long enough for the other threads to arrive. They then have
        // to wait for its answer instead of sending their own.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        strResponse = u"2.5";
        return 0;
    };
    std::vector<std::u16string> vecNotices(4);
    std::vector<std::thread> vecThreads;
    for (size_t i = 0; i < vecNotices.size(); ++i) {
        // The vector has its full size already, so each thread writes to its own element without a
        // lock.
        vecThreads.emplace_back([&, i] { vecNotices[i] = GetUpdateNotice(m_profile, fnSlowGet); });
    }
    for (auto& thread : vecThreads) {
        thread.join();
    }
    EXPECT_EQ(nCalls, 1);
    for (const auto& strNotice : vecNotices) {
        EXPECT_EQ(strNotice, u"Version 2.5 is available on https://maker.example/software");
    }

    // Later calls neither ask again nor change their answer, whatever the site would now say.
    SFakeFetch fetch{u"1.0", {}};
    // Both the address and the answer are different now, yet the notice still has to name the old
    // ones.
    WriteSetting(m_profile, settings::kServiceMaker, u"https://other.example");
    EXPECT_EQ(GetUpdateNotice(m_profile, fetch.Get()), vecNotices[0]);
    EXPECT_TRUE(fetch.vecAddresses.empty());

    // A failed first request is remembered too.
    ResetUpdateNotice();
    SFakeFetch failing{std::nullopt, {}};
    EXPECT_EQ(GetUpdateNotice(m_profile, failing.Get()), u"");
    SFakeFetch later{u"3.0", {}};
    EXPECT_EQ(GetUpdateNotice(m_profile, later.Get()), u"");
    // Counts both fakes together: the failing one was asked once and the later one not at all.
    EXPECT_EQ(failing.vecAddresses.size() + later.vecAddresses.size(), 1u);
}

TEST(ReadLeadingFloatTest, ReadsLikeScanfPercentF) {
    struct SCase {
        std::u16string strText;
        float fValue;
    };
    // The longest start that forms a number counts and the rest is ignored, so "1e+" gives 1
    // because its exponent has no digits, and "1,5" stops at the comma. U+00A0 is skipped as white
    // space. In hexadecimal, "0x.8" is 8/16 = 0.5 and "0X1P3" is 1 times 2 to the power 3 = 8.
    const SCase aCases[] = {
        {u"1.9", 1.9f},
        {u"1.10", 1.1f},
        {u" \t\n2.5x", 2.5f},
        {u"\u00a03", 3.0f},
        {u"-0.5", -0.5f},
        {u"+4", 4.0f},
        {u".5", 0.5f},
        {u"7.", 7.0f},
        {u"1e2", 100.0f},
        {u"1e", 1.0f},
        {u"1e+", 1.0f},
        {u"1,5", 1.0f},
        {u"abc", 0.0f},
        {u"", 0.0f},
        {u"-", 0.0f},
        {u".", 0.0f},
        {u"0x10", 16.0f},
        {u"2\u00e9", 2.0f},
        // The edges of the number's forms: one sign only, "0x" without digits, a hexadecimal
        // fraction and exponent, values beyond a float's range either way.
        {u"+-1", 0.0f},
        {u"--1", 0.0f},
        {u"0x", 0.0f},
        {u"0x.8", 0.5f},
        {u"0X1P3", 8.0f},
        {u"1e-50", 0.0f},
        {u"-1e99", -HUGE_VALF},
        {u"0x1p200", HUGE_VALF},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(ToUtf8(c.strText));
        // The comparison is exact, so a reading must round to the same float as the literal in the
        // table.
        EXPECT_EQ(ReadLeadingFloat(c.strText), c.fValue);
    }
    EXPECT_TRUE(std::isinf(ReadLeadingFloat(u"1e99")));
    EXPECT_TRUE(std::isinf(ReadLeadingFloat(u"inf")));
}

// The default fetch goes through HttpGet to the address in the settings.
TEST_F(VersionCheckTest, DefaultFetchAsksTheMakersSite) {
    httplib::Server server;
    std::atomic<int> nRequests{0};
    server.Get("/adifversion", [&](const httplib::Request&, httplib::Response& response) {
        ++nRequests;
        response.set_content("2.0", "text/plain");
    });
    // The system picks a free port, and binding before the thread starts makes its number known
    // for the address below.
    int nPort = server.bind_to_any_port("127.0.0.1");
    // An ASSERT_ is fine only before the thread exists: leaving the test with a thread not yet
    // joined would end the whole program.
    ASSERT_GT(nPort, 0);
    std::thread thread([&] { server.listen_after_bind(); });

    std::u16string strMaker = u"http://127.0.0.1:" + IntToText(nPort);
    WriteSetting(m_profile, settings::kServiceMaker, strMaker);
    EXPECT_EQ(GetUpdateNotice(m_profile),
              u"Version 2.0 is available on " + strMaker + u"/software");
    EXPECT_EQ(GetUpdateNotice(m_profile),
              u"Version 2.0 is available on " + strMaker + u"/software");
    EXPECT_EQ(nRequests, 1);

    // Makes listen_after_bind return; without it the join would wait forever.
    server.stop();
    thread.join();
}

}  // namespace
}  // namespace corvane
