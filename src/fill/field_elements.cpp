/*
 * Maps each record field that filling sets to the lookup elements its value is made from. One
 * constant table serves both functions: GetFieldElements searches it by field name, and
 * GetFilledFields lists its names in table order. The results are views of static data, so they
 * stay valid after the call.
 */
#include "fill/field_elements.h"

#include <array>

namespace corvane {

namespace {

struct SFieldElements {
    std::u16string_view m_strField;
    std::span<const std::u16string_view> m_elements;
};

// As FillRecord composes them.
// The nicknames last: under the default format they make no name.
constexpr std::array<std::u16string_view, 4> kName = {u"fname", u"name", u"nickname", u"nick"};
constexpr std::array<std::u16string_view, 9> kAddress = {
    u"fname", u"name", u"addr1", u"addr1a", u"addr1b", u"addr2", u"state", u"zip", u"country"};
constexpr std::array<std::u16string_view, 5> kQslVia = {u"qslmgr", u"lotw", u"eqsl", u"mqsl",
                                                        u"qslburo"};
constexpr std::array<std::u16string_view, 1> kGrid = {u"grid"};
constexpr std::array<std::u16string_view, 1> kLat = {u"lat"};
constexpr std::array<std::u16string_view, 1> kLon = {u"lon"};
constexpr std::array<std::u16string_view, 1> kDXCC = {u"dxcc"};
constexpr std::array<std::u16string_view, 1> kState = {u"state"};
// The state belongs here because a United States county is written as "state,county": state "MA"
// and county "Essex" give "MA,Essex".
constexpr std::array<std::u16string_view, 2> kCounty = {u"county", u"state"};
constexpr std::array<std::u16string_view, 1> kCQ = {u"cqzone"};
constexpr std::array<std::u16string_view, 1> kITU = {u"ituzone"};
constexpr std::array<std::u16string_view, 2> kCountry = {u"country", u"land"};
constexpr std::array<std::u16string_view, 1> kEmail = {u"email"};
constexpr std::array<std::u16string_view, 1> kWeb = {u"url"};
constexpr std::array<std::u16string_view, 1> kIOTA = {u"iota"};
// The site's own qth wins; without it, addr2 and state are joined, as in "Salem, MA".
constexpr std::array<std::u16string_view, 3> kQTH = {u"qth", u"addr2", u"state"};

// Both locator fields share kGrid, since "gridsquare_ext" holds the tail of the same grid element.
// A new filled field needs a row here to be found or listed.
const std::array<SFieldElements, 17> kFields = {{
    {u"name", kName},
    {u"address", kAddress},
    {u"qsl_via", kQslVia},
    {u"gridsquare", kGrid},
    {u"gridsquare_ext", kGrid},
    {u"lat", kLat},
    {u"lon", kLon},
    {u"dxcc", kDXCC},
    {u"state", kState},
    {u"cnty", kCounty},
    {u"cqz", kCQ},
    {u"ituz", kITU},
    {u"country", kCountry},
    {u"email", kEmail},
    {u"web", kWeb},
    {u"iota", kIOTA},
    {u"qth", kQTH},
}};

}  // namespace

std::span<const std::u16string_view> GetFieldElements(std::u16string_view strField) {
    for (const SFieldElements& entry : kFields) {
        // The match is exact, so strField must be in lower case: "QTH" finds nothing and gets the
        // empty span.
        if (entry.m_strField == strField)
            return entry.m_elements;
    }
    return {};
}

std::vector<std::u16string_view> GetFilledFields() {
    std::vector<std::u16string_view> vecFields;
    for (const SFieldElements& entry : kFields)
        vecFields.push_back(entry.m_strField);
    return vecFields;
}

}  // namespace corvane
