#include "ui/run_summary_dlg.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/alt_key_guard.h"

namespace corvane {

namespace {

// The text area's size in characters and lines, before the screen limits it.
constexpr int kColumns = 80;
constexpr int kMinLines = 6;
constexpr int kMaxLines = 24;

}  // namespace

CRunSummaryDlg::CRunSummaryDlg(const QString& strText, QWidget* pParent) : QDialog(pParent) {
    CAltKeyGuard::Install();
    setWindowTitle(tr("Run Summary"));
    setSizeGripEnabled(true);
    auto* pLayout = new QVBoxLayout(this);
    m_pText = new QPlainTextEdit(strText);
    m_pText->setObjectName(QStringLiteral("summary"));
    m_pText->setReadOnly(true);
    m_pText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    pLayout->addWidget(m_pText, 1);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Close);
    pButtons->button(QDialogButtonBox::Close)->setText(tr("&Close"));
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    pLayout->addWidget(pButtons);

    // Wide enough for most messages on one line, tall enough for the text, and never larger
    // than the screen's free area.
    const QFontMetrics metrics(m_pText->font());
    // A line longer than the width wraps: it takes as many rows as it needs.
    int nRows = 1;
    for (const QString& strLine : strText.split(u'\n')) {
        const int nChars = static_cast<int>(strLine.size());
        nRows += std::max(1, (nChars + kColumns - 1) / kColumns);
    }
    const int nLines = std::clamp(nRows + 1, kMinLines, kMaxLines);
    QSize size(metrics.averageCharWidth() * kColumns, metrics.lineSpacing() * nLines);
    size += QSize(2 * m_pText->frameWidth() + 24, 2 * m_pText->frameWidth() + 16);
    size.rheight() += pButtons->sizeHint().height() + pLayout->spacing() +
                      pLayout->contentsMargins().top() + pLayout->contentsMargins().bottom();
    size.rwidth() += pLayout->contentsMargins().left() + pLayout->contentsMargins().right();
    const QScreen* pScreen = pParent != nullptr ? pParent->screen() : screen();
    if (pScreen != nullptr)
        size = size.boundedTo(pScreen->availableSize() * 9 / 10);
    resize(size);
}

QString CRunSummaryDlg::GetText() const {
    return m_pText->toPlainText();
}

}  // namespace corvane
