#pragma once

#include <string>
#include <string_view>

#include "adif/adif_record.h"

namespace corvane {

// An override policy: No fills only empty fields, Yes replaces a differing value, Ask asks.
enum class EPolicy { kNo, kYes, kAsk };

// The policy a selector's item text stands for; only its first character counts ("Y..." Yes,
// "A..." Ask, anything else, the empty text included, No).
EPolicy ParsePolicy(std::u16string_view strText);

// The form of the name written to the "name" field: first and last name, the first name alone,
// or the nickname (the first name when the answer has none). The address always has the full
// name.
enum class ENameFormat { kFull, kFirst, kNickname };

// The format a setting or option value names: "full", "first" or "nickname", letter case and
// blanks around aside. 0 with the format; -1 for any other text (eFormat unchanged).
int ParseNameFormat(std::u16string_view strText, ENameFormat& eFormat);

// What field filling needs of a run's options: the eight policies, the line separator of a
// composed address (CR LF, CR or LF), the name format and the guards that keep logged values.
struct CFillOptions {
    EPolicy m_eGrid = EPolicy::kNo;
    EPolicy m_eState = EPolicy::kNo;
    EPolicy m_eCounty = EPolicy::kNo;
    EPolicy m_eDXCC = EPolicy::kNo;
    EPolicy m_eCQ = EPolicy::kNo;
    EPolicy m_eQTH = EPolicy::kNo;
    EPolicy m_eName = EPolicy::kNo;
    EPolicy m_eLatLong = EPolicy::kNo;
    std::u16string m_strSeparator = u"\r\n";
    ENameFormat m_eNameFormat = ENameFormat::kFull;
    // A confirmed QSO keeps its award fields that hold a value: Yes and Ask do not replace them.
    bool m_bProtectConfirmed = true;
    // A QSO dated before this day (YYYYMMDD) has its Yes and Ask policies act as No; empty: no
    // such limit.
    std::u16string m_strReplaceFrom;
    // The QSO's own location from its confirmation (see fill/qso_location.h): its elements take
    // the place of the answer's in the location steps, and ProtectConfirmed keeps no logged
    // value from them. Null: none.
    const CLookupData* m_pQsoLocation = nullptr;
    // The answer lends only the operator's fields besides the QSO's location: no address is
    // composed from it.
    bool m_bOperatorAnswer = false;
    // Each callbook value is brought to its ADIF form against the record's DXCC entity, or not
    // written (kept: not valid); the entity's name is the country; an answer naming another
    // entity than the record's fills only the operator's fields (kept: other entity).
    bool m_bCheckValues = false;

    // Every policy set to one value.
    void SetEveryPolicy(EPolicy ePolicy);
};

// The separator a Multiline item text stands for: exactly "CR" gives CR, exactly "LF" gives LF,
// anything else CR LF.
std::u16string GetSeparator(std::u16string_view strMultiline);

}  // namespace corvane
