#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "callbook/settings.h"
#include "callbook_window_test.h"
#include "run/autofill.h"
#include "ui/control_ids.h"
#include "ui/qt_text.h"
#include "ui_test_util.h"

namespace corvane {
namespace {

using test::CModalDriver;

namespace mw = ids::main_window;
namespace sq = ids::select_qsos;

std::string Field(const std::string& u8Name, const std::string& u8Value) {
    return "<" + u8Name + ":" + std::to_string(u8Value.size()) + ">" + u8Value;
}

std::string Record(const std::string& u8Call, const std::string& u8Date, const std::string& u8Band,
                   const std::string& u8Mode) {
    return Field("call", u8Call) + Field("qso_date", u8Date) + Field("time_on", "1200") +
           Field("band", u8Band) + Field("mode", u8Mode) + "<eor>\r\n";
}

class SelectQsosWindowTest : public test::CallbookWindowTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CallbookWindowTest::SetUp());
        m_fake.SetStationFactory([](const std::string& u8Call, CStation& station) {
            station = {{"call", u8Call}, {"grid", "FN31pr"}};
            return true;
        });
    }

    // Select QSOs from the Tools menu, the dialog handled by the action.
    void OpenSelectQsos(CModalDriver::Action action) {
        CModalDriver driver;
        driver.Expect(sq::kForm, std::move(action));
        m_pWindow->GetSelectQsosAction()->trigger();
        EXPECT_EQ(driver.GetSeenForms(), std::vector<int>{sq::kForm});
    }
    // The fields typed, then OK.
    void Select(const std::vector<std::pair<int, QString>>& vecFields) {
        OpenSelectQsos([&vecFields](CFormDialog& dialog) {
            for (const auto& [nId, strText] : vecFields)
                dialog.SetControlText(nId, strText);
            dialog.GetControl<QAbstractButton>(sq::kOk)->click();
        });
    }
    QString SelectionLine() const { return m_pWindow->GetControlText(mw::kSelectionLine); }
    const QStringList& RunMessages() { return m_pWindow->GetRunUi().GetReport().m_astrMessages; }
};

// A value the run could not use keeps the dialog open, naming the field and the value, with the
// focus on its field; Select All empties every field, and the window's choice stays as it was
// until OK.
TEST_F(SelectQsosWindowTest, MalformedValueKeepsTheDialogOpen) {
    struct SCase {
        int m_nId;
        const char* m_pszValue;
        const char* m_pszNamed;
    };
    const SCase kCases[] = {
        {sq::kSince, "2024-13-01", "First day: \"2024-13-01\""},
        {sq::kUntil, "2023-02-29", "Last day: \"2023-02-29\""},
        {sq::kUntil, "1.3.2024", "Last day: \"1.3.2024\""},
        {sq::kBands, "20m, 21m", "Bands: \"21m\""},
        {sq::kModes, "FT8,,CW", "Modes:"},
        {sq::kOnlyMissing, "gridsquare, colour", "Missing fields: \"colour\""},
        // A reason longer than the room the form gives it.
        {sq::kOnlyMissing, "gridsquare, my_own_field_for_the_station_s_favourite_colour_and_more",
         "Missing fields: \"my_own_field"},
    };
    Select({{sq::kBands, "40m"}});
    ASSERT_EQ(SelectionLine(), "Selection: 40m");

    OpenSelectQsos([this, &kCases](CFormDialog& dialog) {
        EXPECT_EQ(dialog.GetControlText(sq::kBands), "40m");
        for (const SCase& testCase : kCases) {
            SCOPED_TRACE(testCase.m_pszValue);
            dialog.GetControl<QAbstractButton>(sq::kSelectAll)->click();
            dialog.SetControlText(testCase.m_nId, QString::fromUtf8(testCase.m_pszValue));
            dialog.GetControl<QAbstractButton>(sq::kOk)->click();
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_TRUE(dialog.GetControlText(sq::kError).startsWith(testCase.m_pszNamed))
                << dialog.GetControlText(sq::kError).toStdString();
            EXPECT_EQ(dialog.focusWidget(), dialog.GetControl(testCase.m_nId));
            // The whole reason shows, above the buttons.
            auto* pError = dialog.GetControl<QLabel>(sq::kError);
            EXPECT_GE(pError->height(), pError->heightForWidth(pError->width()));
            EXPECT_LE(pError->geometry().bottom(), dialog.GetControl(sq::kOk)->geometry().top());
            EXPECT_LE(dialog.GetControl(sq::kOk)->geometry().bottom(), dialog.height());
        }
        dialog.GetControl<QCheckBox>(sq::kOnlyUnconfirmed)->setChecked(true);
        dialog.GetControl<QAbstractButton>(sq::kSelectAll)->click();
        for (int nId : {sq::kSince, sq::kUntil, sq::kBands, sq::kModes, sq::kOnlyMissing,
                        sq::kCallPattern, sq::kError})
            EXPECT_EQ(dialog.GetControlText(nId), QString()) << nId;
        EXPECT_FALSE(dialog.GetControl<QCheckBox>(sq::kOnlyUnconfirmed)->isChecked());
        // Nothing is chosen before OK.
        EXPECT_EQ(SelectionLine(), "Selection: 40m");
        dialog.GetControl<QAbstractButton>(sq::kOk)->click();
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_EQ(SelectionLine(), "Selection: all QSOs");
}

// The window's run fills the chosen QSOs only: the others are written as they were read and
// their calls are never asked; the line under the window says what is chosen, and the run's
// last message how many records that was.
TEST_F(SelectQsosWindowTest, RunFillsOnlyTheSelectedQsos) {
    const std::string u8Other40m = Record("K1ABC", "20240105", "40m", "CW");
    const std::string u8OtherOld = Record("N0CALL", "20231231", "20m", "FT8");
    const std::string u8OtherMode = Record("W2XYZ", "20240106", "20M", "SSB");
    test::WriteBytes(m_pathInput,
                     "Test log\r\n<eoh>\r\n" + Record("W1AW", "20240102", "20M", "ft8") +
                         u8Other40m + u8OtherOld + u8OtherMode + Field("call", "W9SUB") +
                         Field("qso_date", "20240103") + Field("band", "20m") +
                         Field("mode", "MFSK") + Field("submode", "FT4") + "<eor>\r\n");
    SetPaths();
    Select({{sq::kSince, "2024-01-01"}, {sq::kBands, "20m"}, {sq::kModes, "FT8, ft4"}});
    EXPECT_EQ(SelectionLine(), "Selection: 20m, FT8/ft4, since 2024-01-01");

    ASSERT_TRUE(Run());
    ASSERT_FALSE(m_vecStatus.empty());
    EXPECT_EQ(m_vecStatus.back(), ToQString(kStatusCompleted));
    std::set<std::string> setAsked;
    for (const SFakeRequest& request : m_fake.GetRequests()) {
        if (request.m_eKind == EFakeRequestKind::kLookup)
            setAsked.insert(request.GetParam("callsign"));
    }
    EXPECT_EQ(setAsked, (std::set<std::string>{"W1AW", "W9SUB"}));
    EXPECT_EQ(m_fake.CountRequests(EFakeRequestKind::kLookup), 2);
    // The writer keeps one record a line; only the selected records gained a field.
    std::istringstream output(test::ReadBytes(m_pathOutput));
    std::map<std::string, std::string> mapRecords;
    for (std::string u8Line; std::getline(output, u8Line);) {
        const size_t nCall = u8Line.find("<call:");
        if (nCall != std::string::npos)
            mapRecords[u8Line.substr(nCall, u8Line.find('<', nCall + 1) - nCall)] = u8Line;
    }
    ASSERT_EQ(mapRecords.size(), 5u);
    for (const auto& [u8Call, u8Record] : mapRecords) {
        const bool bSelected = u8Call == "<call:4>W1AW" || u8Call == "<call:5>W9SUB";
        EXPECT_EQ(u8Record.find("<gridsquare:6>FN31pr") != std::string::npos, bSelected)
            << u8Record;
        EXPECT_EQ(std::count(u8Record.begin(), u8Record.end(), '<'), bSelected ? 7 : 6) << u8Record;
    }
    EXPECT_TRUE(m_pWindow->GetControlText(mw::kMessageLine).contains("2 of 5 records selected"))
        << m_pWindow->GetControlText(mw::kMessageLine).toStdString();
}

// Before a run asks anything, the message line says what it would ask; the lookup limit keeps
// the run within it, and the run's last message says what was left.
TEST_F(SelectQsosWindowTest, EstimateBeforeTheRunAndTheLimitAfterIt) {
    WriteSetting(*m_pProfile, settings::kMaxLookups, 2);
    WriteSetting(*m_pProfile, settings::kConcurrency, 1);
    test::WriteBytes(m_pathInput, "Test log\r\n<eoh>\r\n" +
                                      Record("W1AW", "20240102", "20m", "CW") +
                                      Record("K1ABC", "20240102", "20m", "CW") +
                                      Record("N0CALL", "20240102", "20m", "CW") +
                                      Record("W2XYZ", "20240102", "40m", "CW"));
    SetPaths();
    Select({{sq::kBands, "20m"}});

    ASSERT_TRUE(Run());
    EXPECT_EQ(m_fake.CountRequests(EFakeRequestKind::kLookup), 2);
    const QStringList& astrMessages = RunMessages();
    ASSERT_GE(astrMessages.size(), 2);
    EXPECT_EQ(astrMessages.front().toStdString(),
              "3 of 4 records selected, 3 distinct calls, 0 with a saved answer: QRZ.com would be "
              "asked for 3 calls; the limit of 2 lookups leaves 1 call for another run.");
    const QString strFinal = m_pWindow->GetControlText(mw::kMessageLine);
    // The window puts its summary of the changes in front of the run's own last message.
    EXPECT_TRUE(strFinal.endsWith(astrMessages.back())) << strFinal.toStdString();
    EXPECT_TRUE(strFinal.contains("3 of 4 records selected")) << strFinal.toStdString();
    EXPECT_TRUE(
        strFinal.contains("Stopped asking QRZ.com after 2 lookups: 1 call left for another "
                          "run."))
        << strFinal.toStdString();
}

}  // namespace
}  // namespace corvane
