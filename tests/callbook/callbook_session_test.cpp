/*
 * Drives a callbook session through login, lookup and lapsed keys against a fake service that logs
 * each request it gets. A test puts credentials, a site label and service addresses into an
 * in-memory profile, scripts the answers to the credentials question, runs Login or Lookup, then
 * compares the return code, the key, the shown messages and the order of requests. Settings have
 * to be stored before the call that uses them, but a scripted answer may change them during a
 * login, as the next attempt reads the profile again. Other tests check site labels, address
 * building, percent encoding and the sorting of answers without sending a request.
 */
#include "callbook/callbook_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adif/text.h"
#include "callbook_test_util.h"
#include "support/fake_callbook.h"
#include "support/fixture_corpus.h"

namespace corvane {
namespace {

constexpr char kUser[] = "N0USER";
constexpr char kPassword[] = "secret";

// Besides failure traces this feeds the parameterised test names, where gtest takes letters,
// digits and underscores only; the user-visible label "QRZ.com" would not do there because of its
// dot.
const char* SiteName(ECallbookSite eSite) {
    return eSite == ECallbookSite::kHamQTH ? "HamQTH" : "QRZ";
}

// Gives each test a fresh fake, profile and scripted user interface, with one account known to the
// fake and the same account stored in the profile. No site is stored, so a test that doesn't call
// StoreSite talks to QRZ. With no m_onAsk set, the first credentials question counts as Cancel.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // service that answers.
        ASSERT_EQ(m_fake.Start(), 0);
        m_fake.AddAccount(kUser, kPassword);
        m_fake.WriteServiceAddresses(m_profile);
        StoreCredentials(FromUtf8(kUser), FromUtf8(kPassword));
    }

    // Tests also call this from m_onAsk, while Login is still running, to play the user who saves
    // new credentials; the password goes through its own profile call, apart from the call sign.
    void StoreCredentials(const std::u16string& strCall, const std::u16string& strPassword) {
        m_profile.WriteProfileString(settings::kSectionCorvane, settings::kCall.m_pszEntry,
                                     strCall);
        m_profile.WriteProfilePassword(strPassword);
    }
    // Stores the label, not the enum value, as the session picks the service by the label text.
    // Anything but kHamQTH is stored as QRZ.
    void StoreSite(ECallbookSite eSite) {
        m_profile.WriteProfileString(
            settings::kSectionCorvane, settings::kSite.m_pszEntry,
            eSite == ECallbookSite::kHamQTH ? kSiteLabelHamQTH : kSiteLabelQRZ);
    }

    // The kinds of the requests received so far, as "L" (login) and "K" (lookup).
    std::string RequestKinds() const {
        // The string shows both number and order: "LKK" is one login followed by two lookups. A
        // request of another kind gives "?", so a stray request breaks the comparison instead of
        // passing unseen.
        std::string u8Kinds;
        for (const SFakeRequest& request : m_fake.GetRequests())
            u8Kinds += request.m_eKind == EFakeRequestKind::kLogin    ? "L"
                       : request.m_eKind == EFakeRequestKind::kLookup ? "K"
                                                                      : "?";
        return u8Kinds;
    }

    // Returns "(absent)" both when the session has no lookup data yet and when the data lack the
    // field, so an expected value fails plainly in either case without a null pointer being
    // followed.
    static std::u16string Value(CCallbookSession& session, const std::u16string& strName) {
        std::u16string strType, strValue;
        if (!session.GetLookupData() ||
            session.GetLookupData()->GetField(strName, strType, strValue) != 0)
            return u"(absent)";
        return strValue;
    }

    CFakeCallbook m_fake;
    CMemoryProfileStore m_profile;
    CScriptedSessionUi m_ui;
};

// ---- Login ---------------------------------------------------------------------------------

struct SLoginAnswerCase {
    const char* m_pszName;
    // When this is not null the fixture is sent and m_u8Body is ignored; rows with an inline body
    // must leave it null.
    const char* m_pszFixture;  // or m_u8Body
    std::string m_u8Body;
    ECallbookSite m_eSite;
    // Also settles the expected number of questions: 0 means none was asked, -1 means one was
    // asked and cancelled.
    int m_nResult;  // the question, when asked, is cancelled
    std::u16string m_strKey;
    std::vector<std::u16string> m_messages;
};

// A key decides success, even next to a message, which is still shown. Without a key the text
// shown is the service's message, else its error, else the fixed sentence about the missing key.
// Tags are matched in the letter case of the chosen site, so a lower-case error is not seen as a
// QRZ one. Texts are compared exactly: the blank at the end of the QRZ refusal counts, and a key
// is neither trimmed nor decoded.
const SLoginAnswerCase kLoginAnswers[] = {
    {"QRZ login",
     "qrz_login_ok.xml",
     "",
     ECallbookSite::kQRZ,
     0,
     u"f1c7i0nal000000000000000000000006",
     {}},
    {"QRZ key in the older layout of a lookup answer",
     "qrz_lookup_full_us.xml",
     "",
     ECallbookSite::kQRZ,
     0,
     u"f1c7i0nal0000000000000000000000000001",
     {}},
    {"QRZ non-subscriber",
     "qrz_login_ok_nonsubscriber.xml",
     "",
     ECallbookSite::kQRZ,
     0,
     u"f1c7i0nal000000000000000000000007",
     {}},
    {"QRZ key with a message",
     "qrz_lookup_nonsubscriber.xml",
     "",
     ECallbookSite::kQRZ,
     0,
     u"f1c7i0nal000000000000000000000005",
     {u"A subscription is required to access the complete record."}},
    {"HamQTH",
     "hamqth_login_ok.xml",
     "",
     ECallbookSite::kHamQTH,
     0,
     u"f1c7i0nal0000000000000000000000000000009",
     {}},
    {"HamQTH answer read as QRZ has no key",
     "hamqth_login_ok.xml",
     "",
     ECallbookSite::kQRZ,
     -1,
     u"",
     {u"The service gave no session key."}},
    {"QRZ refusal shows its error",
     "qrz_login_refused.xml",
     "",
     ECallbookSite::kQRZ,
     -1,
     u"",
     {u"Username/password incorrect "}},
    {"HamQTH refusal shows its error",
     "hamqth_login_refused.xml",
     "",
     ECallbookSite::kHamQTH,
     -1,
     u"",
     {u"Wrong user name or password"}},
    {"message wins over error",
     nullptr,
     "<Session><Error>E</Error><Message>Read me</Message></Session>",
     ECallbookSite::kQRZ,
     -1,
     u"",
     {u"Read me"}},
    {"key kept as it stands",
     nullptr,
     "<Session><Key> k &amp; 1 </Key></Session>",
     ECallbookSite::kQRZ,
     0,
     u" k &amp; 1 ",
     {}},
    {"empty key",
     nullptr,
     "<Session><Key></Key></Session>",
     ECallbookSite::kQRZ,
     -1,
     u"",
     {u"The service gave no session key."}},
    {"closing key tag first",
     nullptr,
     "<Session></Key>abc<Key></Session>",
     ECallbookSite::kQRZ,
     -1,
     u"",
     {u"The service gave no session key."}},
    {"error of the other service not shown",
     nullptr,
     "<session><error>e</error></session>",
     ECallbookSite::kQRZ,
     -1,
     u"",
     {u"The service gave no session key."}},
};

TEST_F(SessionTest, LoginAnswers) {
    for (const SLoginAnswerCase& c : kLoginAnswers) {
        SCOPED_TRACE(c.m_pszName);
        // The raw answer replaces what the fake would say to the stored account, so the outcome
        // depends on the body alone and not on whether the password is right.
        m_fake.SetRawLoginAnswer(c.m_pszFixture ? ReadCallbookFixture(c.m_pszFixture) : c.m_u8Body);
        StoreSite(c.m_eSite);
        // Messages and the question count pile up in m_ui, so it is replaced for each row;
        // otherwise the second row would be compared with the first row's messages as well.
        m_ui = CScriptedSessionUi();
        CCallbookSession session(m_profile, m_ui);
        EXPECT_EQ(session.Login(), c.m_nResult);
        EXPECT_EQ(session.GetKey(), c.m_strKey);
        EXPECT_EQ(m_ui.m_messages, c.m_messages);
        // An empty m_onAsk answers Cancel, which ends a failed login after its first question
        // instead of trying the same answer again.
        EXPECT_EQ(m_ui.m_nAsks, c.m_nResult == 0 ? 0 : 1);
    }
}

TEST_F(SessionTest, SavedCredentialsAreUsedOnTheNextAttempt) {
    StoreCredentials(FromUtf8(kUser), u"wrong");
    // Runs inside Login, after the refusal of "wrong". Returning true stands for Save and makes
    // the session try again, this time with the password just written to the profile.
    m_ui.m_onAsk = [&](int) {
        StoreCredentials(FromUtf8(kUser), FromUtf8(kPassword));
        return true;
    };
    CCallbookSession session(m_profile, m_ui);
    EXPECT_EQ(session.Login(), 0);
    EXPECT_FALSE(session.GetKey().empty());
    EXPECT_EQ(m_ui.m_nAsks, 1);
    EXPECT_EQ(m_ui.m_messages, std::vector<std::u16string>{u"Username/password incorrect "});
    const std::vector<SFakeRequest> requests = m_fake.GetRequests();
    // Has to be fatal, since the lines below index both requests and would read past the end of a
    // shorter vector.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].GetParam("password"), "wrong");
    EXPECT_EQ(requests[1].GetParam("password"), kPassword);
}

TEST_F(SessionTest, UnchangedWrongCredentialsKeepAskingUntilCancel) {
    StoreCredentials(FromUtf8(kUser), u"wrong");
    // Says Save to questions 1 and 2 and Cancel to question 3. Each question follows a refused
    // login, so three questions go with three requests, "LLL", and Save alone never ends the loop
    // while the credentials stay wrong.
    m_ui.m_onAsk = [](int nAsk) { return nAsk < 3; };
    CCallbookSession session(m_profile, m_ui);
    EXPECT_EQ(session.Login(), -1);
    EXPECT_EQ(m_ui.m_nAsks, 3);
    EXPECT_EQ(RequestKinds(), "LLL");
    EXPECT_TRUE(session.GetKey().empty());
}

TEST_F(SessionTest, NetworkFailureSaysWhyBeforeItAsks) {
    // Overwrites the QRZ address that SetUp stored, which is the one in use because no site is
    // stored. Nothing listens on the port, so the first attempt fails at the connection.
    m_profile.WriteProfileString(
        settings::kSectionServices, settings::kServiceQRZ.m_pszEntry,
        FromUtf8("http://127.0.0.1:" + std::to_string(CFakeCallbook::GetClosedPort())));
    // Puts the working address back before saying Save, so the second attempt succeeds only if the
    // session reads the service address anew for each attempt.
    m_ui.m_onAsk = [&](int) {
        m_fake.WriteServiceAddresses(m_profile);
        return true;
    };
    CCallbookSession session(m_profile, m_ui);
    EXPECT_EQ(session.Login(), 0);
    EXPECT_EQ(m_ui.m_nAsks, 1);
    // The size recorded at the question is 1: the reason was already on the message line when the
    // user was asked, not added afterwards.
    EXPECT_EQ(m_ui.m_messagesAtAsk, std::vector<size_t>{1});
    EXPECT_EQ(m_ui.m_messages,
              std::vector<std::u16string>{u"No answer from the service: connection refused"});
    // The refused connection never reached the fake, so of the two attempts only the second is in
    // its log.
    EXPECT_EQ(RequestKinds(), "L");
}

TEST_F(SessionTest, AnErrorPageWithoutKeySaysItsStatus) {
    // The page holds neither a key nor a text of the service, so the fixed sentence is used with
    // the status added in brackets. LoginAnswers expects the same sentence without a status.
    m_fake.SetFault(CFakeCallbook::EFault::kNotFound404);
    CCallbookSession session(m_profile, m_ui);
    EXPECT_EQ(session.Login(), -1);
    EXPECT_EQ(m_ui.m_messages,
              std::vector<std::u16string>{u"The service gave no session key (HTTP 404)."});
    EXPECT_EQ(session.GetLastError(), u"The service gave no session key (HTTP 404).");
}

TEST_F(SessionTest, SiteLabelSelectsTheService) {
    struct SCase {
        const char* m_pszName;
        const char16_t* m_pszLabel;  // null: no "Site" stored
        EFakeService m_eService;     // kUnknown: nothing is sent, the user is asked
    };
    // A stored label has to match exactly, letter case and blanks included. Only a missing or
    // empty label falls back to QRZ; an unknown one must not, or the password would go to a
    // service the user did not choose.
    const SCase kCases[] = {
        {"no site stored", nullptr, EFakeService::kQRZ},
        {"QRZ label", kSiteLabelQRZ, EFakeService::kQRZ},
        {"HamQTH label", kSiteLabelHamQTH, EFakeService::kHamQTH},
        {"empty label", u"", EFakeService::kQRZ},
        // A label that names neither service sends no password anywhere.
        {"HamQTH in lower case", u"hamqth", EFakeService::kUnknown},
        {"HamQTH in upper case", u"HAMQTH", EFakeService::kUnknown},
        {"HamQTH with a blank", u"HamQTH ", EFakeService::kUnknown},
        {"typed label", u"hamqth.com", EFakeService::kUnknown},
    };
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.m_pszName);
        // Each case gets its own profile, so the "no site stored" state is real and no label is
        // left over from the case before.
        CMemoryProfileStore profile;
        m_fake.WriteServiceAddresses(profile);
        profile.WriteProfileString(settings::kSectionCorvane, settings::kCall.m_pszEntry,
                                   FromUtf8(kUser));
        profile.WriteProfilePassword(FromUtf8(kPassword));
        if (c.m_pszLabel)
            profile.WriteProfileString(settings::kSectionCorvane, settings::kSite.m_pszEntry,
                                       c.m_pszLabel);
        // The fake is shared by all cases, and the counts below are for this case only.
        m_fake.ClearRequests();
        CScriptedSessionUi ui;
        CCallbookSession session(profile, ui);
        if (c.m_eService == EFakeService::kUnknown) {
            // Asked at once; a Save that keeps the label asks again, still without a request.
            ui.m_onAsk = [](int nAsk) { return nAsk == 1; };
            EXPECT_EQ(session.Login(), -1);
            EXPECT_EQ(ui.m_nAsks, 2);
            EXPECT_EQ(m_fake.GetRequestCount(), 0u);
            // Calling back() on an empty vector is undefined, so the test stops here if no message
            // was shown.
            ASSERT_FALSE(ui.m_messages.empty());
            EXPECT_EQ(ui.m_messages.back(), u"The stored site \"" + std::u16string(c.m_pszLabel) +
                                                u"\" is neither QRZ.com nor HamQTH: choose the "
                                                u"site again.");
            // After the cancelled login, Lookup returns -2, its code for having no login, and
            // sends nothing, just as Login did.
            EXPECT_EQ(session.Lookup(u"K1A"), -2);
            EXPECT_EQ(m_fake.GetRequestCount(), 0u);
            continue;
        }
        ASSERT_EQ(session.Login(), 0);
        const std::vector<SFakeRequest> requests = m_fake.GetRequests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].m_eService, c.m_eService);
        EXPECT_EQ(requests[0].m_eKind, EFakeRequestKind::kLogin);
    }
}

// Checks text a user typed, which is more lenient than the stored label: letter case and outer
// blanks are ignored, and the result is the label in its standard spelling. For example " hamqth "
// becomes the HamQTH label, while "qrz" and "Ham QTH" are refused.
TEST(SiteLabelTest, OnlyTheTwoLabelsAreTakenLetterCaseAside) {
    struct SCase {
        const char16_t* m_pszTyped;
        const char16_t* m_pszLabel;  // null: refused
    };
    const SCase kCases[] = {
        {u"QRZ.com", kSiteLabelQRZ},
        {u"qrz.COM", kSiteLabelQRZ},
        {u" hamqth ", kSiteLabelHamQTH},
        {u"HAMQTH", kSiteLabelHamQTH},
        {u"qrz", nullptr},
        {u"hamqth.com", nullptr},
        {u"", nullptr},
        {u"Ham QTH", nullptr},
    };
    for (const SCase& c : kCases) {
        SCOPED_TRACE(ToUtf8(c.m_pszTyped));
        // A marker value, to prove that a refused text leaves the output string alone rather than
        // clearing it.
        std::u16string strLabel = u"unchanged";
        EXPECT_EQ(ParseSiteLabel(c.m_pszTyped, strLabel), c.m_pszLabel != nullptr);
        EXPECT_EQ(strLabel, c.m_pszLabel ? c.m_pszLabel : u"unchanged");
    }
}

// ---- Addresses -----------------------------------------------------------------------------

TEST(SessionAddressTest, DefaultServicesAndTheLoginBlank) {
    // No service address is stored, so the built-in ones are used, and with no login yet the key
    // in the lookup address is empty. The login address ends with a blank after the password;
    // ValuesReachTheServiceUnchanged shows that the blank is not part of the query the service
    // receives. The slash of K1A/P must become %2F. The two sites differ in their separators, ";"
    // for QRZ and "&" for HamQTH.
    struct SCase {
        const char16_t* m_pszSite;
        std::u16string m_strLogin;
        std::u16string m_strLookup;
    };
    const SCase kCases[] = {
        {kSiteLabelQRZ, u"https://xmldata.qrz.com/xml/current/?username=;password= ",
         u"https://xmldata.qrz.com/xml/current/?s=;callsign=K1A%2FP"},
        {kSiteLabelHamQTH, u"https://www.hamqth.com/xml.php?u=&p= ",
         u"https://www.hamqth.com/xml.php?id=&callsign=K1A%2FP&prg=PellanADIF"},
    };
    for (const SCase& c : kCases) {
        SCOPED_TRACE(ToUtf8(c.m_pszSite));
        CMemoryProfileStore profile;
        profile.WriteProfileString(settings::kSectionCorvane, settings::kSite.m_pszEntry,
                                   c.m_pszSite);
        CScriptedSessionUi ui;
        CCallbookSession session(profile, ui);
        const SLookupTarget target = session.GetLookupTarget();
        EXPECT_EQ(BuildLoginAddress(target.m_eSite, target.m_strService, u"", u""), c.m_strLogin);
        EXPECT_EQ(BuildLookupAddress(target, u"K1A/P"), c.m_strLookup);
    }
}

TEST(SessionAddressTest, ServiceAddressMayEndWithSlash) {
    CMemoryProfileStore profile;
    // The stored address ends with a slash and the target's must not, so both ways of typing it
    // lead to the same request addresses.
    profile.WriteProfileString(settings::kSectionServices, settings::kServiceQRZ.m_pszEntry,
                               u"http://127.0.0.1:8080/");
    CScriptedSessionUi ui;
    CCallbookSession session(profile, ui);
    EXPECT_EQ(session.GetLookupTarget().m_strService, u"http://127.0.0.1:8080");
}

// Letters, digits and "-._~" stay; everything else becomes the upper-case hex of its UTF-8 bytes,
// with a blank as %20 and not "+". U+1F4FB is two UTF-16 units, D83D DCFB, which have to be joined
// before encoding: that gives the four bytes F0 9F 93 BB, where each half on its own would give
// three wrong ones.
TEST(PercentEncodeTest, Cases) {
    const std::pair<std::u16string, std::u16string> kCases[] = {
        {u"", u""},
        {u"AZaz09-._~", u"AZaz09-._~"},
        {u"&;=/?#", u"%26%3B%3D%2F%3F%23"},
        {u" +%", u"%20%2B%25"},
        {u"\u00E9\u20AC", u"%C3%A9%E2%82%AC"},
        {u"\U0001F4FB", u"%F0%9F%93%BB"},
        {u"\t\n", u"%09%0A"},
    };
    for (const auto& [strIn, strOut] : kCases) {
        SCOPED_TRACE(ToUtf8(strIn));
        EXPECT_EQ(PercentEncode(strIn), strOut);
    }
}

// Runs each TEST_P once for each site. It adds WithParamInterface because SessionTest already
// derives from ::testing::Test; TestWithParam would bring in a second Test base.
class SessionSiteTest : public SessionTest, public ::testing::WithParamInterface<ECallbookSite> {
protected:
    bool IsHamQTH() const { return GetParam() == ECallbookSite::kHamQTH; }
};

// The name function makes a failing run readable, ending in "/QRZ" or "/HamQTH" instead of "/0" or
// "/1".
INSTANTIATE_TEST_SUITE_P(Sites, SessionSiteTest,
                         ::testing::Values(ECallbookSite::kQRZ, ECallbookSite::kHamQTH),
                         [](const auto& row) { return std::string(SiteName(row.param)); });

TEST_P(SessionSiteTest, ValuesReachTheServiceUnchanged) {
    // User ID, password and call sign with the query's own separators and non-ASCII letters.
    const std::u16string strUser = u"N0/USER&x;y=z \u00E9";
    const std::u16string strPassword = u"p&a;s=s/w \u00F6\u20AC";
    const std::u16string strCall = u"EA8/DL1ABC;a&b=c \u00FC";
    const std::string u8UserSent = "N0%2FUSER%26x%3By%3Dz%20%C3%A9";
    const std::string u8PasswordSent = "p%26a%3Bs%3Ds%2Fw%20%C3%B6%E2%82%AC";
    const std::string u8CallSent = "EA8%2FDL1ABC%3Ba%26b%3Dc%20%C3%BC";

    // The fake is given the plain UTF-8 values, so login and lookup succeed only if what it
    // decodes from the query equals what the user typed.
    m_fake.AddAccount(ToUtf8(strUser), ToUtf8(strPassword));
    m_fake.AddStation(ToUtf8(strCall), {{"call", ToUtf8(strCall)}, {"qth", "Teneriffa"}});
    StoreCredentials(strUser, strPassword);
    StoreSite(GetParam());

    CCallbookSession session(m_profile, m_ui);
    ASSERT_EQ(session.Lookup(strCall), 0);  // logs in first: the service accepted the password
    EXPECT_EQ(m_ui.m_nAsks, 0);
    EXPECT_EQ(Value(session, u"call"), strCall);
    EXPECT_EQ(Value(session, u"qth"), u"Teneriffa");

    const std::vector<SFakeRequest> requests = m_fake.GetRequests();
    ASSERT_EQ(requests.size(), 2u);
    // The key is made up by the fake at login, so the expected lookup query has to be put together
    // from the session's own key.
    const std::string u8Key = ToUtf8(session.GetKey());
    if (IsHamQTH()) {
        // The raw query pins the exact encoding and parameter order; the GetParam checks below pin
        // the decoded value. Either could be wrong while the other passes.
        EXPECT_EQ(requests[0].m_u8RawQuery, "u=" + u8UserSent + "&p=" + u8PasswordSent);
        EXPECT_EQ(requests[1].m_u8RawQuery,
                  "id=" + u8Key + "&callsign=" + u8CallSent + "&prg=PellanADIF");
        EXPECT_EQ(requests[0].GetParam("u"), ToUtf8(strUser));
        EXPECT_EQ(requests[0].GetParam("p"), ToUtf8(strPassword));
    } else {
        EXPECT_EQ(requests[0].m_u8RawQuery,
                  "username=" + u8UserSent + ";password=" + u8PasswordSent);
        EXPECT_EQ(requests[1].m_u8RawQuery, "s=" + u8Key + ";callsign=" + u8CallSent);
        EXPECT_EQ(requests[0].GetParam("username"), ToUtf8(strUser));
        EXPECT_EQ(requests[0].GetParam("password"), ToUtf8(strPassword));
    }
    EXPECT_EQ(requests[1].GetParam("callsign"), ToUtf8(strCall));
}

// ---- Lookup --------------------------------------------------------------------------------

TEST_P(SessionSiteTest, LapsedSessionLogsInOnceAndRepeatsTheLookup) {
    StoreSite(GetParam());
    const std::vector<std::string> calls = {"K1A", "K1B", "K1C", "K1D", "K1E"};
    for (const std::string& u8Call : calls)
        m_fake.AddStation(u8Call, {{"call", u8Call}, {"fname", "Op " + u8Call}});
    // Each key serves two lookups. K1A and K1B use up the first; K1C lapses, logs in and is
    // repeated, which is the second key's first use, and K1D is its second. K1E lapses again. That
    // makes LKK, KLK, K and KLK.
    m_fake.ExpireSessionsAfter(2);

    CCallbookSession session(m_profile, m_ui);
    std::vector<std::u16string> keys;
    for (const std::string& u8Call : calls) {
        SCOPED_TRACE(u8Call);
        ASSERT_EQ(session.Lookup(FromUtf8(u8Call)), 0);
        EXPECT_EQ(Value(session, u"call"), FromUtf8(u8Call));
        EXPECT_EQ(Value(session, u"fname"), FromUtf8("Op " + u8Call));
        keys.push_back(session.GetKey());
    }
    // K1C and K1E each met a lapsed key: one login and one repeated lookup each, nothing else.
    EXPECT_EQ(RequestKinds(), "LKKKLKKKLK");
    EXPECT_EQ(m_ui.m_nAsks, 0);
    EXPECT_EQ(keys[0], keys[1]);
    EXPECT_NE(keys[2], keys[1]);
    EXPECT_EQ(keys[3], keys[2]);
    EXPECT_NE(keys[4], keys[3]);
    const std::vector<SFakeRequest> requests = m_fake.GetRequests();
    const char* pszKeyParam = IsHamQTH() ? "id" : "s";
    // Counting from 0, request 3 is K1C with the lapsed key, 4 is the new login and 5 is the
    // repeat.
    EXPECT_EQ(requests[5].GetParam(pszKeyParam), ToUtf8(keys[2]));  // the repeat uses the new key
    EXPECT_EQ(requests[5].GetParam("callsign"), "K1C");
}

TEST_P(SessionSiteTest, NotFoundAnswerKeepsTheSession) {
    StoreSite(GetParam());
    CCallbookSession session(m_profile, m_ui);
    // "Not found" is a proper answer, so Lookup returns 0 and the caller has to look at the error
    // field to learn there is no station. The second call sign shows that the error did not cost a
    // new login.
    ASSERT_EQ(session.Lookup(u"K9ZZZ"), 0);
    ASSERT_EQ(session.Lookup(u"K9ZZY"), 0);
    EXPECT_EQ(RequestKinds(), "LKK");
    if (IsHamQTH())
        EXPECT_EQ(Value(session, u"error"), u"Callsign not found");
    else
        EXPECT_EQ(Value(session, u"Error"), u"Not found: K9ZZY");
}

// A new login is worth trying only when the key has already served a lookup. If a fresh key is
// answered with a lapse, another login would not help and could go on for ever, so the session
// reports the key as refused instead.
TEST_P(SessionSiteTest, ALapseRightAfterALoginIsARefusal) {
    // K1A is answered with the lapse answer whatever the key: the service refuses it.
    StoreSite(GetParam());
    // Tied to the call sign K1A, so logins and the lookup of K1B get normal answers.
    m_fake.SetRawAnswer("K1A", ReadCallbookFixture(IsHamQTH() ? "hamqth_session_expired.xml"
                                                              : "qrz_session_timeout.xml"));
    m_fake.AddStation("K1B", {{"call", "K1B"}});
    const std::u16string strError =
        IsHamQTH() ? u"Session does not exist or expired" : u"Session Timeout";
    CCallbookSession session(m_profile, m_ui);
    // Right after the run's first login: no second login.
    EXPECT_EQ(session.Lookup(u"K1A"), 0);
    // Lookup returned 0 although the service refused the key: the answer is kept as data, and only
    // IsKeyRefused tells this case from a normal result.
    EXPECT_TRUE(session.IsKeyRefused());
    EXPECT_EQ(RequestKinds(), "LK");
    EXPECT_EQ(IsHamQTH() ? Value(session, u"error") : Value(session, u"Error"), strError);
    // A key that served a lookup meets a lapse: one new login and one repeat, refused again.
    EXPECT_EQ(session.Lookup(u"K1B"), 0);
    // A lookup that succeeds clears the flag, and it also marks the key as having served, which
    // allows the one new login that follows.
    EXPECT_FALSE(session.IsKeyRefused());
    EXPECT_EQ(session.Lookup(u"K1A"), 0);
    EXPECT_TRUE(session.IsKeyRefused());
    // The additions to "LK" are K for K1B, then K, L, K for K1A: the lapse, the new login and the
    // repeat.
    EXPECT_EQ(RequestKinds(), "LKKKLK");
    // The new key has served nothing: the next lapse is a refusal too, without a login.
    EXPECT_EQ(session.Lookup(u"K1A"), 0);
    EXPECT_TRUE(session.IsKeyRefused());
    EXPECT_EQ(RequestKinds(), "LKKKLKK");
    EXPECT_EQ(m_ui.m_nAsks, 0);
}

TEST_P(SessionSiteTest, CancelledNewLoginFailsTheLookup) {
    StoreSite(GetParam());
    m_fake.AddStation("K1A", {{"call", "K1A"}});
    m_fake.AddStation("K1B", {{"call", "K1B"}});
    // The key is spent after K1A, so K1B meets a lapse and forces the login that is meant to fail.
    m_fake.ExpireSessionsAfter(1);
    CCallbookSession session(m_profile, m_ui);
    ASSERT_EQ(session.Lookup(u"K1A"), 0);
    // Gives the same user another password at the fake. The profile keeps the old one, so the new
    // login is refused and the unscripted question counts as Cancel.
    m_fake.AddAccount(kUser, "changed at the service");
    // -2 means that no login could be had, unlike -1 for a request that failed; after it the
    // session refuses further lookups at once.
    EXPECT_EQ(session.Lookup(u"K1B"), -2);
    EXPECT_EQ(m_ui.m_nAsks, 1);
    EXPECT_EQ(RequestKinds(), "LKKL");
    EXPECT_EQ(Value(session, u"call"), u"K1A");  // the previous data stay
    EXPECT_FALSE(session.GetLastError().empty());
    // The user was asked once: no later lookup logs in, asks or sends anything.
    EXPECT_EQ(session.Lookup(u"K1B"), -2);
    EXPECT_EQ(session.Lookup(u"K1A"), -2);
    EXPECT_EQ(m_ui.m_nAsks, 1);
    EXPECT_EQ(RequestKinds(), "LKKL");
}

TEST_P(SessionSiteTest, ADroppedLapsedKeyLogsInBeforeTheLookup) {
    StoreSite(GetParam());
    m_fake.AddStation("K1A", {{"call", "K1A"}});
    CCallbookSession session(m_profile, m_ui);
    ASSERT_EQ(session.Login(), 0);
    const std::u16string strOldKey = session.GetKey();
    session.DropLapsedKey(u"another key");  // not the key held: nothing changes
    EXPECT_EQ(session.GetKey(), strOldKey);
    // Only the key now held is dropped, so a caller that names an older key cannot throw away a
    // newer one. The next lookup then logs in before it sends anything, which gives "LLK" and not
    // a wasted lookup with the old key.
    session.DropLapsedKey(strOldKey);
    EXPECT_EQ(session.Lookup(u"K1A"), 0);
    EXPECT_EQ(RequestKinds(), "LLK");
    EXPECT_NE(session.GetKey(), strOldKey);
}

TEST_P(SessionSiteTest, ALapseAfterADroppedKeyIsARefusal) {
    // The lapse that dropped the key was this lookup's one: after the new login, a lapse again
    // is a refusal, without another login and repeat.
    StoreSite(GetParam());
    m_fake.SetRawAnswer("K1A", ReadCallbookFixture(IsHamQTH() ? "hamqth_session_expired.xml"
                                                              : "qrz_session_timeout.xml"));
    CCallbookSession session(m_profile, m_ui);
    ASSERT_EQ(session.Login(), 0);
    session.DropLapsedKey(session.GetKey());
    EXPECT_EQ(session.Lookup(u"K1A"), 0);
    EXPECT_TRUE(session.IsKeyRefused());
    // The first L is the explicit Login, the second replaces the dropped key, and K meets the
    // lapse. Treating that lapse as a new one would give "LLKLK".
    EXPECT_EQ(RequestKinds(), "LLK");
    EXPECT_EQ(IsHamQTH() ? Value(session, u"error") : Value(session, u"Error"),
              IsHamQTH() ? u"Session does not exist or expired" : u"Session Timeout");
}

struct SLapseCase {
    const char* m_pszFile;
    // The site the answer is read as, which need not be the one that wrote the file; the crossed
    // rows at the end of each table rely on this.
    ECallbookSite m_eSite;
    bool m_bLapsed;
};

// Only the site's own lapse answers count: the other service's, errors and data do not.
const SLapseCase kOwnLapseCases[] = {
    {"qrz_session_timeout.xml", ECallbookSite::kQRZ, true},
    {"qrz_invalid_session_key.xml", ECallbookSite::kQRZ, true},
    {"qrz_not_found.xml", ECallbookSite::kQRZ, false},
    {"qrz_lookup_full_us.xml", ECallbookSite::kQRZ, false},
    {"qrz_lookup_full_us_xmlns.xml", ECallbookSite::kQRZ, false},
    {"qrz_lookup_full_dx.xml", ECallbookSite::kQRZ, false},
    {"qrz_lookup_nonsubscriber.xml", ECallbookSite::kQRZ, false},
    {"qrz_lookup_partial_club.xml", ECallbookSite::kQRZ, false},
    {"hamqth_session_expired.xml", ECallbookSite::kHamQTH, true},
    {"hamqth_not_found.xml", ECallbookSite::kHamQTH, false},
    {"hamqth_login_refused.xml", ECallbookSite::kHamQTH, false},
    {"hamqth_search_full.xml", ECallbookSite::kHamQTH, false},
    {"hamqth_session_expired.xml", ECallbookSite::kQRZ, false},
    {"qrz_session_timeout.xml", ECallbookSite::kHamQTH, false},
};

// The answers the services published, in the corpus beside the clone.
const SLapseCase kPublishedLapseCases[] = {
    {"qrz_session_timeout_spec_v133.xml", ECallbookSite::kQRZ, true},
    {"qrz_invalid_session_key_reconstructed.xml", ECallbookSite::kQRZ, true},
    {"qrz_not_found_spec_v133.xml", ECallbookSite::kQRZ, false},
    {"qrz_not_found_real_2021_r0at.xml", ECallbookSite::kQRZ, false},
    {"qrz_not_found_real_2020_tx4ykp.xml", ECallbookSite::kQRZ, false},
    {"qrz_lookup_full_spec_v133.xml", ECallbookSite::kQRZ, false},
    {"qrz_lookup_full_real_v136_vk1ao.xml", ECallbookSite::kQRZ, false},
    {"qrz_lookup_nonsubscriber_real_v136_vk1ao.xml", ECallbookSite::kQRZ, false},
    {"qrz_lookup_partial_real_2021_w1aw_attn.xml", ECallbookSite::kQRZ, false},
    {"qrz_lookup_real_2019_f2jd_xref.xml", ECallbookSite::kQRZ, false},
    {"qrz_lookup_real_2019_wy8i_us.xml", ECallbookSite::kQRZ, false},
    {"qrz_lookup_real_2020_w6op_us_full.xml", ECallbookSite::kQRZ, false},
    {"qrz_dxcc_291_spec_v133.xml", ECallbookSite::kQRZ, false},
    {"hamqth_session_expired_reconstructed.xml", ECallbookSite::kHamQTH, true},
    {"hamqth_not_found_doc.xml", ECallbookSite::kHamQTH, false},
    {"hamqth_search_full_doc.xml", ECallbookSite::kHamQTH, false},
    {"hamqth_session_expired_reconstructed.xml", ECallbookSite::kQRZ, false},
    {"qrz_session_timeout_spec_v133.xml", ECallbookSite::kHamQTH, false},
};

// A wrong "true" here would cost a needless login, and a wrong "false" would show a lapsed session
// to the user as an ordinary answer, so both directions are covered for each site.
TEST_F(SessionTest, IsSessionLapsedOnOwnAnswers) {
    for (const SLapseCase& c : kOwnLapseCases) {
        SCOPED_TRACE(std::string(c.m_pszFile) + " as " + SiteName(c.m_eSite));
        EXPECT_EQ(IsSessionLapsedAnswer(c.m_eSite, FromUtf8(ReadCallbookFixture(c.m_pszFile))),
                  c.m_bLapsed);
    }
    for (ECallbookSite eSite : {ECallbookSite::kQRZ, ECallbookSite::kHamQTH}) {
        // An empty body or a gateway's HTML page says nothing about the session and must not start
        // a new login.
        EXPECT_FALSE(IsSessionLapsedAnswer(eSite, u""));
        EXPECT_FALSE(
            IsSessionLapsedAnswer(eSite, u"<html><body><h1>Bad Gateway</h1></body></html>"));
    }
}

TEST_F(SessionTest, IsSessionLapsedOnPublishedAnswers) {
    // An empty path means there is no corpus to read. A helper can't leave its caller, so the test
    // returns by itself; going on would fail at each file that can't be opened.
    const std::filesystem::path dir = GetCorpusDirOrSkip("callbook");
    if (dir.empty())
        return;
    for (const SLapseCase& c : kPublishedLapseCases) {
        SCOPED_TRACE(std::string(c.m_pszFile) + " as " + SiteName(c.m_eSite));
        EXPECT_EQ(IsSessionLapsedAnswer(c.m_eSite, FromUtf8(ReadAnswerFile(dir / c.m_pszFile))),
                  c.m_bLapsed);
    }
}

TEST_P(SessionSiteTest, ErrorPagesAndEmptyAnswersAreFailedLookups) {
    StoreSite(GetParam());
    m_fake.AddStation("K1A", {{"call", "K1A"}});
    CCallbookSession session(m_profile, m_ui);
    // Gives the session a key that has served and data to keep. Only with such a key would a
    // failure mistaken for a lapse show up as an extra L.
    ASSERT_EQ(session.Lookup(u"K1A"), 0);

    m_fake.SetFault(CFakeCallbook::EFault::kNotFound404);
    EXPECT_EQ(session.Lookup(u"K1B"), -1);
    EXPECT_EQ(session.GetLastError(), u"HTTP 404");
    m_fake.SetFault(CFakeCallbook::EFault::kEmpty200);
    EXPECT_EQ(session.Lookup(u"K1B"), -1);
    EXPECT_EQ(session.GetLastError(), u"empty answer");
    // Neither is taken for a lapse, and the data of the last answer stay.
    EXPECT_EQ(RequestKinds(), "LKKK");
    EXPECT_EQ(Value(session, u"call"), u"K1A");
}

// The rows fix the order of the checks. The site's own XML, even a bare session element, is an
// answer whatever the status, so a refusal sent with 429 still shows its text. Otherwise an error
// status gives "HTTP n", then a blank body gives "empty answer", and the rest is named as not
// being the site's answer. An empty body with 404 is therefore "HTTP 404".
TEST(NonAnswerTest, OnlyTheSitesOwnXmlIsAnAnswer) {
    struct SCase {
        const char* m_pszName;
        ECallbookSite m_eSite;
        long m_nStatus;
        std::u16string m_strBody;
        std::u16string m_strReason;  // empty: an answer
    };
    const std::u16string strHtml = u"<!DOCTYPE html><html><body><h1>Error</h1></body></html>";
    const std::u16string strQRZ =
        u"<?xml version=\"1.0\" ?><QRZDatabase version=\"1.34\"><Session><Error>Too many "
        u"requests</Error></Session></QRZDatabase>";
    const std::u16string strHamQTH =
        u"<?xml version=\"1.0\"?><HamQTH version=\"2.7\"><session><error>Callsign not "
        u"found</error></session></HamQTH>";
    const SCase kCases[] = {
        {"QRZ answer", ECallbookSite::kQRZ, 200, strQRZ, u""},
        {"QRZ refusal with an error status", ECallbookSite::kQRZ, 429, strQRZ, u""},
        {"bare session element", ECallbookSite::kQRZ, 429,
         u"<Session><Error>Too many requests</Error></Session>", u""},
        {"HamQTH answer", ECallbookSite::kHamQTH, 200, strHamQTH, u""},
        {"error page", ECallbookSite::kQRZ, 500, strHtml, u"HTTP 500"},
        {"the other site's answer with an error status", ECallbookSite::kHamQTH, 503, strQRZ,
         u"HTTP 503"},
        {"portal page", ECallbookSite::kQRZ, 200, strHtml, u"not a QRZ.com answer"},
        {"the other site's answer", ECallbookSite::kQRZ, 200, strHamQTH, u"not a QRZ.com answer"},
        {"plain text", ECallbookSite::kHamQTH, 200, u"OK", u"not a HamQTH answer"},
        {"empty", ECallbookSite::kQRZ, 200, u" \r\n", u"empty answer"},
        {"empty with an error status", ECallbookSite::kQRZ, 404, u"", u"HTTP 404"},
    };
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.m_pszName);
        EXPECT_EQ(DescribeNonAnswer(c.m_eSite, c.m_nStatus, c.m_strBody), c.m_strReason);
    }
}

TEST_F(SessionTest, FailedRequestKeepsThePreviousData) {
    m_fake.AddStation("K1A", {{"call", "K1A"}});
    CCallbookSession session(m_profile, m_ui);
    ASSERT_EQ(session.Lookup(u"K1A"), 0);
    // Kept to compare addresses: a failed request has to leave the very same data object in place,
    // not an equal copy.
    const CLookupData* pBefore = session.GetLookupData();
    // From here on connections are refused, while the session still holds its key and so goes
    // straight to the lookup.
    m_fake.Stop();
    EXPECT_EQ(session.Lookup(u"K1B"), -1);
    EXPECT_EQ(session.GetLastError(), u"connection refused");
    EXPECT_EQ(session.GetLookupData(), pBefore);
    EXPECT_EQ(Value(session, u"call"), u"K1A");
    EXPECT_EQ(m_ui.m_nAsks, 0);  // a failed lookup is not a failed login
}

TEST_F(SessionTest, LookupWithoutKeyAndCancelledLoginSendsNoLookup) {
    // The fake has no such account, so the only login is refused, the question is cancelled and
    // Lookup gives up with -2 before it has any data.
    StoreCredentials(u"nobody", u"nothing");
    CCallbookSession session(m_profile, m_ui);
    EXPECT_EQ(session.Lookup(u"K1A"), -2);
    EXPECT_EQ(m_ui.m_nAsks, 1);
    EXPECT_EQ(RequestKinds(), "L");
    EXPECT_EQ(session.GetLookupData(), nullptr);
}

TEST_P(SessionSiteTest, EscapedTextArrivesDecoded) {
    StoreSite(GetParam());
    // The fake is given plain text and the session must return the same text, so the answer is
    // decoded exactly once. The last value would turn into "A & stay as typed" if it were decoded
    // twice.
    m_fake.AddStation("F1ABC", {{"call", "F1ABC"},
                                {"name", "Smith & Sons <QSL> \"Q\""},
                                {"addr1", "Rue d'\xC3\x89t\xC3\xA9"},
                                {"qth", "&#65; &amp; stay as typed"}});
    CCallbookSession session(m_profile, m_ui);
    ASSERT_EQ(session.Lookup(u"F1ABC"), 0);
    EXPECT_EQ(Value(session, u"name"), u"Smith & Sons <QSL> \"Q\"");
    EXPECT_EQ(Value(session, u"addr1"), u"Rue d'\u00C9t\u00E9");
    EXPECT_EQ(Value(session, u"qth"), u"&#65; &amp; stay as typed");
}

TEST_F(SessionTest, PublishedStationsThroughTheService) {
    // Lookups of stations that were not loaded would still return 0 with a "not found" answer, so
    // the number is checked first.
    ASSERT_EQ(m_fake.AddPublishedStations(), 5);
    CCallbookSession session(m_profile, m_ui);
    // Asked in lower case on purpose or not, the call sign has to find its station; no site is
    // stored yet, so this is the QRZ form of the answer.
    ASSERT_EQ(session.Lookup(u"w6xmpl"), 0);
    EXPECT_EQ(Value(session, u"county"), u"Monterey");
    EXPECT_EQ(Value(session, u"grid"), u"CM96bo");

    StoreSite(ECallbookSite::kHamQTH);
    CCallbookSession hamqth(m_profile, m_ui);
    ASSERT_EQ(hamqth.Lookup(u"OK1XMPL"), 0);
    // Has to run before the fields are read: the names below are the common ones expected after
    // renaming, whereas the QRZ data above are read as they came.
    hamqth.NormalizeTagNames();
    EXPECT_EQ(Value(hamqth, u"fname"), u"Jana Vzorova");
    EXPECT_EQ(Value(hamqth, u"dxcc"), u"503");
}

}  // namespace
}  // namespace corvane
