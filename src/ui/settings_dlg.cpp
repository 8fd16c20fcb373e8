/*
 * Fills the settings form from the profile store and, on OK, writes back only what differs from
 * what was first shown. Load puts each setting in its control and keeps what the control then
 * holds; Store compares the controls with those kept values. The check boxes and spin boxes are
 * driven by one table, while the two lists and the two text fields are handled one by one. Restore
 * Defaults changes the controls alone, so the store stays untouched until OK runs Store.
 */
#include "ui/settings_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QSpinBox>
#include <iterator>

#include "adif/file_encoding.h"
#include "adif/text.h"
#include "callbook/service_address.h"
#include "callbook/settings.h"
#include "fill/fill_options.h"
#include "run/run_options.h"
#include "ui/control_ids.h"
#include "ui/qt_text.h"

namespace corvane {

namespace {

using namespace ids::settings_dlg;

// The form's rows above this line scroll where the screen is too low for the whole dialog.
constexpr int kScrollEndDlu = 289;

// A setting held by a check box (not 0: ticked) or a spin box, with the text a spin box shows
// for 0 where 0 means something other than a number of things.
struct SNumberControl {
    int m_nId;
    const SIntSetting* m_pKey;
    // Null where 0 is shown as a plain number, or where the control is a check box. The table
    // holds the untranslated text; each use passes it through tr().
    const char* m_pszZero;
};

// A row's position is also its index in m_anLoaded, so Load and Store must walk the table in the
// same order. A new row needs kNumberCount raised with it.
const SNumberControl kNumberControls[] = {
    {kPortableHomeCall, &settings::kPortableHomeCall, nullptr},
    {kMaxLookups, &settings::kMaxLookups, "No limit"},
    {kConcurrency, &settings::kConcurrency, nullptr},
    {kCacheDays, &settings::kCacheDays, "Off"},
    {kCacheNotFoundDays, &settings::kCacheNotFoundDays, "Off"},
    {kProtectConfirmed, &settings::kProtectConfirmed, nullptr},
    {kCentroidLocations, &settings::kCentroidLocations, nullptr},
    {kReplaceWithinYears, &settings::kReplaceWithinYears, "No limit"},
    {kMarkModified, &settings::kMarkModified, nullptr},
    {kCheckValues, &settings::kCheckValues, nullptr},
};

// The NameFormat values in the order of the list's items (and of ENameFormat).
constexpr const char16_t* kNameFormats[] = {u"full", u"first", u"nickname"};

// OnInitDialog compares these labels with the primary service's label by content, and leaves the
// equal one out of the Fallback list.
constexpr const char16_t* kServices[] = {kSiteLabelQRZ, kSiteLabelHamQTH};

// The tooltip's wording follows the control: a default of 0 reads "Default: not ticked" for a
// check box, "Default: No limit" for a spin box with that zero text, and "Default: 0" for one
// without.
QString GetDefaultText(const SNumberControl& control, bool bCheckBox) {
    const int nDefault = control.m_pKey->m_nDefault;
    if (bCheckBox)
        return nDefault != 0 ? QObject::tr("Default: ticked") : QObject::tr("Default: not ticked");
    if (nDefault == 0 && control.m_pszZero != nullptr)
        return QObject::tr("Default: %1").arg(QObject::tr(control.m_pszZero));
    return QObject::tr("Default: %1").arg(nDefault);
}

}  // namespace

// Load and Store index both the table and m_anLoaded up to kNumberCount, so a row added without
// raising the count has to stop the build.
static_assert(std::size(kNumberControls) == CSettingsDlg::kNumberCount);

CSettingsDlg::CSettingsDlg(IProfileStore& profile, QWidget* pParent)
    : CFormDialog(kForm, pParent), m_profile(profile) {
    // The buttons, and the reason a choice cannot be kept, stay in view on a low screen.
    FitScreenHeight(kScrollEndDlu);
}

void CSettingsDlg::OnInitDialog() {
    for (const SNumberControl& control : kNumberControls) {
        QWidget* pControl = GetControl(control.m_nId);
        // The cast gives null for a check box, which is how the loop tells the two kinds of
        // control apart.
        auto* pSpin = qobject_cast<QSpinBox*>(pControl);
        // Qt shows the special text when a spin box is at its minimum, so the text stands for 0
        // only while the minimum on the form is 0.
        if (pSpin != nullptr && control.m_pszZero != nullptr)
            pSpin->setSpecialValueText(tr(control.m_pszZero));
        pControl->setToolTip(GetDefaultText(control, pSpin == nullptr));
    }

    // The primary service is the one the runs log in to (any label but HamQTH's is the QRZ.com
    // login), and never its own fallback.
    const std::u16string strPrimary =
        GetCallbookSite(ReadSetting(m_profile, settings::kSite)) == ECallbookSite::kHamQTH
            ? kSiteLabelHamQTH
            : kSiteLabelQRZ;
    SetControlText(kSiteInUse, tr("Callbook: %1").arg(ToQString(strPrimary)));
    GetControl(kSiteInUse)
        ->setToolTip(tr("The site the runs log in to; Reset Login Info lets you choose another"));
    // Items are appended, so index 0 stays the "None" entry that Load, Store and RestoreDefaults
    // rely on.
    auto* pFallback = GetControl<QComboBox>(kFallback);
    for (const char16_t* pszService : kServices) {
        if (strPrimary != pszService)
            pFallback->addItem(ToQString(pszService));
    }
    pFallback->setToolTip(
        tr("Asked when the primary service's answer lacks a location. "
           "Default: None"));

    auto* pCodePage = GetControl<QComboBox>(kCodePage);
    for (const char* pszCodePage : kCommonCodePages)
        pCodePage->addItem(QString::fromLatin1(pszCodePage));
    // The tooltip names the third entry of kCommonCodePages as the code page used for input that
    // is not UTF-8, so reordering that list changes what is said here.
    pCodePage->setToolTip(tr("auto: UTF-8 when the input is UTF-8, else %1. Default: auto")
                              .arg(QString::fromLatin1(kCommonCodePages[2])));
    GetControl(kNameFormat)->setToolTip(tr("Default: First and last name"));
    GetControl(kLotwReport)
        ->setToolTip(tr("LoTW QSL reports (ADIF, downloaded with the QSO details) whose "
                        "confirmations fill the location of the QSOs they match, ahead of the "
                        "callbook. Default: none"));
    // The reason holds the typed value and the parser's own text, so it can be longer than one
    // line.
    GetControl<QLabel>(kError)->setWordWrap(true);

    // Comes last because Load looks the stored fallback up among the items added above; before
    // that it would find none of them.
    Load();
}

// A control that is not a check box must be a spin box: the second pointer is used without a test.
int CSettingsDlg::GetNumber(int nId) const {
    if (auto* pCheck = GetControl<QCheckBox>(nId))
        return pCheck->isChecked() ? 1 : 0;
    return GetControl<QSpinBox>(nId)->value();
}

// A check box is ticked for any value but 0. A spin box moves a value outside its range to the
// nearest limit, which Load allows for.
void CSettingsDlg::SetNumber(int nId, int nValue) {
    if (auto* pCheck = GetControl<QCheckBox>(nId))
        pCheck->setChecked(nValue != 0);
    else
        GetControl<QSpinBox>(nId)->setValue(nValue);
}

void CSettingsDlg::Load() {
    for (size_t i = 0; i < kNumberCount; ++i) {
        const SNumberControl& control = kNumberControls[i];
        // The concurrency shown is the one a run uses (a stored 0 means the default).
        const int nValue = control.m_pKey == &settings::kConcurrency
                               ? GetConcurrency(CRunOptions(), m_profile)
                               : ReadSetting(m_profile, *control.m_pKey);
        SetNumber(control.m_nId, nValue);
        // Keeps what the control shows, not what was read. If a spin box ended at 100 and the
        // store held 500, both the kept and the later value would be 100, so Store would see no
        // change and leave the 500 alone.
        m_anLoaded[i] = GetNumber(control.m_nId);
    }

    // A fallback the list does not offer shows no item and stays stored.
    const QString strFallback = ToQString(ReadSetting(m_profile, settings::kFallback));
    auto* pFallback = GetControl<QComboBox>(kFallback);
    // An empty setting is the "None" entry at index 0. For a name not in the list findText gives
    // -1, which clears the selection and which Store never writes.
    m_nFallbackLoaded = strFallback.isEmpty() ? 0 : pFallback->findText(strFallback);
    pFallback->setCurrentIndex(m_nFallbackLoaded);

    m_strCodePageLoaded = ToQString(ReadSetting(m_profile, settings::kCodePage));
    SetControlText(kCodePage, m_strCodePageLoaded);

    ENameFormat eFormat = ENameFormat::kFull;
    // The enum value doubles as the list index, so the two orders must agree. A text that does not
    // parse gives -1: no item is selected and the stored text is kept unless the user picks one.
    m_nNameFormatLoaded =
        ParseNameFormat(ReadSetting(m_profile, settings::kNameFormat), eFormat) == 0
            ? static_cast<int>(eFormat)
            : -1;
    GetControl<QComboBox>(kNameFormat)->setCurrentIndex(m_nNameFormatLoaded);

    m_strLotwReportLoaded = ToQString(ReadSetting(m_profile, settings::kLotwReport));
    SetControlText(kLotwReport, m_strLotwReportLoaded);
}

void CSettingsDlg::ChooseLotwReports() {
    // The field can hold several paths; the first one decides the folder the file dialog opens in.
    // "/logs/a.adi, /logs/b.adi" gives "/logs".
    const QString strFirst = GetControlText(kLotwReport).section(QLatin1Char(','), 0, 0).trimmed();
    const QStringList lstPaths = QFileDialog::getOpenFileNames(
        this, tr("LoTW QSL Reports"), strFirst.isEmpty() ? QString() : QFileInfo(strFirst).path(),
        tr("ADIF files (*.adi *.adif);;All files (*)"));
    // A cancelled file dialog returns an empty list, and the field keeps its text.
    if (!lstPaths.isEmpty())
        SetControlText(kLotwReport, lstPaths.join(QStringLiteral(", ")));
}

// The values kept by Load are not touched, so a later OK still compares with them and writes the
// defaults that differ.
void CSettingsDlg::RestoreDefaults() {
    for (const SNumberControl& control : kNumberControls)
        SetNumber(control.m_nId, control.m_pKey->m_nDefault);
    GetControl<QComboBox>(kFallback)->setCurrentIndex(0);
    SetControlText(kCodePage, ToQString(settings::kCodePage.m_pszDefault));
    ENameFormat eFormat = ENameFormat::kFull;
    ParseNameFormat(settings::kNameFormat.m_pszDefault, eFormat);
    GetControl<QComboBox>(kNameFormat)->setCurrentIndex(static_cast<int>(eFormat));
    SetControlText(kLotwReport, ToQString(settings::kLotwReport.m_pszDefault));
    // A reason left by an earlier OK was about a code page that has just been replaced.
    SetControlText(kError, QString());
}

// The code page comes first because it is the one value that can be refused: returning -1 here
// happens before any setting has been written.
int CSettingsDlg::Store() {
    const QString strCodePage = GetControlText(kCodePage).trimmed();
    // Both sides are trimmed, so added blanks are no change. An unchanged code page is not parsed,
    // and one that was already unusable in the store does not block OK.
    const bool bCodePageChanged = strCodePage != m_strCodePageLoaded.trimmed();
    if (bCodePageChanged) {
        SEncodingSetting encoding;
        std::string u8Error;
        if (ParseEncodingSetting(strCodePage.toStdString(), encoding, u8Error) != 0) {
            SetControlText(kError, tr("Code page %1 cannot be used: %2")
                                       .arg(strCodePage, QString::fromStdString(u8Error)));
            GetControl(kCodePage)->setFocus();
            return -1;
        }
        WriteSetting(m_profile, settings::kCodePage, FromQString(strCodePage));
    }
    for (size_t i = 0; i < kNumberCount; ++i) {
        const int nValue = GetNumber(kNumberControls[i].m_nId);
        if (nValue != m_anLoaded[i])
            WriteSetting(m_profile, *kNumberControls[i].m_pKey, nValue);
    }
    auto* pFallback = GetControl<QComboBox>(kFallback);
    const int nFallback = pFallback->currentIndex();
    // Index 0 is stored as an empty text, which Load turns back into index 0.
    if (nFallback >= 0 && nFallback != m_nFallbackLoaded)
        WriteSetting(m_profile, settings::kFallback,
                     nFallback == 0 ? std::u16string() : FromQString(pFallback->currentText()));
    const int nNameFormat = GetControl<QComboBox>(kNameFormat)->currentIndex();
    // The index picks the text to store, so the items on the form must keep the order of
    // kNameFormats.
    if (nNameFormat >= 0 && nNameFormat != m_nNameFormatLoaded)
        WriteSetting(m_profile, settings::kNameFormat, kNameFormats[nNameFormat]);
    const QString strLotwReport = GetControlText(kLotwReport).trimmed();
    if (strLotwReport != m_strLotwReportLoaded.trimmed())
        WriteSetting(m_profile, settings::kLotwReport, FromQString(strLotwReport));
    return 0;
}

// The dialog closes with kIdOk only after Store succeeds; buttons not handled here, such as
// Cancel, go to the base class.
void CSettingsDlg::OnButtonClicked(int nId) {
    if (nId == kRestoreDefaults) {
        RestoreDefaults();
    } else if (nId == kBrowseLotwReport) {
        ChooseLotwReports();
    } else if (nId == kOk) {
        if (Store() == 0)
            done(kIdOk);
    } else {
        CFormDialog::OnButtonClicked(nId);
    }
}

}  // namespace corvane
