#pragma once

#include <QDialog>
#include <QHash>
#include <QIcon>

#include "ui/form_table.h"

class QToolButton;

namespace corvane {

// The standard end codes of a dialog: OK (button 1) and Cancel (button 2, Esc, close box).
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

// A dialog built from its form table. Dialog units become pixels through the dialog font's
// metrics (average character width / 4 across, height / 8 down), so the form keeps its
// proportions at any font size or screen scale. Every numbered control is reachable by its
// number, which is also its object name ("1003"); the browse button of a path field is named
// "<number>.browse". Controls take the focus in the order of the table, read-only boxes
// only by a click; a static text with a buddy in the table gives it the focus by its mnemonic.
//
// A button's click reaches OnButtonClicked: button 1 ends the dialog with 1, button 2 (and
// Esc and the close box) with 2. DoModal runs OnInitDialog once, then the modal loop.
class CFormDialog : public QDialog {
    Q_OBJECT

public:
    explicit CFormDialog(int nFormId, QWidget* pParent = nullptr);
    ~CFormDialog() override;

    // OnInitDialog (once), then the modal loop; the end code.
    int DoModal();
    // Esc and the close box: end code 2, as button 2 would.
    void reject() override;

    QWidget* GetControl(int nId) const;
    template <class T>
    T* GetControl(int nId) const {
        return qobject_cast<T*>(GetControl(nId));
    }
    QToolButton* GetBrowseButton(int nId) const;
    // The control made for the form's entry at this place in the table, numbered or not.
    QWidget* GetControlAt(int nIndex) const { return m_vecControls.value(nIndex, nullptr); }

    // The text a control shows: a static text, an edit (either kind), a combo box's edit
    // field or selected item, a button's caption.
    QString GetControlText(int nId) const;
    void SetControlText(int nId, const QString& strText);
    // A one-line static text that ends in "..." where its text is wider than the control; the
    // whole text stays its text (GetControlText) and its tooltip.
    void SetElided(int nId);

    const CFormTable& GetForm() const { return m_form; }
    // Average character width and character height of the dialog font, in pixels.
    double GetBaseUnitX() const { return m_dBaseX; }
    double GetBaseUnitY() const { return m_dBaseY; }
    int ToPixelsX(int nDlu) const;
    int ToPixelsY(int nDlu) const;
    QRect ToPixels(const QRect& rectDlu) const;

    // Icon resource 128, in every size the resources hold.
    static QIcon GetAppIcon();

protected:
    // Runs once, before the dialog first shows.
    virtual void OnInitDialog() {}
    virtual void OnButtonClicked(int nId);

    void showEvent(QShowEvent* pEvent) override;
    // Where the dialog is taller than its screen's available height (less a title bar), the
    // controls above nScrollEndDlu move into a scroll area that takes the room the screen leaves,
    // and those from there down (the buttons) stay whole in view below it. The controls keep their
    // places, texts and Tab order; the one that takes the focus is scrolled into view.
    void FitScreenHeight(int nScrollEndDlu);
    // Shows each elided text again for its control's width.
    void UpdateElidedTexts();

private:
    void EnsureInitialized();
    void BuildControls();
    // Tab passes the controls in the order of the table, each browse button after its field.
    void ChainTabOrder();
    QWidget* CreateControl(const SFormControl& control, QWidget*& pBrowseButton);

    CFormTable m_form;
    double m_dBaseX = 6.0;
    double m_dBaseY = 13.0;
    bool m_bInitialized = false;
    QHash<int, QWidget*> m_mapControls;
    QVector<QWidget*> m_vecControls;
    QHash<int, QToolButton*> m_mapBrowseButtons;
    // The scroll area's view follows the focus (FitScreenHeight).
    QMetaObject::Connection m_connectScroll;
};

}  // namespace corvane
