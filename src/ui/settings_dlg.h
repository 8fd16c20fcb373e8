#pragma once

#include <QString>
#include <array>
#include <cstddef>

#include "ui/form_dialog.h"

namespace corvane {

class IProfileStore;

// "Settings" (dialog 150): the settings a user changes rarely (the fallback service and the
// home-call lookup, the lookup limit and concurrency, the saved answers' ages, the guards that
// keep logged values, the code page, the name written and the LoTW QSL reports). It shows them as
// the store holds them, with each default in the control's tooltip; Restore Defaults puts every
// control back to its default. OK writes only the settings the user changed, so a value typed into
// the settings file by hand that no control can show stays as it is; a code page that cannot be
// used keeps the dialog open and says why. The next run reads what was written.
//
// The Fallback list offers "None" and the services other than the primary one.
class CSettingsDlg : public CFormDialog {
    Q_OBJECT

public:
    // The settings held by a check box or a spin box.
    static constexpr size_t kNumberCount = 10;

    explicit CSettingsDlg(IProfileStore& profile, QWidget* pParent = nullptr);

protected:
    void OnInitDialog() override;
    void OnButtonClicked(int nId) override;

private:
    void Load();
    void RestoreDefaults();
    // 0 with the changed settings written; -1 with the reason shown and nothing written.
    int Store();

    // The LoTW reports chosen in a file dialog take the field's place.
    void ChooseLotwReports();
    // A check box or spin box's value: 1 or 0, or the number.
    int GetNumber(int nId) const;
    void SetNumber(int nId, int nValue);

    IProfileStore& m_profile;
    // The number controls' values as loaded, in the order of the number settings' table.
    std::array<int, kNumberCount> m_anLoaded{};
    int m_nFallbackLoaded = -1;
    int m_nNameFormatLoaded = -1;
    QString m_strCodePageLoaded;
    QString m_strLotwReportLoaded;
};

}  // namespace corvane
