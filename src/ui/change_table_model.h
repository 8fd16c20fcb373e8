#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "review/change_plan.h"

namespace corvane {

class CDXCCTable;

// The proposed changes of a plan as a table: record, call, date, field (its form label, the
// ADIF name as the tooltip), in the log, from the site, how it came about and a decision check
// box (checked accept, unchecked reject, partly checked still to decide). The rows shown are
// those the filters let through, kept as a list of indexes in the order of the column sorted
// by, so 100,000 changes filter, sort and scroll without a widget per row. A kept value's
// reason, when the plan has one, is the tooltip of its site value and of how it came about.
// Read-only, the table shows the changes written and the values the guards kept, and nothing can be
// changed. A value a guard kept is decided row by row only: deciding a field group or a call leaves
// it as it is.
class CChangeTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum EColumn {
        kRecord,
        kCall,
        kDate,
        kField,
        kLogged,
        kSite,
        kHow,
        kSource,
        kDecision,
        kColumnCount
    };

    CChangeTableModel(CChangePlan& plan, const CDXCCTable& dxccTable, bool bReadOnly,
                      QObject* pParent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int nRole = Qt::DisplayRole) const override;
    QVariant headerData(int nSection, Qt::Orientation eOrientation,
                        int nRole = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int nRole) override;
    // Rows in the order of a column's values (numbers by value, text in any letter case), equal
    // values in plan order; a column outside the table restores plan order. Kept through
    // filtering; the selection and the current row follow their changes.
    void sort(int nColumn, Qt::SortOrder eOrder = Qt::AscendingOrder) override;

    // The filters: one field group or every one, only the changes still to decide, and calls
    // containing a text (any letter case; empty: every call).
    void SetFilter(std::optional<EFieldGroup> group, bool bUndecidedOnly, const QString& strCall);
    // After the plan's changes were replaced: the rows anew, with the filters and order kept.
    void Reload();

    // Decisions for the shown rows given, for every change of a field group, or for every
    // change of a call (exact, any letter case) — filtered out or not.
    void DecideRows(const std::vector<int>& vecRows, EDecision eDecision);
    void DecideGroup(EFieldGroup eGroup, EDecision eDecision);
    void DecideCall(const QString& strCall, EDecision eDecision);

    // The change a shown row stands for.
    const SProposedChange& GetChange(int nRow) const;
    QString GetCall(int nRow) const;

    // Counts over the whole plan: accepted, rejected, still to decide.
    int64_t CountDecided(EDecision eDecision) const;
    // A review: "N changes: A accepted, R rejected, U to decide; S shown". Read-only: "A changes
    // written; S shown", or "A of N proposed changes written; S shown" when some were not.
    QString GetFooterText() const;

signals:
    // After any decision changed.
    void DecisionsChanged();

private:
    bool Passes(const SProposedChange& change) const;
    void Refilter();
    void SortRows();
    QString ShowValue(const SProposedChange& change, std::string_view u8Value) const;
    const QString& GetFieldText(const SProposedChange& change) const;
    // The words of the CSV files for change nChange of the plan.
    QString GetHowText(size_t nChange) const;
    void DecideWhere(const std::function<bool(const SProposedChange&)>& fnMatches,
                     EDecision eDecision);

    CChangePlan& m_plan;
    const CDXCCTable& m_dxccTable;
    bool m_bReadOnly;
    std::vector<uint32_t> m_vecRows;  // indexes into the plan's changes, in the order shown
    std::optional<EFieldGroup> m_group;
    bool m_bUndecidedOnly = false;
    std::string m_u8CallUpper;
    int m_nSortColumn = -1;
    Qt::SortOrder m_eSortOrder = Qt::AscendingOrder;
    mutable std::vector<QString> m_vecFieldTexts;  // by the plan's field index, made on demand
};

}  // namespace corvane
