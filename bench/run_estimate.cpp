// run_estimate: the estimate a run shows before it starts (corvane-cli --estimate), over a
// generated log against a store holding a saved answer for every one of its calls. The store is
// made first, outside the time; each timed pass then opens the store, reads the whole log and
// looks each distinct call up, as EstimateRun does.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

#include "adif/adif_file.h"
#include "adif/adif_record.h"
#include "adif/text.h"
#include "bench_util.h"
#include "cache/answer_cache.h"
#include "callbook/callbook_session.h"
#include "callbook/credentials.h"
#include "log_generator.h"
#include "run/run_estimate.h"
#include "run/run_files.h"
#include "run/saved_answers.h"

namespace corvane {
namespace {

constexpr double kMaxSeconds = 2.0;
constexpr int64_t kNow = 1765700000;

// A QRZ answer for the call as the service sends it (without the session key a run removes).
std::string MakeAnswer(const std::string& u8Call, int64_t nIndex) {
    const std::string u8Number = std::to_string(nIndex % 1000);
    return "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<QRZDatabase version=\"1.34\" "
           "xmlns=\"http://xmldata.qrz.com\">\n<Callsign>\n<call>" +
           u8Call + "</call>\n<fname>Alex</fname>\n<name>Station" + u8Number + "</name>\n<addr1>" +
           u8Number +
           " Main Street</addr1>\n<addr2>Springfield</addr2>\n<state>MA</state>\n<zip>01101</zip>"
           "\n<country>United States</country>\n<land>United States</land>\n<lat>42.1</lat>\n"
           "<lon>-72.5</lon>\n<grid>FN32ab</grid>\n<county>Hampden</county>\n<cqzone>5</cqzone>\n"
           "<ituzone>8</ituzone>\n<dxcc>291</dxcc>\n<email>op@example.org</email>\n"
           "<qslmgr>direct</qslmgr>\n</Callsign>\n<Session>\n<Count>12</Count>\n"
           "<SubExp>Wed Jan 1 00:00:00 2031</SubExp>\n<GMTime>Sun Dec 14 08:13:20 2025</GMTime>\n"
           "</Session>\n</QRZDatabase>\n";
}

// Saves an answer for every distinct call of the log at the service; the number saved, or -1.
int64_t FillStore(const std::string& u8Log, const std::string& u8Store,
                  const std::u16string& strService) {
    CADIFile input;
    if (!input.Open(u8Log, CADIFile::EMode::kRead))
        return -1;
    CAnswerCache cache;
    if (cache.Open(u8Store, kNow) != 0)
        return -1;
    const std::string u8Service = ToUtf8(strService);
    std::unordered_set<std::u16string> setCalls;
    std::u16string strHeader;
    input.ReadHeader(strHeader);
    CADIFRecord record;
    for (bool bEnd = false; !bEnd;) {
        record.Clear();
        bEnd = ReadRecord(input, record) != 0;
        const CADIFField* pCall = record.FindField(u"call");
        if (pCall == nullptr || !setCalls.insert(pCall->m_strValue).second)
            continue;
        const std::string u8Call = ToUtf8(pCall->m_strValue);
        SSavedAnswer saved;
        saved.m_u8Text = MakeAnswer(u8Call, static_cast<int64_t>(setCalls.size()));
        saved.m_nFetchedAt = kNow - 3600;
        saved.m_bFound = true;
        if (cache.Save(u8Service, u8Call, saved) != 0)
            return -1;
        if (cache.CommitIfDue() != 0)
            return -1;
    }
    input.Close();
    return cache.Commit() == 0 ? static_cast<int64_t>(setCalls.size()) : -1;
}

// The processor time of this process so far (user and system), in seconds.
double CpuSeconds() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The median wall time of nReps estimates, their median processor time, and the last one's
// figures.
double TimeEstimate(const std::string& u8Log, const CRunOptions& options,
                    const CRecordSelection& selection, IProfileStore& profile, int nReps,
                    SRunEstimate& estimate, double& dCpuSeconds) {
    std::vector<double> vecSeconds;
    std::vector<double> vecCpu;
    for (int i = 0; i < nReps; ++i) {
        std::u16string strError;
        const double dCpuStart = CpuSeconds();
        const double dStart = NowSeconds();
        if (EstimateRun(u8Log, options, selection, profile, estimate, strError) != 0) {
            std::fprintf(stderr, "run_estimate: %s\n", ToUtf8(strError).c_str());
            return -1;
        }
        vecSeconds.push_back(NowSeconds() - dStart);
        vecCpu.push_back(CpuSeconds() - dCpuStart);
    }
    dCpuSeconds = Median(vecCpu);
    return Median(vecSeconds);
}

int Main(int argc, char** argv) {
    int64_t nRecords = 100000;
    int64_t nDistinct = 60000;
    int nReps = 5;
    std::string u8Dir = "/tmp";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string u8Name = argv[i];
        if (u8Name == "--records")
            nRecords = std::atoll(argv[i + 1]);
        else if (u8Name == "--distinct")
            nDistinct = std::atoll(argv[i + 1]);
        else if (u8Name == "--reps")
            nReps = std::atoi(argv[i + 1]);
        else if (u8Name == "--dir")
            u8Dir = argv[i + 1];
        else
            nReps = 0;
    }
    if (nReps < 1 || argc % 2 == 0) {
        std::fprintf(stderr,
                     "usage: corvane-bench-estimate [--records N] [--distinct D] "
                     "[--reps R] [--dir FOLDER]\n");
        return 2;
    }

    const std::string u8Log = u8Dir + "/estimate-log.adi";
    const std::string u8Store = u8Dir + "/estimate-answers.sqlite";
    SLogShape shape;
    shape.m_nRecords = nRecords;
    shape.m_nDistinctCalls = nDistinct;
    std::remove(u8Store.c_str());
    CMemoryProfileStore profile;  // the default settings: QRZ.com, no fallback
    const std::u16string strService = GetAnswerService(
        {ECallbookSite::kQRZ, ReadServiceAddress(profile, ECallbookSite::kQRZ), {}});
    const int64_t nSaved =
        WriteGeneratedLog(u8Log, shape) == 0 ? FillStore(u8Log, u8Store, strService) : -1;
    if (nSaved < 0) {
        std::fprintf(stderr, "run_estimate: cannot make the log or the store in %s\n",
                     u8Dir.c_str());
        return 1;
    }

    CRunOptions options;
    options.m_u8CachePath = u8Store;
    options.m_fnNow = [] { return kNow; };
    SRunEstimate estimate;
    double dCpu = 0;
    const double dSeconds =
        TimeEstimate(u8Log, options, CRecordSelection(), profile, nReps, estimate, dCpu);
    if (dSeconds < 0)
        return 1;
    const bool bFigures = estimate.m_nRecords == nRecords && estimate.m_nCalls == nSaved &&
                          estimate.m_nSaved == nSaved && estimate.m_primary.m_nAskedAtMost == 0;
    std::printf(
        "%lld records, %lld saved answers: %.3f s, processor %.3f s (target under %.1f s) "
        "%s\n",
        static_cast<long long>(nRecords), static_cast<long long>(nSaved), dSeconds, dCpu,
        kMaxSeconds, dSeconds < kMaxSeconds ? "PASS" : "FAIL");
    std::printf("  %s%s\n", ToUtf8(FormatEstimate(estimate)).c_str(),
                bFigures ? "" : "  FAIL: not the figures of a warm store");

    // Shown, not judged: with a selection, and with a fallback (every saved answer parsed to
    // see whether it has a location).
    CRecordSelection selection;
    std::u16string strError;
    selection.SetBands(u"20m,40m", strError);
    selection.SetOnlyMissing(u"gridsquare", strError);
    const double dSelected =
        TimeEstimate(u8Log, options, selection, profile, nReps, estimate, dCpu);
    std::printf("  with --band 20m,40m --only-missing gridsquare: %.3f s, processor %.3f s\n  %s\n",
                dSelected, dCpu, ToUtf8(FormatEstimate(estimate)).c_str());
    StoreCredentials(profile, {kSiteLabelHamQTH, u"BENCH", u"bench"}, ECallbookRole::kFallback);
    const double dFallback =
        TimeEstimate(u8Log, options, CRecordSelection(), profile, nReps, estimate, dCpu);
    std::printf("  with a fallback: %.3f s, processor %.3f s\n  %s\n", dFallback, dCpu,
                ToUtf8(FormatEstimate(estimate)).c_str());

    for (const std::string& u8Path : {u8Log, u8Store, u8Store + "-wal", u8Store + "-shm"})
        std::remove(u8Path.c_str());
    return dSeconds < kMaxSeconds && bFigures ? 0 : 1;
}

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
    return corvane::Main(argc, argv);
}
