#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "adif/text.h"
#include "callbook/credentials.h"
#include "callbook/settings.h"
#include "callbook_window_test.h"
#include "ui/control_ids.h"
#include "ui/dialog_abort.h"
#include "ui/qrz_dialog.h"
#include "ui/review_dlg.h"
#include "ui/run_summary_dlg.h"

// What the window tells the user during and after a run: a run that floods the window with
// records can still be stopped, the whole of a run's end can be read, and the login says what
// happened, when it happened.
namespace corvane {
namespace {

using test::Click;
using test::CModalDriver;

namespace mw = ids::main_window;
namespace confirm = ids::confirm_abort;
namespace creds = ids::credentials;

std::string Record(const std::string& u8Call, int nMinute = 0) {
    const std::string u8Time = (nMinute < 10 ? "120" : "12") + std::to_string(nMinute % 60);
    return "<call:" + std::to_string(u8Call.size()) + ">" + u8Call +
           "<qso_date:8>20240102<time_on:4>" + u8Time + "<eor>\r\n";
}

size_t CountRecords(const std::string& u8Text) {
    size_t nCount = 0;
    for (size_t n = u8Text.find("<eor>"); n != std::string::npos; n = u8Text.find("<eor>", n + 1))
        ++nCount;
    return nCount;
}

// Notes whether any part of a "Confirm Abort" dialog was painted.
class CAbortPaintSpy : public QObject {
public:
    CAbortPaintSpy() { QApplication::instance()->installEventFilter(this); }
    ~CAbortPaintSpy() override { QApplication::instance()->removeEventFilter(this); }
    bool HasPainted() const { return m_bPainted; }

protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override {
        if (pEvent->type() == QEvent::Paint) {
            auto* pWidget = qobject_cast<QWidget*>(pObject);
            if (pWidget != nullptr && qobject_cast<CDialogAbort*>(pWidget->window()) != nullptr)
                m_bPainted = true;
        }
        return false;
    }

private:
    bool m_bPainted = false;
};

class RunFeedbackTest : public test::CallbookWindowTest {
protected:
    void WriteInput(const std::string& u8Records) {
        test::WriteBytes(m_pathInput, "Test log\r\n<eoh>\r\n" + u8Records);
        SetPaths();
    }
    QProgressBar* Progress() const { return m_pWindow->GetControl<QProgressBar>(mw::kProgress); }
    QString MessageLine() const { return m_pWindow->GetControlText(mw::kMessageLine); }
    // "Details..." beside the message line, opened by its mnemonic: the summary it opens, as
    // text; empty when the link is hidden or no summary opened.
    QString OpenSummary() {
        auto* pLink = m_pWindow->findChild<QLabel*>(QStringLiteral("details"));
        if (pLink == nullptr || !pLink->isVisible())
            return QString();
        m_pWindow->activateWindow();
        if (!QTest::qWaitForWindowActive(m_pWindow.get()))
            return QString();
        QTest::keyClick(
            QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : m_pWindow.get(),
            Qt::Key_E, Qt::AltModifier);
        auto* pSummary = m_pWindow->findChild<CRunSummaryDlg*>();
        if (pSummary == nullptr || !pSummary->isVisible())
            return QString();
        const QString strText = pSummary->GetText();
        pSummary->close();
        test::WaitUntil([this] { return m_pWindow->findChild<CRunSummaryDlg*>() == nullptr; });
        return strText;
    }
};

// A run whose records need no lookup once its few stations are known goes faster than a window
// could show each record. Stop, clicked as a user would (its click queued behind whatever the
// run has sent the window), still gets the question before the run has gone far: painted, held
// until answered, and Abort ends the run as aborted.
TEST_F(RunFeedbackTest, StopInAFloodOfRecordsIsAskedAndHonoured) {
    constexpr size_t kRecords = 300000;
    const char* const apszCalls[] = {"W1AW", "K1ABC", "N0CALL", "W2XYZ"};
    for (const char* pszCall : apszCalls)
        m_fake.AddStation(pszCall, {{"call", pszCall}, {"grid", "FN31pr"}});
    std::string u8Records;
    u8Records.reserve(kRecords * 64);
    for (size_t i = 0; i < kRecords; ++i)
        u8Records += Record(apszCalls[i % 4], static_cast<int>(i % 60));
    WriteInput(u8Records);
    WriteSetting(*m_pProfile, settings::kCacheDays, 0);

    CModalDriver driver;
    CAbortPaintSpy paintSpy;
    QSignalSpy finished(m_pWindow.get(), &CCorvaneDlg::RunFinished);
    bool bVisible = false;
    bool bPainted = false;
    int nAtOpen = -1;
    int nAtAnswer = -1;
    driver.Expect(confirm::kForm, [&](CFormDialog& dialog) {
        bVisible = dialog.isVisible();
        bPainted = test::WaitUntil([&] { return paintSpy.HasPainted(); }, 10000);
        nAtOpen = Progress()->value();
        // The run is held while the question is open: a while later it stands where it stood.
        test::WaitUntil([] { return false; }, 300);
        nAtAnswer = Progress()->value();
        Click(confirm::kAbort)(dialog);
    });
    m_pWindow->GetControl<QPushButton>(mw::kAutofill)->click();
    ASSERT_TRUE(test::WaitUntil([&] { return Progress()->value() >= 1000; }, 30000));
    const int nAtStop = Progress()->value();
    QMetaObject::invokeMethod(m_pWindow->GetControl<QPushButton>(mw::kStop), "click",
                              Qt::QueuedConnection);
    ASSERT_TRUE(test::WaitUntil([&] { return !driver.GetSeen().empty(); }, 30000));
    ASSERT_TRUE(finished.count() > 0 || finished.wait(10000));

    EXPECT_EQ(driver.GetSeenForms(), std::vector<int>{confirm::kForm});
    EXPECT_TRUE(bVisible);
    EXPECT_TRUE(bPainted);
    // Asked while the run was under way, not much later than the click...
    EXPECT_GE(nAtOpen, nAtStop);
    EXPECT_LT(static_cast<size_t>(nAtOpen), kRecords / 2) << "clicked at " << nAtStop;
    // ... and held there: at most the record in progress was finished.
    EXPECT_LE(nAtAnswer, nAtOpen + 1);
    EXPECT_EQ(m_pWindow->GetControlText(mw::kStatusLine), "Autofill aborted.");
    EXPECT_LE(Progress()->value(), nAtAnswer + 1);
    EXPECT_EQ(CountRecords(test::ReadBytes(m_pathOutput)),
              static_cast<size_t>(Progress()->value()));
}

// Everything corvane-cli prints at the end of a run (each message line text on standard
// error, the final status on standard output) can be read in the window, though the message
// line has room for one line: the login's notice, the counts of lookups not found and failed,
// the fallback's counts and the service's count of today's lookups. A run with failures is
// still a completed run whose changes can be shown.
TEST_F(RunFeedbackTest, TheWholeEndOfARunCanBeRead) {
    CFakeCallbook fallback;
    ASSERT_EQ(fallback.Start(), 0);
    WriteSetting(*m_pProfile, settings::kServiceHamQTH, FromUtf8(fallback.GetBaseAddress()));
    fallback.AddAccount("W1FB", "fbsecret");
    StoreCredentials(*m_pProfile, {kSiteLabelHamQTH, u"W1FB", u"fbsecret"},
                     ECallbookRole::kFallback);
    WriteSetting(*m_pProfile, settings::kCacheDays, 0);

    m_fake.SetLoginMessage("Welcome to the test callbook");
    m_fake.AddStation("W1AW", {{"call", "W1AW"}, {"grid", "FN31pr"}, {"state", "CT"}});
    // Not known to the service, and the fallback's answer is too large to take: a failed
    // fallback lookup. The primary's answer for K2BIG is too large: a failed lookup.
    fallback.SetRawAnswer("N0NE", "<HamQTH>" + std::string(size_t{1} << 19, ' '));
    m_fake.SetRawAnswer("K2BIG", "<QRZDatabase>" + std::string(size_t{1} << 19, ' '));
    WriteInput(Record("W1AW") + Record("N0NE") + Record("K2BIG"));
    m_pWindow->GetControl<QComboBox>(mw::kGrid)->setCurrentIndex(1);  // Yes
    ASSERT_TRUE(Run());

    EXPECT_EQ(m_pWindow->GetControlText(mw::kStatusLine), "Autofill completed.");
    const QString strSummary = OpenSummary();
    for (const char* pszText :
         {"Autofill completed.", "Records: 3 of 3", "Welcome to the test callbook",
          "1 not found, 1 failed: no answer from the service (answer too large)",
          "Fallback HamQTH: 0 looked up, 0 not found, 1 failed",
          "QRZ.com lookups today: ", "Written: 1 record changed: "})
        EXPECT_TRUE(strSummary.contains(QString::fromUtf8(pszText))) << pszText << "\n"
                                                                     << strSummary.toStdString();
    // The message line opens with the changes; all of it is in its tooltip.
    EXPECT_TRUE(MessageLine().startsWith("1 record changed: ")) << MessageLine().toStdString();
    EXPECT_EQ(m_pWindow->GetControl(mw::kMessageLine)->toolTip(), MessageLine());
    EXPECT_TRUE(m_pWindow->GetControl(mw::kShowChanges)->isEnabled());
}

// The credentials question says what happened, in the dialog, only when it happened: nothing
// about a password before one was typed, the refusal inside the dialog each time a typed one
// is refused, and a cancelled login says so.
TEST_F(RunFeedbackTest, TheLoginSaysWhatHappened) {
    WriteInput(Record("W1AW"));
    struct SSeen {
        QString strInfo;
        QString strMessageLine;
    };
    std::vector<SSeen> vecSeen;
    auto noteThen = [&](CModalDriver::Action action) {
        return [&vecSeen, action, this](CFormDialog& dialog) {
            vecSeen.push_back({qobject_cast<CQRZDialog*>(&dialog)->GetInfoText(), MessageLine()});
            action(dialog);
        };
    };

    // Nothing stored: the empty login's refusal is not news.
    StoreCredentials(*m_pProfile, {kSiteLabelQRZ, u"", u""});
    {
        CModalDriver driver;
        driver.Expect(creds::kForm, noteThen(Click(creds::kCancel)));
        ASSERT_TRUE(Run());
        ASSERT_EQ(vecSeen.size(), 1u);
        EXPECT_EQ(vecSeen[0].strInfo, "Enter the user ID and password of your callbook.");
        EXPECT_FALSE(vecSeen[0].strMessageLine.contains("incorrect"))
            << vecSeen[0].strMessageLine.toStdString();
        EXPECT_EQ(MessageLine(), "The login was cancelled.");
        EXPECT_EQ(m_pWindow->GetControlText(mw::kStatusLine), "Autofill failed.");
        EXPECT_FALSE(OpenSummary().contains("incorrect"));
    }

    // A wrong password: the refusal is in the dialog, and again after a second wrong one.
    vecSeen.clear();
    StoreCredentials(*m_pProfile, {kSiteLabelQRZ, u"W1TEST", u"wrong"});
    {
        CModalDriver driver;
        driver.Expect(creds::kForm, noteThen(test::TypeThenClick(
                                        {{creds::kPassword, "still wrong"}}, creds::kSave)));
        driver.Expect(creds::kForm,
                      noteThen(test::TypeThenClick({{creds::kPassword, "secret"}}, creds::kSave)));
        ASSERT_TRUE(Run());
        EXPECT_EQ(driver.GetUnexpectedCount(), 0);
        ASSERT_EQ(vecSeen.size(), 2u);
        for (const SSeen& seen : vecSeen)
            EXPECT_EQ(seen.strInfo, "The last login failed: Username/password incorrect");
        // The password, the likely culprit, has the focus.
        for (const test::SSeenDialog& seen : driver.GetSeen())
            EXPECT_EQ(seen.m_strFocus, QString::number(creds::kPassword));
        EXPECT_EQ(m_pWindow->GetControlText(mw::kStatusLine), "Autofill completed.");
    }
}

// Writing a review's decisions counts the records written, not the read that found the end.
TEST_F(RunFeedbackTest, WriteCountsTheRecordsOfTheLog) {
    m_fake.AddStation("W1AW", {{"call", "W1AW"}, {"grid", "FN31pr"}});
    WriteInput(Record("W1AW") + Record("K9NONE") + Record("W1AW", 1));
    m_pWindow->GetControl<QComboBox>(mw::kGrid)->setCurrentIndex(1);  // Yes: nothing to decide
    m_pWindow->GetControl<QCheckBox>(mw::kReviewChanges)->setChecked(true);
    ASSERT_TRUE(Run());
    CReviewDlg* pReview = m_pWindow->GetReviewWindow();
    ASSERT_NE(pReview, nullptr);
    ASSERT_TRUE(ClickAndWait(pReview->findChild<QPushButton*>(QStringLiteral("write"))));
    EXPECT_EQ(m_pWindow->GetControlText(mw::kStatusLine), "Autofill completed.");
    EXPECT_EQ(Progress()->text(), "3 of 3");
    EXPECT_EQ(CountRecords(test::ReadBytes(m_pathOutput)), 3u);
}

// The estimate stays on the message line while the run logs in: the service's greeting does not
// replace it, and is kept in Details.
TEST_F(RunFeedbackTest, TheEstimateStaysUntilTheRunSaysMore) {
    m_fake.SetLoginMessage("Welcome to the test callbook");
    m_fake.AddStation("W1AW", {{"call", "W1AW"}, {"grid", "FN31pr"}});
    WriteSetting(*m_pProfile, settings::kCacheDays, 0);
    WriteInput(Record("W1AW") + Record("W1AW", 1));
    // What the message line held when each record's summary came.
    QStringList astrAtRecords;
    QObject::connect(m_pWindow.get(), &CCorvaneDlg::StatusLineChanged, m_pWindow.get(),
                     [this, &astrAtRecords](const QString& strStatus) {
                         if (!strStatus.startsWith("Autofill") && strStatus != "Running...")
                             astrAtRecords.append(MessageLine());
                     });
    ASSERT_TRUE(Run());
    ASSERT_FALSE(astrAtRecords.isEmpty());
    EXPECT_TRUE(astrAtRecords.front().startsWith("2 records, 1 distinct call"))
        << astrAtRecords.join(" // ").toStdString();
    EXPECT_TRUE(OpenSummary().contains("Welcome to the test callbook"));
}

// The progress bar groups its counts as every other text does.
TEST_F(RunFeedbackTest, ProgressCountsAreGrouped) {
    std::string u8Records;
    for (int i = 0; i < 1200; ++i)
        u8Records += "<comment:1>x<eor>\r\n";
    WriteInput(u8Records);
    ASSERT_TRUE(Run());
    EXPECT_EQ(m_pWindow->GetControlText(mw::kStatusLine), "Autofill completed.");
    EXPECT_EQ(Progress()->text().toStdString(), "1,200 of 1,200");
}

}  // namespace
}  // namespace corvane
