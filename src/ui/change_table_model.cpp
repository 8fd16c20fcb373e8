#include "ui/change_table_model.h"

#include <functional>

#include "adif/dxcc_table.h"
#include "adif/text.h"
#include "fill/compare_and_replace.h"
#include "ui/qt_text.h"

namespace corvane {

namespace {

std::string ToUpperAZ(std::string u8Text) {
    for (char& ch : u8Text) {
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    }
    return u8Text;
}

QString GetKindText(EChangeKind eKind) {
    switch (eKind) {
        case EChangeKind::kYes:
            return QStringLiteral("replaced (Yes)");
        case EChangeKind::kAnsweredReplace:
            return QStringLiteral("to decide (Ask)");
        default:
            return QString::fromLatin1(GetChangeKindName(eKind));
    }
}

}  // namespace

CChangeTableModel::CChangeTableModel(CChangePlan& plan, const CDXCCTable& dxccTable, bool bReadOnly,
                                     QObject* pParent)
    : QAbstractTableModel(pParent), m_plan(plan), m_dxccTable(dxccTable), m_bReadOnly(bReadOnly) {
    SetFilter(std::nullopt, false, QString());
}

int CChangeTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_vecRows.size());
}

int CChangeTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

const SProposedChange& CChangeTableModel::GetChange(int nRow) const {
    return m_plan.GetChanges()[m_vecRows[static_cast<size_t>(nRow)]];
}

QString CChangeTableModel::GetCall(int nRow) const {
    return QString::fromStdString(m_plan.GetRecord(GetChange(nRow)).m_u8Call);
}

QString CChangeTableModel::ShowValue(const SProposedChange& change,
                                     std::string_view u8Value) const {
    const std::u16string strValue = FromUtf8(u8Value);
    // DXCC numbers with their entity names, as the replacement question shows them.
    if (m_plan.GetGroup(change) == EFieldGroup::kDXCC && !strValue.empty())
        return ToQString(strValue + u" (" + m_dxccTable.GetEntityName(strValue) + u")");
    QString strText = ToQString(strValue);
    strText.replace(QStringLiteral("\r\n"), QStringLiteral(" / "));
    strText.replace(QLatin1Char('\r'), QStringLiteral(" / "));
    strText.replace(QLatin1Char('\n'), QStringLiteral(" / "));
    return strText;
}

QVariant CChangeTableModel::data(const QModelIndex& index, int nRole) const {
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    const SProposedChange& change = GetChange(index.row());
    const SPlanRecord& record = m_plan.GetRecord(change);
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
    if (nRole != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
        case kRecord:
            return QVariant::fromValue<qlonglong>(record.m_nRecord);
        case kCall:
            return QString::fromStdString(record.m_u8Call);
        case kDate:
            return QString::fromStdString(record.m_u8Date);
        case kField:
            return ToQString(GetFieldLabel(m_plan.GetField(change)));
        case kLogged:
            return change.m_bHadBefore ? ShowValue(change, m_plan.GetBefore(change))
                                       : QStringLiteral("(absent)");
        case kSite:
            return ShowValue(change, m_plan.GetAfter(change));
        case kKind:
            return GetKindText(change.m_eKind);
        case kDecision:
            if (m_bReadOnly)
                return m_plan.IsWritten(m_vecRows[static_cast<size_t>(index.row())])
                           ? QStringLiteral("written")
                           : QStringLiteral("not written");
            return change.m_eDecision == EDecision::kAccept   ? QStringLiteral("accept")
                   : change.m_eDecision == EDecision::kReject ? QStringLiteral("reject")
                                                              : QStringLiteral("undecided");
        default:
            break;
    }
    return QVariant();
}

QVariant CChangeTableModel::headerData(int nSection, Qt::Orientation eOrientation,
                                       int nRole) const {
    if (eOrientation != Qt::Horizontal || nRole != Qt::DisplayRole)
        return QVariant();
    static const char* const kHeaders[kColumnCount] = {
        "Record", "Call", "Date", "Field", "In the log", "From the site", "Kind", "Decision"};
    return nSection >= 0 && nSection < kColumnCount ? QString::fromLatin1(kHeaders[nSection])
                                                    : QVariant();
}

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
    const EDecision eDecision =
        change.m_eDecision == EDecision::kUndecided
            ? EDecision::kAccept
            : (value.value<Qt::CheckState>() == Qt::Unchecked ? EDecision::kReject
                                                              : EDecision::kAccept);
    DecideRows({index.row()}, eDecision);
    return true;
}

bool CChangeTableModel::Passes(const SProposedChange& change) const {
    // Read-only, the table shows what was written and the values the guards kept.
    if (m_bReadOnly && change.m_eDecision != EDecision::kAccept && !IsKeptKind(change.m_eKind))
        return false;
    if (m_group && m_plan.GetGroup(change) != *m_group)
        return false;
    if (m_bUndecidedOnly && change.m_eDecision != EDecision::kUndecided)
        return false;
    return m_u8CallUpper.empty() ||
           ToUpperAZ(m_plan.GetRecord(change).m_u8Call).find(m_u8CallUpper) != std::string::npos;
}

void CChangeTableModel::SetFilter(std::optional<EFieldGroup> group, bool bUndecidedOnly,
                                  const QString& strCall) {
    beginResetModel();
    m_group = group;
    m_bUndecidedOnly = bUndecidedOnly;
    m_u8CallUpper = ToUpperAZ(strCall.trimmed().toStdString());
    m_vecRows.clear();
    const std::vector<SProposedChange>& vecChanges = m_plan.GetChanges();
    for (size_t i = 0; i < vecChanges.size(); ++i) {
        if (Passes(vecChanges[i]))
            m_vecRows.push_back(static_cast<uint32_t>(i));
    }
    endResetModel();
}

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

void CChangeTableModel::DecideWhere(const std::function<bool(const SProposedChange&)>& fnMatches,
                                    EDecision eDecision) {
    if (m_bReadOnly)
        return;
    // A value a guard kept is decided only row by row.
    for (SProposedChange& change : m_plan.GetChanges()) {
        if (fnMatches(change) && !IsKeptKind(change.m_eKind))
            change.m_eDecision = eDecision;
    }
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
    DecideWhere(
        [this, &u8Call](const SProposedChange& change) {
            return ToUpperAZ(m_plan.GetRecord(change).m_u8Call) == u8Call;
        },
        eDecision);
}

int64_t CChangeTableModel::CountDecided(EDecision eDecision) const {
    int64_t n = 0;
    for (const SProposedChange& change : m_plan.GetChanges())
        n += change.m_eDecision == eDecision ? 1 : 0;
    return n;
}

QString CChangeTableModel::GetFooterText() const {
    const auto count = [](int64_t n) { return ToQString(CountToText(n)); };
    const int64_t nTotal = static_cast<int64_t>(m_plan.GetChanges().size());
    if (m_bReadOnly)
        return QStringLiteral("%1 changes written; %2 shown")
            .arg(count(CountDecided(EDecision::kAccept)), count(rowCount()));
    return QStringLiteral("%1 changes: %2 accepted, %3 rejected, %4 to decide; %5 shown")
        .arg(count(nTotal), count(CountDecided(EDecision::kAccept)),
             count(CountDecided(EDecision::kReject)), count(CountDecided(EDecision::kUndecided)),
             count(rowCount()));
}

}  // namespace corvane
