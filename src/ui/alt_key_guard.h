#pragma once

#include <QObject>

namespace corvane {

// Swallows every Alt+key that types a character and that no enabled control took as its
// mnemonic or shortcut. Shortcuts are matched before a key press is delivered, so a press that
// still arrives with Alt held was meant as a mnemonic that is disabled or unused: left alone,
// an edit would type its letter and a list would jump to it. An open menu and the menu bar
// keep their keys (Alt+letter picks their items). AltGr combinations (Ctrl+Alt) still type.
//
// One guard serves the whole application; Install puts it in place once, and every window
// installs it, so each window and dialog has it however the program starts.
class CAltKeyGuard : public QObject {
    Q_OBJECT

public:
    // Installs the application's guard if it is not yet there (needs a QApplication).
    static void Install();

    // Whether a key press with these values is swallowed.
    static bool IsSwallowed(Qt::KeyboardModifiers modifiers, const QString& strText);

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    using QObject::QObject;
};

}  // namespace corvane
