#pragma once

#include <QString>

#include "run/run_options.h"

namespace corvane {

class CFormDialog;
class IProfileStore;
struct SEncodingSetting;

// The main window's settings: the nine selectors, the Fallback selector and "Use saved
// answers", shown as the settings store holds them when the window opens. The selectors'
// choices and the Fallback are stored at the start of each run (the run reads them from the
// store), "Use saved answers" as soon as it changes. The code page, which the window does not
// show, is read afresh for each run.
class CWindowSettings {
public:
    CWindowSettings(CFormDialog& window, IProfileStore& profile);

    // The stored settings into the controls; from then on the controls' changes are followed.
    void Init();

    // The selectors' indexes as last chosen or loaded: Multiline, Grid, State, County, DXCC,
    // CQ, QTH, Name, LatLong.
    const CSelectorSettings& GetSelectors() const { return m_selectors; }
    // The selectors and the Fallback choice into the store.
    void StoreForRun();
    // The CodePage setting as a run uses it; -1 with the message to show when it cannot be used.
    int ReadEncoding(SEncodingSetting& encoding, QString& strError) const;

    // During a run the settings cannot be changed.
    void SetEnabled(bool bEnabled);

private:
    void Load();
    // The Fallback selector's choice as the setting keeps it: empty for None.
    void LoadFallbackChoice();
    void StoreFallbackChoice();
    void OnSelectorChanged(int nSelector);
    // The check box stores CacheDays: the days last in use when ticked, 0 when not.
    void OnUseSavedAnswersChanged();

    CFormDialog& m_window;
    IProfileStore& m_profile;
    CSelectorSettings m_selectors;
    int m_nSavedAnswerDays = 0;  // what the check box stores when ticked
};

}  // namespace corvane
