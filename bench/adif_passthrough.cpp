// adif_passthrough: a generated log read and written through CADIFile and CADIFRecord, next to
// a plain copy of the same file in 1 MiB blocks, each in a child process of its own so that
// its peak resident set is its own.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "adif/adif_file.h"
#include "adif/adif_record.h"
#include "bench_util.h"
#include "corvane_version.h"
#include "log_generator.h"
#include "run/autofill_run.h"
#include "run/record_count.h"
#include "run/run_files.h"

namespace corvane {
namespace {

// Compares the time and memory of the ADIF reader and writer with those of a plain block copy over
// one generated log. Main writes the log, then starts this same program once per mode and
// repetition with "--child"; RunChildMode does the timed work there and prints one line of
// figures, which Main reads back with ParseFigure. The peak memory does not come from that line
// but from the launcher behind RunChild. Medians decide the ratio, the worst run decides the peak,
// and the exit status tells whether the judged limits held.
constexpr double kMaxRatio = 10.0;
// Compared with the largest peak among the pass-through runs, strictly: 32.0 itself fails.
constexpr double kMaxRssMb = 32.0;

// The run's own loop without the lookups: header, update line, then record by record. bAuto:
// first the pass that counts the records and decides the encoding, as a run under auto makes.
// dScanSeconds: the time of that first pass.
int PassThrough(const std::string& u8In, const std::string& u8Out, bool bAuto, int64_t& nRecords,
                double& dScanSeconds) {
    // Stays the single-byte default unless bAuto is set and the scan reports UTF-8. Without bAuto
    // the condition stops before ScanInput, so dScanSeconds is then next to nothing.
    CFileEncoding encoding = CFileEncoding::SingleByte(CCodePage::GetDefault());
    const double dScanStart = NowSeconds();
    if (bAuto && ScanInput(u8In).m_bUtf8)
        encoding = CFileEncoding::Utf8();
    dScanSeconds = NowSeconds() - dScanStart;
    CADIFile input(encoding);
    CADIFile output(encoding);
    if (!input.Open(u8In, CADIFile::EMode::kRead) ||
        !output.Open(u8Out, CADIFile::EMode::kCreateWrite))
        return -1;
    // The run's own constant, not a figure of the benchmark, so flushing costs here what that
    // setting makes it cost.
    output.SetFlushInterval(kRunFlushInterval);
    std::u16string strHeader;
    // The header is read first, and only then is the input asked about its byte order mark; the
    // mark has to reach the output before any text does.
    input.ReadHeader(strHeader);
    if (input.HasByteOrderMark())
        output.WriteByteOrderMark();
    output.WriteText(kUpdateLineUtf16, true);
    output.WriteText(strHeader, true);
    output.WriteText(u"<eoh>", true);
    nRecords = 0;
    CADIFRecord record;
    for (;;) {
        record.Clear();
        const int nResult = ReadRecord(input, record);
        // Looked at before nResult, because a read that ends the loop may still have delivered
        // fields: a last record of that kind is written and counted. A record without fields is
        // neither.
        if (record.GetCount() > 0) {
            record.WriteTo(output);
            ++nRecords;
        }
        if (nResult != 0)
            break;
    }
    // Closed before returning, so the time RunChildMode takes includes finishing the output file.
    input.Close();
    output.Close();
    return 0;
}

// Only "copy" selects the block copy; any other mode word goes to PassThrough, where "auto" adds
// the scanning pass. For a copy the record count and the scan time stay 0.
int RunChildMode(const std::string& u8Mode, const std::string& u8In, const std::string& u8Out) {
    // The clock starts inside the child, so starting the process and the launcher is not part of
    // the figure.
    const double dStart = NowSeconds();
    int64_t nRecords = 0;
    double dScanSeconds = 0;
    const int nResult = u8Mode == "copy"
                            ? CopyBlocks(u8In, u8Out)
                            : PassThrough(u8In, u8Out, u8Mode == "auto", nRecords, dScanSeconds);
    const double dSeconds = NowSeconds() - dStart;
    if (nResult != 0) {
        std::fprintf(stderr, "adif_passthrough: %s of %s failed\n", u8Mode.c_str(), u8In.c_str());
        return 1;
    }
    // ParseFigure looks for these names followed by "=", so a name changed here must change in
    // Main as well.
    std::printf("seconds=%.6f records=%lld scan=%.6f\n", dSeconds, static_cast<long long>(nRecords),
                dScanSeconds);
    return 0;
}

// The value of "name=" in a child's report; -1 when absent.
double ParseFigure(const std::string& u8Out, const std::string& u8Name) {
    // Takes the first match and converts what follows the equals sign. In "seconds=1.250000
    // records=1000 scan=0.200000" the name "scan" is found at 30, its 4 letters and the "=" are
    // skipped, and atof reads from 35 up to the first character that is no part of a number.
    const size_t nPos = u8Out.find(u8Name + "=");
    return nPos == std::string::npos ? -1 : std::atof(u8Out.c_str() + nPos + u8Name.size() + 1);
}

// Gets the size by seeking to the end; -1 when the file cannot be opened.
int64_t FileSize(const std::string& u8Path) {
    FILE* pFile = std::fopen(u8Path.c_str(), "rb");
    if (!pFile)
        return -1;
    std::fseek(pFile, 0, SEEK_END);
    const int64_t n = std::ftell(pFile);
    std::fclose(pFile);
    return n;
}

int Main(int argc, char** argv) {
    std::vector<std::string> vecArgs(argv + 1, argv + argc);
    // The form in which Main starts itself: mode, input, output. It is tested before the options,
    // which do not know "--child".
    if (vecArgs.size() == 4 && vecArgs[0] == "--child")
        return RunChildMode(vecArgs[1], vecArgs[2], vecArgs[3]);

    int64_t nRecords = 1000000;
    // Never below 1 after parsing: the maximum of the peaks below is read through an iterator,
    // which needs at least one run.
    int nReps = 5;
    std::string u8Dir = "/tmp";
    bool bJudgeRatio = true;  // "--judge rss": the ratio is shown, only the peak is judged
    bool bUtf8 = false;       // "--utf8": a UTF-8 log, read under auto
    // Lives outside the loop because the loop's increment uses the value set in the body. With
    // "--utf8 --reps 3" the index goes 0, 1, 3.
    size_t nStep = 2;
    for (size_t i = 0; i < vecArgs.size(); i += nStep) {
        nStep = vecArgs[i] == "--utf8" ? 1 : 2;  // a flag, or an option and its value
        if (nStep == 1) {
            bUtf8 = true;
            continue;
        }
        // An option at the end without its value gets an empty string, which no branch accepts, so
        // it leads to the usage text and status 2.
        const std::string u8Value = i + 1 < vecArgs.size() ? vecArgs[i + 1] : "";
        if (vecArgs[i] == "--records" && !u8Value.empty())
            nRecords = std::atoll(u8Value.c_str());
        else if (vecArgs[i] == "--reps" && !u8Value.empty())
            nReps = std::max(1, std::atoi(u8Value.c_str()));
        else if (vecArgs[i] == "--dir" && !u8Value.empty())
            u8Dir = u8Value;
        else if (vecArgs[i] == "--judge" && (u8Value == "rss" || u8Value == "all"))
            bJudgeRatio = u8Value == "all";
        else {
            std::fprintf(stderr,
                         "usage: corvane-bench-adif [--records N] [--reps R] [--dir FOLDER] "
                         "[--judge all|rss] [--utf8]\n");
            return 2;
        }
    }
    const std::string u8Log =
        u8Dir + "/passthrough-" + (bUtf8 ? "utf8-" : "") + std::to_string(nRecords) + ".adi";
    SLogShape shape;
    shape.m_nRecords = nRecords;
    // Multiplied before dividing, so that small counts keep their share: 5 records give 30 / 10 =
    // 3 calls, where 6 / 10 first would give 0.
    shape.m_nDistinctCalls = nRecords * 6 / 10;
    shape.m_nSeed = 20240601;
    shape.m_bUtf8 = bUtf8;
    if (WriteGeneratedLog(u8Log, shape) != 0) {
        std::fprintf(stderr, "adif_passthrough: cannot write %s\n", u8Log.c_str());
        return 1;
    }
    const int64_t nBytes = FileSize(u8Log);
    // The program starts itself under this fixed name from its own folder, so a renamed binary
    // would not find its child.
    const std::string u8Self = GetProgramFolder() + "/corvane-bench-adif";
    const std::string u8CopyOut = u8Dir + "/passthrough-copy.out";
    const std::string u8AdifOut = u8Dir + "/passthrough-adif.out";

    std::vector<double> vecCopy, vecAdif, vecScan;
    std::vector<int64_t> vecCopyRss, vecAdifRss;
    for (int r = 0; r < nReps; ++r) {
        // The two modes alternate within each repetition, so a slow spell of the machine is less
        // likely to fall on one of them alone.
        for (const char* pszMode : {"copy", bUtf8 ? "auto" : "adif"}) {
            // "copy" is the only mode that begins with c; "auto" and "adif" both count as the
            // pass-through.
            const bool bCopy = pszMode[0] == 'c';
            SChildResult result;
            // Two failures are told apart: RunChild returns non-zero when the launch or its report
            // failed, and m_nExitStatus is the child's own result.
            if (RunChild({u8Self, "--child", pszMode, u8Log, bCopy ? u8CopyOut : u8AdifOut}, {},
                         result) != 0 ||
                result.m_nExitStatus != 0) {
                std::fprintf(stderr, "adif_passthrough: the %s child failed\n", pszMode);
                return 1;
            }
            (bCopy ? vecCopy : vecAdif).push_back(ParseFigure(result.m_u8Stdout, "seconds"));
            if (!bCopy)
                vecScan.push_back(ParseFigure(result.m_u8Stdout, "scan"));
            (bCopy ? vecCopyRss : vecAdifRss).push_back(result.m_nPeakRssKb);
        }
    }
    ::unlink(u8CopyOut.c_str());
    ::unlink(u8AdifOut.c_str());
    ::unlink(u8Log.c_str());

    const double dCopy = Median(vecCopy);
    const double dAdif = Median(vecAdif);
    // Decimal megabytes for the throughput, whereas the peaks below are divided by 1024 from the
    // kilobytes of the report.
    const double dMb = static_cast<double>(nBytes) / 1e6;
    const double dRatio = dAdif / dCopy;
    const double dAdifRssMb = static_cast<double>(Median(vecAdifRss)) / 1024.0;
    // The peak is judged by its maximum, so one bad run is enough to fail: peaks of 20, 21 and 33
    // MB have a median of 21 but miss the limit.
    const double dMaxAdifRssMb =
        static_cast<double>(*std::max_element(vecAdifRss.begin(), vecAdifRss.end())) / 1024.0;
    // With "--judge rss" this is true whatever the ratio. Otherwise a copy of 0.5 s and a
    // pass-through of 4.0 s give 8.0, within the limit, and exactly 10 still passes.
    const bool bRatioOk = dRatio <= kMaxRatio || !bJudgeRatio;
    const bool bRssOk = dMaxAdifRssMb < kMaxRssMb;
    std::printf("adif_passthrough: %lld records%s, %.1f MB, median of %d runs\n",
                static_cast<long long>(nRecords),
                bUtf8 ? " in UTF-8 (names in many scripts, read under auto)" : "", dMb, nReps);
    std::printf("  block copy (1 MiB)   %8.3f s  %8.1f MB/s  peak RSS %5.1f MB\n", dCopy,
                dMb / dCopy, static_cast<double>(Median(vecCopyRss)) / 1024.0);
    std::printf("  CADIFile pass-through%8.3f s  %8.1f MB/s  peak RSS %5.1f MB (max %.1f MB)\n",
                dAdif, dMb / dAdif, dAdifRssMb, dMaxAdifRssMb);
    if (bUtf8) {
        std::printf(
            "    of which the pass that counts the records and decides the encoding "
            "%.3f s\n",
            Median(vecScan));
    }
    if (bJudgeRatio) {
        std::printf("  ratio pass-through / copy: %.2f (target <= %.0f) %s\n", dRatio, kMaxRatio,
                    bRatioOk ? "PASS" : "FAIL");
    } else {
        std::printf("  ratio pass-through / copy: %.2f (not judged at this size)\n", dRatio);
    }
    std::printf("  peak RSS %.1f MB (target < %.0f MB) %s\n", dMaxAdifRssMb, kMaxRssMb,
                bRssOk ? "PASS" : "FAIL");
    // 0 when the judged limits hold, 1 when one is missed or an earlier step failed; 2 is kept for
    // wrong usage.
    return bRatioOk && bRssOk ? 0 : 1;
}

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
    return corvane::Main(argc, argv);
}
