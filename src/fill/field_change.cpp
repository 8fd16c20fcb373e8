/*
 * Turns field changes into observer notices and converts change kinds to and from their report
 * names. A write goes through SetObservedField, which tells the observer before the record is
 * touched, while a refused value goes through ReportKeptValue, which leaves the record alone. Both
 * apply the kMaxSiteValue limit, so an oversized text reaches neither the record by a filling kind
 * nor the observer.
 */
#include "fill/field_change.h"

#include "adif/text.h"

#include <strings.h>
#include <array>

namespace corvane {

namespace {

// Indexed by the numeric value of EChangeKind, so the order here must match the enum:
// kAnsweredReplace is 3 and gives "ask". A kind inserted in one place needs its name at the same
// position in the other.
constexpr std::array<const char*, 15> kKindNames = {"filled",
                                                    "refined",
                                                    "yes",
                                                    "ask",
                                                    "kept: confirmed",
                                                    "kept: centre of area",
                                                    "kept: shorter grid",
                                                    "kept: other call",
                                                    "kept: country differs",
                                                    "kept: old QSO",
                                                    "kept: other entity",
                                                    "kept: not valid",
                                                    "kept: too long",
                                                    "marked",
                                                    "check"};

}  // namespace

const char* GetChangeKindName(EChangeKind eKind) {
    return kKindNames[static_cast<size_t>(eKind)];
}

bool ParseChangeKindName(std::string_view u8Name, EChangeKind& eKind) {
    for (size_t i = 0; i < kKindNames.size(); ++i) {
        const std::string_view name = kKindNames[i];
        // The lengths are compared first because strncasecmp gets no end from a string_view, and a
        // mere prefix must not match: "yes" is not found in "yesterday".
        if (name.size() == u8Name.size() &&
            ::strncasecmp(name.data(), u8Name.data(), name.size()) == 0) {
            eKind = static_cast<EChangeKind>(i);
            return true;
        }
    }
    // eKind keeps the caller's value when no name matches.
    return false;
}

void SetObservedField(CADIFRecord& record, const std::u16string& strField,
                      const std::u16string& strType, const std::u16string& strValue,
                      EChangeKind eKind, IFieldChangeObserver* pObserver) {
    // The limit covers the kinds ordered before kKeptConfirmed, that is filled, refined, yes and
    // ask; a marked or check change passes at any length. Exactly 4096 units are still written,
    // 4097 are not.
    if (strValue.size() > kMaxSiteValue && eKind < EChangeKind::kKeptConfirmed) {
        ReportKeptValue(record, strField, strType, strValue, EChangeKind::kKeptTooLong, pObserver);
        return;
    }
    if (pObserver == nullptr) {
        record.SetField(strField, strType, strValue);
        return;
    }
    // One search: a field added here comes with an empty type and value.
    const int nCount = record.GetCount();
    CADIFField& field = record.FindOrAddField(strField);
    // FindOrAddField may have added the field, so an unchanged count is what shows it was there
    // before.
    const bool bHadBefore = record.GetCount() == nCount;
    if (bHadBefore && field.m_strType == strType && field.m_strValue == strValue)
        return;
    // Told before the field is set, so the old texts need no copies. An empty field added is
    // not written: it changes nothing in the output.
    if (bHadBefore || !strValue.empty())
        pObserver->OnFieldChanged(SFieldChange{strField, bHadBefore, field.m_strType,
                                               field.m_strValue, strType, strValue, eKind});
    field.m_strType = strType;
    field.m_strValue = strValue;
}

void ReportKeptValue(const CADIFRecord& record, const std::u16string& strField,
                     const std::u16string& strTypeOffered, const std::u16string& strOffered,
                     EChangeKind eKind, IFieldChangeObserver* pObserver,
                     std::u16string_view strReason) {
    if (pObserver == nullptr)
        return;
    static const std::u16string kEmpty;
    // This replaces the caller's kind and reason. The nested call offers an empty text, so it
    // passes this test and goes no deeper.
    if (strOffered.size() > kMaxSiteValue) {
        // Listed without the text, which is never written, even where a review accepts it.
        const std::u16string strWhy =
            u"the callbook's value holds " + CountToText(static_cast<int64_t>(strOffered.size())) +
            u" characters, more than " + CountToText(static_cast<int64_t>(kMaxSiteValue));
        ReportKeptValue(record, strField, strTypeOffered, kEmpty, EChangeKind::kKeptTooLong,
                        pObserver, strWhy);
        return;
    }
    // A null result means the record has no such field; the notice then carries empty before texts
    // and bHadBefore false.
    const CADIFField* pField = record.FindField(strField);
    pObserver->OnFieldChanged(SFieldChange{
        strField, pField != nullptr, pField ? pField->m_strType : kEmpty,
        pField ? pField->m_strValue : kEmpty, strTypeOffered, strOffered, eKind, strReason});
}

}  // namespace corvane
