#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace corvane {

class IProfileStore;

// A setting with a number: where it is stored and what an absent entry reads as.
struct SIntSetting {
    const char16_t* m_pszSection;
    const char16_t* m_pszEntry;
    int m_nDefault;
};

// A setting with a text: where it is stored and what an absent entry reads as.
struct SStringSetting {
    const char16_t* m_pszSection;
    const char16_t* m_pszEntry;
    const char16_t* m_pszDefault;
};

// An entry that only the store's own operations read and write (the protected password goes
// through GetProfilePassword and WriteProfilePassword).
struct SSettingName {
    const char16_t* m_pszSection;
    const char16_t* m_pszEntry;
};

// The stored value, or the key's default when the entry is absent.
int ReadSetting(IProfileStore& profile, const SIntSetting& key);
std::u16string ReadSetting(IProfileStore& profile, const SStringSetting& key);
void WriteSetting(IProfileStore& profile, const SIntSetting& key, int nValue);
void WriteSetting(IProfileStore& profile, const SStringSetting& key,
                  const std::u16string& strValue);

// Site labels: the items of the credentials site selector and the values of "Site".
inline constexpr char16_t kSiteLabelQRZ[] = u"QRZ.com";
inline constexpr char16_t kSiteLabelHamQTH[] = u"HamQTH";

// Every setting of both programs: the names and defaults the settings file keeps.
namespace settings {

inline constexpr char16_t kSectionCorvane[] = u"Corvane";
inline constexpr char16_t kSectionServices[] = u"Services";

// The nine selectors of the main window, index values as the selectors show them.
inline constexpr SIntSetting kMultiline{kSectionCorvane, u"Multiline", 0};
inline constexpr SIntSetting kGrid{kSectionCorvane, u"Grid", 0};
inline constexpr SIntSetting kState{kSectionCorvane, u"State", 0};
inline constexpr SIntSetting kCounty{kSectionCorvane, u"County", 0};
inline constexpr SIntSetting kDXCC{kSectionCorvane, u"DXCC", 0};
inline constexpr SIntSetting kCQ{kSectionCorvane, u"CQ", 0};
inline constexpr SIntSetting kQTH{kSectionCorvane, u"QTH", 0};
inline constexpr SIntSetting kName{kSectionCorvane, u"Name", 0};
inline constexpr SIntSetting kLatLong{kSectionCorvane, u"LatLong", 0};
// The nine in settings order, the order they are read and written in.
inline constexpr std::array<SIntSetting, 9> kSelectors = {kMultiline, kGrid, kState, kCounty, kDXCC,
                                                          kCQ,        kQTH,  kName,  kLatLong};

// The folders the desktop program last took an input and an output file from; its file
// dialogs open there when the path field is empty.
inline constexpr SStringSetting kInputFolder{kSectionCorvane, u"InputFolder", u""};
inline constexpr SStringSetting kOutputFolder{kSectionCorvane, u"OutputFolder", u""};
// The main window's size and place when it was last closed (the platform's geometry, base64).
inline constexpr SStringSetting kWindowGeometry{kSectionCorvane, u"WindowGeometry", u""};

// The callbook credentials; an absent site reads as QRZ.
inline constexpr SStringSetting kCall{kSectionCorvane, u"Call", u""};
inline constexpr SSettingName kPassword{kSectionCorvane, u"Password"};
inline constexpr SStringSetting kSite{kSectionCorvane, u"Site", kSiteLabelQRZ};

// The encoding of the ADIF files: "auto" (UTF-8 when the input is UTF-8, else windows-1252),
// "UTF-8", or a single-byte code page.
inline constexpr SStringSetting kCodePage{kSectionCorvane, u"CodePage", u"auto"};
// Lookups a run has in flight at most.
inline constexpr SIntSetting kConcurrency{kSectionCorvane, u"Concurrency", 4};

// The service addresses (scheme and host); an empty maker address means no version check.
inline constexpr SStringSetting kServiceQRZ{kSectionServices, u"QRZ", u"https://xmldata.qrz.com"};
inline constexpr SStringSetting kServiceHamQTH{kSectionServices, u"HamQTH",
                                               u"https://www.hamqth.com"};
inline constexpr SStringSetting kServiceMaker{kSectionServices, u"Maker", u""};

// The fallback callbook: empty for none, else the site label of the service asked when the
// primary's answer lacks a location. Its login is kept as the primary's is.
inline constexpr SStringSetting kFallback{kSectionCorvane, u"Fallback", u""};
inline constexpr SStringSetting kFallbackCall{kSectionCorvane, u"FallbackCall", u""};
inline constexpr SSettingName kFallbackPassword{kSectionCorvane, u"FallbackPassword"};
// Not 0: a portable call sign that is not found gets the person fields of its home call.
inline constexpr SIntSetting kPortableHomeCall{kSectionCorvane, u"PortableHomeCall", 1};
// Saved answers: days a found and a not-found answer are taken instead of a request (0: none
// are used or saved).
inline constexpr SIntSetting kCacheDays{kSectionCorvane, u"CacheDays", 30};
inline constexpr SIntSetting kCacheNotFoundDays{kSectionCorvane, u"CacheNotFoundDays", 7};
// Lookup requests a run sends to each service at most; 0: no limit.
inline constexpr SIntSetting kMaxLookups{kSectionCorvane, u"MaxLookups", 0};
// The form of the name written to "name": "full", "first" or "nickname" (ParseNameFormat).
inline constexpr SStringSetting kNameFormat{kSectionCorvane, u"NameFormat", u"full"};

// LoTW QSL reports (paths, comma-separated) whose confirmations fill the QSOs they match ahead of
// the callbook; empty: none.
inline constexpr SStringSetting kLotwReport{kSectionCorvane, u"LotwReport", u""};

// Guards that keep logged values. Not 0: a confirmed QSO keeps its award fields.
inline constexpr SIntSetting kProtectConfirmed{kSectionCorvane, u"ProtectConfirmed", 1};
// Not 0: a QRZ.com location that is only the centre of the DXCC entity or state is used as any
// other.
inline constexpr SIntSetting kCentroidLocations{kSectionCorvane, u"CentroidLocations", 0};
// Above 0: a QSO more than this many years before the day of the run is only filled, nothing
// in it replaced; 0: no limit.
inline constexpr SIntSetting kReplaceWithinYears{kSectionCorvane, u"ReplaceWithinYears", 0};
// Not 0: a record that changed has each upload status field holding "Y" set to "M".
inline constexpr SIntSetting kMarkModified{kSectionCorvane, u"MarkModified", 0};
// Not 0: each callbook value is brought to its ADIF form and must fit the record's DXCC entity,
// or is not written; the country is the entity's name; an answer naming another entity fills
// only the operator's fields.
inline constexpr SIntSetting kCheckValues{kSectionCorvane, u"CheckValues", 1};

}  // namespace settings

}  // namespace corvane
