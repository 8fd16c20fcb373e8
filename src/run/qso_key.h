#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "adif/adif_record.h"

namespace corvane {

// The mode groups a QSO's mode falls in, as the ADIF mode list and LoTW group them.
enum class EModeGroup : uint8_t { kNone, kCW, kPhone, kData, kImage };

// The group of an ADIF mode (letter case and blanks aside): CW; SSB, AM, FM and DIGITALVOICE
// (and the submodes USB and LSB written as a mode) are phone; SSTV, FAX and ATV are image;
// every other mode is data. kNone for an empty mode.
EModeGroup GetModeGroup(std::u16string_view strMode);
// The group a LoTW APP_LoTW_MODEGROUP value names ("CW", "PHONE", "DATA", "IMAGE", letter case
// aside); kNone for any other text.
EModeGroup ParseModeGroup(std::u16string_view strGroup);

// The ADIF band (lower case, "20m") a frequency in MHz ("14.074", blanks around aside) lies
// in; empty when the text is not a number or lies in no band.
std::u16string GetBandOfFrequency(std::u16string_view strMHz);

// The QSO's band: its BAND in lower case, else the band of its FREQ; empty when neither gives
// one.
std::u16string GetRecordBand(const CADIFRecord& record);

// Seconds since 1970-01-01 00:00 UTC of a QSO_DATE (YYYYMMDD) and TIME_ON (HHMM or HHMMSS),
// blanks around aside; false when either is malformed or out of range.
bool ParseQsoStart(std::u16string_view strDate, std::u16string_view strTime, int64_t& nSeconds);

// A call sign as calls are compared: blanks around dropped, letters a-z made upper case; the
// portable parts stay.
std::u16string NormalizeCall(std::u16string_view strCall);

}  // namespace corvane
