/*
 * Turns an ADIF field name into the text a window shows for it: a fixed label if the table has
 * one, otherwise the name itself in capitals.
 */
#include "ui/field_labels.h"

#include <array>
#include <utility>

#include "adif/text.h"

namespace corvane {

namespace {

// Every field filling sets.
constexpr std::array<std::pair<std::u16string_view, std::u16string_view>, 16> kLabels = {{
    {u"address", u"Address"},
    {u"cnty", u"County"},
    {u"country", u"Country"},
    {u"cqz", u"CQ Zone"},
    {u"dxcc", u"DXCC Entity"},
    {u"email", u"E-mail"},
    {u"gridsquare", u"Grid Square"},
    {u"iota", u"IOTA"},
    {u"ituz", u"ITU Zone"},
    {u"lat", u"Latitude"},
    {u"lon", u"Longitude"},
    {u"name", u"Name"},
    {u"qsl_via", u"QSL Via"},
    {u"qth", u"QTH"},
    {u"state", u"State"},
    {u"web", u"Web Page"},
}};

}  // namespace

std::u16string GetFieldFormLabel(std::u16string_view strField) {
    // The table goes first, so "gridsquare" becomes "Grid Square" and not "GRIDSQUARE".
    for (const auto& [strName, strLabel] : kLabels) {
        if (EqualsIgnoreCaseAZ(strName, strField))
            return std::u16string(strLabel);
    }
    std::u16string strUpper(strField);
    // Only a to z are shifted; digits, underscores and other letters stay, so "my_rig2" gives
    // "MY_RIG2" and an empty name stays empty.
    for (char16_t& ch : strUpper) {
        if (ch >= u'a' && ch <= u'z')
            ch = static_cast<char16_t>(ch - u'a' + u'A');
    }
    return strUpper;
}

}  // namespace corvane
