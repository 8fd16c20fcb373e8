// The callbook answer parser over arbitrary text: ParseResponse, then NormalizeTagNames.
// The entries are checked against a literal reading of the tag-pairing rules (each tag paired
// with the tag that follows it; "<x>text<?x>" makes the entry x), the normalisation against
// its table, applied once and again.
#include <cstdint>
#include <map>
#include <string>

#include "adif/text.h"
#include "callbook/callbook_session.h"
#include "callbook/normalize_tags.h"
#include "fuzz/fuzz_support.h"

namespace corvane::fuzz {
namespace {

using CEntries = std::map<std::u16string, std::u16string>;

class CSilentUi : public ISessionUi {
public:
    void SetMessageLine(const std::u16string&) override {}
    bool AskCredentials() override { return false; }
    bool AskFallbackCredentials(const std::u16string&) override { return false; }
};

// The tag scanner as the rules give it: the first "<" and the first ">" at or after the
// position; the text between them, trimmed, is the tag.
bool RefNextTag(const std::u16string& text, size_t& nPos, std::u16string& tag, size_t& nOpen,
                size_t& nClose) {
    nOpen = nPos <= text.size() ? text.find(u'<', nPos) : std::u16string::npos;
    nClose = nPos <= text.size() ? text.find(u'>', nPos) : std::u16string::npos;
    if (nOpen == std::u16string::npos || nClose == std::u16string::npos || nClose < nOpen) {
        nPos = text.size();
        tag.clear();
        return false;
    }
    tag = Trim(std::u16string_view(text).substr(nOpen + 1, nClose - nOpen - 1));
    nPos = nClose + 1;
    return true;
}

CEntries RefParse(const std::u16string& text) {
    CEntries entries;
    if (text.empty())
        return entries;
    size_t nPos = 0;
    do {
        std::u16string tag;
        size_t nOpen = 0, nClose = 0;
        RefNextTag(text, nPos, tag, nOpen, nClose);
        while (!tag.empty()) {
            std::u16string next;
            size_t nNextOpen = 0, nNextClose = 0;
            RefNextTag(text, nPos, next, nNextOpen, nNextClose);
            if (!next.empty() && next.substr(1) == tag && tag != u"eor") {
                entries[tag] = Trim(DecodeXmlText(
                    std::u16string_view(text).substr(nClose + 1, nNextOpen - nClose - 1)));
            }
            tag = next;
            nOpen = nNextOpen;
            nClose = nNextClose;
        }
    } while (nPos < text.size());
    return entries;
}

CEntries EntriesOf(const CLookupData& data) {
    CEntries entries;
    data.Walk([&entries](const CADIFField& field) {
        FUZZ_CHECK(field.m_strType.empty(), "an entry with a type");
        FUZZ_CHECK(entries.count(field.m_strName) == 0, "a name stored twice");
        entries[field.m_strName] = field.m_strValue;
    });
    FUZZ_CHECK(static_cast<size_t>(data.GetCount()) == entries.size(), "count %d, walked %zu",
               data.GetCount(), entries.size());
    return entries;
}

// The normalisation table applied to a plain map.
void RefNormalize(CEntries& entries) {
    static const char16_t* const kRows[][2] = {
        {u"callsign", u"call"},      {u"adr_name", u"fname"},     {u"adr_street1", u"addr1"},
        {u"adr_street2", u"addr1a"}, {u"adr_street3", u"addr1b"}, {u"adr_city", u"addr2"},
        {u"us_state", u"state"},     {u"adr_zip", u"zip"},        {u"adr_country", u"country"},
        {u"latitude", u"lat"},       {u"longitude", u"lon"},      {u"us_county", u"county"},
        {u"country", u"land"},       {u"qsl_via", u"qslmgr"},     {u"web", u"url"},
        {u"qsldirect", u"mqsl"},     {u"cq", u"cqzone"},          {u"itu", u"ituzone"},
        {u"qsl", u"qslburo"},        {u"adif", u"dxcc"},
    };
    for (const auto& row : kRows) {
        auto it = entries.find(row[0]);
        if (it != entries.end())
            entries[row[1]] = it->second;
    }
}

void CheckText(CCallbookSession& session, const std::u16string& text) {
    session.ParseResponse(text);
    FUZZ_CHECK(session.GetLookupData() != nullptr, "no lookup data after parsing");
    CEntries entries = EntriesOf(*session.GetLookupData());
    CEntries wanted = RefParse(text);
    FUZZ_CHECK(entries == wanted, "%zu entries, the pairing rules give %zu", entries.size(),
               wanted.size());
    for (const auto& [name, value] : entries) {
        FUZZ_CHECK(!name.empty() && name.find(u'>') == std::u16string::npos, "entry name %s",
                   ToUtf8(name).c_str());
        FUZZ_CHECK(Trim(value) == value, "untrimmed value of %s", ToUtf8(name).c_str());
    }

    session.NormalizeTagNames();
    RefNormalize(wanted);
    FUZZ_CHECK(EntriesOf(*session.GetLookupData()) == wanted, "normalised entries differ");
    session.NormalizeTagNames();
    FUZZ_CHECK(EntriesOf(*session.GetLookupData()) == wanted, "normalising twice changed them");
}

}  // namespace
}  // namespace corvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    using namespace corvane;
    using namespace corvane::fuzz;
    static CMemoryProfileStore* s_pProfile = new CMemoryProfileStore();
    static CSilentUi* s_pUi = new CSilentUi();
    static CCallbookSession* s_pSession = new CCallbookSession(*s_pProfile, *s_pUi);

    // The bytes as the HTTP client turns a body into text (UTF-8, invalid sequences replaced),
    // and as raw UTF-16 units, which reach every unit value (lone surrogates, zeros).
    const std::string_view bytes(reinterpret_cast<const char*>(pData), nSize);
    CheckText(*s_pSession, FromUtf8(bytes));
    const std::u16string units = AsUnits(pData, nSize);
    CheckText(*s_pSession, units);

    // Entity decoding never lengthens a text and leaves text without "&" alone.
    const std::u16string decoded = DecodeXmlText(units);
    FUZZ_CHECK(decoded.size() <= units.size(), "decoding lengthened the text");
    if (units.find(u'&') == std::u16string::npos)
        FUZZ_CHECK(decoded == units, "decoding changed a text without references");
    return 0;
}
