/*
 * Turns the fields of a selection form into a CRecordSelection, and describes such a selection in
 * one line of text. The table kTextFields ties each text control to its member in SQsoSelection
 * and to the setter that parses it; Show walks the table to fill the form and Gather to read it
 * back. Gather works on local copies and stores them only when every field is accepted, so a
 * refused OK leaves m_texts and m_selection as they were.
 */
#include "ui/select_qsos_dlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QStringList>

#include "ui/control_ids.h"
#include "ui/qt_text.h"

namespace corvane {

namespace {

using namespace ids::select_qsos;

// A text field of the dialog, the name its errors begin with, the choice it holds and the
// setter that reads it.
struct STextField {
    int m_nId;
    const char* m_pszName;
    QString SQsoSelection::*m_pText;
    // Returns 0 when the text is accepted; otherwise the second argument receives the reason,
    // which Gather shows.
    int (CRecordSelection::*m_pSet)(std::u16string_view, std::u16string&);
};

// Gather stops at the first field that is refused, so the order here decides which error is shown
// first. DescribeSelection does not use this table: a new field needs a line there too.
const STextField kTextFields[] = {
    {kSince, "First day", &SQsoSelection::m_strSince, &CRecordSelection::SetSince},
    {kUntil, "Last day", &SQsoSelection::m_strUntil, &CRecordSelection::SetUntil},
    {kBands, "Bands", &SQsoSelection::m_strBands, &CRecordSelection::SetBands},
    {kModes, "Modes", &SQsoSelection::m_strModes, &CRecordSelection::SetModes},
    {kOnlyMissing, "Missing fields", &SQsoSelection::m_strMissing,
     &CRecordSelection::SetOnlyMissing},
    {kCallPattern, "Calls", &SQsoSelection::m_strCallPattern, &CRecordSelection::SetCallPattern},
};

// A comma list as the line shows it: "20m/40m".
QString JoinList(const QString& strList) {
    // Empty text splits into one empty item and joins back to empty text, which DescribeSelection
    // then leaves out.
    QStringList astrItems = strList.split(u',');
    for (QString& strItem : astrItems)
        strItem = strItem.trimmed();
    return astrItems.join(u'/');
}

}  // namespace

// Blank criteria are left out. Bands "20m, 40m" with missing "name" give "Selection: 20m/40m,
// missing name"; with nothing set it is "Selection: all QSOs".
QString DescribeSelection(const SQsoSelection& selection) {
    QStringList astrParts;
    auto add = [&astrParts](const QString& strText, const QString& strPattern) {
        if (!strText.trimmed().isEmpty())
            astrParts.append(strPattern.arg(strText.trimmed()));
    };
    add(JoinList(selection.m_strBands), QStringLiteral("%1"));
    add(JoinList(selection.m_strModes), QStringLiteral("%1"));
    add(selection.m_strSince, QObject::tr("since %1"));
    add(selection.m_strUntil, QObject::tr("until %1"));
    add(JoinList(selection.m_strMissing), QObject::tr("missing %1"));
    if (selection.m_bOnlyUnconfirmed)
        astrParts.append(QObject::tr("unconfirmed"));
    add(selection.m_strCallPattern, QObject::tr("calls %1"));
    return QObject::tr("Selection: %1")
        .arg(astrParts.isEmpty() ? QObject::tr("all QSOs") : astrParts.join(QStringLiteral(", ")));
}

CSelectQsosDlg::CSelectQsosDlg(const SQsoSelection& selection, QWidget* pParent)
    : CFormDialog(kForm, pParent), m_texts(selection) {}

void CSelectQsosDlg::OnInitDialog() {
    // A wrapped label can grow in height for its width, which is what FitError measures.
    GetControl<QLabel>(kError)->setWordWrap(true);
    GetControl(kOnlyMissing)
        ->setToolTip(tr("QSOs that lack at least one of these fields, such as gridsquare, name"));
    GetControl(kCallPattern)->setToolTip(tr("* stands for any text, ? for one character"));
    Show(m_texts);
}

void CSelectQsosDlg::Show(const SQsoSelection& texts) {
    for (const STextField& field : kTextFields)
        SetControlText(field.m_nId, texts.*field.m_pText);
    GetControl<QCheckBox>(kOnlyUnconfirmed)->setChecked(texts.m_bOnlyUnconfirmed);
    SetControlText(kError, QString());
}

void CSelectQsosDlg::FitError() {
    auto* pError = GetControl<QLabel>(kError);
    // A negative height means not measured yet. The form's own positions are taken once, before
    // anything moves, so that repeated errors do not add up.
    if (m_nErrorHeight < 0) {
        m_nErrorHeight = pError->height();
        m_nDialogHeight = height();
        for (int nId : {kSelectAll, kOk, kCancel})
            m_mapButtonTops[nId] = GetControl(nId)->y();
    }
    // A reason longer than the room the form gives it pushes the buttons down, never under them.
    const int nExtra = std::max(0, pError->heightForWidth(pError->width()) - m_nErrorHeight);
    // With 20 pixels of room and a reason that needs 50, nExtra is 30: the label becomes 50 high,
    // and the buttons and the dialog's lower edge move down by 30. A later reason that fits gives
    // 0 and everything returns to its place.
    pError->resize(pError->width(), m_nErrorHeight + nExtra);
    for (const auto& [nId, nTop] : m_mapButtonTops)
        GetControl(nId)->move(GetControl(nId)->x(), nTop + nExtra);
    setFixedSize(width(), m_nDialogHeight + nExtra);
}

int CSelectQsosDlg::Gather() {
    SQsoSelection texts;
    CRecordSelection selection;
    for (const STextField& field : kTextFields) {
        const QString strText = GetControlText(field.m_nId).trimmed();
        texts.*field.m_pText = strText;
        // No setter is called for a blank field, so that criterion keeps the default of a new
        // CRecordSelection.
        if (strText.isEmpty())
            continue;
        std::u16string strError;
        if ((selection.*field.m_pSet)(FromQString(strText), strError) != 0) {
            SetControlText(kError, tr("%1: %2").arg(tr(field.m_pszName), ToQString(strError)));
            FitError();
            GetControl(field.m_nId)->setFocus();
            return -1;
        }
    }
    texts.m_bOnlyUnconfirmed = GetControl<QCheckBox>(kOnlyUnconfirmed)->isChecked();
    selection.SetOnlyUnconfirmed(texts.m_bOnlyUnconfirmed);
    m_texts = texts;
    m_selection = selection;
    return 0;
}

void CSelectQsosDlg::OnButtonClicked(int nId) {
    if (nId == kSelectAll) {
        // Resets only what the form shows. m_texts and m_selection change when OK is pressed, so
        // Cancel still drops the reset.
        Show(SQsoSelection());
    } else if (nId == kOk) {
        if (Gather() == 0)
            done(kIdOk);
    } else {
        CFormDialog::OnButtonClicked(nId);
    }
}

}  // namespace corvane
