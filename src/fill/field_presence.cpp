/*
 * Decides whether a logged field leaves room for an answer, so that callers can tell this without
 * running the filling itself.
 */
#include "fill/field_presence.h"

#include "adif/text.h"

namespace corvane {

namespace {

// The fields CompareAndReplace fills when empty, as FillRecord and FillPersonFields apply it.
constexpr std::u16string_view kComparedFields[] = {u"name",  u"gridsquare", u"lat", u"lon", u"dxcc",
                                                   u"state", u"cnty",       u"cqz", u"qth"};

bool IsComparedField(std::u16string_view strField) {
    for (std::u16string_view compared : kComparedFields) {
        if (compared == strField)
            return true;
    }
    return false;
}

}  // namespace

bool IsZeroLocation(std::u16string_view strLogged) {
    // The size is tested first because substr(1) throws on an empty view. "N000 00.000" and "S000
    // 00.000" both match; "N000 00.001" does not.
    return strLogged.size() > 1 && strLogged.substr(1) == u"000 00.000";
}

bool IsFieldMissing(const CADIFRecord& record, std::u16string_view strField) {
    const CADIFField* pField = record.FindField(strField);
    if (pField == nullptr)
        return true;
    // Other fields are filled only through an absence test, so one that is present but empty
    // counts as held.
    if (!IsComparedField(strField))
        return false;
    const std::u16string_view value = TrimView(pField->m_strValue);
    if (value.empty())
        return true;
    return (strField == u"lat" || strField == u"lon") && IsZeroLocation(value);
}

}  // namespace corvane
