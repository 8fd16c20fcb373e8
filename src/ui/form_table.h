#pragma once

#include <QByteArray>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

namespace corvane {

// The kinds of control a form can hold.
enum class EControlKind {
    kStatic,    // static text
    kEdit,      // edit control, single- or multi-line
    kButton,    // push button
    kDropList,  // drop-down list that admits only its own items
    kCombo,     // drop-down combo box with its own edit field
    kBrowse,    // file path field with a browse button
    kIcon,      // an icon resource
    kProgress,  // progress bar
    kCheck,     // check box
};

// One control of a form. Positions and sizes are in dialog units.
struct SFormControl {
    int m_nId = -1;  // -1: a control the code never addresses
    EControlKind m_eKind = EControlKind::kStatic;
    QString m_strText;
    QStringList m_astrItems;
    QRect m_rectDlu;
    int m_nIcon = 0;
    // A static text's control: its mnemonic ("&User ID:") gives that control the focus.
    int m_nBuddy = -1;
    bool m_bDefault = false;
    bool m_bDisabled = false;
    bool m_bReadOnly = false;
    bool m_bMultiline = false;
    bool m_bPassword = false;
    bool m_bNoWrap = false;
};

// A dialog form as data: caption, size in dialog units, font, frame and its controls in tab
// order. Loaded from the JSON table ":/forms/dialog_<id>.json".
struct CFormTable {
    enum class EFrame { kModal, kSizing };

    int m_nId = 0;
    QString m_strCaption;
    QSize m_sizeDlu;
    QString m_strFontFace;
    int m_nFontPoints = 8;
    EFrame m_eFrame = EFrame::kModal;
    QVector<SFormControl> m_aControls;

    // 0 on success; -1 with a reason when the text is not a well-formed form table.
    int Parse(const QByteArray& json, QString& strError);
    // Reads the form table of a dialog resource; 0 or -1 with a reason.
    int Load(int nFormId, QString& strError);

    const SFormControl* FindControl(int nId) const;
};

}  // namespace corvane
