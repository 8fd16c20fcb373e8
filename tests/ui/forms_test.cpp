#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <array>
#include <set>
#include <vector>

#include "callbook/settings.h"
#include "ui/control_ids.h"
#include "ui/form_dialog.h"
#include "ui_test_util.h"

namespace corvane {
namespace {

namespace mw = ids::main_window;
namespace creds = ids::credentials;
namespace replace = ids::field_replace;

// Each form with the controls control_ids.h names in it.
struct SNamedForm {
    int nForm;
    std::vector<int> vecIds;
};

template <size_t N>
SNamedForm Named(int nForm, const std::array<int, N>& aIds) {
    return {nForm, std::vector<int>(aIds.begin(), aIds.end())};
}

const SNamedForm kNamedForms[] = {
    Named(ids::about::kForm, ids::about::kControls),
    Named(mw::kForm, mw::kControls),
    Named(creds::kForm, creds::kControls),
    Named(ids::overwrite::kForm, ids::overwrite::kControls),
    Named(replace::kForm, replace::kControls),
    Named(ids::erase_warning::kForm, ids::erase_warning::kControls),
    Named(ids::confirm_abort::kForm, ids::confirm_abort::kControls),
    Named(ids::settings_dlg::kForm, ids::settings_dlg::kControls),
    Named(ids::select_qsos::kForm, ids::select_qsos::kControls),
};

// The next control that Tab can reach.
QWidget* NextTabStop(QWidget* pWidget) {
    QWidget* pNext = pWidget->nextInFocusChain();
    // A combo box's own edit field is part of the combo box.
    while (pNext != pWidget &&
           (!(pNext->focusPolicy() & Qt::TabFocus) || pWidget->isAncestorOf(pNext)))
        pNext = pNext->nextInFocusChain();
    return pNext;
}

// control_ids.h names exactly the numbered controls of each form, each once: a name for a
// number the form lacks, or a numbered control left unnamed, is caught here.
TEST(FormsTest, ControlIdsNameEveryNumberedControlOfTheirForm) {
    for (const SNamedForm& named : kNamedForms) {
        SCOPED_TRACE(testing::Message() << "form " << named.nForm);
        CFormTable form;
        QString strError;
        ASSERT_EQ(form.Load(named.nForm, strError), 0) << strError.toStdString();
        EXPECT_EQ(form.m_nId, named.nForm);
        std::set<int> setInForm;
        for (const SFormControl& control : form.m_aControls) {
            if (control.m_nId >= 0)
                setInForm.insert(control.m_nId);
        }
        const std::set<int> setNamed(named.vecIds.begin(), named.vecIds.end());
        EXPECT_EQ(setNamed.size(), named.vecIds.size()) << "a number is named twice";
        EXPECT_EQ(setNamed, setInForm);
    }
    // The selectors are the nine droplists of the main window, in settings order.
    EXPECT_EQ(mw::kSelectors.size(), settings::kSelectors.size());
    CFormTable form;
    QString strError;
    ASSERT_EQ(form.Load(mw::kForm, strError), 0);
    for (int nId : mw::kSelectors) {
        const SFormControl* pControl = form.FindControl(nId);
        ASSERT_NE(pControl, nullptr) << nId;
        EXPECT_EQ(pControl->m_eKind, EControlKind::kDropList) << nId;
    }
}

// Every control the program addresses exists under its number, as the kind the code expects.
TEST(FormsTest, AddressedControlsHaveTheirKinds) {
    struct SCase {
        int nForm;
        int nId;
        const char* pszClass;
    };
    const SCase aCases[] = {
        {mw::kForm, mw::kInputPath, "QLineEdit"},
        {mw::kForm, mw::kOutputPath, "QLineEdit"},
        {mw::kForm, mw::kStatusLine, "QPlainTextEdit"},
        {mw::kForm, mw::kInputIndicator, "QLineEdit"},
        {mw::kForm, mw::kOutputIndicator, "QLineEdit"},
        {mw::kForm, mw::kMultiline, "QComboBox"},
        {mw::kForm, mw::kGrid, "QComboBox"},
        {mw::kForm, mw::kState, "QComboBox"},
        {mw::kForm, mw::kDXCC, "QComboBox"},
        {mw::kForm, mw::kCQ, "QComboBox"},
        {mw::kForm, mw::kQTH, "QComboBox"},
        {mw::kForm, mw::kName, "QComboBox"},
        {mw::kForm, mw::kCounty, "QComboBox"},
        {mw::kForm, mw::kLatLong, "QComboBox"},
        {mw::kForm, mw::kAutofill, "QPushButton"},
        {mw::kForm, mw::kExit, "QPushButton"},
        {mw::kForm, mw::kResetLoginInfo, "QPushButton"},
        {mw::kForm, mw::kMessageLine, "QLabel"},
        {mw::kForm, mw::kProgress, "QProgressBar"},
        {mw::kForm, mw::kStop, "QPushButton"},
        {creds::kForm, creds::kSite, "QComboBox"},
        {creds::kForm, creds::kCall, "QLineEdit"},
        {creds::kForm, creds::kPassword, "QLineEdit"},
        {ids::overwrite::kForm, ids::overwrite::kMessage, "QPlainTextEdit"},
        {replace::kForm, replace::kLogged, "QLineEdit"},
        {replace::kForm, replace::kSiteValue, "QLineEdit"},
        {replace::kForm, replace::kFieldLabel, "QLineEdit"},
        {replace::kForm, replace::kSummary, "QLineEdit"},
        {replace::kForm, replace::kDoSame, "QCheckBox"},
        {replace::kForm, replace::kAbort, "QPushButton"},
        {ids::erase_warning::kForm, ids::erase_warning::kEraseInfo, "QPushButton"},
        {ids::confirm_abort::kForm, ids::confirm_abort::kContinue, "QPushButton"},
        {ids::about::kForm, ids::about::kOk, "QPushButton"},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(testing::Message() << "form " << c.nForm << " control " << c.nId);
        CFormDialog dialog(c.nForm);
        QWidget* pControl = dialog.GetControl(c.nId);
        ASSERT_NE(pControl, nullptr);
        EXPECT_STREQ(pControl->metaObject()->className(), c.pszClass);
        EXPECT_EQ(pControl->objectName(), QString::number(c.nId));
        EXPECT_EQ(dialog.findChild<QWidget*>(QString::number(c.nId)), pControl);
    }
}

// Each control stands where its form puts it, in pixels of the dialog font; the focus moves
// in the order of the table, passing read-only boxes by; the default button is the one the
// form marks.
TEST(FormsTest, ControlsFollowTheirForm) {
    for (const SNamedForm& named : kNamedForms) {
        const int nForm = named.nForm;
        SCOPED_TRACE(testing::Message() << "form " << nForm);
        CFormDialog dialog(nForm);
        const CFormTable& form = dialog.GetForm();
        EXPECT_EQ(dialog.objectName(), QString::number(nForm));
        EXPECT_EQ(dialog.windowTitle(), form.m_strCaption);
        EXPECT_EQ(dialog.width(), dialog.ToPixelsX(form.m_sizeDlu.width()));
        EXPECT_EQ(dialog.height(), dialog.ToPixelsY(form.m_sizeDlu.height()));
        // The main window has a sizing border; every other form has a fixed frame.
        EXPECT_EQ(dialog.minimumSize() == dialog.maximumSize(), nForm != mw::kForm);

        std::vector<QWidget*> vecTabStops;
        for (const SFormControl& control : form.m_aControls) {
            if (control.m_nId < 0)
                continue;
            SCOPED_TRACE(testing::Message() << "control " << control.m_nId);
            QWidget* pControl = dialog.GetControl(control.m_nId);
            ASSERT_NE(pControl, nullptr);
            const QRect rectPixels = dialog.ToPixels(control.m_rectDlu);
            EXPECT_EQ(pControl->pos(), rectPixels.topLeft());
            EXPECT_EQ(pControl->isEnabled(), !control.m_bDisabled);
            if (auto* pButton = qobject_cast<QPushButton*>(pControl)) {
                EXPECT_EQ(pButton->isDefault(), control.m_bDefault);
            }
            if (auto* pCombo = qobject_cast<QComboBox*>(pControl)) {
                QStringList astrItems;
                for (int i = 0; i < pCombo->count(); ++i)
                    astrItems.append(pCombo->itemText(i));
                EXPECT_EQ(astrItems, control.m_astrItems);
                EXPECT_EQ(pCombo->isEditable(), control.m_eKind == EControlKind::kCombo);
            }
            // A read-only box takes the focus by a click only.
            const bool bReadOnly = control.m_eKind == EControlKind::kEdit && control.m_bReadOnly;
            EXPECT_EQ(pControl->focusPolicy() == Qt::ClickFocus, bReadOnly);
            if (pControl->focusPolicy() & Qt::TabFocus)
                vecTabStops.push_back(pControl);
            if (QToolButton* pBrowse = dialog.GetBrowseButton(control.m_nId))
                vecTabStops.push_back(pBrowse);
        }
        for (size_t i = 0; i + 1 < vecTabStops.size(); ++i)
            EXPECT_EQ(NextTabStop(vecTabStops[i]), vecTabStops[i + 1])
                << "after " << vecTabStops[i]->objectName().toStdString();
    }
}

// Dialog units follow the font: at twice the point size every position and size about
// doubles, so the forms keep their proportions.
TEST(FormsTest, DialogUnitsScaleWithTheFont) {
    QRect rectSmall;
    QRect rectLarge;
    QSize sizeSmall;
    QSize sizeLarge;
    {
        test::CFontScope scope(9);
        CFormDialog dialog(mw::kForm);
        rectSmall = dialog.GetControl(mw::kStatusLine)->geometry();
        sizeSmall = dialog.size();
    }
    {
        test::CFontScope scope(18);
        CFormDialog dialog(mw::kForm);
        rectLarge = dialog.GetControl(mw::kStatusLine)->geometry();
        sizeLarge = dialog.size();
    }
    const auto ratio = [](int nLarge, int nSmall) { return double(nLarge) / double(nSmall); };
    for (double dRatio :
         {ratio(sizeLarge.width(), sizeSmall.width()),
          ratio(sizeLarge.height(), sizeSmall.height()), ratio(rectLarge.x(), rectSmall.x()),
          ratio(rectLarge.y(), rectSmall.y()), ratio(rectLarge.width(), rectSmall.width())}) {
        EXPECT_NEAR(dRatio, 2.0, 0.25);
    }
    // The window keeps its shape.
    EXPECT_NEAR(ratio(sizeLarge.width(), sizeLarge.height()),
                ratio(sizeSmall.width(), sizeSmall.height()), 0.06);
}

// No text is cut: labels, buttons and the check box are wide enough for their text at small
// and large fonts, and a label that needed more room than its form gave does not run into or
// touch a control it stood clear of in the form.
TEST(FormsTest, TextsFitTheirControls) {
    for (int nPoints : {8, 10, 14}) {
        test::CFontScope scope(nPoints);
        for (const SNamedForm& named : kNamedForms) {
            const int nForm = named.nForm;
            SCOPED_TRACE(testing::Message() << "form " << nForm << " at " << nPoints << " pt");
            CFormDialog dialog(nForm);
            const QVector<SFormControl>& aControls = dialog.GetForm().m_aControls;
            ASSERT_FALSE(aControls.isEmpty());
            for (int i = 0; i < aControls.size(); ++i) {
                QWidget* pControl = dialog.GetControlAt(i);
                ASSERT_NE(pControl, nullptr);
                const QFontMetrics metrics(pControl->font());
                if (auto* pLabel = qobject_cast<QLabel*>(pControl)) {
                    if (pLabel->wordWrap() || pLabel->text().isEmpty())
                        continue;
                    SCOPED_TRACE(pLabel->text().toStdString());
                    EXPECT_GE(pLabel->width(),
                              metrics.horizontalAdvance(QString(pLabel->text()).remove('&')));
                    for (int j = 0; j < aControls.size(); ++j) {
                        if (j == i || aControls[i].m_rectDlu.intersects(aControls[j].m_rectDlu))
                            continue;
                        // Two pixels apart at least: a label touching its box reads as
                        // part of it.
                        EXPECT_FALSE(pLabel->geometry()
                                         .adjusted(-2, -2, 2, 2)
                                         .intersects(dialog.GetControlAt(j)->geometry()))
                            << "runs into control " << aControls[j].m_nId << " "
                            << aControls[j].m_strText.toStdString();
                    }
                } else if (auto* pButton = qobject_cast<QPushButton*>(pControl)) {
                    SCOPED_TRACE(pButton->text().toStdString());
                    // A mnemonic's "&" is not drawn.
                    const QString strShown = QString(pButton->text()).remove(QLatin1Char('&'));
                    EXPECT_GE(pButton->width(), metrics.horizontalAdvance(strShown) + 4);
                } else if (auto* pCheck = qobject_cast<QCheckBox*>(pControl)) {
                    EXPECT_GE(pCheck->width(), pCheck->sizeHint().width());
                }
            }
        }
    }
}

// Every form at the font resolutions 96 and 144 DPI (the font at the pixel size QT_FONT_DPI
// gives it; the platform's own decorations keep theirs): each label's text fits its rectangle
// as the label draws it (its flags and word wrap, descenders included), no framed control is
// lower than it needs, and no control leaves the dialog.
TEST(FormsTest, EveryFormFitsAtTheUsualFontResolutions) {
    const double dScreenDpi = QApplication::primaryScreen()->logicalDotsPerInchY();
    for (int nDpi : {96, 144}) {
        QFont font = QApplication::font();
        font.setPointSizeF(font.pointSizeF() * nDpi / dScreenDpi);
        const test::CFontScope scope(font);
        for (const SNamedForm& named : kNamedForms) {
            SCOPED_TRACE(testing::Message() << "form " << named.nForm << " at " << nDpi << " DPI");
            CFormDialog dialog(named.nForm);
            const QRect rectDialog = dialog.rect();
            const QVector<SFormControl>& aControls = dialog.GetForm().m_aControls;
            for (int i = 0; i < aControls.size(); ++i) {
                QWidget* pControl = dialog.GetControlAt(i);
                ASSERT_NE(pControl, nullptr);
                SCOPED_TRACE(testing::Message()
                             << "control " << i << " " << aControls[i].m_strText.toStdString());
                EXPECT_TRUE(rectDialog.contains(pControl->geometry()))
                    << "dialog " << rectDialog.width() << "x" << rectDialog.height()
                    << ", control at " << pControl->x() << "," << pControl->y() << " "
                    << pControl->width() << "x" << pControl->height();
                // A framed control lower than it needs shows its frame cut.
                if (qobject_cast<QLineEdit*>(pControl) || qobject_cast<QComboBox*>(pControl) ||
                    qobject_cast<QPushButton*>(pControl) || qobject_cast<QCheckBox*>(pControl)) {
                    EXPECT_GE(pControl->height(), pControl->minimumSizeHint().height());
                }
                auto* pLabel = qobject_cast<QLabel*>(pControl);
                if (pLabel == nullptr || pLabel->text().isEmpty() || !pLabel->pixmap().isNull())
                    continue;
                const QRect rectText = pLabel->contentsRect();
                const int nFlags = static_cast<int>(pLabel->alignment()) |
                                   (pLabel->wordWrap() ? Qt::TextWordWrap : 0);
                const QRect rectNeeded =
                    QFontMetrics(pLabel->font()).boundingRect(rectText, nFlags, pLabel->text());
                EXPECT_LE(rectNeeded.width(), rectText.width());
                EXPECT_LE(rectNeeded.height(), rectText.height());
            }
        }
    }
}

// Malformed tables are refused with a reason instead of building half a dialog.
TEST(FormsTest, MalformedTablesAreRefused) {
    const char* aTables[] = {
        "not json",
        R"({"id": 1, "size": [10], "controls": []})",
        R"({"id": 1, "size": [10, 10], "controls": [{"kind": "slider", "rect": [0, 0, 1, 1]}]})",
        R"({"id": 1, "size": [10, 10], "controls": [{"kind": "edit", "rect": [0, 0, 1]}]})",
    };
    for (const char* pszTable : aTables) {
        SCOPED_TRACE(pszTable);
        CFormTable table;
        QString strError;
        EXPECT_EQ(table.Parse(QByteArray(pszTable), strError), -1);
        EXPECT_FALSE(strError.isEmpty());
    }
}

}  // namespace
}  // namespace corvane
