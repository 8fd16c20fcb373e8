#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "adif/adif_record.h"
#include "cache/answer_cache.h"
#include "callbook/profile_store.h"
#include "callbook/service_address.h"
#include "run/run_options.h"

namespace corvane {

// The saved answers as one run uses them: which entries may be taken instead of a request,
// which answers are saved, and the store's faults, each said once. Every lookup pipeline of
// the run shares one; it is used on the run's thread only. A fault never changes an answer:
// the run goes on as if nothing were saved.
class CSavedAnswers {
public:
    static constexpr int kKeepDays = 365;  // older entries are dropped when a run starts

    struct SOptions {
        int m_nFoundDays = 30;             // a found answer younger than this is taken; 0: none is
        int m_nNotFoundDays = 7;           // the same for the services' not-found answers
        bool m_bRefresh = false;           // nothing is taken; what is received is saved
        bool m_bOffline = false;           // nothing is sent: what is not taken fails
        std::function<int64_t()> m_fnNow;  // seconds since 1970; empty: the system clock
    };

    explicit CSavedAnswers(const SOptions& options);
    ~CSavedAnswers();
    CSavedAnswers(const CSavedAnswers&) = delete;
    CSavedAnswers& operator=(const CSavedAnswers&) = delete;

    // Opens the store at the path and drops entries older than kKeepDays. A fault (a store that
    // is not the user's own included) leaves the run without saved answers and a notice; a
    // damaged file moved aside, now or later in the run, leaves a notice too.
    void Open(const std::string& u8Path);

    bool IsOffline() const { return m_options.m_bOffline; }
    // 0 with the text of a saved answer of the call at the service that may be taken; -1 when
    // there is none (or it is too old, or --refresh).
    int Find(const std::u16string& strService, const std::u16string& strCall,
             std::u16string& strAnswer);
    // The same entry as stored (its text UTF-8, whether it names a station), without decoding
    // the text: 0 with it, -1 when there is none to take.
    int FindEntry(const std::u16string& strService, const std::u16string& strCall,
                  SSavedAnswer& saved);
    // Reads the finds that follow as one snapshot until EndReading or a save
    // (CAnswerCache::BeginReading): for many finds in a row.
    void BeginReading();
    void EndReading();
    // Saves an answer received from the service when it names a station or is the service's
    // not-found answer; lapsed sessions, other errors and empty answers are never saved.
    void Save(ECallbookSite eSite, const std::u16string& strService, const std::u16string& strCall,
              const std::u16string& strAnswer, const CLookupData& data);

    // How many times Save was called: a find that gave nothing gives nothing again while this
    // stays the same.
    uint64_t GetSaveCount() const { return m_nSaves; }

    // Commits the answers saved so far, so that other programs may write: before the run waits
    // for the network or the user. CommitIfDue: only when they have waited long enough.
    void Commit();
    void CommitIfDue();

    // What the message line should say since the last call (a fault or a file moved aside);
    // empty when nothing.
    std::u16string TakeNotice();

private:
    int64_t Now() const;
    // The store failed: the run goes on without it, and says so once.
    void Disable(const std::string& u8Reason);
    // A damaged file the store moved aside (when it was opened or later) is said in the notice.
    void NoteMovedAside();

    const SOptions m_options;
    std::unique_ptr<CAnswerCache> m_pCache;  // null: no saved answers in this run
    std::u16string m_strNotice;
    std::string m_u8MovedAside;  // the last one said
    // The service of the last search and its UTF-8 form, made once for a run of searches.
    std::u16string m_strFindService;
    std::string m_u8FindService;
    bool m_bFaultSaid = false;
    uint64_t m_nSaves = 0;
};

// How a run with these options and settings uses the saved answers.
struct SSavedAnswerUse {
    CSavedAnswers::SOptions m_options;
    // The store is opened: answers are reused and the days a found answer is taken are above 0.
    // Otherwise nothing is taken or saved (offline, every call then fails).
    bool m_bOpen = false;
    std::string m_u8Path;  // the store's path
};
SSavedAnswerUse GetSavedAnswerUse(const CRunOptions& options, IProfileStore& profile);

// The key of a service's answers: its lookup address without the query, e.g.
// "https://xmldata.qrz.com/xml/current/".
std::u16string GetAnswerService(const SLookupTarget& target);

// True when a parsed answer names a station (QRZ "call", HamQTH "callsign").
bool NamesStation(const CLookupData& data);

}  // namespace corvane
