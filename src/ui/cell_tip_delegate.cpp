/*
 * Builds a cell's tooltip from its full text, when that measures wider than the room it has, and
 * the model's own tooltip text. The measurement fills a style option from the model first, so it
 * judges the displayed text; events other than tooltip requests go to the base delegate.
 */
#include "ui/cell_tip_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

namespace corvane {

bool CCellTipDelegate::IsCutOff(const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    if (item.text.isEmpty())
        return false;
    const QWidget* pWidget = item.widget;
    const QStyle* pStyle = pWidget != nullptr ? pWidget->style() : QApplication::style();
    const QRect rectText = pStyle->subElementRect(QStyle::SE_ItemViewItemText, &item, pWidget);
    // The style keeps a margin on each side of the text.
    const int nMargin = pStyle->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, pWidget) + 1;
    // With a frame margin of 2, nMargin is 3, so a text rectangle 100 pixels wide has room for 94
    // and a text of 95 counts as cut off.
    return item.fontMetrics.horizontalAdvance(item.text) > rectText.width() - 2 * nMargin;
}

bool CCellTipDelegate::helpEvent(QHelpEvent* pEvent, QAbstractItemView* pView,
                                 const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (pEvent == nullptr || pView == nullptr || pEvent->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(pEvent, pView, option, index);
    QStringList lstTip;
    if (IsCutOff(option, index))
        lstTip << index.data(Qt::DisplayRole).toString();
    const QString strOwn = index.data(Qt::ToolTipRole).toString();
    if (!strOwn.isEmpty())
        lstTip << strOwn;
    // A tip left from another cell is taken down, and returning true keeps the base class from
    // handling the event again.
    if (lstTip.isEmpty()) {
        QToolTip::hideText();
        pEvent->ignore();
        return true;
    }
    QToolTip::showText(pEvent->globalPos(), lstTip.join(QLatin1Char('\n')), pView->viewport(),
                       pView->visualRect(index));
    return true;
}

}  // namespace corvane
