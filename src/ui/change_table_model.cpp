/*
 * Presents a plan's proposed changes as table rows and writes accept or reject decisions back into
 * that plan. Every row is an index into the plan's changes, so filtering rebuilds a list of
 * indexes, sorting reorders it, and cell texts are made from the plan when a view asks for them.
 * Refilter resets the model, while sort keeps selections by moving persistent indexes along with
 * their changes. Decisions go in through a check box, a list of rows, a field group or a call, and
 * end in a signal that lets totals be refreshed. After the plan's changes are replaced, Reload
 * must run before the rows are used again.
 */
#include "ui/change_table_model.h"

#include <algorithm>

#include "adif/dxcc_table.h"
#include "adif/text.h"
#include "ui/change_order.h"
#include "ui/field_labels.h"
#include "ui/qt_text.h"

namespace corvane {

namespace {

// Changes only the bytes a to z. The bytes of multi-byte UTF-8 characters lie outside that range,
// so they pass through intact and the result is still valid UTF-8 if the input was.
std::string ToUpperAZ(std::string u8Text) {
    for (char& ch : u8Text) {
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    }
    return u8Text;
}

// Empty text is not digits; without that test std::all_of would answer true for it.
bool IsDigits(std::string_view u8Text) {
    return !u8Text.empty() && std::all_of(u8Text.begin(), u8Text.end(),
                                          [](char ch) { return ch >= '0' && ch <= '9'; });
}

// A date as ADIF gives it (YYYYMMDD) shown as 2024-03-02; anything else as it is.
QString ShowDate(std::string_view u8Date) {
    // Both tests are needed: "2024-3-2" also has eight characters, but it is not all digits and so
    // is shown unchanged.
    if (u8Date.size() != 8 || !IsDigits(u8Date))
        return QString::fromUtf8(u8Date.data(), static_cast<qsizetype>(u8Date.size()));
    return QString::fromLatin1(std::string(u8Date.substr(0, 4)) + '-' +
                               std::string(u8Date.substr(4, 2)) + '-' +
                               std::string(u8Date.substr(6, 2)));
}

}  // namespace

// The plan and the DXCC table are held by reference and must outlive the model. The rows are built
// here with every filter open, so a plan filled later needs a Reload.
CChangeTableModel::CChangeTableModel(CChangePlan& plan, const CDXCCTable& dxccTable, bool bReadOnly,
                                     QObject* pParent)
    : QAbstractTableModel(pParent), m_plan(plan), m_dxccTable(dxccTable), m_bReadOnly(bReadOnly) {
    SetFilter(std::nullopt, false, QString());
}

// A table's cells have no children, so a valid parent gets 0 here and in columnCount, as Qt
// expects of a model that is not a tree.
int CChangeTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_vecRows.size());
}

int CChangeTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

// nRow must be a shown row, from 0 to rowCount() - 1; it is not checked here. With m_vecRows = {4,
// 7, 9}, row 1 gives change 7 of the plan.
const SProposedChange& CChangeTableModel::GetChange(int nRow) const {
    return m_plan.GetChanges()[m_vecRows[static_cast<size_t>(nRow)]];
}

QString CChangeTableModel::GetCall(int nRow) const {
    const std::string_view u8Call = m_plan.GetRecord(GetChange(nRow)).m_u8Call;
    return QString::fromUtf8(u8Call.data(), static_cast<qsizetype>(u8Call.size()));
}

QString CChangeTableModel::ShowValue(const SProposedChange& change,
                                     std::string_view u8Value) const {
    const std::u16string strValue = FromUtf8(u8Value);
    // DXCC numbers with their entity names, as the replacement question shows them.
    if (m_plan.GetGroup(change) == EFieldGroup::kDXCC && !strValue.empty())
        return ToQString(strValue + u" (" + m_dxccTable.GetEntityName(strValue) + u")");
    QString strText = ToQString(strValue);
    // The pair goes first: replaced after the single characters, "A\r\nB" would become "A /  / B"
    // instead of "A / B". Each value thus stays on one line of its row.
    strText.replace(QStringLiteral("\r\n"), QStringLiteral(" / "));
    strText.replace(QLatin1Char('\r'), QStringLiteral(" / "));
    strText.replace(QLatin1Char('\n'), QStringLiteral(" / "));
    return strText;
}

// Makes a label the first time its field is asked for and keeps it under the field's index, so
// painting and sorting do not look it up again. The reference points into m_vecFieldTexts and may
// dangle once a later call enlarges that list, so copy the text if it must last.
const QString& CChangeTableModel::GetFieldText(const SProposedChange& change) const {
    // Field 12 with a list of 5 entries makes it 13 long; the entries between stay empty until
    // their own fields are asked for.
    if (change.m_nField >= m_vecFieldTexts.size())
        m_vecFieldTexts.resize(change.m_nField + size_t{1});
    QString& strText = m_vecFieldTexts[change.m_nField];
    if (strText.isEmpty())
        strText = ToQString(GetFieldFormLabel(m_plan.GetField(change)));
    return strText;
}

// The words of the CSV files: a review's plan says which policy proposed a change, the report
// of the changes written says how each came about.
QString CChangeTableModel::GetHowText(size_t nChange) const {
    const EChangeKind eKind = m_plan.GetChanges()[nChange].m_eKind;
    // Tested before the kind, so a written change of a review reads "reviewed" whatever kind
    // proposed it. One that was not written falls through to the words for its kind.
    if (m_bReadOnly && m_plan.IsReview() && m_plan.IsWritten(nChange))
        return QStringLiteral("reviewed");
    switch (eKind) {
        case EChangeKind::kYes:
            return QStringLiteral("Yes");
        case EChangeKind::kAnsweredReplace:
            return m_bReadOnly ? QStringLiteral("answered Replace") : QStringLiteral("Ask");
        default:
            break;
    }
    return QString::fromLatin1(GetChangeKindName(eKind));
}

// Answers in stages: the check box, then the tooltips, then nothing for any other role but the
// display text. A new role has to be handled above the DisplayRole test, or it gets an empty
// QVariant.
QVariant CChangeTableModel::data(const QModelIndex& index, int nRole) const {
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    const SProposedChange& change = GetChange(index.row());
    const SPlanRecordView record = m_plan.GetRecord(change);
    // Read-only, no check state is returned, so the column shows its text without a box.
    if (nRole == Qt::CheckStateRole && index.column() == kDecision && !m_bReadOnly) {
        switch (change.m_eDecision) {
            case EDecision::kAccept:
                return Qt::Checked;
            case EDecision::kReject:
                return Qt::Unchecked;
            case EDecision::kUndecided:
                break;
        }
        return Qt::PartiallyChecked;
    }
    if (nRole == Qt::ToolTipRole && index.column() == kField)
        return QStringLiteral("ADIF field: %1").arg(ToQString(m_plan.GetField(change)));
    // Why a value was kept out, where the plan says it ("NY is not a state of Venezuela").
    if (nRole == Qt::ToolTipRole && (index.column() == kHow || index.column() == kSite) &&
        !m_plan.GetReason(change).empty())
        return QString::fromStdString(std::string(m_plan.GetReason(change)));
    if (nRole != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
        case kRecord:
            return QVariant::fromValue<qlonglong>(record.m_nRecord);
        case kCall:
            return QString::fromUtf8(record.m_u8Call.data(),
                                     static_cast<qsizetype>(record.m_u8Call.size()));
        case kDate:
            return ShowDate(record.m_u8Date);
        case kField:
            return GetFieldText(change);
        // A field the record did not have shows "(absent)", which keeps it apart from one that was
        // there with an empty value.
        case kLogged:
            return change.m_bHadBefore ? ShowValue(change, m_plan.GetBefore(change))
                                       : QStringLiteral("(absent)");
        case kSite:
            return ShowValue(change, m_plan.GetAfter(change));
        case kHow:
            // GetHowText needs the change's index in the plan, because IsWritten is asked by
            // index; passing the row number would describe another change as soon as the rows are
            // filtered or sorted.
            return GetHowText(m_vecRows[static_cast<size_t>(index.row())]);
        case kSource:
            return ToQString(m_plan.GetSource(change));
        case kDecision:
            // Read-only, the text comes from what was written and not from the decision, so an
            // accepted change can still read "not written".
            if (m_bReadOnly)
                return m_plan.IsWritten(m_vecRows[static_cast<size_t>(index.row())])
                           ? QStringLiteral("written")
                           : QStringLiteral("not written");
            return change.m_eDecision == EDecision::kAccept   ? QStringLiteral("accept")
                   : change.m_eDecision == EDecision::kReject ? QStringLiteral("reject")
                                                              : QStringLiteral("to decide");
        default:
            break;
    }
    return QVariant();
}

QVariant CChangeTableModel::headerData(int nSection, Qt::Orientation eOrientation,
                                       int nRole) const {
    if (eOrientation != Qt::Horizontal || nRole != Qt::DisplayRole)
        return QVariant();
    // The headers stand in the order of EColumn. A column added there needs its text at the same
    // place here and its order in SortRows.
    static const char* const kHeaders[kColumnCount] = {"Record", "Call",       "Date",
                                                       "Field",  "In the log", "From the site",
                                                       "How",    "Source",     "Decision"};
    return nSection >= 0 && nSection < kColumnCount ? QString::fromLatin1(kHeaders[nSection])
                                                    : QVariant();
}

// The box can be clicked under the same conditions as setData accepts a value; change the two
// together.
Qt::ItemFlags CChangeTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == kDecision && !m_bReadOnly)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

bool CChangeTableModel::setData(const QModelIndex& index, const QVariant& value, int nRole) {
    if (m_bReadOnly || !index.isValid() || index.column() != kDecision ||
        nRole != Qt::CheckStateRole)
        return false;
    // A click on an undecided change accepts it; after that it toggles.
    const SProposedChange& change = GetChange(index.row());
    // For an undecided change the value sent is ignored, so its partly checked box goes to accept
    // whichever state the view passes. For a decided one, Unchecked means reject and anything else
    // accept.
    const EDecision eDecision =
        change.m_eDecision == EDecision::kUndecided
            ? EDecision::kAccept
            : (value.value<Qt::CheckState>() == Qt::Unchecked ? EDecision::kReject
                                                              : EDecision::kAccept);
    DecideRows({index.row()}, eDecision);
    return true;
}

// A change must pass every filter that is set. The call is tested last, as it needs an upper-case
// copy of the record's call, and an empty filter skips that copy.
bool CChangeTableModel::Passes(const SProposedChange& change) const {
    // Read-only, the table shows what was written and the values the guards kept.
    if (m_bReadOnly && change.m_eDecision != EDecision::kAccept && !IsKeptKind(change.m_eKind))
        return false;
    if (m_group && m_plan.GetGroup(change) != *m_group)
        return false;
    if (m_bUndecidedOnly && change.m_eDecision != EDecision::kUndecided)
        return false;
    // The filter matches anywhere in the call: "k1" was stored as "K1" by SetFilter and is found
    // at the start, middle or end.
    return m_u8CallUpper.empty() ||
           ToUpperAZ(std::string(m_plan.GetRecord(change).m_u8Call)).find(m_u8CallUpper) !=
               std::string::npos;
}

// Reorders m_vecRows in place and tells the views nothing. Callers must wrap it in a model reset,
// as Refilter does, or in the layout signals, as sort does.
void CChangeTableModel::SortRows() {
    // The plan lists its changes in record order.
    if (m_nSortColumn < 0 || m_nSortColumn >= kColumnCount ||
        (m_nSortColumn == kRecord && m_eSortOrder == Qt::AscendingOrder)) {
        // Most often they are in that order already: the table shown first, a filter changed.
        if (!std::is_sorted(m_vecRows.begin(), m_vecRows.end()))
            std::sort(m_vecRows.begin(), m_vecRows.end());
        return;
    }
    // The fields by their labels' order.
    std::vector<int> vecFieldRank;
    if (m_nSortColumn == kField) {
        const auto& vecChanges = m_plan.GetChanges();
        // Called for its effect on the cache: every shown field must have its label before the
        // labels are compared. This also has to come before vecFields is sized, since the cache
        // may grow here.
        for (uint32_t nChange : m_vecRows)
            GetFieldText(vecChanges[nChange]);
        std::vector<size_t> vecFields(m_vecFieldTexts.size());
        for (size_t i = 0; i < vecFields.size(); ++i)
            vecFields[i] = i;
        std::sort(vecFields.begin(), vecFields.end(), [this](size_t nA, size_t nB) {
            return m_vecFieldTexts[nA].compare(m_vecFieldTexts[nB], Qt::CaseInsensitive) < 0;
        });
        // Turns the sorted list of fields into a rank for each field. With the labels "State",
        // "Grid", "Name" for fields 0, 1, 2, vecFields is {1, 2, 0} and vecFieldRank becomes {2,
        // 0, 1}. Fields not shown may have empty labels; they take ranks too, but no row uses
        // them.
        vecFieldRank.resize(vecFields.size());
        for (size_t i = 0; i < vecFields.size(); ++i)
            vecFieldRank[vecFields[i]] = static_cast<int>(i);
    }
    // One order for each column, in the order of EColumn, as the column number is the index. The
    // test at the top of the method keeps that number inside the array.
    static constexpr EChangeOrder kOrders[kColumnCount] = {
        EChangeOrder::kRecord, EChangeOrder::kCall,   EChangeOrder::kDate,
        EChangeOrder::kField,  EChangeOrder::kBefore, EChangeOrder::kAfter,
        EChangeOrder::kKind,   EChangeOrder::kSource, EChangeOrder::kDecision};
    // Equal values fall back to plan order, so the result does not depend on how the rows were
    // sorted before.
    SortChangeRows(m_plan, kOrders[m_nSortColumn], vecFieldRank,
                   m_eSortOrder == Qt::DescendingOrder, m_vecRows);
}

void CChangeTableModel::sort(int nColumn, Qt::SortOrder eOrder) {
    // Record order asked for and the rows in it (as when the table is first shown): nothing
    // moves, so the view is not told to lay itself out again.
    const bool bRecordOrder = nColumn < 0 || nColumn >= kColumnCount ||
                              (nColumn == kRecord && eOrder == Qt::AscendingOrder);
    if (bRecordOrder && std::is_sorted(m_vecRows.begin(), m_vecRows.end())) {
        // The column and order are still stored, because the next Refilter sorts by them.
        m_nSortColumn = nColumn;
        m_eSortOrder = eOrder;
        return;
    }
    // This signal must come before the persistent indexes are read, since a view may create some
    // in answer to it, and those have to be moved too.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList lstBefore = persistentIndexList();
    std::vector<uint32_t> vecChangesBefore;
    vecChangesBefore.reserve(static_cast<size_t>(lstBefore.size()));
    // Notes which change each persistent index stands for while m_vecRows still has the old order;
    // after SortRows the old row numbers mean nothing.
    for (const QModelIndex& index : lstBefore)
        vecChangesBefore.push_back(m_vecRows[static_cast<size_t>(index.row())]);
    m_nSortColumn = nColumn;
    m_eSortOrder = eOrder;
    SortRows();
    if (!lstBefore.isEmpty()) {
        // The inverse of m_vecRows: the row for each change, -1 for those filtered out. If an
        // index stood on change 4 and the rows become {9, 4, 7}, it moves to row 1. Persistent
        // indexes stand on shown rows and sorting drops none, so -1 is not looked up for them.
        std::vector<int> vecRowOfChange(m_plan.GetChanges().size(), -1);
        for (size_t i = 0; i < m_vecRows.size(); ++i)
            vecRowOfChange[m_vecRows[i]] = static_cast<int>(i);
        QModelIndexList lstAfter;
        lstAfter.reserve(lstBefore.size());
        for (qsizetype i = 0; i < lstBefore.size(); ++i)
            lstAfter.push_back(index(vecRowOfChange[vecChangesBefore[static_cast<size_t>(i)]],
                                     lstBefore[i].column()));
        changePersistentIndexList(lstBefore, lstAfter);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// A full reset, because rows come and go: views lose their selection and current row here, unlike
// in sort.
void CChangeTableModel::Refilter() {
    beginResetModel();
    m_vecRows.clear();
    const auto& vecChanges = m_plan.GetChanges();
    // Room for every change at once, not a list that doubles (and for a moment holds twice
    // what it needs) as rows are added; a much shorter list gives back what it does not use.
    m_vecRows.reserve(vecChanges.size());
    for (size_t i = 0; i < vecChanges.size(); ++i) {
        if (Passes(vecChanges[i]))
            m_vecRows.push_back(static_cast<uint32_t>(i));
    }
    // With room for 100,000 changes, 40,000 rows give the rest back, while 60,000 keep it.
    if (m_vecRows.size() < m_vecRows.capacity() / 2)
        m_vecRows.shrink_to_fit();
    // Without a sort column the loop above has already left the rows in plan order.
    if (m_nSortColumn >= 0)
        SortRows();
    endResetModel();
}

void CChangeTableModel::SetFilter(std::optional<EFieldGroup> group, bool bUndecidedOnly,
                                  const QString& strCall) {
    m_group = group;
    m_bUndecidedOnly = bUndecidedOnly;
    // Stored trimmed and in upper case once, so that Passes only has to convert the record's side.
    m_u8CallUpper = ToUpperAZ(strCall.trimmed().toStdString());
    Refilter();
}

void CChangeTableModel::Reload() {
    // The labels are kept by the plan's field index, and in the replaced changes an index may
    // stand for another field.
    m_vecFieldTexts.clear();
    Refilter();
    emit DecisionsChanged();
}

// Takes rows as shown, not indexes of the plan, and skips those out of range. Kept values are
// decided here too, unlike in DecideWhere.
void CChangeTableModel::DecideRows(const std::vector<int>& vecRows, EDecision eDecision) {
    if (m_bReadOnly || vecRows.empty())
        return;
    for (int nRow : vecRows) {
        if (nRow >= 0 && nRow < rowCount())
            m_plan.GetChanges()[m_vecRows[static_cast<size_t>(nRow)]].m_eDecision = eDecision;
    }
    // The rows stay shown until the filters are set again, so a decided row does not vanish
    // under the user's pointer in "to decide only".
    emit dataChanged(index(0, kDecision), index(rowCount() - 1, kDecision));
    emit DecisionsChanged();
}

// Goes through the whole plan, hidden changes included, and does not filter again, so the rows
// stay where they are.
void CChangeTableModel::DecideWhere(const std::function<bool(const SProposedChange&)>& fnMatches,
                                    EDecision eDecision) {
    if (m_bReadOnly)
        return;
    // A value a guard kept is decided only row by row.
    for (SProposedChange& change : m_plan.GetChanges()) {
        if (fnMatches(change) && !IsKeptKind(change.m_eKind))
            change.m_eDecision = eDecision;
    }
    // With every row filtered out there is no cell to name in dataChanged, yet decisions may have
    // changed, so DecisionsChanged is sent in either case.
    if (rowCount() > 0)
        emit dataChanged(index(0, kDecision), index(rowCount() - 1, kDecision));
    emit DecisionsChanged();
}

void CChangeTableModel::DecideGroup(EFieldGroup eGroup, EDecision eDecision) {
    DecideWhere(
        [this, eGroup](const SProposedChange& change) { return m_plan.GetGroup(change) == eGroup; },
        eDecision);
}

void CChangeTableModel::DecideCall(const QString& strCall, EDecision eDecision) {
    const std::string u8Call = ToUpperAZ(strCall.toStdString());
    // The lambda may hold u8Call by reference because DecideWhere is done with it before it
    // returns.
    DecideWhere(
        [this, &u8Call](const SProposedChange& change) {
            return ToUpperAZ(std::string(m_plan.GetRecord(change).m_u8Call)) == u8Call;
        },
        eDecision);
}

// Walks all changes on each call, so the cost grows with the plan and not with the rows shown.
int64_t CChangeTableModel::CountDecided(EDecision eDecision) const {
    int64_t n = 0;
    for (const SProposedChange& change : m_plan.GetChanges())
        n += change.m_eDecision == eDecision ? 1 : 0;
    return n;
}

QString CChangeTableModel::GetFooterText() const {
    const auto count = [](int64_t n) { return ToQString(CountToText(n)); };
    const int64_t nTotal = static_cast<int64_t>(m_plan.GetChanges().size());
    const int64_t nAccepted = CountDecided(EDecision::kAccept);
    if (m_bReadOnly) {
        int64_t nWritten = 0;
        for (size_t i = 0; i < m_plan.GetChanges().size(); ++i)
            nWritten += m_plan.IsWritten(i) ? 1 : 0;
        // With 35 of 40 changes written the second form is used, giving both numbers. The shown
        // count can be higher than the written one, as values kept by the guards are listed too.
        if (nWritten == nTotal)
            return QStringLiteral("%1 changes written; %2 shown")
                .arg(count(nWritten), count(rowCount()));
        return QStringLiteral("%1 of %2 proposed changes written; %3 shown")
            .arg(count(nWritten), count(nTotal), count(rowCount()));
    }
    return QStringLiteral("%1 changes: %2 accepted, %3 rejected, %4 to decide; %5 shown")
        .arg(count(nTotal), count(nAccepted), count(CountDecided(EDecision::kReject)),
             count(CountDecided(EDecision::kUndecided)), count(rowCount()));
}

}  // namespace corvane
