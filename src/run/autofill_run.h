#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "adif/adif_file.h"
#include "adif/adif_record.h"
#include "adif/file_encoding.h"
#include "callbook/profile_store.h"
#include "run/read_notices.h"
#include "run/record_count.h"
#include "run/run_options.h"
#include "run/run_ui.h"

namespace corvane {

class CCallbookSession;
class CLotwReport;
struct SConfirmation;
class CLookupPipeline;
class COutputTarget;
class CRecordFiller;
class CRecordLookup;
class CRunLookups;
class CSavedAnswers;
class CServiceCounters;

// How long the output may hold finished records while the run is busy; it writes them out
// before it waits for the network or the user.
inline constexpr std::chrono::milliseconds kRunFlushInterval{20};

// One Autofill run over an input and an output file: log in, copy the header, then read,
// look up, fill and write each record in order.
class CAutofillRun {
public:
    CAutofillRun(const CRunOptions& options, IRunUi& ui, IProfileStore& profile);
    ~CAutofillRun();

    // 0 when the file was processed; -2 when it was processed but some lookups got no answer
    // (the message line gives the counts); -1 when the files could not be opened, the
    // overwrite was refused, the login was cancelled, no login could be had after the session
    // lapsed, or the input held text that could not be read.
    // A confirmed abort or a stop throws CRunAbort; a file failure throws CFileException.
    // The output is written beside its path and moved into place when the run completed or
    // wrote records (a failed write not over an existing file); else its path stays as it was.
    int Run(const std::string& u8InputPath, const std::string& u8OutputPath);
    // The input's scan (ScanInput) made just before, for Run to take instead of its own.
    void SetInputScan(const SInputScan& scan) {
        m_bScanGiven = true;
        m_givenScan = scan;
    }
    // After Run, also when it threw: "OUTPUT is as it was; the N records written so far are in
    // PARTIAL." when an unfinished run kept its records beside an existing output, "The N
    // records written so far are in OUTPUT." when nothing stood there; else empty.
    const std::u16string& GetOutputNote() const { return m_strOutputNote; }

private:
    // A review: the input only, every record looked up and filled, nothing written.
    int RunReview(const std::string& u8InputPath, CADIFile& input, CADIFile& output);
    // Log in, copy the header, then look up, fill and write every record; the result as Run's.
    int ProcessFile(CADIFile& input, CADIFile& output);
    // Opens the saved answers when the run takes them (lookups reused or offline, and found
    // answers kept nFoundDays > 0), saying any fault. The saved answers the lookups use: these,
    // also offline when none are taken (every call then fails); null: none.
    CSavedAnswers* OpenSavedAnswers(CSavedAnswers& saved, int nFoundDays,
                                    CServiceCounters& counters);
    // The primary service's login, its answer observed and the notices shown; -1 when the
    // login was cancelled. Made at the first request the run needs.
    int LoginPrimary(CCallbookSession& session, CSavedAnswers& saved, CServiceCounters& counters);
    // Copies the header and notes the UTF-8 encoding; from here the output holds finished
    // records a little while.
    void BeginOutput(CADIFile& input, CADIFile& output);
    // Every record in order, with the progress after each; a stop throws CRunAbort.
    void ProcessRecords(CADIFile& input, CADIFile& output, CRunLookups& lookups,
                        CSavedAnswers& saved, CServiceCounters& counters);
    // Status line, lookup, filling and writing of record number nRecord (from 1); nothing for
    // an empty one. A record the selection leaves out is written as read.
    void ProcessRecord(CADIFRecord& record, bool bSelected, int64_t nRecord, CADIFile& output,
                       CRecordLookup& lookups, CSavedAnswers& saved);
    // The final message line: the records selected, when a selection is set; the counts when
    // some lookups failed (the fallback's included, and those it had no login for), were not
    // asked because of the limit, or answers were taken from the saved ones; each service that
    // was no longer asked; and the service's count of today's lookups (nLookupsToday, -1: none
    // came). -2 when some lookups failed or were not asked, -1 when no login could be had after
    // a lapse, 0 when nothing failed.
    int ReportLookupFailures(const CLookupPipeline& lookups,
                             const CLookupPipeline* pFallbackLookups,
                             const CRecordLookup& recordLookups, int64_t nLookupsToday);
    // The saved answers' notices and the non-subscriber warning, each once.
    void ShowRunNotices(CSavedAnswers& saved, CServiceCounters& counters);
    // The message for text that stopped the reading before the end of the input; false when
    // the input was read to its end.
    bool ReportUnreadText(CADIFile& input);
    // Reads the LoTW reports the run takes, when it has not been given them read; -1 with the
    // message shown when one cannot serve.
    int ReadLotwReports();
    // Whether the record is looked up in the callbook: always without a confirmation (unless
    // no login is stored and the confirmations fill alone), else only when it needs what the
    // callbook gives and the run is neither offline nor without login.
    bool AsksCallbook(const CADIFRecord& record, const SConfirmation* pConfirmation) const;
    // "1,204 records matched a LoTW confirmation.", with the report records skipped and a run
    // without login; empty without reports.
    std::u16string GetLotwNote() const;
    // The message for an input in which no ADIF tag was found (a CSV export, an empty file).
    void ReportNoAdifData(CADIFile& input);
    // Notes where an unfinished run's records went (GetOutputNote) and tells the change
    // observer; bFinished: Finish succeeded.
    void NoteKeptRecords(const COutputTarget& target, const std::string& u8OutputPath,
                         bool bCompleted, bool bFinished);
    // The run's final message line, once its files are finished: what it said last, then
    // where an unfinished run's records went.
    void ShowFinalMessage();

    // "Read and written as UTF-8." when the run's files are UTF-8; opens the final message.
    std::u16string m_strEncodingNote;
    // The final message line, shown once the files are finished; and the output note.
    std::u16string m_strFinalMessage;
    std::u16string m_strOutputNote;
    std::string m_u8InputPath;
    bool m_bHeaderFound = false;  // the input has a header ending in "<eoh>" or starts with a tag

    const CRunOptions& m_options;
    IRunUi& m_ui;
    IProfileStore& m_profile;
    int64_t m_nRecordTotal = 0;
    bool m_bScanGiven = false;
    SInputScan m_givenScan;
    int64_t m_nNothingFilledFrom = 0;  // the record from which no login could be had; 0: none
    int64_t m_nRecords = 0;            // records read (with at least one field)
    int64_t m_nSelected = 0;           // of them, those the selection takes
    bool m_bLoginCancelled = false;    // the first login was cancelled: the output is not kept
    // What the run reads and writes in, decided before the files are opened.
    CFileEncoding m_encoding = CFileEncoding::SingleByte(CCodePage::GetDefault());
    const SGuardSettings m_guards;
    // Fills the records, once the encoding is known.
    std::unique_ptr<CRecordFiller> m_pFiller;
    CReadNoticeLog m_readNotices;
    // The confirmations the run fills from ahead of the callbook; null: none.
    std::unique_ptr<CLotwReport> m_pOwnReport;
    const CLotwReport* m_pLotw = nullptr;
    bool m_bNoLogin = false;     // reports given and no callbook login stored: no lookups
    int64_t m_nLotwMatched = 0;  // selected records a confirmation matched
};

}  // namespace corvane
