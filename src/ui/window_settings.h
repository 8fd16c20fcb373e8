#pragma once

#include <QString>

#include "run/run_options.h"

namespace corvane {

class CFormDialog;
class IProfileStore;
struct SEncodingSetting;

// The main window's settings: the nine selectors, shown as the settings store holds them when
// the window opens and stored as soon as one is changed (and all nine again at the start of
// each run, so an index no selector shows is written back as it was). The settings a user
// changes rarely are in the Settings dialog; the run reads them from the store.
class CWindowSettings {
public:
    CWindowSettings(CFormDialog& window, IProfileStore& profile);

    // The stored settings into the controls; from then on the controls' changes are followed.
    void Init();

    // The selectors' indexes as last chosen or loaded: Multiline, Grid, State, County, DXCC,
    // CQ, QTH, Name, LatLong.
    const CSelectorSettings& GetSelectors() const { return m_selectors; }
    // The selectors into the store.
    void StoreForRun();
    // The CodePage setting as a run uses it; -1 with the message to show when it cannot be used.
    int ReadEncoding(SEncodingSetting& encoding, QString& strError) const;

    // During a run the settings cannot be changed.
    void SetEnabled(bool bEnabled);

private:
    void Load();
    void OnSelectorChanged(int nSelector);

    CFormDialog& m_window;
    IProfileStore& m_profile;
    CSelectorSettings m_selectors;
};

}  // namespace corvane
