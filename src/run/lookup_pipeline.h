#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "adif/adif_record.h"
#include "callbook/callbook_session.h"
#include "callbook/http_client.h"
#include "run/saved_answers.h"
#include "run/service_counters.h"

namespace corvane {

// The lookups of one run. What each record gets is what a sequential run that calls Lookup for
// every record would give it, except that a call sign answered once in the run is not asked
// again while its answer is kept: later records get a fresh copy of the parsed answer.
//
// With a concurrency above 1, the calls of records read ahead (Announce) are fetched by worker
// threads, each on a connection of its own, while the run's thread takes the answers in
// record order (Lookup). Workers only send requests with the session key as the run's thread
// last left it; they never log in and never ask the user anything. An answer that says the
// session has lapsed (or no key at all) is left to the run's thread, which looks that record's
// call up itself with the session's Lookup, login and questions included, exactly when a
// sequential run would. Once every request in flight is answered it knows whether the key had
// served a lookup: then the worker's answer showed a lapse, and the new login comes before the
// run's thread sends anything with the dropped key, counting as that lookup's one lapse; else
// the key is sent again, and the same answer is the refusal a sequential run meets, as is
// every later lapse a worker meets with that key. A failed request is handed to the
// one record that made it and is not kept: the next record with that call asks again. Destruction,
// at the end of a run or when an abort or a stop leaves it, cuts the requests in flight off at
// once.
//
// Memory stays bounded: answers are kept for at most kCacheEntries call signs and kCacheBytes
// (least recently used go first; a call whose answer went is asked again), and only the calls
// announced and not yet taken have pending work. Which answers are kept depends only on the
// order of the records, so it is the same whatever the concurrency.
//
// With saved answers (SOptions::m_pSaved), a call without a kept answer takes its saved answer
// when there is one young enough, parsed as the service's own; it needs no worker and no
// request. Every answer received is offered to the saved answers. Offline, nothing is sent:
// a call without a saved answer fails (-1).
//
// Requests are counted against a limit (SOptions::m_nMaxLookups), each reserved before it is
// sent, by a worker or by the run's thread, so no concurrency sends more. A request the
// service answers with a lapsed session is given back: it served no lookup. Once the limit is
// spent, or the service refused kRefusalsToStop lookups in a row (an error answer that is
// neither "not found" nor a lapsed session, or a lapse to a key fresh from its login), or
// kRefusalsToStop requests in a row timed out (rows in the order the answers come in, so that
// the requests in flight then are all that go out after the last of the row), nothing more is
// sent: a call without a kept or saved answer is not asked (-3), and no record read ahead is
// fetched for.
//
// The session logs in at the first request needed (SetLogin), so a run whose calls all have
// kept or saved answers sends nothing at all.
class CLookupPipeline {
public:
    static constexpr size_t kCacheEntries = 4096;
    static constexpr size_t kCacheBytes = size_t{16} << 20;
    static constexpr int kRefusalsToStop = 3;

    struct SOptions {
        int m_nConcurrency = 4;  // requests in flight at most; 1: the run's thread alone
        bool m_bReuse = true;    // false: every record is looked up (no answers kept)
        size_t m_nCacheEntries = kCacheEntries;  // answers kept at most
        // The run's saved answers, shared by all its pipelines; null: none (run's thread only).
        CSavedAnswers* m_pSaved = nullptr;
        // Observes every answer received from the service; null: none.
        CServiceCounters* m_pCounters = nullptr;
        // Lookup requests sent at most; 0: no limit.
        int64_t m_nMaxLookups = 0;
    };

    // The session is logged in and used on the run's thread only.
    CLookupPipeline(CCallbookSession& session, const SOptions& options);
    // Cancels what is in flight and waits for the workers.
    ~CLookupPipeline();
    CLookupPipeline(const CLookupPipeline&) = delete;
    CLookupPipeline& operator=(const CLookupPipeline&) = delete;

    // Called before the run's thread blocks on the network: before a request of its own, and
    // before it waits for a worker's answer.
    void SetBeforeWait(std::function<void()> fn) { m_fnBeforeWait = std::move(fn); }
    // Called on the run's thread once, before the first request is sent, to log the session in;
    // it may throw to end the run. None set: the session's Lookup logs in when it has no key.
    void SetLogin(std::function<void()> fn) { m_fnLogin = std::move(fn); }

    // Whether Announce has any use: workers are running.
    bool FetchesAhead() const { return !m_vecWorkers.empty(); }
    // The call of a record read ahead; calls are announced in record order, each record's once,
    // before its Lookup.
    void Announce(const std::u16string& strCall);
    // The lookup of the next record's call, on the run's thread in record order: 0 with a fresh
    // copy of the parsed answer; -1 when the request got no answer; -2 when no session key
    // could be had after a lapse. After -2 no request is sent any more and every Lookup gives
    // -2 at once; GetLastFailure says why for -1 and -2. -3 when the call was not asked: the
    // limit of requests is spent or the service refused further lookups.
    int Lookup(const std::u16string& strCall, std::unique_ptr<CLookupData>& pData);

    // Answers received so far (kept and saved answers not counted).
    int64_t GetLookupsDone() const;
    // Answers taken from the saved answers (kept answers given again not counted).
    int64_t GetFromSaved() const { return m_nFromSaved; }
    // Of the answers received and taken from the saved ones, the services' not-found answers.
    int64_t GetNotFound() const;
    // Lookups that gave -1 (each record's own).
    int64_t GetFailed() const { return m_nFailed; }
    const std::u16string& GetLastFailure() const { return m_strLastFailure; }
    // Lookups that gave -3 (each record's own).
    int64_t GetNotAsked() const { return m_nNotAsked; }
    // Distinct calls left for another run: those not asked, and those whose answer was a
    // refusal once the service refused kRefusalsToStop in a row.
    int64_t GetCallsLeft() const;
    // Lookup requests sent (those answered with a lapsed session not counted).
    int64_t GetRequestsSent() const;
    // The service's text when it refused kRefusalsToStop lookups in a row; empty: it did not.
    std::u16string GetRefusal() const;
    // True when kRefusalsToStop requests in a row timed out, which stopped the service as
    // refusals do.
    bool HasStoppedForTimeOuts() const;

private:
    enum class EJobState { kQueued, kRunning, kDone, kFailed, kDeferred, kTaken, kNotAsked };
    struct SJob {
        EJobState m_eState = EJobState::kQueued;
        int m_nPending = 0;  // announced records that have not taken their lookup yet
        std::unique_ptr<CLookupData> m_pData;
        std::u16string m_strAnswer;   // the text m_pData was parsed from
        std::u16string m_strService;  // where it came from (GetAnswerService)
        ECallbookSite m_eSite = ECallbookSite::kQRZ;
        std::u16string m_strError;  // why a failed request got no answer
    };
    struct SAnnounced {
        std::u16string m_strCall;
        bool m_bAttached;           // counted in its job's m_nPending
        std::u16string m_strSaved;  // a saved answer found when it was announced; empty: none
        bool m_bSearched = false;   // the saved answers were searched then, at m_strService
        std::u16string m_strService;
        uint64_t m_nSaves = 0;  // CSavedAnswers::GetSaveCount then
    };
    struct SCacheEntry {
        std::u16string m_strCall;
        std::unique_ptr<const CLookupData> m_pData;
        size_t m_nBytes = 0;
    };

    void RunWorker(CHttpClient& client);
    // Lookup without the failure bookkeeping: the kept answer, else the saved one, else the
    // worker's, else the run's thread's own fetch.
    int FindAnswer(const std::u16string& strCall, std::unique_ptr<CLookupData>& pData);
    // Takes the record's entry among the calls announced, when it has one: true when the record
    // counts in its call's job; strSaved: the saved answer found when it was announced.
    // bNoneSaved: the saved answers had none for the call then, and nothing was saved since.
    bool TakeAnnounced(const std::u16string& strCall, std::u16string& strSaved, bool& bNoneSaved);
    // A fresh copy of the call's kept answer; false when none is kept.
    bool TakeKept(const std::u16string& strCall, std::unique_ptr<CLookupData>& pData);
    // The answer of the call's job, waited for when a worker has it; a job the workers cannot
    // do (a lapsed key, no key, a cancelled request), or no job at all, is fetched here.
    // bAttached: the record already counts in the job.
    int TakeJobAnswer(const std::u16string& strCall, bool bAttached,
                      std::unique_ptr<CLookupData>& pData);
    // Waits, under lock, until the job is no longer queued or running; a queued job goes to the
    // front of the queue, or to the run's thread (kTaken) when no worker will run it.
    void WaitForJob(std::unique_lock<std::mutex>& lock, const std::u16string& strCall, SJob& job);
    // A worker's answer (kDone) handed over, saved and kept; unlocks.
    int TakeWorkersAnswer(std::unique_lock<std::mutex>& lock, const std::u16string& strCall,
                          SJob& job, std::unique_ptr<CLookupData>& pData);
    // Under the lock: the record no longer counts in its job; a job still wanted after a
    // failure (nResult != 0) is queued again, unless the run is stopping or gave up.
    void ReleaseJob(const std::u16string& strCall, SJob& job, int nResult);
    // The run's thread's own lookup; its answer is kept.
    int FetchOwn(const std::u16string& strCall, std::unique_ptr<CLookupData>& pData);
    // The session's Lookup on the run's thread; afterwards the workers use its key.
    int LookupOnRunThread(const std::u16string& strCall, std::unique_ptr<CLookupData>& pData);
    void PublishTarget();
    // Logs in through the login set, before the first request; may throw.
    void LogInOnce();
    // Under the lock: whether no more requests may be sent. TryReserveLocked reserves one when
    // more may: its number in sending order, from 1; 0 when none may be sent.
    bool IsClosedLocked() const;
    uint64_t TryReserveLocked();
    // Under the lock: the answer to request number nSent, for the call; strRefusal its refusal
    // text (empty: not a refusal).
    void NoteAnswerLocked(const std::u16string& strCall, uint64_t nSent,
                          const std::u16string& strRefusal);
    // Under the lock: request number nSent, for the call, timed out.
    void NoteTimeOutLocked(const std::u16string& strCall, uint64_t nSent);
    // Under the lock: adds the call's answer to the row of its outcome; true when the row is
    // kRefusalsToStop long, whose calls (and those of the outcome answered after them) are
    // then left for another run.
    bool CompletesRowLocked(std::vector<std::u16string>& vecRow, const std::u16string& strCall);
    // Under the lock: an answer of another outcome came in; no row goes on past it.
    void BreakRowsLocked();
    // Under the lock: the service refused or timed out kRefusalsToStop in a row.
    bool IsStoppedLocked() const;
    void Remember(const std::u16string& strCall, const CLookupData& data);
    const CLookupData* Recall(const std::u16string& strCall);
    void StopWorkers();
    // A record counted in its call's job took its answer elsewhere.
    void Detach(const std::u16string& strCall);
    // The saved answer of the call as lookup data, kept; false when there is none to take (or
    // the pipeline has no saved answers).
    bool TakeSaved(const std::u16string& strCall, std::u16string strAnswer,
                   std::unique_ptr<CLookupData>& pData);
    // Offers an answer received on the run's thread or by a worker to the saved answers.
    void SaveAnswer(ECallbookSite eSite, const std::u16string& strService,
                    const std::u16string& strCall, const std::u16string& strAnswer,
                    const CLookupData& data);

    CCallbookSession& m_session;
    const SOptions m_options;
    std::function<void()> m_fnBeforeWait;
    std::function<void()> m_fnLogin;
    bool m_bLoginDone = false;

    // Run's thread only: the calls announced and not yet looked up, and the kept answers, most
    // recently used first.
    std::deque<SAnnounced> m_deqAnnounced;
    std::list<SCacheEntry> m_lstCache;
    std::unordered_map<std::u16string, std::list<SCacheEntry>::iterator> m_mapCache;
    size_t m_nCacheBytes = 0;
    int64_t m_nFailed = 0;
    int64_t m_nFromSaved = 0;
    int64_t m_nNotAsked = 0;
    std::unordered_set<std::u16string> m_setLeft;  // calls not asked
    std::u16string m_strLastFailure;
    bool m_bGivenUp = false;  // no key after a lapse: nothing more is sent

    // Shared with the workers, under m_mutex.
    mutable std::mutex m_mutex;
    std::condition_variable m_cvWork;  // workers wait for jobs
    std::condition_variable m_cvDone;  // the run's thread waits for answers
    std::unordered_map<std::u16string, SJob> m_mapJobs;
    std::list<std::u16string> m_lstQueue;  // queued calls, in record order
    SLookupTarget m_target;
    uint64_t m_nGeneration = 0;         // counts changes of m_target
    int64_t m_nTargetLogins = 0;        // the session's logins when m_target was taken
    bool m_bPaused = false;             // a worker met a lapsed key of the current generation
    bool m_bRunThreadFetching = false;  // workers start nothing while the run's thread asks
    int m_nWorkersInFlight = 0;
    bool m_bStopping = false;
    // Changed under m_mutex; read without it, as the run shows it after every record.
    std::atomic<int64_t> m_nLookupsDone{0};
    int64_t m_nNotFound = 0;
    int64_t m_nRequests = 0;   // reserved, sent or being sent
    uint64_t m_nLastSent = 0;  // the number of the last request reserved
    // The calls of the refusals answered one after the other since the last other answer.
    std::vector<std::u16string> m_vecRefusedRow;
    std::vector<std::u16string> m_vecTimedOutRow;  // the same for time-outs
    std::u16string m_strRefusal;   // set once the service refused kRefusalsToStop in a row
    bool m_bTimedOutStop = false;  // set once kRefusalsToStop requests in a row timed out
    // The calls of the row that stopped the service, and those refused or timed out after.
    std::unordered_set<std::u16string> m_setRefused;
    bool m_bTargetProven = false;   // an answer to m_target's key was no lapse
    bool m_bTargetRefused = false;  // the run's thread took a lapse to that key as a refusal

    std::vector<std::unique_ptr<CHttpClient>> m_vecClients;
    std::vector<std::thread> m_vecWorkers;
};

}  // namespace corvane
