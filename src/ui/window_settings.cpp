/*
 * Keeps three things in step under one selector number: the combo box, its index in m_selectors
 * and its key in the settings store. Init shows the stored indexes and then connects the boxes; a
 * change by the user goes through OnSelectorChanged to m_selectors and straight on to the store.
 * The code page is held in no field here: ReadEncoding takes it from the store at each call.
 */
#include "ui/window_settings.h"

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

// The loops below use one number for a control, a field and a setting, so a selector added to one
// table alone must stop the build.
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
}

void CWindowSettings::Load() {
    m_selectors.Load(m_profile);
    for (int i = 0; i < CSelectorSettings::kCount; ++i) {
        const int nIndex = m_selectors.m_anIndex[i];
        auto* pSelector = m_window.GetControl<QComboBox>(kSelectors[i]);
        const QSignalBlocker blocker(pSelector);
        // An index of 7 for a list of 5 entries is shown as -1, no choice, while m_anIndex keeps
        // the 7 for StoreForRun.
        pSelector->setCurrentIndex(nIndex >= 0 && nIndex < pSelector->count() ? nIndex : -1);
    }
}

void CWindowSettings::OnSelectorChanged(int nSelector) {
    const int nIndex = m_window.GetControl<QComboBox>(kSelectors[nSelector])->currentIndex();
    m_selectors.m_anIndex[nSelector] = nIndex;
    WriteSetting(m_profile, settings::kSelectors[nSelector], nIndex);
}

void CWindowSettings::StoreForRun() {
    m_selectors.Store(m_profile);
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
}

}  // namespace corvane
