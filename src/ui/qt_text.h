#pragma once

#include <QString>
#include <string>

namespace corvane {

// The logic keeps text as UTF-16 units; QString holds the same units.
inline QString ToQString(const std::u16string& strText) {
    return QString::fromStdU16String(strText);
}
inline std::u16string FromQString(const QString& strText) {
    return strText.toStdU16String();
}

}  // namespace corvane
