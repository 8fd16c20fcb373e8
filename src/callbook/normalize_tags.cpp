/*
 * Gives lookup answers one set of element names by copying values along a fixed table. The merge
 * reads the same table through GetRenameRows, so its simulation follows the rows applied here.
 */
#include "callbook/normalize_tags.h"

namespace corvane {

namespace {

// Row order matters: "country" is copied to "land" after "adr_country" may have filled it.
constexpr SRenameRow kRows[] = {
    {u"callsign", u"call"},      {u"adr_name", u"fname"},     {u"adr_street1", u"addr1"},
    {u"adr_street2", u"addr1a"}, {u"adr_street3", u"addr1b"}, {u"adr_city", u"addr2"},
    {u"us_state", u"state"},     {u"adr_zip", u"zip"},        {u"adr_country", u"country"},
    {u"latitude", u"lat"},       {u"longitude", u"lon"},      {u"us_county", u"county"},
    {u"country", u"land"},       {u"qsl_via", u"qslmgr"},     {u"web", u"url"},
    {u"qsldirect", u"mqsl"},     {u"cq", u"cqzone"},          {u"itu", u"ituzone"},
    {u"qsl", u"qslburo"},        {u"adif", u"dxcc"},
};

}  // namespace

// The span views a constant with static lifetime, so callers may keep it.
std::span<const SRenameRow> GetRenameRows() {
    return kRows;
}

// A second run changes nothing: "country" is the only target that is also a source, and it is
// filled before its own row is reached.
void NormalizeTagNames(CLookupData& lookupData) {
    std::u16string strType;
    std::u16string strValue;
    for (const SRenameRow& row : kRows) {
        if (lookupData.GetField(row.m_pszSource, strType, strValue) == 0)
            lookupData.SetField(row.m_pszTarget, strType, strValue);
    }
}

}  // namespace corvane
