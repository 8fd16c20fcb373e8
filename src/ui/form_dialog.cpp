/*
 * Turns a numbered form table into a working dialog. The constructor loads the table, settles the
 * font and the pixel size of a dialog unit, then makes the controls, which are kept by their place
 * in the table and, if numbered, also by number for the text and lookup methods. Initialisation
 * waits for DoModal or the first show and runs once. Button clicks, Esc and the close box lead
 * through OnButtonClicked and reject to an end code. FitScreenHeight can later move part of the
 * controls into a scroll area that follows the focus.
 */
#include "ui/form_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTextDocument>
#include <QToolButton>
#include <cmath>

#include "ui/alt_key_guard.h"

namespace corvane {

namespace {

// A static text taller than this many dialog units wraps its words.
constexpr int kSingleLineLimitDlu = 16;

// Read-only edits show the window colour behind their text, as the platform's dialogs do.
void MarkReadOnly(QWidget* pWidget) {
    QPalette palette = pWidget->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    pWidget->setPalette(palette);
}

// A framed control never lower than it needs, or its frame is cut where the font is larger
// than the form assumed: it keeps its place and grows downwards.
void GrowToMinimumHeight(QWidget* pWidget) {
    const int nNeeded = pWidget->minimumSizeHint().height();
    if (pWidget->height() < nNeeded)
        pWidget->resize(pWidget->width(), nNeeded);
}

}  // namespace

// Each step needs the one before: the table names the font, the font gives the base units, and the
// units size the window and its controls. A table that cannot be loaded ends the program through
// qFatal.
CFormDialog::CFormDialog(int nFormId, QWidget* pParent) : QDialog(pParent) {
    CAltKeyGuard::Install();
    QString strError;
    if (m_form.Load(nFormId, strError) != 0)
        qFatal("%s", qPrintable(strError));
    setObjectName(QString::number(nFormId));

    // A form that names no font, or one that is not installed, gets the application's font and
    // size; the form's point size counts only with its own face.
    QFont font = QApplication::font();
    if (!m_form.m_strFontFace.isEmpty() && QFontDatabase::hasFamily(m_form.m_strFontFace))
        font = QFont(m_form.m_strFontFace, m_form.m_nFontPoints);
    setFont(font);
    // Kept fractional, so the form's proportions do not drift with the font size.
    const QFontMetricsF metrics(font);
    // The average over 52 letters: an alphabet 364 pixels wide gives a base of 7.0. The floor of
    // 1.0 keeps sizes from collapsing to nothing.
    const double dAlphabetWidth = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    m_dBaseX = std::max(1.0, dAlphabetWidth / 52.0);
    m_dBaseY = std::max(1.0, std::ceil(metrics.height()));

    setWindowTitle(m_form.m_strCaption);
    if (m_form.m_eFrame == CFormTable::EFrame::kSizing) {
        // A caption with the system menu and the close box, but no minimise or maximise box.
        setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
        resize(ToPixelsX(m_form.m_sizeDlu.width()), ToPixelsY(m_form.m_sizeDlu.height()));
    } else {
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
        setFixedSize(ToPixelsX(m_form.m_sizeDlu.width()), ToPixelsY(m_form.m_sizeDlu.height()));
    }
    setWindowIcon(GetAppIcon());
    BuildControls();
}

// The controls are deleted after this, moving the focus as they go: no scroll area follows it.
CFormDialog::~CFormDialog() {
    disconnect(m_connectScroll);
}

// Initialising before exec lets OnInitDialog finish before the window appears; the showEvent that
// follows finds the flag set and skips it.
int CFormDialog::DoModal() {
    EnsureInitialized();
    return exec();
}

// Four units make one average character: with a base of 7.0, 50 units are 87.5 pixels, rounded to
// 88.
int CFormDialog::ToPixelsX(int nDlu) const {
    return static_cast<int>(std::lround(nDlu * m_dBaseX / 4.0));
}

int CFormDialog::ToPixelsY(int nDlu) const {
    return static_cast<int>(std::lround(nDlu * m_dBaseY / 8.0));
}

// With a horizontal base of 7.0, a control at unit 2 and 5 units wide runs from 3.5, rounded to 4,
// to 12.25, rounded to 12: 8 pixels. Its width rounded alone would be 9 and reach one pixel into a
// neighbour that starts at unit 7.
QRect CFormDialog::ToPixels(const QRect& rectDlu) const {
    const int nLeft = ToPixelsX(rectDlu.x());
    const int nTop = ToPixelsY(rectDlu.y());
    // The far edges are mapped too, so neighbouring controls keep their common edges.
    const int nRight = ToPixelsX(rectDlu.x() + rectDlu.width());
    const int nBottom = ToPixelsY(rectDlu.y() + rectDlu.height());
    return QRect(nLeft, nTop, nRight - nLeft, nBottom - nTop);
}

QIcon CFormDialog::GetAppIcon() {
    QIcon icon;
    for (int nSize : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/corvane-%1.png").arg(nSize), QSize(nSize, nSize));
    return icon;
}

QWidget* CFormDialog::GetControl(int nId) const {
    return m_mapControls.value(nId, nullptr);
}

QToolButton* CFormDialog::GetBrowseButton(int nId) const {
    return m_mapBrowseButtons.value(nId, nullptr);
}

namespace {

// The whole text of an elided static text.
const char* const kFullText = "corvaneFullText";

// Starts from the whole text kept in the property, not from what is shown, so a label that has
// become wider gets its hidden words back.
void ShowElided(QLabel* pLabel) {
    const QString strText = pLabel->property(kFullText).toString();
    const QString strShown =
        pLabel->fontMetrics().elidedText(strText, Qt::ElideRight, pLabel->width());
    pLabel->setText(strShown);
    pLabel->setToolTip(strShown == strText ? QString() : strText);
}

}  // namespace

// Takes the label's present text as the whole one, so it must run before any shortening. From then
// on the property marks the label as elided, and SetControlText keeps it up to date.
void CFormDialog::SetElided(int nId) {
    auto* pLabel = GetControl<QLabel>(nId);
    if (pLabel == nullptr)
        return;
    pLabel->setWordWrap(false);
    pLabel->setProperty(kFullText, pLabel->text());
    ShowElided(pLabel);
}

void CFormDialog::UpdateElidedTexts() {
    for (QWidget* pControl : m_mapControls) {
        auto* pLabel = qobject_cast<QLabel*>(pControl);
        if (pLabel != nullptr && pLabel->property(kFullText).isValid())
            ShowElided(pLabel);
    }
}

// The casts try one control class after another. An unknown number, a progress bar or a spin box
// matches none of them and gives an empty string.
QString CFormDialog::GetControlText(int nId) const {
    QWidget* pControl = GetControl(nId);
    if (auto* pLabel = qobject_cast<QLabel*>(pControl))
        return pLabel->property(kFullText).isValid() ? pLabel->property(kFullText).toString()
                                                     : pLabel->text();
    if (auto* pEdit = qobject_cast<QLineEdit*>(pControl))
        return pEdit->text();
    if (auto* pText = qobject_cast<QPlainTextEdit*>(pControl))
        return pText->toPlainText();
    if (auto* pCombo = qobject_cast<QComboBox*>(pControl))
        return pCombo->isEditable()
                   ? pCombo->currentText()
                   : (pCombo->currentIndex() < 0 ? QString() : pCombo->currentText());
    if (auto* pButton = qobject_cast<QAbstractButton*>(pControl))
        return pButton->text();
    return QString();
}

void CFormDialog::SetControlText(int nId, const QString& strText) {
    QWidget* pControl = GetControl(nId);
    if (auto* pLabel = qobject_cast<QLabel*>(pControl)) {
        if (pLabel->property(kFullText).isValid()) {
            pLabel->setProperty(kFullText, strText);
            ShowElided(pLabel);
        } else {
            pLabel->setText(strText);
        }
    } else if (auto* pEdit = qobject_cast<QLineEdit*>(pControl)) {
        pEdit->setText(strText);
        // setText leaves the cursor at the end, which would show a long text's tail instead of its
        // beginning.
        pEdit->setCursorPosition(0);
    } else if (auto* pText = qobject_cast<QPlainTextEdit*>(pControl)) {
        // CR LF and a lone CR both end a line in an edit control.
        QString strLines = strText;
        // The pair goes first: replacing lone CRs first would turn "a\r\nb" into two line breaks
        // instead of one.
        strLines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        strLines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        pText->setPlainText(strLines);
    } else if (auto* pCombo = qobject_cast<QComboBox*>(pControl)) {
        if (pCombo->isEditable())
            pCombo->setEditText(strText);
    } else if (auto* pButton = qobject_cast<QAbstractButton*>(pControl)) {
        pButton->setText(strText);
    }
}

// Numbers other than 1 and 2 do nothing here and are left to overrides. Button 2 goes through the
// virtual reject, so a class that overrides reject handles the button, Esc and the close box in
// one place.
void CFormDialog::OnButtonClicked(int nId) {
    if (nId == kIdOk) {
        done(kIdOk);
    } else if (nId == kIdCancel) {
        reject();
    }
}

void CFormDialog::showEvent(QShowEvent* pEvent) {
    EnsureInitialized();
    QDialog::showEvent(pEvent);
}

// QDialog's own reject would end with 0, which is not one of the form's end codes.
void CFormDialog::reject() {
    done(kIdCancel);
}

// The constructor cannot do this, because a virtual call there would not reach the derived
// OnInitDialog. The flag is set before the call, so an OnInitDialog that itself leads to a show
// does not start a second round.
void CFormDialog::EnsureInitialized() {
    if (m_bInitialized)
        return;
    m_bInitialized = true;
    OnInitDialog();
}

// Appends one widget for each table entry, numbered or not, so both lists share their indexes;
// ChainTabOrder, the buddy loop and GetControlAt rely on that.
void CFormDialog::BuildControls() {
    for (const SFormControl& control : m_form.m_aControls) {
        QWidget* pBrowseButton = nullptr;
        QWidget* pWidget = CreateControl(control, pBrowseButton);
        m_vecControls.append(pWidget);
        if (control.m_nId >= 0) {
            pWidget->setObjectName(QString::number(control.m_nId));
            m_mapControls.insert(control.m_nId, pWidget);
        }
        if (control.m_bDisabled)
            pWidget->setEnabled(false);
        // A read-only box is read, not typed in: Tab passes it by, a click still selects in it.
        if (control.m_eKind == EControlKind::kEdit && control.m_bReadOnly)
            pWidget->setFocusPolicy(Qt::ClickFocus);
    }
    ChainTabOrder();
    // Buddies may come later in the table than their labels.
    for (int i = 0; i < m_form.m_aControls.size(); ++i) {
        const int nBuddy = m_form.m_aControls[i].m_nBuddy;
        auto* pLabel = qobject_cast<QLabel*>(m_vecControls[i]);
        if (pLabel != nullptr && nBuddy >= 0 && GetControl(nBuddy) != nullptr)
            pLabel->setBuddy(GetControl(nBuddy));
    }
}

// Links each Tab stop to the one before it and passes over widgets that Tab cannot reach. For an
// edit, a read-only box and a button, the edit is linked straight to the button.
void CFormDialog::ChainTabOrder() {
    QWidget* pPrevious = nullptr;
    for (int i = 0; i < m_vecControls.size(); ++i) {
        const int nId = m_form.m_aControls[i].m_nId;
        QWidget* pBrowseButton = nId >= 0 ? GetBrowseButton(nId) : nullptr;
        for (QWidget* pStop : {m_vecControls[i], static_cast<QWidget*>(pBrowseButton)}) {
            if (pStop == nullptr || !(pStop->focusPolicy() & Qt::TabFocus))
                continue;
            if (pPrevious != nullptr)
                QWidget::setTabOrder(pPrevious, pStop);
            pPrevious = pStop;
        }
    }
}

// For a dialog 900 pixels high, 738 available and the split at 800, the cut is 162: the scroll
// area gets 638, the controls below move up by 162 and the dialog ends 738 high. Nothing changes
// if it already fits or the cut would use up the whole scrolled part.
void CFormDialog::FitScreenHeight(int nScrollEndDlu) {
    const QScreen* pScreen = screen();
    if (pScreen == nullptr)
        return;
    const int nAvailable = pScreen->availableGeometry().height() -
                           style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    const int nCut = height() - nAvailable;
    const int nSplit = ToPixelsY(nScrollEndDlu);
    if (nCut <= 0 || nCut >= nSplit)
        return;

    auto* pArea = new QScrollArea(this);
    pArea->setFrameShape(QFrame::NoFrame);
    pArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar is always shown because the dialog is widened by exactly its width further down.
    pArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pArea->setFocusPolicy(Qt::NoFocus);
    auto* pContent = new QWidget;
    // A control grown past the line still scrolls whole into view.
    int nContentHeight = nSplit;
    QVector<QWidget*> vecMoved = m_vecControls;
    for (QToolButton* pButton : m_mapBrowseButtons)
        vecMoved.append(pButton);
    for (QWidget* pControl : vecMoved) {
        if (pControl->geometry().top() >= nSplit) {
            pControl->move(pControl->x(), pControl->y() - nCut);
            continue;
        }
        // setParent hides a widget, so its own state is read first and put back. isVisible would
        // not do: it is false for every control while the dialog is not shown.
        const bool bHidden = pControl->isHidden();
        pControl->setParent(pContent);
        pControl->setVisible(!bHidden);
        nContentHeight = std::max(nContentHeight, pControl->geometry().bottom() + 1);
    }
    pContent->resize(width(), nContentHeight);
    pArea->setWidget(pContent);
    const int nBarWidth = pArea->verticalScrollBar()->sizeHint().width();
    pArea->setGeometry(0, 0, width() + nBarWidth, nSplit - nCut);
    setFixedSize(width() + nBarWidth, height() - nCut);
    // Moved into another parent, the controls are chained again in the table's order.
    ChainTabOrder();
    // The whole control with a margin, not only its text cursor as ensureWidgetVisible would.
    const int nMargin = ToPixelsY(4);
    m_connectScroll = connect(
        qApp, &QApplication::focusChanged, pArea, [pArea, nMargin](QWidget*, QWidget* pNow) {
            // The signal covers the whole application: pNow is null when no widget has the focus,
            // and may belong to another window.
            if (pNow == nullptr || !pArea->widget()->isAncestorOf(pNow))
                return;
            const QRect rect(pNow->mapTo(pArea->widget(), QPoint(0, 0)), pNow->size());
            // ensureVisible takes a point and the distance to keep around it, so half the size
            // plus the margin covers the control: 40 high with a margin of 8 gives 28 each way
            // from the centre.
            pArea->ensureVisible(rect.center().x(), rect.center().y(), rect.width() / 2 + nMargin,
                                 rect.height() / 2 + nMargin);
        });
}

// Static texts, combo boxes, path fields and icons place themselves and return early; the other
// kinds share the placing at the end. pBrowseButton is set only for a path field, whose edit is
// the returned widget.
QWidget* CFormDialog::CreateControl(const SFormControl& control, QWidget*& pBrowseButton) {
    const QRect rect = ToPixels(control.m_rectDlu);
    QWidget* pWidget = nullptr;
    switch (control.m_eKind) {
        case EControlKind::kStatic: {
            auto* pLabel = new QLabel(control.m_strText, this);
            pLabel->setTextFormat(Qt::PlainText);
            pLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            QRect rectLabel = rect;
            // The limit itself counts: a text exactly 16 units high wraps.
            if (control.m_rectDlu.height() >= kSingleLineLimitDlu) {
                // Nor does a wrapping one cut its last line: it takes the height it needs.
                pLabel->setWordWrap(true);
                rectLabel.setHeight(std::max(rect.height(), pLabel->heightForWidth(rect.width())));
            } else {
                // A label never cuts its text: where the font is wider than the form assumed,
                // it takes the room it needs to its right.
                rectLabel.setWidth(std::max(rect.width(), pLabel->sizeHint().width()));
            }
            pLabel->setGeometry(rectLabel);
            return pLabel;
        }
        case EControlKind::kEdit:
            if (control.m_bMultiline) {
                auto* pText = new QPlainTextEdit(this);
                pText->setReadOnly(control.m_bReadOnly);
                pText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                pText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                pText->setLineWrapMode(control.m_bNoWrap ? QPlainTextEdit::NoWrap
                                                         : QPlainTextEdit::WidgetWidth);
                pText->document()->setDocumentMargin(2);
                // Otherwise Tab would type a tab character into an editable box and the Tab order
                // would stop there.
                pText->setTabChangesFocus(true);
                if (control.m_bReadOnly) {
                    MarkReadOnly(pText);
                    // Its area already has the window's colour; filled again, it covers the
                    // frame where a fractional screen scale rounds the two apart.
                    pText->viewport()->setAutoFillBackground(false);
                }
                pWidget = pText;
            } else {
                auto* pEdit = new QLineEdit(this);
                pEdit->setReadOnly(control.m_bReadOnly);
                if (control.m_bPassword)
                    pEdit->setEchoMode(QLineEdit::Password);
                if (control.m_bReadOnly)
                    MarkReadOnly(pEdit);
                pWidget = pEdit;
            }
            break;
        case EControlKind::kButton: {
            auto* pButton = new QPushButton(control.m_strText, this);
            // With autoDefault, Enter presses the button that has the focus; the form's default
            // button gets Enter when the focus is on a control such as an edit.
            pButton->setAutoDefault(true);
            pButton->setDefault(control.m_bDefault);
            const int nId = control.m_nId;
            connect(pButton, &QPushButton::clicked, this, [this, nId] { OnButtonClicked(nId); });
            pWidget = pButton;
            break;
        }
        case EControlKind::kDropList:
        case EControlKind::kCombo: {
            auto* pCombo = new QComboBox(this);
            pCombo->addItems(control.m_astrItems);
            if (control.m_eKind == EControlKind::kCombo) {
                pCombo->setEditable(true);
                pCombo->setInsertPolicy(QComboBox::NoInsert);
            }
            // The form gives the height of the opened list; the closed box takes its own.
            QRect rectCombo = rect;
            rectCombo.setHeight(std::min(rect.height(), pCombo->sizeHint().height()));
            pCombo->setGeometry(rectCombo);
            GrowToMinimumHeight(pCombo);
            return pCombo;
        }
        case EControlKind::kBrowse: {
            auto* pEdit = new QLineEdit(this);
            auto* pButton = new QToolButton(this);
            pButton->setText(QStringLiteral("..."));
            pButton->setToolTip(tr("Browse"));
            pButton->setObjectName(QString::number(control.m_nId) + QStringLiteral(".browse"));
            pButton->setFocusPolicy(Qt::TabFocus);
            // At least 24 pixels wide, but no more than a third of the field: a field of 300 by 21
            // gets a 24 pixel button, one 60 wide gets 20.
            const int nButtonWidth = std::min(rect.width() / 3, std::max(rect.height(), 24));
            pEdit->setGeometry(rect.x(), rect.y(), rect.width() - nButtonWidth, rect.height());
            pButton->setGeometry(rect.right() + 1 - nButtonWidth, rect.y(), nButtonWidth,
                                 rect.height());
            // Filed under its field's number. Its click is not connected here and does not reach
            // OnButtonClicked; GetBrowseButton gives access to connect it.
            m_mapBrowseButtons.insert(control.m_nId, pButton);
            pBrowseButton = pButton;
            GrowToMinimumHeight(pEdit);
            return pEdit;
        }
        case EControlKind::kIcon: {
            auto* pLabel = new QLabel(this);
            const int nSide = std::min(rect.width(), rect.height());
            pLabel->setPixmap(GetAppIcon().pixmap(nSide, nSide));
            pLabel->setGeometry(rect.x(), rect.y(), nSide, nSide);
            return pLabel;
        }
        case EControlKind::kProgress: {
            auto* pProgress = new QProgressBar(this);
            // An empty bar at rest; a range of 0 to 0 would show Qt's moving busy indicator.
            pProgress->setRange(0, 1);
            pProgress->setValue(0);
            pWidget = pProgress;
            break;
        }
        case EControlKind::kCheck:
            pWidget = new QCheckBox(control.m_strText, this);
            break;
        case EControlKind::kSpin: {
            auto* pSpin = new QSpinBox(this);
            pSpin->setRange(control.m_nMinimum, control.m_nMaximum);
            pWidget = pSpin;
            break;
        }
    }
    pWidget->setGeometry(rect);
    // Progress bars and multi-line edits keep exactly the height the form gives them.
    if (control.m_eKind != EControlKind::kProgress &&
        !(control.m_eKind == EControlKind::kEdit && control.m_bMultiline))
        GrowToMinimumHeight(pWidget);
    return pWidget;
}

}  // namespace corvane
