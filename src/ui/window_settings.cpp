#include "ui/window_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QObject>

#include "adif/file_encoding.h"
#include "adif/text.h"
#include "callbook/profile_store.h"
#include "callbook/settings.h"
#include "ui/control_ids.h"
#include "ui/form_dialog.h"
#include "ui/qt_text.h"

namespace corvane {

namespace {

using namespace ids::main_window;

static_assert(kSelectors.size() == CSelectorSettings::kCount &&
              kSelectors.size() == settings::kSelectors.size());

}  // namespace

CWindowSettings::CWindowSettings(CFormDialog& window, IProfileStore& profile)
    : m_window(window), m_profile(profile) {}

void CWindowSettings::Init() {
    Load();
    // Connected after loading, so a stored index outside the list stays in its setting field.
    for (int i = 0; i < CSelectorSettings::kCount; ++i) {
        QObject::connect(m_window.GetControl<QComboBox>(kSelectors[i]),
                         &QComboBox::currentIndexChanged, &m_window,
                         [this, i] { OnSelectorChanged(i); });
    }
    QObject::connect(m_window.GetControl<QCheckBox>(kUseSavedAnswers), &QCheckBox::toggled,
                     &m_window, [this] { OnUseSavedAnswersChanged(); });
}

void CWindowSettings::Load() {
    LoadFallbackChoice();
    m_selectors.Load(m_profile);
    for (int i = 0; i < CSelectorSettings::kCount; ++i) {
        const int nIndex = m_selectors.m_anIndex[i];
        auto* pSelector = m_window.GetControl<QComboBox>(kSelectors[i]);
        const QSignalBlocker blocker(pSelector);
        pSelector->setCurrentIndex(nIndex >= 0 && nIndex < pSelector->count() ? nIndex : -1);
    }
    const int nDays = ReadSetting(m_profile, settings::kCacheDays);
    m_nSavedAnswerDays = nDays > 0 ? nDays : settings::kCacheDays.m_nDefault;
    auto* pUseSaved = m_window.GetControl<QCheckBox>(kUseSavedAnswers);
    const QSignalBlocker blocker(pUseSaved);
    pUseSaved->setText(QObject::tr("Use saved answers (%1 days)").arg(m_nSavedAnswerDays));
    pUseSaved->setChecked(nDays > 0);
}

void CWindowSettings::OnUseSavedAnswersChanged() {
    const bool bUse = m_window.GetControl<QCheckBox>(kUseSavedAnswers)->isChecked();
    WriteSetting(m_profile, settings::kCacheDays, bUse ? m_nSavedAnswerDays : 0);
}

void CWindowSettings::LoadFallbackChoice() {
    // Item 0 stands for the empty setting; a label typed into the settings file by hand
    // matches no item and shows none, and is kept.
    const QString strStored = ToQString(ReadSetting(m_profile, settings::kFallback));
    auto* pSelector = m_window.GetControl<QComboBox>(kFallback);
    pSelector->setCurrentIndex(strStored.isEmpty() ? 0 : pSelector->findText(strStored));
}

void CWindowSettings::StoreFallbackChoice() {
    auto* pSelector = m_window.GetControl<QComboBox>(kFallback);
    const int nIndex = pSelector->currentIndex();
    if (nIndex >= 0)
        WriteSetting(m_profile, settings::kFallback,
                     nIndex == 0 ? std::u16string() : FromQString(pSelector->currentText()));
}

void CWindowSettings::OnSelectorChanged(int nSelector) {
    m_selectors.m_anIndex[nSelector] =
        m_window.GetControl<QComboBox>(kSelectors[nSelector])->currentIndex();
}

void CWindowSettings::StoreForRun() {
    m_selectors.Store(m_profile);
    StoreFallbackChoice();
}

int CWindowSettings::ReadEncoding(SEncodingSetting& encoding, QString& strError) const {
    std::string u8Error;
    const std::string u8CodePageName = ToUtf8(ReadSetting(m_profile, settings::kCodePage));
    if (ParseEncodingSetting(u8CodePageName, encoding, u8Error) == 0)
        return 0;
    strError = QStringLiteral("Code page %1 cannot be used: %2")
                   .arg(QString::fromStdString(u8CodePageName), QString::fromStdString(u8Error));
    return -1;
}

void CWindowSettings::SetEnabled(bool bEnabled) {
    for (int nId : kSelectors)
        m_window.GetControl(nId)->setEnabled(bEnabled);
    m_window.GetControl(kFallback)->setEnabled(bEnabled);
    m_window.GetControl(kUseSavedAnswers)->setEnabled(bEnabled);
}

}  // namespace corvane
