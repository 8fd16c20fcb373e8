#include <gtest/gtest.h>

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "callbook/settings.h"
#include "callbook_window_test.h"
#include "corvane_version.h"
#include "review_window_fixture.h"
#include "ui/change_table_model.h"
#include "ui/control_ids.h"
#include "ui/review_dlg.h"
#include "ui/run_report.h"
#include "ui/run_summary_dlg.h"

namespace corvane {
namespace {

using test::CheckThenClick;
using test::Click;
using test::CModalDriver;

namespace mw = ids::main_window;
namespace replace = ids::field_replace;
namespace confirm = ids::confirm_abort;
namespace overwrite = ids::overwrite;
namespace creds = ids::credentials;

constexpr int kAsk = 2;
// Records of a run long enough (at 60 ms a lookup) to be stopped while it goes on.
constexpr int kLongRun = 24;

std::string Field(const std::string& u8Name, const std::string& u8Value) {
    return "<" + u8Name + ":" + std::to_string(u8Value.size()) + ">" + u8Value;
}

// One QSO on 2024-01-02 at 12:00 with the given call and extra fields.
std::string Record(const std::string& u8Call,
                   const std::vector<std::pair<std::string, std::string>>& vecFields = {}) {
    std::string u8Record =
        Field("call", u8Call) + Field("qso_date", "20240102") + Field("time_on", "1200");
    for (const auto& [u8Name, u8Value] : vecFields)
        u8Record += Field(u8Name, u8Value);
    return u8Record + "<eor>\r\n";
}

QString Summary(const char* pszCall) {
    return QStringLiteral("2024/01/02 @1200: ") + pszCall;
}

size_t CountRecords(const std::string& u8Text) {
    size_t nCount = 0;
    for (size_t n = u8Text.find("<eor>"); n != std::string::npos; n = u8Text.find("<eor>", n + 1))
        ++nCount;
    return nCount;
}

class RunWindowTest : public test::CallbookWindowTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CallbookWindowTest::SetUp());
        m_fake.AddStation("W1AW", {{"call", "W1AW"}, {"grid", "FN31pr"}, {"state", "CT"}});
        m_fake.AddStation("K1ABC", {{"call", "K1ABC"}, {"grid", "FN42aa"}, {"state", "NH"}});
        m_fake.AddStation("N0CALL", {{"call", "N0CALL"}, {"grid", "EN34xx"}, {"state", "MN"}});
        m_fake.AddStation("W2XYZ", {{"call", "W2XYZ"}, {"grid", "FN20xx"}, {"state", "NJ"}});
    }

    void WriteInput(const std::string& u8Records) {
        test::WriteBytes(m_pathInput, "Test log\r\n<eoh>\r\n" + u8Records);
        SetPaths();
    }
    // kLongRun records, each with a call of its own.
    void WriteLongInput() {
        std::string u8Records;
        for (int i = 0; i < kLongRun; ++i)
            u8Records += Record("K" + std::to_string(i) + "TST");
        WriteInput(u8Records);
    }
    // A run that looks up one record after another, every call a new one, each answer held
    // back this long: slow enough to be stopped while it goes on.
    void MakeRunSlow(std::chrono::milliseconds latency) {
        WriteSetting(*m_pProfile, settings::kConcurrency, 1);
        m_fake.SetLatency(latency);
        m_fake.SetStationFactory([](const std::string& u8Call, CStation& station) {
            station = {{"call", u8Call}, {"grid", "FN31pr"}};
            return true;
        });
    }
    void SetSelector(int nId, int nIndex) {
        m_pWindow->GetControl<QComboBox>(nId)->setCurrentIndex(nIndex);
    }
    QProgressBar* Progress() const { return m_pWindow->GetControl<QProgressBar>(mw::kProgress); }
    std::string Output() const { return test::ReadBytes(m_pathOutput); }
    // Whether anything that could start or change a run can be used.
    bool AnyRunControlEnabled() const {
        bool bEnabled = m_pWindow->GetBrowseButton(mw::kInputPath)->isEnabled() ||
                        m_pWindow->GetBrowseButton(mw::kOutputPath)->isEnabled();
        for (int nId : {mw::kAutofill, mw::kInputPath, mw::kOutputPath, mw::kResetLoginInfo})
            bEnabled = bEnabled || m_pWindow->GetControl(nId)->isEnabled();
        for (int nId : mw::kSelectors)
            bEnabled = bEnabled || m_pWindow->GetControl(nId)->isEnabled();
        return bEnabled;
    }
};

// Replace, Leave as is, Abort then Continue, Abort then Abort, answered in the real dialogs
// while the run waits on its thread.
TEST_F(RunWindowTest, AskIsAnsweredInTheDialogs) {
    WriteInput(Record("W1AW", {{"gridsquare", "AA00aa"}, {"state", "NY"}}) +
               Record("K1ABC", {{"gridsquare", "BB11bb"}}) +
               Record("N0CALL", {{"gridsquare", "CC22cc"}}) +
               Record("W2XYZ", {{"gridsquare", "DD33dd"}}));
    SetSelector(mw::kGrid, kAsk);
    SetSelector(mw::kState, kAsk);
    CModalDriver driver;
    driver.Expect(replace::kForm, Click(replace::kReplace));    // W1AW grid: Replace
    driver.Expect(replace::kForm, Click(replace::kLeaveAsIs));  // W1AW state: Leave as is
    driver.Expect(replace::kForm, Click(replace::kAbort));      // K1ABC grid: Abort ...
    driver.Expect(confirm::kForm, Click(confirm::kContinue));   // ... Continue
    driver.Expect(replace::kForm, Click(replace::kReplace));    // the same question again: Replace
    driver.Expect(replace::kForm, Click(replace::kAbort));      // N0CALL grid: Abort ...
    driver.Expect(confirm::kForm, Click(confirm::kAbort));      // ... Abort
    ASSERT_TRUE(Run());

    EXPECT_EQ(driver.GetUnexpectedCount(), 0);
    EXPECT_EQ(driver.GetPendingCount(), 0u);
    const std::vector<test::SSeenDialog>& vecSeen = driver.GetSeen();
    ASSERT_EQ(vecSeen.size(), 7u);
    EXPECT_EQ(vecSeen[0].m_mapTexts.at(replace::kSummary), Summary("W1AW"));
    EXPECT_EQ(vecSeen[0].m_mapTexts.at(replace::kFieldLabel), "Grid Square");
    EXPECT_EQ(vecSeen[0].m_mapTexts.at(replace::kLogged), "AA00aa");
    EXPECT_EQ(vecSeen[0].m_mapTexts.at(replace::kSiteValue), "FN31pr");
    EXPECT_EQ(vecSeen[1].m_mapTexts.at(replace::kFieldLabel), "State");
    EXPECT_EQ(vecSeen[1].m_mapTexts.at(replace::kLogged), "NY");
    EXPECT_EQ(vecSeen[1].m_mapTexts.at(replace::kSiteValue), "CT");
    EXPECT_EQ(vecSeen[2].m_mapTexts.at(replace::kSummary), Summary("K1ABC"));
    EXPECT_EQ(vecSeen[4].m_mapTexts, vecSeen[2].m_mapTexts);
    EXPECT_EQ(vecSeen[5].m_mapTexts.at(replace::kSummary), Summary("N0CALL"));
    // Each question says which record it is about, the first one too.
    EXPECT_EQ(vecSeen[0].m_mapTexts.at(replace::kRecordPlace), "Record 1 of 4");
    EXPECT_EQ(vecSeen[2].m_mapTexts.at(replace::kRecordPlace), "Record 2 of 4");
    EXPECT_EQ(vecSeen[5].m_mapTexts.at(replace::kRecordPlace), "Record 3 of 4");

    const std::vector<QString> vecExpectedStatus = {"Running...", Summary("W1AW"), Summary("K1ABC"),
                                                    Summary("N0CALL"), "Autofill aborted."};
    EXPECT_EQ(m_vecStatus, vecExpectedStatus);
    EXPECT_EQ(m_pWindow->GetControlText(mw::kStatusLine), "Autofill aborted.");

    const std::string u8Output = Output();
    EXPECT_EQ(u8Output.rfind(std::string(kUpdateLineUtf8) + "\r\nTest log\r\n\r\n<eoh>\r\n", 0),
              0u);
    EXPECT_EQ(CountRecords(u8Output), 2u);
    EXPECT_NE(u8Output.find("<gridsquare:6>FN31pr"), std::string::npos);
    EXPECT_NE(u8Output.find("<state:2>NY"), std::string::npos);
    EXPECT_NE(u8Output.find("<gridsquare:6>FN42aa"), std::string::npos);
    EXPECT_EQ(u8Output.find("N0CALL"), std::string::npos);

    // Ready for the next run, and the output is now known to exist.
    EXPECT_TRUE(m_pWindow->GetControl(mw::kAutofill)->isEnabled());
    EXPECT_TRUE(m_pWindow->GetControl(mw::kGrid)->isEnabled());
    EXPECT_FALSE(m_pWindow->GetControl(mw::kStop)->isEnabled());
    EXPECT_EQ(m_pWindow->GetControlText(mw::kOutputIndicator), "< Exists, Overwrite!");
}

TEST_F(RunWindowTest, FileExistsDecidesAboutTheOutput) {
    const std::string u8Existing("precious\0\xff\r\nbytes", 18);
    struct SCase {
        const char* pszName;
        CModalDriver::Action action;
        bool bReplaced;
        QString strStatus;
    };
    // Overwrite first: the cancelled runs after it report their own counts, not its lookup.
    const SCase aCases[] = {
        {"Overwrite", Click(overwrite::kOverwrite), true, "Autofill completed."},
        {"Cancel", Click(overwrite::kCancel), false, "Autofill failed."},
        {"close box", test::CloseBox(), false, "Autofill failed."},
    };
    WriteInput(Record("W1AW"));
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.pszName);
        test::WriteBytes(m_pathOutput, u8Existing);
        m_fake.ClearRequests();
        CModalDriver driver;
        driver.Expect(overwrite::kForm, c.action);
        ASSERT_TRUE(Run());
        ASSERT_EQ(driver.GetSeenForms(), std::vector<int>{overwrite::kForm});
        EXPECT_EQ(driver.GetSeen()[0].m_mapTexts.at(overwrite::kMessage),
                  "The output file " + test::ToQPath(m_pathOutput.filename()) +
                      " already exists.\n\nOK to overwrite?");
        EXPECT_EQ(m_pWindow->GetControlText(mw::kStatusLine), c.strStatus);
        const QString strSummary = FormatRunReport(m_pWindow->GetRunUi().GetReport());
        if (c.bReplaced) {
            EXPECT_EQ(CountRecords(Output()), 1u);
            EXPECT_NE(strSummary.indexOf("lookups: 1;"), -1) << strSummary.toStdString();
        } else {
            EXPECT_EQ(Output(), u8Existing);
            EXPECT_EQ(m_fake.GetRequestCount(), 0u);
            EXPECT_EQ(m_pWindow->GetControlText(mw::kMessageLine).toStdString(),
                      "Cancelled: nothing was written.");
            EXPECT_NE(strSummary.indexOf("lookups: 0;"), -1) << strSummary.toStdString();
        }
    }
}

// Why a run failed is said until the user types or chooses other files; then it goes.
TEST_F(RunWindowTest, AFailedRunsMessageGoesWhenAnotherPathIsTyped) {
    WriteInput(Record("W1AW"));
    auto* pOutput = m_pWindow->GetControl<QLineEdit>(mw::kOutputPath);
    pOutput->setText(test::ToQPath(m_folder / "missing" / "out.adi"));
    ASSERT_TRUE(Run());
    ASSERT_EQ(m_pWindow->GetControlText(mw::kStatusLine), "Autofill failed.");
    ASSERT_FALSE(m_pWindow->GetControlText(mw::kMessageLine).isEmpty());
    // Set by the program (as after a run): the message stays.
    pOutput->setText(test::ToQPath(m_pathOutput));
    EXPECT_FALSE(m_pWindow->GetControlText(mw::kMessageLine).isEmpty());
    // Typed by the user: it goes.
    pOutput->setFocus();
    QTest::keyClick(pOutput, Qt::Key_End);
    QTest::keyClick(pOutput, Qt::Key_Backspace);
    EXPECT_EQ(m_pWindow->GetControlText(mw::kMessageLine), "");
}

TEST_F(RunWindowTest, CredentialsAreAskedWhenTheLoginFails) {
    struct SCase {
        const char* pszName;
        CModalDriver::Action action;
        QString strStatus;
        std::u16string strStoredCall;
    };
    const SCase aCases[] = {
        {"Save",
         test::TypeThenClick({{creds::kCall, "W1TEST"}, {creds::kPassword, "secret"}},
                             creds::kSave),
         "Autofill completed.", u"W1TEST"},
        {"Cancel",
         test::TypeThenClick({{creds::kCall, "W1TEST"}, {creds::kPassword, "secret"}},
                             creds::kCancel),
         "Autofill failed.", u""},
    };
    WriteInput(Record("W1AW", {{"gridsquare", "AA00aa"}}));
    m_fake.SetLoginMessage("Welcome, W1TEST");
    // Each run needs a request, so each logs in: no answer saved by the one before is taken.
    WriteSetting(*m_pProfile, settings::kCacheDays, 0);
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.pszName);
        std::filesystem::remove(m_pathOutput);
        m_pProfile->WriteProfileString(settings::kSectionCorvane, settings::kCall.m_pszEntry, u"");
        m_pProfile->WriteProfilePassword(u"");
        CModalDriver driver;
        driver.Expect(creds::kForm, c.action);
        ASSERT_TRUE(Run());
        ASSERT_EQ(driver.GetSeenForms(), std::vector<int>{creds::kForm});
        EXPECT_EQ(driver.GetSeen()[0].m_mapTexts.at(creds::kCall), "");
        EXPECT_EQ(driver.GetSeen()[0].m_mapTexts.at(creds::kSite), "QRZ.com");
        EXPECT_EQ(m_pWindow->GetControlText(mw::kStatusLine), c.strStatus);
        EXPECT_EQ(m_pProfile->GetProfileString(settings::kSectionCorvane,
                                               settings::kCall.m_pszEntry, u"?"),
                  c.strStoredCall);
        if (c.strStoredCall.empty()) {
            // A run that ends before its first record creates no output.
            EXPECT_FALSE(std::filesystem::exists(m_pathOutput));
        } else {
            EXPECT_EQ(m_pProfile->GetProfilePassword(), u"secret");
            // Policy No fills nothing that was logged.
            EXPECT_NE(Output().find("<gridsquare:6>AA00aa"), std::string::npos);
            // The login's message was replaced by the service's count at the end.
            EXPECT_TRUE(
                m_pWindow->GetControlText(mw::kMessageLine).endsWith(". QRZ.com lookups today: 1"))
                << m_pWindow->GetControlText(mw::kMessageLine).toStdString();
        }
    }
}

// While a run is in progress nothing can start or change a run, and the window keeps serving
// events; the progress bar ends at the number of records.
TEST_F(RunWindowTest, ProgressAndControlsDuringARun) {
    WriteInput(Record("W1AW") + Record("K1ABC") + "<EOR>\r\n" + Record("W2XYZ"));
    MakeRunSlow(std::chrono::milliseconds(100));
    CModalDriver driver;
    QSignalSpy finished(m_pWindow.get(), &CCorvaneDlg::RunFinished);
    m_pWindow->GetControl(mw::kOutputPath)->setFocus();
    m_pWindow->GetControl<QPushButton>(mw::kAutofill)->click();
    ASSERT_TRUE(test::WaitUntil([&] { return Progress()->value() >= 1; }));
    EXPECT_TRUE(m_pWindow->IsRunning());
    EXPECT_FALSE(AnyRunControlEnabled());
    // The disabled path field has passed the focus on, to Stop.
    EXPECT_EQ(m_pWindow->focusWidget(), m_pWindow->GetControl(mw::kStop));
    EXPECT_TRUE(m_pWindow->GetControl(mw::kStop)->isEnabled());
    EXPECT_TRUE(m_pWindow->GetControl(mw::kExit)->isEnabled());
    ASSERT_TRUE(finished.count() > 0 || finished.wait(30000));

    // Four end-of-record tags, one of them ending an empty record, which is passed over.
    EXPECT_EQ(Progress()->maximum(), 4);
    EXPECT_EQ(Progress()->value(), 4);
    EXPECT_EQ(Progress()->text(), "4 of 4");
    EXPECT_EQ(m_pWindow->GetControlText(mw::kStatusLine), "Autofill completed.");
    EXPECT_TRUE(AnyRunControlEnabled());
    EXPECT_FALSE(m_pWindow->GetControl(mw::kStop)->isEnabled());
    // ... and has it back, so Enter does what it did before the run rather than Exit.
    EXPECT_EQ(m_pWindow->focusWidget(), m_pWindow->GetControl(mw::kOutputPath));
    EXPECT_EQ(CountRecords(Output()), 3u);
    EXPECT_EQ(driver.GetUnexpectedCount(), 0);
}

TEST_F(RunWindowTest, StopEndsTheRunAfterTheCurrentRecord) {
    WriteLongInput();
    MakeRunSlow(std::chrono::milliseconds(60));
    // Each run asks the service: saved answers would make the second one too quick to stop.
    WriteSetting(*m_pProfile, settings::kCacheDays, 0);
    struct SCase {
        const char* pszName;
        int nButton;
        QString strStatus;
    };
    const SCase aCases[] = {
        {"Continue", confirm::kContinue, "Autofill completed."},
        {"Abort", confirm::kAbort, "Autofill aborted."},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.pszName);
        std::filesystem::remove(m_pathOutput);
        CModalDriver driver;
        QSignalSpy finished(m_pWindow.get(), &CCorvaneDlg::RunFinished);
        m_pWindow->GetControl<QPushButton>(mw::kAutofill)->click();
        ASSERT_TRUE(test::WaitUntil([&] { return Progress()->value() >= 2; }));
        driver.Expect(confirm::kForm, Click(c.nButton));
        m_pWindow->GetControl<QPushButton>(mw::kStop)->click();
        ASSERT_TRUE(finished.count() > 0 || finished.wait(30000));
        EXPECT_EQ(driver.GetSeenForms(), std::vector<int>{confirm::kForm});
        EXPECT_EQ(m_pWindow->GetControlText(mw::kStatusLine), c.strStatus);
        const size_t nWritten = CountRecords(Output());
        EXPECT_EQ(nWritten, static_cast<size_t>(Progress()->value()));
        if (c.nButton == confirm::kAbort) {
            EXPECT_GE(nWritten, 2u);
            EXPECT_LT(nWritten, static_cast<size_t>(kLongRun));
        } else {
            EXPECT_EQ(nWritten, static_cast<size_t>(kLongRun));
        }
    }
}

// The Stop question holds the run until it is answered: the run neither goes on nor ends and
// closes the question by itself, even when the question stays open longer than the rest of
// the run would take.
TEST_F(RunWindowTest, StopQuestionHoldsTheRunUntilAnswered) {
    WriteLongInput();
    MakeRunSlow(std::chrono::milliseconds(60));
    CModalDriver driver;
    QSignalSpy finished(m_pWindow.get(), &CCorvaneDlg::RunFinished);
    m_pWindow->GetControl<QPushButton>(mw::kAutofill)->click();
    ASSERT_TRUE(test::WaitUntil([&] { return Progress()->value() >= 2; }));
    int nAtOpen = -1;
    int nAtAnswer = -1;
    bool bStillOpen = false;
    driver.Expect(confirm::kForm, [&](CFormDialog& dialog) {
        nAtOpen = Progress()->value();
        // Longer than the whole run takes without a hold.
        test::WaitUntil([] { return false; }, kLongRun * 60 + 1500);
        nAtAnswer = Progress()->value();
        bStillOpen = dialog.isVisible();
        Click(confirm::kAbort)(dialog);
    });
    m_pWindow->GetControl<QPushButton>(mw::kStop)->click();
    ASSERT_TRUE(finished.count() > 0 || finished.wait(30000));
    EXPECT_EQ(driver.GetSeenForms(), std::vector<int>{confirm::kForm});
    EXPECT_TRUE(bStillOpen);
    // At most the record in progress when the question opened was finished meanwhile.
    EXPECT_LE(nAtAnswer, nAtOpen + 1);
    EXPECT_EQ(m_pWindow->GetControlText(mw::kStatusLine), "Autofill aborted.");
    EXPECT_EQ(CountRecords(Output()), static_cast<size_t>(nAtAnswer));
}

// After Abort, Continue the replacement question comes back as the user left it, the "Do the
// same" tick included, and the tick then holds for the rest of the run.
TEST_F(RunWindowTest, AbortContinueKeepsTheDoTheSameTick) {
    WriteInput(Record("W1AW", {{"gridsquare", "AA00aa"}}) +
               Record("K1ABC", {{"gridsquare", "BB11bb"}}));
    SetSelector(mw::kGrid, kAsk);
    CModalDriver driver;
    bool bTickKept = false;
    driver.Expect(replace::kForm, CheckThenClick(replace::kDoSame, replace::kAbort));
    driver.Expect(confirm::kForm, Click(confirm::kContinue));
    driver.Expect(replace::kForm, [&](CFormDialog& dialog) {
        bTickKept = dialog.GetControl<QCheckBox>(replace::kDoSame)->isChecked();
        Click(replace::kReplace)(dialog);
    });
    ASSERT_TRUE(Run());
    EXPECT_EQ(driver.GetUnexpectedCount(), 0);
    EXPECT_EQ(driver.GetPendingCount(), 0u);
    EXPECT_TRUE(bTickKept);
    // The second record's grid was replaced without a question.
    EXPECT_EQ(driver.GetSeenForms(),
              (std::vector<int>{replace::kForm, confirm::kForm, replace::kForm}));
    EXPECT_NE(Output().find("<gridsquare:6>FN42aa"), std::string::npos) << Output();
}

// The reason a login failed is on the message line when the credentials question opens.
TEST_F(RunWindowTest, MessageLineShowsTheReasonBeforeTheCredentialsQuestion) {
    WriteInput(Record("W1AW"));
    m_pProfile->WriteProfilePassword(u"wrong");
    CModalDriver driver;
    QString strMessageAtQuestion;
    driver.Expect(creds::kForm, [&](CFormDialog& dialog) {
        strMessageAtQuestion = m_pWindow->GetControlText(mw::kMessageLine);
        Click(creds::kCancel)(dialog);
    });
    ASSERT_TRUE(Run());
    EXPECT_EQ(driver.GetSeenForms(), std::vector<int>{creds::kForm});
    EXPECT_TRUE(strMessageAtQuestion.contains(QStringLiteral("Username/password incorrect")))
        << strMessageAtQuestion.toStdString();
}

// The check box gives the same answer to every later difference in that field, for the rest
// of the run only; other fields are still asked.
TEST_F(RunWindowTest, DoTheSameForTheRestOfThisRun) {
    WriteInput(Record("W1AW", {{"gridsquare", "AA00aa"}, {"state", "NY"}}) +
               Record("K1ABC", {{"gridsquare", "BB11bb"}, {"state", "MA"}}) +
               Record("W2XYZ", {{"gridsquare", "CC22cc"}, {"state", "PA"}}));
    SetSelector(mw::kGrid, kAsk);
    SetSelector(mw::kState, kAsk);
    {
        CModalDriver driver;
        driver.Expect(replace::kForm,
                      CheckThenClick(replace::kDoSame,
                                     replace::kReplace));  // grid: Replace, for the rest of the run
        driver.Expect(replace::kForm,
                      Click(replace::kLeaveAsIs));  // state of each record: Leave as is
        driver.Expect(replace::kForm, Click(replace::kLeaveAsIs));
        driver.Expect(replace::kForm, Click(replace::kLeaveAsIs));
        ASSERT_TRUE(Run());
        EXPECT_EQ(driver.GetUnexpectedCount(), 0);
        ASSERT_EQ(driver.GetSeen().size(), 4u);
        EXPECT_EQ(driver.GetSeen()[0].m_mapTexts.at(replace::kFieldLabel), "Grid Square");
        for (size_t i = 1; i < 4; ++i)
            EXPECT_EQ(driver.GetSeen()[i].m_mapTexts.at(replace::kFieldLabel), "State");
        const std::string u8Output = Output();
        for (const char* pszGrid : {"FN31pr", "FN42aa", "FN20xx"})
            EXPECT_NE(u8Output.find(pszGrid), std::string::npos) << pszGrid;
        for (const char* pszState : {"<state:2>NY", "<state:2>MA", "<state:2>PA"})
            EXPECT_NE(u8Output.find(pszState), std::string::npos) << pszState;
    }
    {
        // A new run asks again.
        CModalDriver driver;
        driver.Expect(overwrite::kForm, Click(overwrite::kOverwrite));
        driver.Expect(replace::kForm, Click(replace::kLeaveAsIs));  // grid, record 1
        driver.Expect(replace::kForm,
                      CheckThenClick(replace::kDoSame,
                                     replace::kLeaveAsIs));  // state: Leave as is, for the rest
        driver.Expect(replace::kForm, Click(replace::kLeaveAsIs));  // grid, record 2
        driver.Expect(replace::kForm, Click(replace::kLeaveAsIs));  // grid, record 3
        ASSERT_TRUE(Run());
        EXPECT_EQ(driver.GetUnexpectedCount(), 0);
        EXPECT_EQ(driver.GetSeenForms(),
                  (std::vector<int>{overwrite::kForm, replace::kForm, replace::kForm,
                                    replace::kForm, replace::kForm}));
        EXPECT_EQ(driver.GetSeen()[3].m_mapTexts.at(replace::kFieldLabel), "Grid Square");
        EXPECT_EQ(driver.GetSeen()[4].m_mapTexts.at(replace::kSummary), Summary("W2XYZ"));
        EXPECT_NE(Output().find("<gridsquare:6>CC22cc"), std::string::npos);
        EXPECT_EQ(m_pWindow->GetControlText(mw::kStatusLine), "Autofill completed.");
    }
}

TEST_F(RunWindowTest, ClosingDuringARunAsksToStopIt) {
    std::string u8Records;
    for (int i = 0; i < kLongRun; ++i)
        u8Records += Record("K" + std::to_string(i) + "TST", {{"gridsquare", "AA00aa"}});
    WriteInput(u8Records);
    // An earlier output, chosen again: the aborted run leaves it as it was.
    test::WriteBytes(m_pathOutput, "an earlier output");
    MakeRunSlow(std::chrono::milliseconds(60));
    CModalDriver driver;
    driver.Expect(overwrite::kForm, Click(overwrite::kOverwrite));
    QSignalSpy finished(m_pWindow.get(), &CCorvaneDlg::RunFinished);
    m_pWindow->GetControl<QPushButton>(mw::kAutofill)->click();
    ASSERT_TRUE(test::WaitUntil([&] { return Progress()->value() >= 1; }));
    driver.Expect(confirm::kForm, Click(confirm::kContinue));
    m_pWindow->close();
    EXPECT_EQ(driver.GetSeenForms(), (std::vector<int>{overwrite::kForm, confirm::kForm}));
    EXPECT_TRUE(m_pWindow->isVisible());
    EXPECT_TRUE(m_pWindow->IsRunning());

    driver.Expect(confirm::kForm, Click(confirm::kAbort));
    m_pWindow->close();
    EXPECT_EQ(driver.GetSeenForms(),
              (std::vector<int>{overwrite::kForm, confirm::kForm, confirm::kForm}));
    ASSERT_TRUE(test::WaitUntil([&] { return !m_pWindow->isVisible(); }, 30000));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(m_pWindow->GetControlText(mw::kStatusLine), "Autofill aborted.");
    EXPECT_EQ(Output(), "an earlier output");
    const size_t nKept = CountRecords(test::ReadBytes(m_folder / "out.partial.adi"));
    EXPECT_GT(nKept, 0u);
    EXPECT_LT(nKept, static_cast<size_t>(kLongRun));
    EXPECT_TRUE(m_pWindow->GetControlText(mw::kMessageLine)
                    .endsWith(" written so far are in out.partial.adi."))
        << m_pWindow->GetControlText(mw::kMessageLine).toStdString();
    EXPECT_EQ(driver.GetUnexpectedCount(), 0);
}

// An input in which no ADIF tag is found fails in the window too, and the output stays.
TEST_F(RunWindowTest, AnInputWithoutAdifDataFails) {
    test::WriteBytes(m_pathInput, "call,qso_date\nW1AW,20240101\n");
    test::WriteBytes(m_pathOutput, "an earlier output");
    SetPaths();
    CModalDriver driver;
    driver.Expect(overwrite::kForm, Click(overwrite::kOverwrite));
    ASSERT_TRUE(Run());
    EXPECT_EQ(m_pWindow->GetControlText(mw::kStatusLine), "Autofill failed.");
    EXPECT_EQ(m_pWindow->GetControlText(mw::kMessageLine).toStdString(),
              test::ToQPath(m_pathInput.filename()).toStdString() +
                  " holds no ADIF data: no tag such as <eoh> or <call:5> in its 28 bytes.");
    EXPECT_EQ(Output(), "an earlier output");
    EXPECT_EQ(m_fake.GetRequestCount(), 0u);
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// The window reads and writes through the CodePage setting: auto (the default) takes a UTF-8
// log as UTF-8 and says so; a code page name reads it one byte per character.
TEST_F(RunWindowTest, CodePageSettingChoosesTheEncoding) {
    m_fake.AddStation("SP9XMPL", {{"call", "SP9XMPL"}, {"name", "Paweł Żółkiewski"}});
    SetSelector(mw::kName, 1);  // Yes
    WriteInput("<call:7>SP9XMPL<name:15>K\xC3\xA4the Beispiel<eor>\r\n");
    ASSERT_TRUE(Run());
    EXPECT_EQ(m_pWindow->GetControlText(mw::kStatusLine), "Autofill completed.");
    EXPECT_TRUE(m_pWindow->GetControlText(mw::kMessageLine)
                    .startsWith("1 record changed: Address 1, Name 1. Read and written as UTF-8. "
                                "1 looked up, 0 not found. QRZ.com lookups today: "))
        << m_pWindow->GetControlText(mw::kMessageLine).toStdString();
    EXPECT_NE(Output().find("<name:20>Pawe\xC5\x82 \xC5\xBB\xC3\xB3\xC5\x82kiewski"),
              std::string::npos);

    WriteSetting(*m_pProfile, settings::kCodePage, u"windows-1252");
    std::filesystem::remove(m_pathOutput);
    ASSERT_TRUE(Run());
    EXPECT_TRUE(m_pWindow->GetControlText(mw::kMessageLine)
                    .startsWith("1 record changed: Address 1, Name 1. "));
    EXPECT_FALSE(m_pWindow->GetControlText(mw::kMessageLine).contains("UTF-8"));
    EXPECT_NE(Output().find("<name:16>Pawel Z\xF3lkiewski"), std::string::npos);
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// An aborted run's summary says how many records it wrote and where, beside an earlier output
// or under the output's name, and "Show changes..." shows the changes of those records only.
TEST_F(RunWindowTest, AnAbortedRunTellsAndShowsWhatItWrote) {
    WriteLongInput();
    MakeRunSlow(std::chrono::milliseconds(60));
    WriteSetting(*m_pProfile, settings::kCacheDays, 0);
    struct SCase {
        const char* pszName;
        bool bEarlierOutput;
        const char* pszKeptName;
    };
    const SCase aCases[] = {
        {"earlier output", true, "out.partial.adi"},
        {"no earlier output", false, "out.adi"},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.pszName);
        std::filesystem::remove(m_pathOutput);
        std::filesystem::remove(m_folder / "out.partial.adi");
        CModalDriver driver;
        if (c.bEarlierOutput) {
            test::WriteBytes(m_pathOutput, "an earlier output");
            driver.Expect(overwrite::kForm, Click(overwrite::kOverwrite));
        }
        QSignalSpy finished(m_pWindow.get(), &CCorvaneDlg::RunFinished);
        m_pWindow->GetControl<QPushButton>(mw::kAutofill)->click();
        ASSERT_TRUE(test::WaitUntil([&] { return Progress()->value() >= 2; }));
        driver.Expect(confirm::kForm, Click(confirm::kAbort));
        m_pWindow->GetControl<QPushButton>(mw::kStop)->click();
        ASSERT_TRUE(finished.count() > 0 || finished.wait(30000));
        EXPECT_EQ(driver.GetUnexpectedCount(), 0);
        EXPECT_EQ(m_pWindow->GetControlText(mw::kStatusLine), "Autofill aborted.");
        const size_t nKept = CountRecords(test::ReadBytes(m_folder / c.pszKeptName));
        ASSERT_GE(nKept, 2u);
        ASSERT_LT(nKept, static_cast<size_t>(kLongRun));
        const QString strKept = QString::number(nKept);

        auto* pLink = m_pWindow->findChild<QLabel*>(QStringLiteral("details"));
        ASSERT_NE(pLink, nullptr);
        emit pLink->linkActivated(QStringLiteral("details"));
        auto* pSummary = m_pWindow->findChild<CRunSummaryDlg*>();
        ASSERT_NE(pSummary, nullptr);
        const QString strSummary = pSummary->GetText();
        pSummary->close();
        const QString strWhere =
            c.bEarlierOutput ? QStringLiteral(
                                   "out.adi is as it was; the %1 records written so far are in "
                                   "out.partial.adi.")
                             : QStringLiteral("The %1 records written so far are in out.adi.");
        for (const QString& strText :
             {QStringLiteral("Autofill aborted."),
              QStringLiteral("Written: %1 records so far, in %2. %1 records changed: Grid "
                             "Square %1.")
                  .arg(strKept, QString::fromUtf8(c.pszKeptName)),
              strWhere.arg(strKept)})
            EXPECT_TRUE(strSummary.contains(strText)) << strText.toStdString() << "\n"
                                                      << strSummary.toStdString();

        auto* pShow = m_pWindow->GetControl<QPushButton>(mw::kShowChanges);
        ASSERT_TRUE(pShow->isEnabled());
        std::vector<QString> vecCalls;
        std::vector<QString> vecFields;
        QTimer::singleShot(0, [&] {
            CReviewDlg* pShown = m_pWindow->GetReviewWindow();
            if (pShown == nullptr)
                return;
            vecCalls = test::ReviewWindowFixture::Column(*pShown, CChangeTableModel::kCall);
            vecFields = test::ReviewWindowFixture::Column(*pShown, CChangeTableModel::kField);
            pShown->reject();
        });
        pShow->click();
        // One locator filled in each record written, and nothing of the records after them.
        std::vector<QString> vecExpected;
        for (size_t i = 0; i < nKept; ++i)
            vecExpected.push_back(QStringLiteral("K%1TST").arg(i));
        std::sort(vecCalls.begin(), vecCalls.end());
        std::sort(vecExpected.begin(), vecExpected.end());
        EXPECT_EQ(vecCalls, vecExpected);
        EXPECT_EQ(vecFields, std::vector<QString>(nKept, QStringLiteral("Grid Square")));
    }
}

}  // namespace
}  // namespace corvane
