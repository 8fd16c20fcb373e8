#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace corvane {

// "Run Summary": the whole of what the last run said (FormatRunReport), read-only, to read,
// select and copy. Sized to its text within the screen it opens on; Close or Esc closes it.
class CRunSummaryDlg : public QDialog {
    Q_OBJECT

public:
    CRunSummaryDlg(const QString& strText, QWidget* pParent = nullptr);

    QString GetText() const;

private:
    QPlainTextEdit* m_pText = nullptr;
};

}  // namespace corvane
