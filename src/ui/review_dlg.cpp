#include "ui/review_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <cerrno>
#include <cstring>
#include <set>

#include "review/plan_csv.h"
#include "ui/save_side_file.h"

namespace corvane {

namespace {

QPushButton* AddButton(QHBoxLayout* pRow, const QString& strText, const char* pszName) {
    auto* pButton = new QPushButton(strText);
    pButton->setObjectName(QString::fromLatin1(pszName));
    pButton->setAutoDefault(false);
    pRow->addWidget(pButton);
    return pButton;
}

}  // namespace

CReviewDlg::CReviewDlg(CChangePlan& plan, const CDXCCTable& dxccTable, bool bReadOnly,
                       QWidget* pParent)
    : QDialog(pParent), m_plan(plan), m_model(plan, dxccTable, bReadOnly), m_bReadOnly(bReadOnly) {
    setWindowTitle(bReadOnly ? tr("Changes Written") : tr("Review Changes"));
    setSizeGripEnabled(true);
    auto* pLayout = new QVBoxLayout(this);

    auto* pFilters = new QHBoxLayout;
    pFilters->addWidget(new QLabel(tr("Field:")));
    m_pGroup = new QComboBox;
    m_pGroup->setObjectName(QStringLiteral("groupFilter"));
    m_pGroup->addItem(tr("All fields"));
    for (int i = 0; i < kFieldGroupCount; ++i)
        m_pGroup->addItem(QString::fromStdU16String(GetGroupLabel(static_cast<EFieldGroup>(i))));
    pFilters->addWidget(m_pGroup);
    m_pUndecidedOnly = new QCheckBox(tr("To decide only"));
    m_pUndecidedOnly->setObjectName(QStringLiteral("undecidedOnly"));
    m_pUndecidedOnly->setVisible(!bReadOnly);
    pFilters->addWidget(m_pUndecidedOnly);
    pFilters->addWidget(new QLabel(tr("Call:")));
    m_pCall = new QLineEdit;
    m_pCall->setObjectName(QStringLiteral("callSearch"));
    m_pCall->setClearButtonEnabled(true);
    pFilters->addWidget(m_pCall, 1);
    pLayout->addLayout(pFilters);

    m_pTable = new QTableView;
    m_pTable->setObjectName(QStringLiteral("changeTable"));
    m_pTable->setModel(&m_model);
    m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pTable->verticalHeader()->setVisible(false);
    // Fixed row heights and column widths: nothing is measured per row, so 100,000 rows
    // open and scroll at once.
    m_pTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_pTable->verticalHeader()->setDefaultSectionSize(m_pTable->fontMetrics().height() + 6);
    m_pTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_pTable->horizontalHeader()->setStretchLastSection(true);
    const int nChar = m_pTable->fontMetrics().averageCharWidth();
    const int anWidths[CChangeTableModel::kColumnCount] = {7, 10, 10, 14, 26, 26, 17, 10};
    for (int i = 0; i < CChangeTableModel::kColumnCount; ++i)
        m_pTable->setColumnWidth(i, anWidths[i] * nChar + 12);
    pLayout->addWidget(m_pTable, 1);

    if (!bReadOnly) {
        auto* pBulk = new QHBoxLayout;
        connect(AddButton(pBulk, tr("Accept selection"), "acceptSelection"), &QPushButton::clicked,
                this, [this] { DecideSelection(EDecision::kAccept); });
        connect(AddButton(pBulk, tr("Reject selection"), "rejectSelection"), &QPushButton::clicked,
                this, [this] { DecideSelection(EDecision::kReject); });
        m_pAcceptGroup = AddButton(pBulk, tr("Accept field group"), "acceptGroup");
        connect(m_pAcceptGroup, &QPushButton::clicked, this,
                [this] { DecideChosenGroup(EDecision::kAccept); });
        m_pRejectGroup = AddButton(pBulk, tr("Reject field group"), "rejectGroup");
        connect(m_pRejectGroup, &QPushButton::clicked, this,
                [this] { DecideChosenGroup(EDecision::kReject); });
        connect(AddButton(pBulk, tr("Accept call"), "acceptCall"), &QPushButton::clicked, this,
                [this] { DecideCurrentCall(EDecision::kAccept); });
        connect(AddButton(pBulk, tr("Reject call"), "rejectCall"), &QPushButton::clicked, this,
                [this] { DecideCurrentCall(EDecision::kReject); });
        pBulk->addStretch(1);
        pLayout->addLayout(pBulk);
    }

    auto* pBottom = new QHBoxLayout;
    m_pFooter = new QLabel;
    m_pFooter->setObjectName(QStringLiteral("footer"));
    pBottom->addWidget(m_pFooter, 1);
    if (bReadOnly) {
        connect(AddButton(pBottom, tr("Save as CSV..."), "saveCsv"), &QPushButton::clicked, this,
                &CReviewDlg::OnSaveCsv);
        QPushButton* pClose = AddButton(pBottom, tr("Close"), "close");
        connect(pClose, &QPushButton::clicked, this, &QDialog::accept);
    } else {
        QPushButton* pWrite = AddButton(pBottom, tr("Write"), "write");
        pWrite->setDefault(true);
        connect(pWrite, &QPushButton::clicked, this, &QDialog::accept);
        connect(AddButton(pBottom, tr("Cancel"), "cancel"), &QPushButton::clicked, this,
                &QDialog::reject);
    }
    pLayout->addLayout(pBottom);

    connect(m_pGroup, &QComboBox::currentIndexChanged, this, &CReviewDlg::ApplyFilter);
    connect(m_pUndecidedOnly, &QCheckBox::toggled, this, &CReviewDlg::ApplyFilter);
    connect(m_pCall, &QLineEdit::textChanged, this, &CReviewDlg::ApplyFilter);
    connect(&m_model, &CChangeTableModel::DecisionsChanged, this, &CReviewDlg::UpdateFooter);
    ApplyFilter();
    resize(nChar * 150, m_pTable->fontMetrics().height() * 36);
}

void CReviewDlg::ApplyFilter() {
    const int nGroup = m_pGroup->currentIndex();
    std::optional<EFieldGroup> group;
    if (nGroup > 0)
        group = static_cast<EFieldGroup>(nGroup - 1);
    m_model.SetFilter(group, m_pUndecidedOnly->isChecked(), m_pCall->text());
    if (m_pAcceptGroup != nullptr) {
        m_pAcceptGroup->setEnabled(group.has_value());
        m_pRejectGroup->setEnabled(group.has_value());
    }
    UpdateFooter();
}

void CReviewDlg::UpdateFooter() {
    m_pFooter->setText(m_model.GetFooterText());
}

void CReviewDlg::DecideSelection(EDecision eDecision) {
    std::set<int> setRows;
    for (const QModelIndex& index : m_pTable->selectionModel()->selectedIndexes())
        setRows.insert(index.row());
    m_model.DecideRows(std::vector<int>(setRows.begin(), setRows.end()), eDecision);
}

void CReviewDlg::DecideChosenGroup(EDecision eDecision) {
    const int nGroup = m_pGroup->currentIndex();
    if (nGroup > 0)
        m_model.DecideGroup(static_cast<EFieldGroup>(nGroup - 1), eDecision);
}

void CReviewDlg::DecideCurrentCall(EDecision eDecision) {
    const QModelIndex current = m_pTable->currentIndex();
    if (current.isValid())
        m_model.DecideCall(m_model.GetCall(current.row()), eDecision);
}

int CReviewDlg::SaveCsv(const QString& strPath) {
    return SaveSideFile(this, windowTitle(), strPath, "CSV file", m_vecGuarded,
                        FormatReportCsv(m_plan, m_plan.IsReview()));
}

void CReviewDlg::OnSaveCsv() {
    const QString strPath = QFileDialog::getSaveFileName(
        this, tr("Save Changes as CSV"), QString(), tr("CSV Files (*.csv);;All Files (*)"), nullptr,
        QFileDialog::DontConfirmOverwrite);
    if (!strPath.isEmpty())
        SaveCsv(strPath);
}

}  // namespace corvane
