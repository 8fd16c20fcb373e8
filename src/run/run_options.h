#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "adif/code_page.h"
#include "adif/file_encoding.h"
#include "callbook/profile_store.h"
#include "callbook/settings.h"
#include "fill/fill_options.h"
#include "run/record_changes.h"
#include "run/record_selection.h"

namespace corvane {

class CLotwReport;

// What one run is asked to do, decided before it starts.
struct CRunOptions {
    static constexpr int kMaxConcurrency = 16;

    CFillOptions m_fill;  // the eight policies and the address line separator
    // The code page the input is read and the output written in; it outlives the run.
    const CCodePage* m_pCodePage = &CCodePage::GetDefault();
    // Lookups in flight at most: 1 looks up one record after another with nothing fetched
    // ahead; 0 takes the setting settings::kConcurrency.
    int m_nConcurrency = 0;
    // Count the input's records before the run so progress can show a total.
    bool m_bCountRecords = false;
    // false: every record's call is looked up anew and nothing is fetched ahead (the plain
    // sequential run, a baseline for measurements).
    bool m_bReuseLookups = true;
    // true: no home-call lookups for portable calls, whatever settings::kPortableHomeCall says.
    bool m_bNoHomeCall = false;
    // Told of every field the run changes (none: nullptr); it outlives the run.
    IRecordChangeObserver* m_pChanges = nullptr;
    // A review: every Ask is answered Replace without a question and no output is written;
    // the output path is not used.
    bool m_bReview = false;
    // kCodePage: the files are read and written in m_pCodePage; kUtf8: in UTF-8; kAuto: in
    // UTF-8 when the input has the byte-order mark or is UTF-8 with a multi-byte character
    // (decided in the pass that counts the records), else in m_pCodePage. The front ends pass
    // the CodePage setting, auto unless the user chose otherwise.
    EEncodingChoice m_eEncoding = EEncodingChoice::kCodePage;
    // Saved answers: days a found answer is taken instead of a request; -1 takes the setting
    // settings::kCacheDays, 0 turns them off (nothing is taken or saved).
    int m_nCacheDays = -1;
    // Every call is asked again and its saved answer replaced.
    bool m_bRefresh = false;
    // No login and no request: a call without a saved answer to take is a failed lookup.
    bool m_bOffline = false;
    // The saved answers' database; empty: CAnswerCache::GetDefaultPath().
    std::string m_u8CachePath;
    // The clock the saved answers' ages and the day of the run are told by (seconds since
    // 1970); empty: the system's.
    std::function<int64_t()> m_fnNow;
    // The guards that keep logged values; -1 takes the setting (settings::kProtectConfirmed,
    // kCentroidLocations, kReplaceWithinYears, kMarkModified).
    int m_nProtectConfirmed = -1;    // 1: a confirmed QSO keeps its award fields; 0: not
    int m_nCentroidLocations = -1;   // 1: centre-of-area locations are used; 0: not
    int m_nReplaceWithinYears = -1;  // above 0: older QSOs are only filled; 0: no limit
    int m_nMarkModified = -1;        // 1: a changed record's upload status Y becomes M; 0: not
    // 1: callbook values are checked against the ADIF rules and the record's entity; 0: written
    // as the callbook gives them; -1 takes the setting settings::kCheckValues.
    int m_nCheckValues = -1;
    // The records the run fills; the others are copied unchanged, never looked up or asked
    // about. Selects every record unless a condition is set.
    CRecordSelection m_selection;
    // Lookup requests sent to each service at most; -1 takes the setting settings::kMaxLookups,
    // 0: no limit.
    int m_nMaxLookups = -1;
    // Before the run starts, the message line shows what it would ask (FormatEstimate).
    bool m_bShowEstimate = false;
    // The form of the name written to "name" (ENameFormat as a number: 0 full, 1 first,
    // 2 nickname); -1 takes the setting settings::kNameFormat.
    int m_nNameFormat = -1;
    // LoTW QSL reports whose confirmations fill the QSOs they match, ahead of the callbook;
    // empty takes the setting settings::kLotwReport. Read once, before the first record.
    std::vector<std::string> m_vecLotwReports;
    // The reports already read (a front end that stops before the run on a bad report); null:
    // the run reads them. It outlives the run.
    const CLotwReport* m_pLotwReport = nullptr;
};

// m_nMaxLookups, or else the setting; 0 for no limit.
int GetMaxLookups(const CRunOptions& options, IProfileStore& profile);
// m_nNameFormat, or else the setting; full for a setting that names no format.
ENameFormat GetNameFormat(const CRunOptions& options, IProfileStore& profile);

// The LoTW reports of a run: those of m_vecLotwReports, else of the setting, each a
// comma-separated list (blanks around each path dropped, empty ones left out) in which a part
// that names no file is joined with the parts after it when together they name one.
std::vector<std::string> GetLotwReportPaths(const CRunOptions& options, IProfileStore& profile);

// The guards of a run, from its options where they give them, else from the settings.
struct SGuardSettings {
    bool m_bProtectConfirmed = true;
    bool m_bCentroidLocations = false;
    int m_nReplaceWithinYears = 0;
    bool m_bMarkModified = false;
    bool m_bCheckValues = true;
};
SGuardSettings GetGuardSettings(const CRunOptions& options, IProfileStore& profile);

// m_nConcurrency, or else the setting, within 1..kMaxConcurrency.
int GetConcurrency(const CRunOptions& options, IProfileStore& profile);

// The nine selectors in settings order: Multiline, Grid, State, County, DXCC, CQ, QTH, Name,
// LatLong. Index values as the settings store keeps them.
struct CSelectorSettings {
    static constexpr int kCount = static_cast<int>(settings::kSelectors.size());

    std::array<int, kCount> m_anIndex{};  // all 0: "CRLF" and "No" everywhere

    // Reads the nine settings::kSelectors.
    void Load(IProfileStore& profile);
    // Writes the nine settings::kSelectors, in order.
    void Store(IProfileStore& profile) const;
};

// The item text a selector shows for a stored index; empty for an index outside 0..2.
std::u16string GetMultilineText(int nIndex);
std::u16string GetPolicyText(int nIndex);

// The fill options the selectors stand for, as the window gathers them.
void GatherOptions(const CSelectorSettings& settings, CFillOptions& options);

}  // namespace corvane
