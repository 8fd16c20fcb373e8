/*
 * Drops Alt key presses that would otherwise type a character into a widget. Install puts one
 * filter object on the application, whose eventFilter passes on everything but widget key presses
 * and leaves those to IsSwallowed.
 */
#include "ui/alt_key_guard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

namespace corvane {

void CAltKeyGuard::Install() {
    QCoreApplication* pApp = QCoreApplication::instance();
    // The guard is a child of the application, so this search finds an earlier one.
    if (pApp == nullptr || pApp->findChild<CAltKeyGuard*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    pApp->installEventFilter(new CAltKeyGuard(pApp));
}

bool CAltKeyGuard::IsSwallowed(Qt::KeyboardModifiers modifiers, const QString& strText) {
    if (!(modifiers & Qt::AltModifier) || (modifiers & (Qt::ControlModifier | Qt::MetaModifier)))
        return false;
    // Alt+F4 carries no printable text and passes; Alt+X carries "x" and is swallowed.
    return !strText.isEmpty() && strText.at(0).isPrint();
}

bool CAltKeyGuard::eventFilter(QObject* pWatched, QEvent* pEvent) {
    if (pEvent->type() != QEvent::KeyPress || !pWatched->isWidgetType())
        return false;
    if (qobject_cast<QMenu*>(pWatched) != nullptr || qobject_cast<QMenuBar*>(pWatched) != nullptr)
        return false;
    const auto* pKey = static_cast<const QKeyEvent*>(pEvent);
    return IsSwallowed(pKey->modifiers(), pKey->text());
}

}  // namespace corvane
