#include "run/lookup_pipeline.h"

#include "adif/text.h"

namespace corvane {

namespace {

// A rough size of lookup data in memory, for the bound on kept answers.
size_t EstimateBytes(const CLookupData& data) {
    size_t nBytes = 128;
    data.Walk([&nBytes](const CADIFField& field) {
        nBytes +=
            112 + 2 * (field.m_strName.size() + field.m_strType.size() + field.m_strValue.size());
    });
    return nBytes;
}

// The service's text when the answer refuses the lookup: an error that is neither "not found"
// nor a lapsed session, in an answer that names no station; else empty. bKeyRefused: the answer
// says the session has lapsed, to a key fresh from its login, which is a refusal too.
std::u16string GetRefusalText(ECallbookSite eSite, const std::u16string& strAnswer,
                              const CLookupData& data, bool bKeyRefused) {
    if (NamesStation(data) || IsNotFoundAnswer(data) ||
        (!bKeyRefused && IsSessionLapsedAnswer(eSite, strAnswer)))
        return {};
    for (const char16_t* pszName : {u"Error", u"error"}) {
        if (const CADIFField* pError = data.FindField(pszName)) {
            std::u16string strText = Trim(pError->m_strValue);
            if (!strText.empty())
                return strText;
        }
    }
    return bKeyRefused ? u"no session key" : u"";
}

}  // namespace

CLookupPipeline::CLookupPipeline(CCallbookSession& session, const SOptions& options)
    : m_session(session), m_options(options) {
    if (!m_options.m_bReuse || m_options.m_nConcurrency <= 1)
        return;
    if (m_options.m_pSaved != nullptr && m_options.m_pSaved->IsOffline())
        return;  // nothing is sent
    m_target = m_session.GetLookupTarget();
    m_nTargetLogins = m_session.GetLogins();
    for (int i = 0; i < m_options.m_nConcurrency; ++i)
        m_vecClients.push_back(m_session.GetHttpClient().MakeSibling());
    for (auto& pClient : m_vecClients)
        m_vecWorkers.emplace_back([this, pClient = pClient.get()] { RunWorker(*pClient); });
}

CLookupPipeline::~CLookupPipeline() {
    StopWorkers();
}

void CLookupPipeline::StopWorkers() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStopping = true;
        // Queued work goes back to the run's thread, should it still be wanted.
        for (const std::u16string& strCall : m_lstQueue)
            m_mapJobs[strCall].m_eState = EJobState::kDeferred;
        m_lstQueue.clear();
    }
    // m_bStopping is set before the requests are cancelled, so a worker that sees its request
    // fail knows it was cancelled rather than answered with a failure.
    for (auto& pClient : m_vecClients)
        pClient->Cancel();
    m_cvWork.notify_all();
    for (std::thread& worker : m_vecWorkers)
        worker.join();
    m_vecWorkers.clear();
    m_vecClients.clear();
}

int64_t CLookupPipeline::GetLookupsDone() const {
    return m_nLookupsDone.load(std::memory_order_relaxed);
}

int64_t CLookupPipeline::GetNotFound() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nNotFound;
}

int64_t CLookupPipeline::GetRequestsSent() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nRequests;
}

std::u16string CLookupPipeline::GetRefusal() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strRefusal;
}

bool CLookupPipeline::HasStoppedForTimeOuts() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bTimedOutStop;
}

bool CLookupPipeline::IsStoppedLocked() const {
    return !m_strRefusal.empty() || m_bTimedOutStop;
}

bool CLookupPipeline::IsClosedLocked() const {
    return IsStoppedLocked() ||
           (m_options.m_nMaxLookups > 0 && m_nRequests >= m_options.m_nMaxLookups);
}

uint64_t CLookupPipeline::TryReserveLocked() {
    if (IsClosedLocked())
        return 0;
    ++m_nRequests;
    return ++m_nLastSent;
}

void CLookupPipeline::NoteAnswerLocked(const std::u16string& strCall, uint64_t nSent,
                                       const std::u16string& strRefusal) {
    if (strRefusal.empty()) {
        if (nSent != 0)
            BreakRowsLocked();
        return;
    }
    if (IsStoppedLocked()) {
        m_setRefused.insert(strCall);  // one in flight when the service was stopped
        return;
    }
    m_vecTimedOutRow.clear();
    if (CompletesRowLocked(m_vecRefusedRow, strCall))
        m_strRefusal = strRefusal;
}

void CLookupPipeline::NoteTimeOutLocked(const std::u16string& strCall, uint64_t nSent) {
    if (nSent == 0)
        return;
    if (IsStoppedLocked()) {
        m_setRefused.insert(strCall);
        return;
    }
    m_vecRefusedRow.clear();
    if (CompletesRowLocked(m_vecTimedOutRow, strCall))
        m_bTimedOutStop = true;
}

void CLookupPipeline::BreakRowsLocked() {
    m_vecRefusedRow.clear();
    m_vecTimedOutRow.clear();
}

bool CLookupPipeline::CompletesRowLocked(std::vector<std::u16string>& vecRow,
                                         const std::u16string& strCall) {
    // A row is counted in the order the answers come in, whatever order their requests were
    // sent in: a request still in flight cannot hold a row open while others go out.
    vecRow.push_back(strCall);
    if (static_cast<int>(vecRow.size()) < kRefusalsToStop)
        return false;
    m_setRefused.insert(vecRow.begin(), vecRow.end());
    BreakRowsLocked();
    return true;
}

int64_t CLookupPipeline::GetCallsLeft() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    int64_t nLeft = static_cast<int64_t>(m_setLeft.size());
    for (const std::u16string& strCall : m_setRefused)
        nLeft += m_setLeft.count(strCall) == 0 ? 1 : 0;
    return nLeft;
}

void CLookupPipeline::LogInOnce() {
    if (m_bLoginDone)
        return;
    m_bLoginDone = true;
    if (!m_fnLogin)
        return;
    m_fnLogin();
    if (FetchesAhead())
        PublishTarget();
}

void CLookupPipeline::RunWorker(CHttpClient& client) {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_cvWork.wait(lock, [this] {
            return m_bStopping || (!m_bPaused && !m_bRunThreadFetching && !m_lstQueue.empty());
        });
        if (m_bStopping)
            return;
        const std::u16string strCall = std::move(m_lstQueue.front());
        m_lstQueue.pop_front();
        auto it = m_mapJobs.find(strCall);
        if (it == m_mapJobs.end() || it->second.m_eState != EJobState::kQueued)
            continue;
        const SLookupTarget target = m_target;
        const uint64_t nSent = target.m_strKey.empty() ? 0 : TryReserveLocked();
        if (!target.m_strKey.empty() && nSent == 0) {
            it->second.m_eState = EJobState::kNotAsked;
            m_cvDone.notify_all();
            continue;
        }
        it->second.m_eState = EJobState::kRunning;
        ++m_nWorkersInFlight;
        const uint64_t nGeneration = m_nGeneration;
        lock.unlock();

        EJobState eResult = EJobState::kDeferred;  // no key: the run's thread logs in
        std::unique_ptr<CLookupData> pData;
        std::u16string strError;
        std::u16string strAnswer;
        std::u16string strRefusal;
        bool bLapsed = false;
        bool bTimedOut = false;
        if (!target.m_strKey.empty()) {
            if (client.Get(BuildLookupAddress(target, strCall), strAnswer) != 0) {
                eResult = EJobState::kFailed;
                strError = FromUtf8(client.GetLastError());
                bTimedOut = client.HasTimedOut();
            } else if (strError =
                           DescribeNonAnswer(target.m_eSite, client.GetLastStatus(), strAnswer);
                       !strError.empty()) {
                eResult = EJobState::kFailed;
            } else {
                bLapsed = IsSessionLapsedAnswer(target.m_eSite, strAnswer);
                pData = ParseLookupText(strAnswer);
                eResult = EJobState::kDone;
            }
        }

        lock.lock();
        --m_nWorkersInFlight;
        m_cvDone.notify_all();
        const bool bCurrentKey = nGeneration == m_nGeneration;
        if (bLapsed && !(bCurrentKey && m_bTargetRefused)) {
            // The run's thread decides, once the requests in flight are answered, whether the
            // key has lapsed (one new login, as Lookup does) or is refused. The request served
            // no lookup.
            eResult = EJobState::kDeferred;
            pData.reset();
            --m_nRequests;
            if (bCurrentKey)
                m_bPaused = true;  // no more requests with this key until then
        } else if (eResult == EJobState::kDone) {
            // A lapse answered to a key the service refused already is one more refusal.
            if (!bLapsed && bCurrentKey) {
                m_bTargetProven = true;
                m_bTargetRefused = false;
            }
            if (m_options.m_pCounters != nullptr)
                m_options.m_pCounters->Observe(target.m_eSite, strAnswer);
            strRefusal = GetRefusalText(target.m_eSite, strAnswer, *pData, bLapsed);
        }
        if (eResult == EJobState::kFailed && m_bStopping)
            eResult = EJobState::kDeferred;  // cancelled, not answered
        else if (eResult == EJobState::kFailed && bTimedOut)
            NoteTimeOutLocked(strCall, nSent);
        else if (eResult == EJobState::kFailed && !IsStoppedLocked())
            BreakRowsLocked();
        if (eResult == EJobState::kDone) {
            ++m_nLookupsDone;
            if (IsNotFoundAnswer(*pData))
                ++m_nNotFound;
            NoteAnswerLocked(strCall, nSent, strRefusal);
        }
        it = m_mapJobs.find(strCall);
        if (it->second.m_nPending == 0) {
            m_mapJobs.erase(it);  // every record that wanted it found a kept answer meanwhile
            continue;
        }
        it->second.m_eState = eResult;
        it->second.m_pData = std::move(pData);
        it->second.m_strError = std::move(strError);
        if (eResult == EJobState::kDone && m_options.m_pSaved != nullptr) {
            it->second.m_strAnswer = std::move(strAnswer);
            it->second.m_strService = GetAnswerService(target);
            it->second.m_eSite = target.m_eSite;
        }
    }
}

void CLookupPipeline::Announce(const std::u16string& strCall) {
    if (!FetchesAhead())
        return;
    // Jobs are made and the kept answers changed on this thread only, so what is found here
    // still holds when the new job is queued below.
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_mapJobs.find(strCall);
        if (it != m_mapJobs.end()) {
            ++it->second.m_nPending;
            m_deqAnnounced.push_back({strCall, true, {}, false, {}, 0});
            return;
        }
    }
    if (m_mapCache.count(strCall) != 0) {
        m_deqAnnounced.push_back(
            {strCall, false, {}, false, {}, 0});  // expected to find the kept answer
        return;
    }
    SAnnounced announced{strCall, false, {}, false, {}, 0};
    if (m_options.m_pSaved != nullptr) {
        // A saved answer needs no worker: it is taken when the record's turn comes.
        announced.m_bSearched = true;
        announced.m_strService = GetAnswerService(m_target);
        announced.m_nSaves = m_options.m_pSaved->GetSaveCount();
        if (m_options.m_pSaved->Find(announced.m_strService, strCall, announced.m_strSaved) == 0) {
            m_deqAnnounced.push_back(std::move(announced));
            return;
        }
    }
    {
        // Nothing more is sent: the record's call is not asked when its turn comes.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (IsClosedLocked()) {
            m_deqAnnounced.push_back(std::move(announced));
            return;
        }
    }
    LogInOnce();
    std::lock_guard<std::mutex> lock(m_mutex);
    SJob& job = m_mapJobs[strCall];
    job.m_nPending = 1;
    m_lstQueue.push_back(strCall);
    announced.m_bAttached = true;
    m_deqAnnounced.push_back(std::move(announced));
    m_cvWork.notify_one();
}

int CLookupPipeline::LookupOnRunThread(const std::u16string& strCall,
                                       std::unique_ptr<CLookupData>& pData) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (IsClosedLocked())
            return -3;
    }
    LogInOnce();
    if (FetchesAhead()) {
        // The run's own request counts against the concurrency too: the workers start no more
        // until this one is done.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bRunThreadFetching = true;
    }
    if (m_fnBeforeWait)
        m_fnBeforeWait();
    uint64_t nSent = 0;
    std::u16string strKey;
    bool bPaused = false;
    bool bProven = false;
    {
        // Its number is taken once the workers' requests in flight have ended, so that the
        // numbers follow the order the requests were sent in, in which refusals make a row: a
        // number taken early would stand unanswered among later ones and break every row.
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cvDone.wait(lock, [this] { return m_nWorkersInFlight == 0; });
        nSent = TryReserveLocked();
        if (nSent == 0) {
            m_bRunThreadFetching = false;
            m_cvWork.notify_all();
            return -3;
        }
        strKey = m_target.m_strKey;
        bPaused = m_bPaused;
        bProven = m_bTargetProven;
    }
    if (FetchesAhead()) {
        // Every request sent with the key has its answer now: one of them that was no lapse
        // makes a lapse a lapse, as it would have in a sequential run.
        if (bProven)
            m_session.NoteKeyProven(strKey);
        // A worker's answer showed that the key has lapsed: log in before sending anything,
        // rather than spend a request on learning it again. A key that served nothing is sent
        // again, and a lapse then is the refusal it stands for.
        if (bPaused && m_session.IsKeyProven())
            m_session.DropLapsedKey(strKey);
    }
    const int nResult = m_session.Lookup(strCall);
    if (nResult != 0) {
        m_strLastFailure = m_session.GetLastError();
        std::lock_guard<std::mutex> lock(m_mutex);
        if (nResult == -1 && m_session.HasTimedOut())
            NoteTimeOutLocked(strCall, nSent);
        else if (nResult == -1 && !IsStoppedLocked())
            BreakRowsLocked();
    } else {
        pData = m_session.TakeLookupData();
        const ECallbookSite eSite = m_session.GetSite();
        const std::u16string strRefusal =
            GetRefusalText(eSite, m_session.GetLastAnswer(), *pData, m_session.IsKeyRefused());
        if (m_options.m_pCounters != nullptr)
            m_options.m_pCounters->Observe(eSite, m_session.GetLastAnswer());
        if (m_options.m_pSaved != nullptr) {
            SaveAnswer(eSite, GetAnswerService(m_session.GetLookupTarget()), strCall,
                       m_session.GetLastAnswer(), *pData);
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_nLookupsDone;
        if (IsNotFoundAnswer(*pData))
            ++m_nNotFound;
        NoteAnswerLocked(strCall, nSent, strRefusal);
    }
    // The workers go on only now: this answer may have stopped the service.
    if (FetchesAhead())
        PublishTarget();
    return nResult;
}

void CLookupPipeline::SaveAnswer(ECallbookSite eSite, const std::u16string& strService,
                                 const std::u16string& strCall, const std::u16string& strAnswer,
                                 const CLookupData& data) {
    // A second lapse in a row is parsed like any answer, but never saved.
    m_options.m_pSaved->Save(eSite, strService, strCall, strAnswer, data);
}

bool CLookupPipeline::TakeSaved(const std::u16string& strCall, std::u16string strAnswer,
                                std::unique_ptr<CLookupData>& pData) {
    if (m_options.m_pSaved == nullptr)
        return false;
    if (strAnswer.empty() && m_options.m_pSaved->Find(GetAnswerService(m_session.GetLookupTarget()),
                                                      strCall, strAnswer) != 0) {
        return false;
    }
    // Parsed exactly as the same answer from the service would be.
    pData = ParseLookupText(strAnswer);
    ++m_nFromSaved;
    if (IsNotFoundAnswer(*pData)) {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_nNotFound;
    }
    Remember(strCall, *pData);
    return true;
}

void CLookupPipeline::Detach(const std::u16string& strCall) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_mapJobs.find(strCall);
    if (--it->second.m_nPending == 0) {
        // Nobody else wants it: drop queued work; a running request's worker drops it.
        if (it->second.m_eState == EJobState::kQueued) {
            m_lstQueue.remove(strCall);
            m_mapJobs.erase(it);
        } else if (it->second.m_eState != EJobState::kRunning) {
            m_mapJobs.erase(it);
        }
    }
}

void CLookupPipeline::PublishTarget() {
    SLookupTarget target = m_session.GetLookupTarget();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (target.m_eSite != m_target.m_eSite || target.m_strService != m_target.m_strService ||
        target.m_strKey != m_target.m_strKey || m_session.GetLogins() != m_nTargetLogins) {
        m_target = std::move(target);
        m_nTargetLogins = m_session.GetLogins();
        ++m_nGeneration;
        m_bTargetProven = false;
        m_bTargetRefused = false;
    }
    // The session's last lookup: a refusal to this key, or an answer that proved it.
    m_bTargetProven = m_bTargetProven || m_session.IsKeyProven();
    if (m_session.IsKeyRefused())
        m_bTargetRefused = true;
    else if (m_session.IsKeyProven())
        m_bTargetRefused = false;
    // Whatever the workers met before, the run's thread has now done what Lookup does.
    m_bPaused = false;
    m_bRunThreadFetching = false;
    m_cvWork.notify_all();
}

void CLookupPipeline::Remember(const std::u16string& strCall, const CLookupData& data) {
    auto it = m_mapCache.find(strCall);
    if (it != m_mapCache.end()) {
        m_nCacheBytes -= it->second->m_nBytes;
        m_lstCache.erase(it->second);
        m_mapCache.erase(it);
    }
    SCacheEntry entry;
    entry.m_strCall = strCall;
    entry.m_pData = std::make_unique<const CLookupData>(data);
    entry.m_nBytes = EstimateBytes(data) + 2 * strCall.size();
    m_nCacheBytes += entry.m_nBytes;
    m_lstCache.push_front(std::move(entry));
    m_mapCache.emplace(strCall, m_lstCache.begin());
    while (m_lstCache.size() > 1 &&
           (m_lstCache.size() > m_options.m_nCacheEntries || m_nCacheBytes > kCacheBytes)) {
        m_nCacheBytes -= m_lstCache.back().m_nBytes;
        m_mapCache.erase(m_lstCache.back().m_strCall);
        m_lstCache.pop_back();
    }
}

const CLookupData* CLookupPipeline::Recall(const std::u16string& strCall) {
    auto it = m_mapCache.find(strCall);
    if (it == m_mapCache.end())
        return nullptr;
    m_lstCache.splice(m_lstCache.begin(), m_lstCache, it->second);
    return it->second->m_pData.get();
}

int CLookupPipeline::Lookup(const std::u16string& strCall, std::unique_ptr<CLookupData>& pData) {
    if (m_bGivenUp)
        return -2;
    const int nResult = FindAnswer(strCall, pData);
    if (nResult == -1) {
        ++m_nFailed;
    } else if (nResult == -3) {
        ++m_nNotAsked;
        m_setLeft.insert(strCall);
    } else if (nResult == -2) {
        // The user was asked once and gave no key: the look-ahead has nothing left to do.
        m_bGivenUp = true;
        StopWorkers();
    }
    return nResult;
}

int CLookupPipeline::FindAnswer(const std::u16string& strCall,
                                std::unique_ptr<CLookupData>& pData) {
    if (!m_options.m_bReuse)
        return LookupOnRunThread(strCall, pData);
    std::u16string strSaved;  // the saved answer found when the record was announced
    bool bNoneSaved = false;  // none then, and none since: not searched again
    const bool bAttached = TakeAnnounced(strCall, strSaved, bNoneSaved);
    if (TakeKept(strCall, pData) ||
        (!bNoneSaved && TakeSaved(strCall, std::move(strSaved), pData))) {
        if (bAttached)
            Detach(strCall);
        return 0;
    }
    if (m_options.m_pSaved != nullptr && m_options.m_pSaved->IsOffline()) {
        m_strLastFailure = u"no saved answer";
        return -1;
    }
    return TakeJobAnswer(strCall, bAttached, pData);
}

bool CLookupPipeline::TakeAnnounced(const std::u16string& strCall, std::u16string& strSaved,
                                    bool& bNoneSaved) {
    if (m_deqAnnounced.empty() || m_deqAnnounced.front().m_strCall != strCall)
        return false;
    SAnnounced& announced = m_deqAnnounced.front();
    const bool bAttached = announced.m_bAttached;
    strSaved = std::move(announced.m_strSaved);
    // The same search would be made again unless an answer was saved since or the service
    // changed (another site chosen at a new login).
    bNoneSaved = announced.m_bSearched && strSaved.empty() &&
                 announced.m_nSaves == m_options.m_pSaved->GetSaveCount() &&
                 announced.m_strService == GetAnswerService(m_session.GetLookupTarget());
    m_deqAnnounced.pop_front();
    return bAttached;
}

bool CLookupPipeline::TakeKept(const std::u16string& strCall, std::unique_ptr<CLookupData>& pData) {
    const CLookupData* pKept = Recall(strCall);
    if (pKept == nullptr)
        return false;
    pData = std::make_unique<CLookupData>(*pKept);
    return true;
}

int CLookupPipeline::TakeJobAnswer(const std::u16string& strCall, bool bAttached,
                                   std::unique_ptr<CLookupData>& pData) {
    std::unique_lock<std::mutex> lock(m_mutex);
    auto it = m_mapJobs.find(strCall);
    if (it == m_mapJobs.end()) {
        lock.unlock();
        return FetchOwn(strCall, pData);
    }
    // The job stays in the map while this record counts in it.
    SJob& job = it->second;
    if (!bAttached)
        ++job.m_nPending;
    WaitForJob(lock, strCall, job);
    if (job.m_eState == EJobState::kDone)
        return TakeWorkersAnswer(lock, strCall, job, pData);
    int nResult = -1;
    if (job.m_eState == EJobState::kFailed) {
        m_strLastFailure = job.m_strError;
    } else if (job.m_eState == EJobState::kNotAsked) {
        nResult = -3;
    } else {
        // A lapsed key, no key, a cancelled request, or a kept answer since dropped: the
        // session's own Lookup, with whatever login and questions it brings.
        job.m_eState = EJobState::kTaken;
        lock.unlock();
        nResult = FetchOwn(strCall, pData);
        lock.lock();
    }
    ReleaseJob(strCall, job, nResult);
    return nResult;
}

void CLookupPipeline::WaitForJob(std::unique_lock<std::mutex>& lock, const std::u16string& strCall,
                                 SJob& job) {
    bool bBeforeWaitCalled = false;
    bool bPrioritised = false;
    for (;;) {
        if (job.m_eState == EJobState::kQueued) {
            if (m_bPaused || m_bStopping || m_vecWorkers.empty()) {
                m_lstQueue.remove(strCall);
                job.m_eState = EJobState::kTaken;  // the run's thread does it
                return;
            }
            if (!bPrioritised) {
                m_lstQueue.remove(strCall);
                m_lstQueue.push_front(strCall);
                bPrioritised = true;
            }
        } else if (job.m_eState != EJobState::kRunning) {
            return;
        }
        if (!bBeforeWaitCalled && m_fnBeforeWait) {
            bBeforeWaitCalled = true;
            lock.unlock();
            m_fnBeforeWait();
            lock.lock();
            continue;
        }
        m_cvDone.wait(lock);
    }
}

int CLookupPipeline::TakeWorkersAnswer(std::unique_lock<std::mutex>& lock,
                                       const std::u16string& strCall, SJob& job,
                                       std::unique_ptr<CLookupData>& pData) {
    pData = std::move(job.m_pData);
    const std::u16string strAnswer = std::move(job.m_strAnswer);
    const std::u16string strService = std::move(job.m_strService);
    const ECallbookSite eSite = job.m_eSite;
    job.m_eState = EJobState::kTaken;  // the answer is kept from here on
    ReleaseJob(strCall, job, 0);
    lock.unlock();
    if (!strService.empty())
        SaveAnswer(eSite, strService, strCall, strAnswer, *pData);
    Remember(strCall, *pData);
    return 0;
}

void CLookupPipeline::ReleaseJob(const std::u16string& strCall, SJob& job, int nResult) {
    if (--job.m_nPending == 0) {
        m_mapJobs.erase(strCall);
    } else if (nResult == -3) {
        job.m_eState = EJobState::kNotAsked;  // nor are the other records of the call
    } else if (nResult != 0) {
        // Not kept: the next record with this call asks again, as a sequential run would.
        if (m_bStopping || nResult == -2) {
            job.m_eState = EJobState::kDeferred;
        } else {
            job.m_eState = EJobState::kQueued;
            m_lstQueue.push_back(strCall);
            m_cvWork.notify_one();
        }
    }
}

int CLookupPipeline::FetchOwn(const std::u16string& strCall, std::unique_ptr<CLookupData>& pData) {
    const int nResult = LookupOnRunThread(strCall, pData);
    if (nResult == 0)
        Remember(strCall, *pData);
    return nResult;
}

}  // namespace corvane
