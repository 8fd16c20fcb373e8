/*
 * Reads the JSON description of a dialog from the program's resources into a CFormTable. Load
 * finds the resource by form number and hands its bytes to Parse, which checks the structure and
 * fills the members in dialog units. Both return 0 on success, or -1 with a message in strError.
 * Optional keys fall back to defaults, while a wrong size, an unknown control kind or a bad
 * rectangle rejects the form.
 */
#include "ui/form_table.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace corvane {

namespace {

struct SKindName {
    const char* m_pszName;
    EControlKind m_eKind;
};

constexpr SKindName kKindNames[] = {
    {"static", EControlKind::kStatic}, {"edit", EControlKind::kEdit},
    {"button", EControlKind::kButton}, {"droplist", EControlKind::kDropList},
    {"combo", EControlKind::kCombo},   {"browse", EControlKind::kBrowse},
    {"icon", EControlKind::kIcon},     {"progress", EControlKind::kProgress},
    {"check", EControlKind::kCheck},
};

// A missing or non-array value converts to an empty array and so fails the size check.
bool ReadRect(const QJsonValue& value, QRect& rect) {
    const QJsonArray a = value.toArray();
    if (a.size() != 4)
        return false;
    // toInt() turns text into 0 without complaint, so the type is checked first: [0, 0, "50", 14]
    // is refused rather than read as a width of 0.
    for (const QJsonValue& v : a) {
        if (!v.isDouble())
            return false;
    }
    rect = QRect(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt());
    // An empty rectangle is accepted, a negative extent is not.
    return rect.width() >= 0 && rect.height() >= 0;
}

}  // namespace

// The members are written as parsing goes on, so after -1 the table may be half filled and should
// not be used.
int CFormTable::Parse(const QByteArray& json, QString& strError) {
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (!doc.isObject()) {
        strError = QStringLiteral("not a form table: ") + parseError.errorString();
        return -1;
    }
    const QJsonObject root = doc.object();
    m_nId = root.value("id").toInt();
    m_strCaption = root.value("caption").toString();
    const QJsonArray size = root.value("size").toArray();
    if (size.size() != 2) {
        strError = QStringLiteral("form %1: size must be [width, height]").arg(m_nId);
        return -1;
    }
    m_sizeDlu = QSize(size[0].toInt(), size[1].toInt());
    const QJsonArray font = root.value("font").toArray();
    m_strFontFace = font.size() > 0 ? font[0].toString() : QString();
    // The point size is 8 when it is left out or isn't a number; an empty face makes CFormDialog
    // keep the application font.
    m_nFontPoints = font.size() > 1 ? font[1].toInt(8) : 8;
    // Anything but "sizing", including no frame key at all, means a modal frame.
    m_eFrame = root.value("frame").toString() == QLatin1String("sizing") ? EFrame::kSizing
                                                                         : EFrame::kModal;
    // Lets the same object be parsed again without keeping the earlier form's controls.
    m_aControls.clear();
    for (const QJsonValue& value : root.value("controls").toArray()) {
        const QJsonObject obj = value.toObject();
        SFormControl control;
        // Without an id the control gets -1, which CFormDialog takes as unnumbered; 0 would count
        // as a real number.
        control.m_nId = obj.value("id").toInt(-1);
        const QString strKind = obj.value("kind").toString();
        bool bKnown = false;
        for (const SKindName& kind : kKindNames) {
            if (strKind == QLatin1String(kind.m_pszName)) {
                control.m_eKind = kind.m_eKind;
                bKnown = true;
            }
        }
        // One unknown kind fails the whole form, so a misspelt name shows up at once and not as a
        // control quietly left out.
        if (!bKnown) {
            strError =
                QStringLiteral("form %1: unknown control kind \"%2\"").arg(m_nId).arg(strKind);
            return -1;
        }
        if (!ReadRect(obj.value("rect"), control.m_rectDlu)) {
            strError = QStringLiteral("form %1: control %2 needs rect [x, y, width, height]")
                           .arg(m_nId)
                           .arg(control.m_nId);
            return -1;
        }
        control.m_strText = obj.value("text").toString();
        for (const QJsonValue& item : obj.value("items").toArray())
            control.m_astrItems.append(item.toString());
        control.m_nIcon = obj.value("icon").toInt();
        // -1 means no buddy, as 0 could be a control's number.
        control.m_nBuddy = obj.value("buddy").toInt(-1);
        control.m_bDefault = obj.value("default").toBool();
        control.m_bDisabled = obj.value("disabled").toBool();
        control.m_bReadOnly = obj.value("readonly").toBool();
        control.m_bMultiline = obj.value("multiline").toBool();
        control.m_bPassword = obj.value("password").toBool();
        control.m_bNoWrap = obj.value("nowrap").toBool();
        m_aControls.append(control);
    }
    return 0;
}

int CFormTable::Load(int nFormId, QString& strError) {
    // Form 143, for example, is read from ":/forms/dialog_143.json".
    QFile file(QStringLiteral(":/forms/dialog_%1.json").arg(nFormId));
    if (!file.open(QIODevice::ReadOnly)) {
        strError = QStringLiteral("form %1 is missing from the resources").arg(nFormId);
        return -1;
    }
    return Parse(file.readAll(), strError);
}

// Gives the first match, or null. The pointer leads into m_aControls, so it must not be kept
// across another Parse or Load.
const SFormControl* CFormTable::FindControl(int nId) const {
    for (const SFormControl& control : m_aControls) {
        if (control.m_nId == nId)
            return &control;
    }
    return nullptr;
}

}  // namespace corvane
