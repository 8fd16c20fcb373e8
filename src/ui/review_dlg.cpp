/*
 * Builds and runs the window that shows a plan's changes, either for deciding on them or read-only
 * after a run. The filters, the table and the decision buttons all act through one table model
 * over the caller's plan, and the model's change signal marks the decisions unsaved and refreshes
 * the counts. That unsaved mark links the rest: saving or opening a plan clears it, while closing
 * the window or opening another plan first asks about it. Nothing here writes a log; Write merely
 * ends the dialog as accepted and leaves the rest to the caller.
 */
#include "ui/review_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <set>

#include "adif/text.h"
#include "review/plan_csv.h"
#include "ui/alt_key_guard.h"
#include "ui/cell_tip_delegate.h"
#include "ui/plan_file.h"
#include "ui/qt_text.h"
#include "ui/save_side_file.h"

namespace corvane {

namespace {

// The widest text each column of short values shows, in a review and read-only; the two
// value columns (null) share the rest of the width.
constexpr const char* kColumnSamples[2][CChangeTableModel::kColumnCount] = {
    {"000000", "VK2ABC/P", "0000-00-00", "DXCC Entity", nullptr, nullptr, "kept: country differs",
     "QRZ.com", "to decide"},
    {"000000", "VK2ABC/P", "0000-00-00", "DXCC Entity", nullptr, nullptr, "kept: country differs",
     "QRZ.com", "written"}};
// Sizes in characters and text lines, so the window follows the font: the width wished for each
// value column, the least it may shrink to before all columns are squeezed, and the window's
// height.
constexpr int kValueChars = 30;
constexpr int kMinValueChars = 8;
constexpr int kWindowLines = 36;

// No button is a default one: Enter never presses a button that does not have the focus.
QPushButton* AddButton(QHBoxLayout* pRow, const QString& strText, const char* pszName) {
    // Made without a parent: the button passes to the dialog when its row joins the window's
    // layout, and is deleted with it.
    auto* pButton = new QPushButton(strText);
    pButton->setObjectName(QString::fromLatin1(pszName));
    // A push button inside a QDialog is auto-default unless told otherwise, and would then answer
    // Enter pressed elsewhere.
    pButton->setAutoDefault(false);
    pRow->addWidget(pButton);
    return pButton;
}

// The buddy makes the label's "&" letter work: Alt and that letter move the focus to pBuddy, which
// a plain label could not take itself.
QLabel* AddLabel(QHBoxLayout* pRow, const QString& strText, QWidget* pBuddy) {
    auto* pLabel = new QLabel(strText);
    pLabel->setBuddy(pBuddy);
    pRow->addWidget(pLabel);
    return pLabel;
}

}  // namespace

// The plan is held by reference and must outlive the window. OpenPlan replaces the caller's object
// on the spot, so a plan opened here stays in it even when the window is cancelled afterwards.
CReviewDlg::CReviewDlg(CChangePlan& plan, const CDXCCTable& dxccTable, bool bReadOnly,
                       QWidget* pParent)
    : QDialog(pParent), m_plan(plan), m_model(plan, dxccTable, bReadOnly), m_bReadOnly(bReadOnly) {
    CAltKeyGuard::Install();
    setSizeGripEnabled(true);
    auto* pLayout = new QVBoxLayout(this);

    auto* pFilters = new QHBoxLayout;
    // The first item carries no data and means no group filter; ApplyFilter and DecideChosenGroup
    // recognise it by its index 0, so it has to stay first.
    m_pGroup = new QComboBox;
    m_pGroup->setObjectName(QStringLiteral("groupFilter"));
    m_pGroup->addItem(tr("All fields"));
    // The groups in the order of the main window's selectors, each with its group as data.
    for (EFieldGroup eGroup : {EFieldGroup::kGrid, EFieldGroup::kCounty, EFieldGroup::kState,
                               EFieldGroup::kDXCC, EFieldGroup::kCQ, EFieldGroup::kQTH,
                               EFieldGroup::kName, EFieldGroup::kLatLong, EFieldGroup::kOther})
        m_pGroup->addItem(QString::fromStdU16String(GetGroupLabel(eGroup)),
                          static_cast<int>(eGroup));
    AddLabel(pFilters, tr("&Field:"), m_pGroup);
    pFilters->addWidget(m_pGroup);
    // Made in a read-only window too, though hidden there, because ApplyFilter reads its state in
    // both kinds of window.
    m_pUndecidedOnly = new QCheckBox(tr("To decide &only"));
    m_pUndecidedOnly->setObjectName(QStringLiteral("undecidedOnly"));
    m_pUndecidedOnly->setVisible(!bReadOnly);
    pFilters->addWidget(m_pUndecidedOnly);
    m_pCall = new QLineEdit;
    m_pCall->setObjectName(QStringLiteral("callSearch"));
    m_pCall->setClearButtonEnabled(true);
    AddLabel(pFilters, tr("&Call:"), m_pCall);
    pFilters->addWidget(m_pCall, 1);
    pLayout->addLayout(pFilters);

    m_pTable = new QTableView;
    m_pTable->setObjectName(QStringLiteral("changeTable"));
    m_pTable->verticalHeader()->setVisible(false);
    // Fixed row heights and column widths: nothing is measured per row, so 100,000 rows
    // open and scroll at once. Set before the model, so the rows are made at that height
    // instead of each resized after (a resize notice per row).
    m_pTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_pTable->verticalHeader()->setDefaultSectionSize(m_pTable->fontMetrics().height() + 6);
    m_pTable->setModel(&m_model);
    // A view does not own its delegate; the table as parent is what deletes it.
    m_pTable->setItemDelegate(new CCellTipDelegate(m_pTable));
    m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The two value columns share whatever width the others leave, as the window grows.
    m_pTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The order matters twice: a mode for a single column needs the model's columns to exist, and
    // the call for all columns above would undo these two if it came later.
    m_pTable->horizontalHeader()->setSectionResizeMode(CChangeTableModel::kLogged,
                                                       QHeaderView::Stretch);
    m_pTable->horizontalHeader()->setSectionResizeMode(CChangeTableModel::kSite,
                                                       QHeaderView::Stretch);
    // Set before sorting is enabled, because enabling it sorts at once by the column and direction
    // the header then shows: the window opens in record order.
    m_pTable->horizontalHeader()->setSortIndicator(CChangeTableModel::kRecord, Qt::AscendingOrder);
    m_pTable->setSortingEnabled(true);
    pLayout->addWidget(m_pTable, 1);
    // Space decides the selected rows at once, as a click on one row's box decides that row.
    m_pTable->installEventFilter(this);

    // A read-only window gets none of these buttons, so m_pAcceptGroup and m_pRejectGroup stay
    // null there and ApplyFilter has to test for that.
    if (!bReadOnly) {
        auto* pBulk = new QHBoxLayout;
        connect(AddButton(pBulk, tr("&Accept selection"), "acceptSelection"), &QPushButton::clicked,
                this, [this] { DecideSelection(EDecision::kAccept); });
        connect(AddButton(pBulk, tr("&Reject selection"), "rejectSelection"), &QPushButton::clicked,
                this, [this] { DecideSelection(EDecision::kReject); });
        m_pAcceptGroup = AddButton(pBulk, tr("Accept field &group"), "acceptGroup");
        connect(m_pAcceptGroup, &QPushButton::clicked, this,
                [this] { DecideChosenGroup(EDecision::kAccept); });
        m_pRejectGroup = AddButton(pBulk, tr("Reject field gro&up"), "rejectGroup");
        connect(m_pRejectGroup, &QPushButton::clicked, this,
                [this] { DecideChosenGroup(EDecision::kReject); });
        connect(AddButton(pBulk, tr("Accept ca&ll"), "acceptCall"), &QPushButton::clicked, this,
                [this] { DecideCurrentCall(EDecision::kAccept); });
        connect(AddButton(pBulk, tr("Re&ject call"), "rejectCall"), &QPushButton::clicked, this,
                [this] { DecideCurrentCall(EDecision::kReject); });
        pBulk->addStretch(1);
        pLayout->addLayout(pBulk);
    }

    auto* pBottom = new QHBoxLayout;
    m_pFooter = new QLabel;
    m_pFooter->setObjectName(QStringLiteral("footer"));
    // One line beside the buttons: the counts never wrap into a second.
    m_pFooter->setWordWrap(false);
    pBottom->addWidget(m_pFooter, 1);
    if (bReadOnly) {
        connect(AddButton(pBottom, tr("&Save as CSV..."), "saveCsv"), &QPushButton::clicked, this,
                &CReviewDlg::OnSaveCsv);
        QPushButton* pClose = AddButton(pBottom, tr("Close"), "close");
        connect(pClose, &QPushButton::clicked, this, &QDialog::accept);
    } else {
        QPushButton* pOpen = AddButton(pBottom, tr("O&pen plan..."), "openPlan");
        pOpen->setToolTip(
            tr("Continue a review saved as a plan, by this window or by "
               "corvane-cli --review"));
        connect(pOpen, &QPushButton::clicked, this, &CReviewDlg::OnOpenPlan);
        QPushButton* pSave = AddButton(pBottom, tr("&Save plan..."), "savePlan");
        pSave->setToolTip(
            tr("Save the changes and decisions to continue later, here or with "
               "corvane-cli --apply"));
        connect(pSave, &QPushButton::clicked, this, [this] { OnSavePlan(); });
        connect(AddButton(pBottom, tr("&Write"), "write"), &QPushButton::clicked, this,
                &CReviewDlg::Write);
        // reject is virtual, and QDialog calls it for Escape and the close box as well, so all
        // three ways out pass through the same question.
        connect(AddButton(pBottom, tr("Cancel"), "cancel"), &QPushButton::clicked, this,
                &CReviewDlg::reject);
    }
    // Why the last Write wrote nothing, said here, where the user is.
    m_pWriteError = new QLabel;
    m_pWriteError->setObjectName(QStringLiteral("writeError"));
    m_pWriteError->setWordWrap(true);
    m_pWriteError->setTextFormat(Qt::PlainText);
    // A hidden widget takes no room in the layout, so the buttons move down only while there is an
    // error to show.
    m_pWriteError->hide();
    pLayout->addWidget(m_pWriteError);
    pLayout->addLayout(pBottom);

    // Connected only now that every widget exists: ApplyFilter reads all three filters and writes
    // the footer, and filling the group list above would already have set it off. The direct call
    // below does the first pass.
    connect(m_pGroup, &QComboBox::currentIndexChanged, this, &CReviewDlg::ApplyFilter);
    connect(m_pUndecidedOnly, &QCheckBox::toggled, this, &CReviewDlg::ApplyFilter);
    connect(m_pCall, &QLineEdit::textChanged, this, &CReviewDlg::ApplyFilter);
    connect(&m_model, &CChangeTableModel::DecisionsChanged, this, [this] {
        m_bUnsaved = true;
        UpdateFooter();
    });
    ApplyFilter();
    UpdateTitle();
    FitToScreen();
}

// Measures sample texts rather than rows, so the cost does not grow with the plan. The columns of
// short values get their full width first, the two value columns share what is left, and if that
// is too little all columns shrink in proportion.
void CReviewDlg::FitToScreen() {
    // The window has not been shown yet, so the parent's screen tells better where it will appear
    // than its own does.
    const QScreen* pScreen = parentWidget() != nullptr ? parentWidget()->screen() : screen();
    const QRect rectScreen = pScreen->availableGeometry();
    const QFontMetrics metrics = m_pTable->fontMetrics();
    QFont fontHeader = m_pTable->horizontalHeader()->font();
    fontHeader.setBold(true);  // the header of a selected row's column may be bold
    const QFontMetrics metricsHeader(fontHeader);
    const char* const* apszSamples = kColumnSamples[m_bReadOnly ? 1 : 0];
    // Beside the text: the cell's margins; in the header also the sort arrow; in a review's
    // decision column the check box.
    constexpr int kMargins = 12;
    const int nCheckBox =
        m_bReadOnly ? 0 : style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, m_pTable) + 6;
    // The value columns stay 0 in this first pass and are left out of nFixed; the last loop fills
    // them in.
    std::array<int, CChangeTableModel::kColumnCount> anWidths{};
    int nFixed = 0;
    for (int i = 0; i < CChangeTableModel::kColumnCount; ++i) {
        if (apszSamples[i] == nullptr)
            continue;
        const QString strHeader = m_model.headerData(i, Qt::Horizontal).toString();
        // The wider of sample and header wins. One line height stands for the width of the sort
        // arrow beside the header text.
        anWidths[i] =
            std::max(metrics.horizontalAdvance(QString::fromLatin1(apszSamples[i])) + kMargins +
                         (i == CChangeTableModel::kDecision ? nCheckBox : 0),
                     metricsHeader.horizontalAdvance(strHeader) + metrics.height() + kMargins);
        nFixed += anWidths[i];
    }

    // The table's width beside the window's: margins, the table's frame and its scroll bar.
    const QMargins margins = layout()->contentsMargins();
    const int nBeside = margins.left() + margins.right() + 2 * m_pTable->frameWidth() +
                        style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_pTable) + 4;
    // Example: with nBeside 40, nFixed 600 and 8 pixels a character, the wish is 40 + 600 + 2 * 30
    // * 8 = 1120 pixels. A screen 1000 wide caps that at 950.
    const int nChar = metrics.averageCharWidth();
    // Room for the frame and the title bar the desktop adds.
    const int nWidth =
        std::min(nBeside + nFixed + 2 * kValueChars * nChar, rectScreen.width() * 19 / 20);
    const int nHeight = std::min(metrics.height() * kWindowLines, rectScreen.height() * 9 / 10);
    resize(nWidth, nHeight);

    // The value columns give way first; below their least, every column does.
    const int nRoom = nWidth - nBeside;
    // Continuing the example, nRoom is 950 - 40 = 910 and each value column gets (910 - 600) / 2 =
    // 155 pixels, above the least of 8 * 8 = 64, so everything fits. A narrow screen can make
    // nValue negative, which simply counts as not fitting.
    const int nValue = (nRoom - nFixed) / 2;
    const bool bFits = nValue >= kMinValueChars * nChar;
    for (int i = 0; i < CChangeTableModel::kColumnCount; ++i) {
        if (apszSamples[i] == nullptr)
            anWidths[i] = bFits ? nValue : kMinValueChars * nChar;
        // On a screen 700 wide the window is 665 and nRoom 625, leaving 12 pixels for a value
        // column. All columns are then scaled by 625 / (600 + 128): one of 91 becomes 78, a value
        // column of 64 becomes 54. Multiplying before dividing keeps the integer division from
        // rounding the factor to 0.
        m_pTable->setColumnWidth(
            i, bFits ? anWidths[i] : anWidths[i] * nRoom / (nFixed + 2 * kMinValueChars * nChar));
    }
}

// Runs on each change of a filter and hands all three to the model together. The group stays empty
// for "All fields": that item's missing data would read as 0, which could pass for a group.
void CReviewDlg::ApplyFilter() {
    std::optional<EFieldGroup> group;
    if (m_pGroup->currentIndex() > 0)
        group = static_cast<EFieldGroup>(m_pGroup->currentData().toInt());
    m_model.SetFilter(group, m_pUndecidedOnly->isChecked(), m_pCall->text());
    // Accepting or rejecting a group needs one chosen, so both buttons follow the filter. They are
    // made together, so testing one pointer covers both.
    if (m_pAcceptGroup != nullptr) {
        m_pAcceptGroup->setEnabled(group.has_value());
        m_pRejectGroup->setEnabled(group.has_value());
    }
    UpdateFooter();
}

void CReviewDlg::UpdateFooter() {
    m_pFooter->setText(m_model.GetFooterText());
}

// Shows the plan's file name without its folder, as in "Review Changes - june-plan.csv". The
// message boxes take the same title as their caption, so it has to be refreshed whenever
// m_strPlanPath changes.
void CReviewDlg::UpdateTitle() {
    QString strTitle = m_bReadOnly ? tr("Changes Written") : tr("Review Changes");
    if (!m_strPlanPath.isEmpty())
        strTitle += QStringLiteral(" - ") + QFileInfo(m_strPlanPath).fileName();
    setWindowTitle(strTitle);
}

// The selection lists cells, so a selected row turns up once per column; the set reduces that to
// one entry per row, in ascending order. The rows are gathered before any decision is made, so the
// model's reaction cannot disturb the loop.
void CReviewDlg::DecideSelection(EDecision eDecision) {
    std::set<int> setRows;
    for (const QModelIndex& index : m_pTable->selectionModel()->selectedIndexes())
        setRows.insert(index.row());
    m_model.DecideRows(std::vector<int>(setRows.begin(), setRows.end()), eDecision);
}

// The index is tested again although the buttons are disabled for "All fields", since this method
// is public and can be called without them.
void CReviewDlg::DecideChosenGroup(EDecision eDecision) {
    if (m_pGroup->currentIndex() > 0)
        m_model.DecideGroup(static_cast<EFieldGroup>(m_pGroup->currentData().toInt()), eDecision);
}

// Works from the current row, the one with the keyboard focus, which need not be among the
// selected rows. An empty table has no current row, and nothing happens.
void CReviewDlg::DecideCurrentCall(EDecision eDecision) {
    const QModelIndex current = m_pTable->currentIndex();
    if (current.isValid())
        m_model.DecideCall(m_model.GetCall(current.row()), eDecision);
}

// Leaves m_strPlanPath and m_bUnsaved alone: a report is not a plan to continue from, so decisions
// count as unsaved after it.
int CReviewDlg::SaveCsv(const QString& strPath) {
    return SaveSideFile(this, windowTitle(), WithCsvSuffix(strPath), "CSV file", m_vecGuarded,
                        FormatReportCsv(m_plan, m_plan.IsReview()));
}

// The key is fetched before the file is touched, so a missing key leaves the disk as it was. The
// path and the unsaved mark change only after a successful write; until then the window still asks
// before decisions are lost.
int CReviewDlg::SavePlan(const QString& strPath) {
    // The suffix is added once, here, so the path remembered and shown in the title is that of the
    // file written: "june" is kept as "june.csv".
    const QString strFile = WithCsvSuffix(strPath);
    PlanKey key{};
    QString strError;
    if (LoadUserPlanKey(true, key, strError) != 0) {
        QMessageBox::warning(this, windowTitle(), strError);
        return -1;
    }
    if (SaveSideFile(this, windowTitle(), strFile, "plan file", m_vecGuarded,
                     [this, &key](CSideFile& file) { WritePlanCsv(m_plan, key, file); }) != 0)
        return -1;
    m_strPlanPath = strFile;
    m_bUnsaved = false;
    UpdateTitle();
    return 0;
}

// Reads into a plan of its own first, so a failure leaves the review, its title and its unsaved
// mark untouched.
int CReviewDlg::OpenPlan(const QString& strPath) {
    CChangePlan loaded;
    QString strError;
    if (ReadSavedPlan(strPath, m_u8InputPath, loaded, strError) != 0) {
        QMessageBox::warning(this, windowTitle(), strError);
        return -1;
    }
    m_plan = std::move(loaded);
    // The model was built over the plan's former contents and must take up the new ones before the
    // table is used again. The mark is cleared after this, so a change signal sent during the
    // reload cannot leave it set.
    m_model.Reload();
    m_bUnsaved = false;
    SetPlanPath(strPath);
    return 0;
}

void CReviewDlg::SetPlanPath(const QString& strPath) {
    m_strPlanPath = strPath;
    UpdateTitle();
}

// Returns an empty string when the user cancels, which both callers take as "do not save".
QString CReviewDlg::AskSavePath(const QString& strCaption, const QString& strSuggested) {
    QFileDialog dialog(this, strCaption, strSuggested, tr("CSV Files (*.csv);;All Files (*)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    // An existing file is asked about as the logs' files are, after the name is chosen.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

void CReviewDlg::OnSaveCsv() {
    const QString strPath = AskSavePath(tr("Save Changes as CSV"), QString());
    if (!strPath.isEmpty())
        SaveCsv(strPath);
}

// Suggests the plan last saved or opened, otherwise a name beside the input. Only the last suffix
// is dropped: "/logs/field.day.adi" gives "/logs/field.day-plan.csv". False covers both a
// cancelled file dialog and a failed save, so AskToKeepDecisions treats them alike.
bool CReviewDlg::OnSavePlan() {
    QString strSuggested = m_strPlanPath;
    if (strSuggested.isEmpty() && !m_u8InputPath.empty()) {
        const QFileInfo input(QFile::decodeName(QByteArray::fromStdString(m_u8InputPath)));
        strSuggested = input.dir().filePath(input.completeBaseName() + QStringLiteral("-plan.csv"));
    }
    const QString strPath = AskSavePath(tr("Save Plan"), strSuggested);
    return !strPath.isEmpty() && SavePlan(strPath) == 0;
}

void CReviewDlg::OnOpenPlan() {
    // Discard only allows going on: the decisions and their unsaved mark remain until OpenPlan
    // succeeds, so cancelling the file dialog below loses nothing.
    if (m_bUnsaved && !AskToKeepDecisions(tr("The decisions made in this review are not saved. "
                                             "Save them as a plan before another is opened?")))
        return;
    // The starting folder is read after the question, because saving there may just have set
    // m_strPlanPath.
    const QString strPath =
        QFileDialog::getOpenFileName(this, tr("Open Plan"), QFileInfo(m_strPlanPath).path(),
                                     tr("CSV Files (*.csv);;All Files (*)"));
    if (!strPath.isEmpty())
        OpenPlan(strPath);
}

bool CReviewDlg::AskToKeepDecisions(const QString& strQuestion) {
    QMessageBox box(QMessageBox::Question, windowTitle(), strQuestion,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("keepDecisionsQuestion"));
    box.button(QMessageBox::Save)->setText(tr("&Save Plan..."));
    box.button(QMessageBox::Discard)->setText(tr("&Discard"));
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    if (box.clickedButton() == box.button(QMessageBox::Discard))
        return true;
    // Choosing Save is not enough to go on: if the file dialog is cancelled or the write fails,
    // the answer is false and the caller stops, as with Cancel.
    if (box.clickedButton() == box.button(QMessageBox::Save))
        return OnSavePlan();
    return false;
}

// With nothing left to decide it accepts without a question. m_bUnsaved is no obstacle here, since
// accept does not pass through reject.
void CReviewDlg::Write() {
    const int64_t nUndecided = m_model.CountDecided(EDecision::kUndecided);
    if (nUndecided > 0) {
        const QString strQuestion =
            nUndecided == 1 ? tr("1 change is still to decide and will not be written. Write?")
                            : tr("%1 changes are still to decide and will not be written. Write?")
                                  .arg(ToQString(CountToText(nUndecided)));
        QMessageBox box(QMessageBox::Question, windowTitle(), strQuestion,
                        QMessageBox::Yes | QMessageBox::Cancel, this);
        box.setObjectName(QStringLiteral("writeQuestion"));
        box.button(QMessageBox::Yes)->setText(tr("&Write"));
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
        if (box.exec() != QMessageBox::Yes)
            return;
    }
    accept();
}

// Returning without calling the base class is what keeps the window open. A read-only window
// closes without a question.
void CReviewDlg::reject() {
    if (!m_bReadOnly && m_bUnsaved &&
        !AskToKeepDecisions(tr("The decisions made in this review are not saved and will be "
                               "lost. Save them as a plan to continue the review later?")))
        return;
    QDialog::reject();
}

void CReviewDlg::ShowWriteError(const QString& strText) {
    m_pWriteError->setText(strText.isEmpty() ? QString()
                                             : tr("Nothing was written: %1").arg(strText));
    m_pWriteError->setVisible(!strText.isEmpty());
}

// The constructor puts this filter on the table, so it sees a key before the table does; returning
// true keeps the table from also acting on Space. Space with a modifier, and each key in a
// read-only window, goes on to the table as usual. The event type is tested before the cast, which
// is valid for key events only.
bool CReviewDlg::eventFilter(QObject* pWatched, QEvent* pEvent) {
    if (pWatched == m_pTable && pEvent->type() == QEvent::KeyPress && !m_bReadOnly) {
        const auto* pKey = static_cast<const QKeyEvent*>(pEvent);
        if (pKey->key() == Qt::Key_Space && pKey->modifiers() == Qt::NoModifier) {
            ToggleSelection();
            return true;
        }
    }
    return QDialog::eventFilter(pWatched, pEvent);
}

// One key serves both ways. With one row accepted, one rejected and one to decide, the first Space
// accepts all three and the next rejects all three; Space never returns a row to undecided.
void CReviewDlg::ToggleSelection() {
    std::set<int> setRows;
    for (const QModelIndex& index : m_pTable->selectionModel()->selectedRows())
        setRows.insert(index.row());
    // Moving with Ctrl can leave a current row with nothing selected; Space then acts on that row.
    if (setRows.empty() && m_pTable->currentIndex().isValid())
        setRows.insert(m_pTable->currentIndex().row());
    // Needed before the test below, because all_of is true for an empty set.
    if (setRows.empty())
        return;
    // All accepted: rejected; otherwise (some to decide or rejected) all accepted.
    const bool bAllAccepted = std::all_of(setRows.begin(), setRows.end(), [this](int nRow) {
        return m_model.GetChange(nRow).m_eDecision == EDecision::kAccept;
    });
    m_model.DecideRows(std::vector<int>(setRows.begin(), setRows.end()),
                       bAllAccepted ? EDecision::kReject : EDecision::kAccept);
}

// Enter never reaches QDialog, which would look for a default button to press. The other keys do,
// and that is how Escape arrives at reject.
void CReviewDlg::keyPressEvent(QKeyEvent* pEvent) {
    if (pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter) {
        // The filters apply as they are typed; Enter only presses the button with the focus.
        auto* pButton = qobject_cast<QPushButton*>(focusWidget());
        if (pButton != nullptr && pButton->isEnabled())
            pButton->click();
        return;
    }
    QDialog::keyPressEvent(pEvent);
}

}  // namespace corvane
