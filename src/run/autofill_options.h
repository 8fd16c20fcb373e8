#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "adif/adif_file.h"
#include "adif/code_page.h"
#include "callbook/profile_store.h"
#include "fill/fill_options.h"
#include "run/run_ui.h"

namespace corvane {

class CADIFRecord;
class CCallbookSession;
class CLookupPipeline;

// The version text shown in the caption, the update line and the version check.
inline constexpr char16_t kVersionText[] = u"1.9";
inline constexpr char16_t kUpdateLine[] = u"# Updated by Corvane v1.9";

// How long the output may hold finished records while the run is busy; it writes them out
// before it waits for the network or the user.
inline constexpr std::chrono::milliseconds kRunFlushInterval{20};

// The setting (section "Corvane") with the number of lookups a run has in flight at most.
inline constexpr char16_t kEntryConcurrency[] = u"Concurrency";

// Status texts of a run.
inline constexpr char16_t kStatusRunning[] = u"Running...";
inline constexpr char16_t kStatusCompleted[] = u"Autofill completed.";
inline constexpr char16_t kStatusFailed[] = u"Autofill failed.";
inline constexpr char16_t kStatusAborted[] = u"Autofill aborted.";

// The options of one run and the run itself. The fill options carry the eight policy texts and
// the separator; m_strMultiline is the Multiline Separator text the separator is derived from.
class CAutofillOptions : public CFillOptions {
public:
    CAutofillOptions(IRunUi& ui, IProfileStore& profile,
                     const CCodePage& codePage = CCodePage::GetDefault());

    std::u16string m_strMultiline;
    // Count the input's records before the run so progress can show a total.
    bool m_bCountRecords = false;
    // Lookups in flight at most: 1 looks up one record after another with nothing fetched
    // ahead; 0 takes the setting "Concurrency" of section "Corvane" (default 4).
    int m_nConcurrency = 0;
    // false: every record's call is looked up anew and nothing is fetched ahead (the plain
    // sequential run, a baseline for measurements).
    bool m_bReuseLookups = true;

    static constexpr int kDefaultConcurrency = 4;
    static constexpr int kMaxConcurrency = 16;
    // m_nConcurrency, or the setting, within 1..kMaxConcurrency.
    int GetConcurrency() const;

    // m_strSeparator from m_strMultiline: exactly "CR" gives CR, exactly "LF" gives LF,
    // anything else CR LF.
    void DeriveSeparator();

    // 0 when the file was processed; -1 when the files could not be opened, the overwrite was
    // refused, the login was cancelled, or the input held text that could not be read.
    // A confirmed abort or a file failure leaves by an exception.
    int Run(std::string strInputPath, std::string strOutputPath);
    int ProcessFile(CADIFile& input, CADIFile& output);
    // 0 when a record ended with its end-of-record tag; -1 when the input gave no further field.
    int ProcessRecord(CADIFile& input, CADIFile& output, CCallbookSession& session);

private:
    // Status line, lookup, filling and writing of one record read; nothing for an empty one.
    void HandleRecord(CADIFRecord& record, CADIFile& output, CCallbookSession& session,
                      CLookupPipeline* pLookups);

    IRunUi& m_ui;
    IProfileStore& m_profile;
    const CCodePage& m_codePage;
    int64_t m_nRecordTotal = 0;
};

// Reads fields into the record until one named "eor" (not stored) or until the input gives no
// further field. 0 when the record ended with its end-of-record tag; -1 when the input ended.
int ReadRecord(CADIFile& input, CADIFRecord& record);

// 0 both open; -1 the input cannot be opened; -2 the overwrite was refused or the output cannot
// be opened (an output path that names the input file, through any link, counts as that).
int OpenFiles(const std::string& strInputPath, const std::string& strOutputPath, CADIFile& input,
              CADIFile& output, IRunUi& ui);
// Closes both files, ignoring close failures. Always 0.
int CloseFiles(CADIFile& input, CADIFile& output);

}  // namespace corvane
