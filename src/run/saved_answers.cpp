/*
 * Decides for a run which stored answers may stand in for a request and which received ones are
 * stored. GetSavedAnswerUse turns options and settings into the limits and the path, and
 * GetAnswerService gives the key under which a service's answers are filed. Open must succeed
 * first: it fills the cache pointer that finds, saves and commits go through, and while that is
 * null finds return -1 and nothing is stored. Store faults go through Disable, which drops the
 * pointer, and moved files through NoteMovedAside; both leave text that TakeNotice hands to the
 * caller.
 */
#include "run/saved_answers.h"

#include <chrono>

#include "adif/text.h"
#include "callbook/answer_parser.h"

namespace corvane {

namespace {

constexpr int64_t kSecondsPerDay = 86400;

// The file's name, without its folder.
std::string GetFileName(const std::string& u8Path) {
    const size_t nSlash = u8Path.rfind('/');
    return nSlash == std::string::npos ? u8Path : u8Path.substr(nSlash + 1);
}

// Works on a copy with m_strKey cleared and passes no call, so the address varies with neither;
// cutting at the first '?' then drops the query. Calls looked up at one service therefore share
// one key, whatever key the target holds.
std::u16string BuildAnswerService(const SLookupTarget& target) {
    SLookupTarget keyless = target;
    keyless.m_strKey.clear();
    std::u16string strAddress = BuildLookupAddress(keyless, u"");
    const size_t nQuery = strAddress.find(u'?');
    if (nQuery != std::u16string::npos)
        strAddress.resize(nQuery);
    return strAddress;
}

}  // namespace

std::u16string GetAnswerService(const SLookupTarget& target) {
    // Asked for every record with the same target: the last one is kept per thread.
    thread_local ECallbookSite tLastSite = ECallbookSite::kQRZ;
    // m_strKey is left out of the comparison below because BuildAnswerService clears it: a target
    // that differs in that alone has the same answer.
    thread_local std::u16string tLastService;
    thread_local std::u16string tLastAnswer;
    // Without this flag a first target of kQRZ with an empty m_strService would match the initial
    // values and get an empty answer that was never built.
    thread_local bool tHasLast = false;
    if (tHasLast && tLastSite == target.m_eSite && tLastService == target.m_strService)
        return tLastAnswer;
    tLastAnswer = BuildAnswerService(target);
    tLastSite = target.m_eSite;
    tLastService = target.m_strService;
    tHasLast = true;
    return tLastAnswer;
}

SSavedAnswerUse GetSavedAnswerUse(const CRunOptions& options, IProfileStore& profile) {
    SSavedAnswerUse use;
    // A negative option means that the setting decides. 0 is a real value and is kept: it makes
    // m_bOpen false below.
    const int nCacheDays = options.m_nCacheDays >= 0 ? options.m_nCacheDays
                                                     : ReadSetting(profile, settings::kCacheDays);
    use.m_options.m_nFoundDays = nCacheDays;
    use.m_options.m_nNotFoundDays = ReadSetting(profile, settings::kCacheNotFoundDays);
    use.m_options.m_bRefresh = options.m_bRefresh;
    use.m_options.m_bOffline = options.m_bOffline;
    use.m_options.m_fnNow = options.m_fnNow;
    // Offline opens the store even when reuse is off, as no request can be sent then. With 0 days
    // it stays closed in both cases.
    use.m_bOpen = (options.m_bReuseLookups || options.m_bOffline) && nCacheDays > 0;
    use.m_u8Path =
        options.m_u8CachePath.empty() ? CAnswerCache::GetDefaultPath() : options.m_u8CachePath;
    return use;
}

bool NamesStation(const CLookupData& data) {
    // A field that is present but empty does not count, and the search goes on to the other name.
    for (const char16_t* pszName : {u"call", u"callsign"}) {
        const CADIFField* pField = data.FindField(pszName);
        if (pField != nullptr && !pField->m_strValue.empty())
            return true;
    }
    return false;
}

CSavedAnswers::CSavedAnswers(const SOptions& options) : m_options(options) {}

CSavedAnswers::~CSavedAnswers() = default;

int64_t CSavedAnswers::Now() const {
    if (m_options.m_fnNow)
        return m_options.m_fnNow();
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void CSavedAnswers::Open(const std::string& u8Path) {
    if (u8Path.empty()) {
        Disable("no cache folder (HOME is not set)");
        return;
    }
    // Held locally until it has opened, so a failed Open never leaves an unusable store in
    // m_pCache.
    auto pCache = std::make_unique<CAnswerCache>();
    const int64_t nNow = Now();
    if (pCache->Open(u8Path, nNow) != 0) {
        Disable(pCache->GetLastError());
        return;
    }
    m_pCache = std::move(pCache);
    NoteMovedAside();
    // Keeping 365 days puts the cutoff 31,536,000 seconds before nNow.
    if (m_pCache->DropFetchedBefore(nNow - kKeepDays * kSecondsPerDay) < 0)
        Disable(m_pCache->GetLastError());
    // Dropping old entries may also move a damaged file aside. If Disable has just run, the
    // pointer is null and this call leaves the fault notice alone.
    NoteMovedAside();
}

void CSavedAnswers::NoteMovedAside() {
    // Comparing with the last path said lets this run after each store operation without repeating
    // a notice. Both paths empty means that nothing was moved.
    if (!m_pCache || m_pCache->GetMovedAsidePath() == m_u8MovedAside)
        return;
    m_u8MovedAside = m_pCache->GetMovedAsidePath();
    m_strNotice = u"The saved answers were damaged: the file was moved aside as " +
                  FromUtf8(GetFileName(m_u8MovedAside)) + u" and a new one was made.";
}

void CSavedAnswers::Disable(const std::string& u8Reason) {
    // The reason may be the store's own text: taken before the store goes.
    std::u16string strReason = FromUtf8(u8Reason);
    // The store is dropped on each fault, but the notice below is written for the first one only.
    m_pCache.reset();
    if (m_bFaultSaid)
        return;
    m_bFaultSaid = true;
    // Final full stops would stand before the closing bracket: "disk full." becomes "(disk full)".
    while (!strReason.empty() && strReason.back() == u'.')
        strReason.pop_back();
    m_strNotice =
        u"The saved answers cannot be used (" + strReason + u"): this run goes on without them.";
}

void CSavedAnswers::Commit() {
    if (m_pCache && m_pCache->Commit() != 0)
        Disable(m_pCache->GetLastError());
    NoteMovedAside();
}

void CSavedAnswers::CommitIfDue() {
    if (m_pCache && m_pCache->CommitIfDue() != 0)
        Disable(m_pCache->GetLastError());
    NoteMovedAside();
}

std::u16string CSavedAnswers::TakeNotice() {
    return std::move(m_strNotice);
}

int CSavedAnswers::Find(const std::u16string& strService, const std::u16string& strCall,
                        std::u16string& strAnswer) {
    SSavedAnswer saved;
    // strAnswer is left untouched when there is nothing to take.
    if (FindEntry(strService, strCall, saved) != 0)
        return -1;
    strAnswer = FromUtf8(saved.m_u8Text);
    return 0;
}

int CSavedAnswers::FindEntry(const std::u16string& strService, const std::u16string& strCall,
                             SSavedAnswer& saved) {
    if (!m_pCache || m_options.m_bRefresh)
        return -1;
    // Finds in a row mostly name the same service, so its UTF-8 form is converted again only when
    // the service changes.
    if (strService != m_strFindService) {
        m_strFindService = strService;
        m_u8FindService = ToUtf8(strService);
    }
    const int nResult = m_pCache->Find(m_u8FindService, ToUtf8(strCall), saved);
    // -2 means that the store itself failed and ends its use; other non-zero results are plain
    // misses.
    if (nResult == -2)
        Disable(m_pCache->GetLastError());
    NoteMovedAside();
    if (nResult != 0)
        return -1;
    // An entry from the future (the clock was set back) has no known age: it is not taken.
    const int64_t nAge = Now() - saved.m_nFetchedAt;
    // With 30 days the limit is 2,592,000 seconds: an age of 2,591,999 is taken, 2,592,000 is not.
    // With 0 days even an age of 0 is refused. The entry is already in saved by then, so callers
    // must go by the result.
    const int64_t nDays = saved.m_bFound ? m_options.m_nFoundDays : m_options.m_nNotFoundDays;
    if (nAge < 0 || nAge >= nDays * kSecondsPerDay)
        return -1;
    return 0;
}

void CSavedAnswers::BeginReading() {
    if (m_pCache)
        m_pCache->BeginReading();
}

void CSavedAnswers::EndReading() {
    if (m_pCache)
        m_pCache->EndReading();
}

void CSavedAnswers::Save(ECallbookSite eSite, const std::u16string& strService,
                         const std::u16string& strCall, const std::u16string& strAnswer,
                         const CLookupData& data) {
    // Counted before the checks below, so a call that stores nothing counts too.
    ++m_nSaves;
    if (!m_pCache || m_options.m_bOffline)
        return;
    if (IsSessionLapsedAnswer(eSite, strAnswer))
        return;
    SSavedAnswer saved;
    // FindEntry later picks the age limit by this flag. An answer that neither names a station nor
    // is a not-found answer is dropped here.
    if (NamesStation(data))
        saved.m_bFound = true;
    else if (!IsNotFoundAnswer(data))
        return;
    // The session key an answer carries is a secret while its session lasts.
    saved.m_u8Text = ToUtf8(WithoutSessionKey(strAnswer));
    saved.m_nFetchedAt = Now();
    if (m_pCache->Save(ToUtf8(strService), ToUtf8(strCall), saved) != 0)
        Disable(m_pCache->GetLastError());
    NoteMovedAside();
}

}  // namespace corvane
