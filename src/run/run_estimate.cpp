#include "run/run_estimate.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "adif/adif_file.h"
#include "adif/text.h"
#include "callbook/answer_parser.h"
#include "callbook/callbook_session.h"
#include "callbook/home_call.h"
#include "callbook/lookup_merge.h"
#include "callbook/settings.h"
#include "run/call_table.h"
#include "run/confirmed_answer.h"
#include "run/lotw_report.h"
#include "run/record_count.h"
#include "run/record_scan.h"
#include "run/run_files.h"
#include "run/saved_answers.h"

namespace corvane {

namespace {

// Whether a service is asked for a call: surely, or only if answers not saved yet say so.
enum class ENeed : uint8_t { kNone, kMaybe, kSure };

// A call's bits in the table: logged in a selected record; the need of each service.
constexpr uint8_t kLogged = 1;
constexpr int kNeedShift[2] = {1, 3};

// What the saved answers tell of a call at a service.
enum class ESaved { kNone, kFound, kFoundWithoutLocation, kNotFound };

// These index both m_astrService and m_amapAsked, so they must agree with the order of the
// constructor's services.
constexpr size_t kPrimary = 0;
constexpr size_t kFallback = 1;

// Follows each distinct call through the lookups CRecordLookup would make for it.
class CLookupEstimator {
public:
    // strFallbackService empty: no fallback.
    CLookupEstimator(CSavedAnswers& saved, std::u16string strPrimaryService,
                     std::u16string strFallbackService, bool bHomeCall)
        : m_saved(saved),
          m_astrService{std::move(strPrimaryService), std::move(strFallbackService)},
          m_bHomeCall(bHomeCall) {}

    // A call of a selected record: whether it was seen for the first time (bNew) and then
    // whether the primary has a saved answer for it.
    bool AddLoggedCall(const std::u16string& strCall, bool& bNew);
    // The distinct calls of the selected records; the lookups of each service.
    int64_t CountLogged() const;
    void Count(size_t nService, SServiceEstimate& estimate) const;

private:
    bool HasFallback() const { return !m_astrService[kFallback].empty(); }
    // bLocation: a found answer is told apart by whether it holds a location (a parse).
    ESaved Look(size_t nService, const std::u16string& strCall, bool bLocation);
    void Ask(size_t nService, const std::u16string& strCall, ENeed eNeed);
    // An answer without a location still counts as found: it can call for the fallback, but not
    // for the home call.
    static bool IsFound(ESaved eSaved) {
        return eSaved == ESaved::kFound || eSaved == ESaved::kFoundWithoutLocation;
    }

    CSavedAnswers& m_saved;
    const std::u16string m_astrService[2];
    const bool m_bHomeCall;
    // Every call logged or asked for, with its bits: a few bytes each, whatever the log's size.
    CCallTable m_table;
};

ESaved CLookupEstimator::Look(size_t nService, const std::u16string& strCall, bool bLocation) {
    SSavedAnswer saved;
    if (m_saved.FindEntry(m_astrService[nService], strCall, saved) != 0)
        return ESaved::kNone;
    if (!saved.m_bFound)
        return ESaved::kNotFound;
    // The text is parsed only where the location matters; otherwise an answer without one is
    // reported as kFound.
    if (!bLocation)
        return ESaved::kFound;
    return NeedsFallback(*ParseLookupText(FromUtf8(saved.m_u8Text))) ? ESaved::kFoundWithoutLocation
                                                                     : ESaved::kFound;
}

void CLookupEstimator::Ask(size_t nService, const std::u16string& strCall, ENeed eNeed) {
    // The first need stays, unless a sure one follows.
    const int nShift = kNeedShift[nService];
    m_table.Change(strCall, [nShift, eNeed](uint8_t nBits) {
        uint8_t nKnown = (nBits >> nShift) & 3;
        if (nKnown == 0 || eNeed == ENeed::kSure)
            nKnown = static_cast<uint8_t>(eNeed);
        return static_cast<uint8_t>((nBits & ~(3 << nShift)) | (nKnown << nShift));
    });
}

bool CLookupEstimator::AddLoggedCall(const std::u16string& strCall, bool& bNew) {
    bNew = (m_table.Change(strCall, [](uint8_t nBits) { return nBits | kLogged; }) & kLogged) == 0;
    if (!bNew)
        return false;
    // The primary; the fallback when the primary's answer is not found or has no location.
    const ESaved ePrimary = Look(kPrimary, strCall, HasFallback());
    if (ePrimary == ESaved::kNone)
        Ask(kPrimary, strCall, ENeed::kSure);
    ESaved eFallback = ESaved::kNone;
    if (HasFallback() && ePrimary != ESaved::kFound) {
        eFallback = Look(kFallback, strCall, false);
        if (eFallback == ESaved::kNone)
            Ask(kFallback, strCall, ePrimary == ESaved::kNone ? ENeed::kMaybe : ENeed::kSure);
    }

    // The home call of a call that neither service found: the primary, then the fallback.
    const std::u16string strHomeCall = m_bHomeCall ? FindHomeCall(strCall) : std::u16string();
    if (!strHomeCall.empty() && strHomeCall != strCall && !IsFound(ePrimary) &&
        !IsFound(eFallback)) {
        const bool bSurelyNotFound =
            ePrimary == ESaved::kNotFound && (!HasFallback() || eFallback == ESaved::kNotFound);
        const ENeed eHome = bSurelyNotFound ? ENeed::kSure : ENeed::kMaybe;
        const ESaved eHomePrimary = Look(kPrimary, strHomeCall, false);
        if (eHomePrimary == ESaved::kNone)
            Ask(kPrimary, strHomeCall, eHome);
        if (HasFallback() && !IsFound(eHomePrimary) &&
            Look(kFallback, strHomeCall, false) == ESaved::kNone) {
            Ask(kFallback, strHomeCall, eHomePrimary == ESaved::kNotFound ? eHome : ENeed::kMaybe);
        }
    }
    return ePrimary != ESaved::kNone;
}

int64_t CLookupEstimator::CountLogged() const {
    int64_t nCount = 0;
    m_table.ForEach([&nCount](uint8_t nBits) { nCount += nBits & kLogged; });
    return nCount;
}

void CLookupEstimator::Count(size_t nService, SServiceEstimate& estimate) const {
    const int nShift = kNeedShift[nService];
    m_table.ForEach([nShift, &estimate](uint8_t nBits) {
        const ENeed eNeed = static_cast<ENeed>((nBits >> nShift) & 3);
        estimate.m_nAskedAtMost += eNeed != ENeed::kNone;
        estimate.m_nAsked += eNeed == ENeed::kSure;
    });
}

std::u16string CountOf(int64_t nCount, const char16_t* pszOne, const char16_t* pszMany) {
    return CountToText(nCount) + u" " + (nCount == 1 ? pszOne : pszMany);
}

// "350 calls", "350 to 362 calls" or "at most 410 calls".
std::u16string DescribeAsked(const SServiceEstimate& service, bool bUpperBoundOnly) {
    // Equal figures mean that nothing hangs on answers still to come, so one number is exact.
    if (service.m_nAsked == service.m_nAskedAtMost)
        return CountOf(service.m_nAsked, u"call", u"calls");
    if (bUpperBoundOnly)
        return u"at most " + CountOf(service.m_nAskedAtMost, u"call", u"calls");
    return CountToText(service.m_nAsked) + u" to " +
           CountOf(service.m_nAskedAtMost, u"call", u"calls");
}

}  // namespace

int EstimateRun(const std::string& u8InputPath, const CRunOptions& options,
                const CRecordSelection& selection, IProfileStore& profile, SRunEstimate& estimate,
                std::u16string& strError) {
    estimate = SRunEstimate{};
    if (u8InputPath.empty()) {
        strError = u"Choose an input file.";
        return -1;
    }
    SInputScan scan;
    if (options.m_eEncoding == EEncodingChoice::kAuto) {
        scan = ScanInput(u8InputPath);
        estimate.m_bScanned = true;
        estimate.m_scan = scan;
    }
    const CFileEncoding encoding =
        ChooseFileEncoding(options.m_eEncoding, *options.m_pCodePage, scan);
    CADIFile input(encoding);
    if (!input.Open(u8InputPath, CADIFile::EMode::kRead)) {
        strError = u"The input file cannot be read: " + FromUtf8(std::strerror(errno)) + u".";
        return -1;
    }

    // The saved answers and the services as the run would use them.
    const SSavedAnswerUse use = GetSavedAnswerUse(options, profile);
    CSavedAnswers saved(use.m_options);
    if (use.m_bOpen)
        saved.Open(use.m_u8Path);
    estimate.m_strNotice = saved.TakeNotice();
    estimate.m_bOffline = options.m_bOffline;
    const ECallbookSite ePrimary = GetCallbookSite(ReadSetting(profile, settings::kSite));
    estimate.m_primary.m_strLabel =
        ePrimary == ECallbookSite::kHamQTH ? kSiteLabelHamQTH : kSiteLabelQRZ;
    const std::u16string strFallback = ReadSetting(profile, settings::kFallback);
    estimate.m_bFallback = !strFallback.empty();
    estimate.m_fallback.m_strLabel = strFallback;
    auto getService = [&profile](ECallbookSite eSite) {
        return GetAnswerService(SLookupTarget{eSite, ReadServiceAddress(profile, eSite), {}});
    };
    const bool bHomeCall =
        !options.m_bNoHomeCall && ReadSetting(profile, settings::kPortableHomeCall) != 0;
    CLookupEstimator estimator(
        saved, getService(ePrimary),
        estimate.m_bFallback ? getService(GetCallbookSite(strFallback)) : std::u16string(),
        bHomeCall);

    estimate.m_bSelection = !selection.SelectsEverything();
    std::u16string strHeader;
    input.ReadHeader(strHeader);
    CADIFRecord record;
    // The confirmations, as the run takes them; a report that cannot serve the run says so.
    const CLotwReport* pLotw = options.m_pLotwReport;
    CLotwReport ownReport;
    if (pLotw == nullptr) {
        const std::vector<std::string> vecReports = GetLotwReportPaths(options, profile);
        if (!vecReports.empty()) {
            if (ownReport.Read(vecReports, *options.m_pCodePage, strError) != 0)
                return -1;
            pLotw = &ownReport;
        }
    }
    estimate.m_bLotw = pLotw != nullptr;
    const bool bNoLogin = pLotw != nullptr && !options.m_bOffline &&
                          Trim(ReadSetting(profile, settings::kCall)).empty();
    // Without confirmations to match, only the fields the selection looks at and the call are
    // kept; the others are read past, their values never decoded.
    std::vector<std::u16string> vecWanted;
    selection.ListFieldsRead(vecWanted);
    vecWanted.emplace_back(u"call");
    saved.BeginReading();
    if (pLotw == nullptr) {
        // The records read on several threads; their calls looked up here, in file order.
        const CRecordScan records(
            encoding, vecWanted,
            [&selection](const CADIFRecord& read) { return selection.Selects(read); }, {});
        records.Scan(input.GetDescriptor(), input.GetPosition(),
                     [&](CRecordScan::SStretch& stretch) {
                         estimate.m_nRecords += stretch.m_nRecords;
                         estimate.m_nSelected += stretch.m_nSelected;
                         bool bNew = false;
                         for (const std::u16string& strCall : stretch.m_vecCalls) {
                             if (estimator.AddLoggedCall(strCall, bNew))
                                 ++estimate.m_nSaved;
                         }
                     });
    }
    // With confirmations, whole records are read here, each matched as the run matches it.
    for (bool bEndOfInput = pLotw == nullptr; !bEndOfInput;) {
        record.Clear();
        int64_t nFields = 0;  // as the run reads them, kept or not
        for (bool bEndOfRecord = false; !bEndOfRecord;) {
            if (input.ReadFieldInto(record, bEndOfRecord) != 0) {
                bEndOfInput = true;
                break;
            }
            nFields += bEndOfRecord ? 0 : 1;
        }
        if (nFields == 0)
            continue;
        ++estimate.m_nRecords;
        if (!selection.Selects(record))
            continue;
        ++estimate.m_nSelected;
        // The call exactly as the run sends it and the saved answers keep it.
        const CADIFField* pCall = record.FindField(u"call");
        if (pLotw != nullptr && pCall != nullptr) {
            // As the run: a confirmed record that needs nothing of the callbook is not asked,
            // nor, offline or without login, any confirmed one; without login nothing is.
            const SConfirmation* pConfirmation = pLotw->Match(record);
            estimate.m_nLotwMatched += pConfirmation ? 1 : 0;
            if (bNoLogin || (pConfirmation != nullptr &&
                             (options.m_bOffline || !NeedsCallbook(record, *pConfirmation))))
                continue;
        }
        bool bNew = false;
        if (pCall != nullptr && estimator.AddLoggedCall(pCall->m_strValue, bNew))
            ++estimate.m_nSaved;
    }
    saved.EndReading();
    input.Close();
    estimate.m_nCalls = estimator.CountLogged();
    estimator.Count(kPrimary, estimate.m_primary);
    if (estimate.m_bFallback)
        estimator.Count(kFallback, estimate.m_fallback);
    return 0;
}

std::u16string FormatEstimate(const SRunEstimate& estimate, int nMaxLookups) {
    std::u16string strLine = estimate.m_bSelection
                                 ? FormatSelectedCount(estimate.m_nSelected, estimate.m_nRecords)
                                 : CountOf(estimate.m_nRecords, u"record", u"records");
    if (estimate.m_bLotw)
        strLine += u", " + CountOf(estimate.m_nLotwMatched, u"matched", u"matched") +
                   u" a LoTW confirmation";
    strLine += u", " + CountOf(estimate.m_nCalls, u"distinct call", u"distinct calls") + u", " +
               CountToText(estimate.m_nSaved) + u" with a saved answer";
    if (estimate.m_bOffline) {
        return strLine + u": offline, nothing is asked, and " +
               CountOf(estimate.m_nCalls - estimate.m_nSaved, u"call is", u"calls are") +
               u" without an answer.";
    }
    strLine += u": " + estimate.m_primary.m_strLabel + u" would be asked for " +
               DescribeAsked(estimate.m_primary, false);
    if (estimate.m_bFallback)
        strLine += u", " + estimate.m_fallback.m_strLabel + u" for " +
                   DescribeAsked(estimate.m_fallback, true);
    if (nMaxLookups > 0) {
        // The limit holds for each service; what it leaves is told for the primary.
        SServiceEstimate left = estimate.m_primary;
        left.m_nAsked = std::max<int64_t>(left.m_nAsked - nMaxLookups, 0);
        left.m_nAskedAtMost -= nMaxLookups;
        if (left.m_nAskedAtMost > 0) {
            strLine += u"; the limit of " + CountToText(nMaxLookups) + u" lookups leaves " +
                       DescribeAsked(left, left.m_nAsked == 0) + u" for another run";
        }
    }
    return strLine + u".";
}

}  // namespace corvane
