#pragma once

#include <QStyledItemDelegate>

namespace corvane {

// Draws cells as the standard delegate does; a cell's tooltip is its whole text when the cell
// shows it cut off, followed by the model's own tooltip for the cell when it gives one. A cell
// shown whole without a tooltip of its own shows none.
class CCellTipDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool helpEvent(QHelpEvent* pEvent, QAbstractItemView* pView, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Whether the cell's text is wider than the room the cell gives it.
    bool IsCutOff(const QStyleOptionViewItem& option, const QModelIndex& index) const;
};

}  // namespace corvane
