// lotw_report: corvane-cli over a generated 100,000-record log, offline, with and without a
// 100,000-confirmation LoTW QSL report that confirms every QSO of the log, the two alternating.
// Both are the real program, started as a user starts it; the difference is what reading the
// report and matching the log add to a run (and filling the matched records from it).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "adif/adif_file.h"
#include "adif/adif_record.h"
#include "adif/text.h"
#include "bench_util.h"
#include "log_generator.h"
#include "run/run_files.h"

namespace corvane {
namespace {

constexpr double kMaxAddedSeconds = 1.0;

void AppendField(std::string& u8Out, const char* pszName, const std::string& u8Value) {
    u8Out += '<';
    u8Out += pszName;
    u8Out += ':' + std::to_string(u8Value.size()) + '>' + u8Value;
}

std::string GetValue(const CADIFRecord& record, const char16_t* pszField) {
    const CADIFField* pField = record.FindField(pszField);
    return pField == nullptr ? std::string() : ToUtf8(pField->m_strValue);
}

// A report in LoTW's shape with one confirmation per record of the log.
int WriteReport(const std::string& u8Log, const std::string& u8Report, int64_t& nWritten) {
    CADIFile log;
    if (!log.Open(u8Log, CADIFile::EMode::kRead))
        return -1;
    std::ofstream report(u8Report, std::ios::binary);
    report << "ARRL Logbook of the World Status Report\nGenerated at 2024-05-01 12:00:00\n"
              "for n0bench\n\n<PROGRAMID:4>LoTW\n<eoh>\n";
    std::u16string strHeader;
    log.ReadHeader(strHeader);
    CADIFRecord record;
    std::string u8Out;
    nWritten = 0;
    for (bool bEnd = false; !bEnd;) {
        record.Clear();
        bEnd = ReadRecord(log, record) != 0;
        if (record.GetCount() == 0)
            continue;
        // LoTW writes six digits; the log's seconds are dropped.
        std::string u8Time = GetValue(record, u"time_on").substr(0, 4) + "00";
        u8Out.clear();
        AppendField(u8Out, "APP_LoTW_OWNCALL", "N0BENCH");
        AppendField(u8Out, "CALL", GetValue(record, u"call"));
        AppendField(u8Out, "BAND", GetValue(record, u"band"));
        AppendField(u8Out, "MODE", GetValue(record, u"mode"));
        AppendField(u8Out, "QSO_DATE", GetValue(record, u"qso_date"));
        AppendField(u8Out, "TIME_ON", u8Time);
        AppendField(u8Out, "QSL_RCVD", "Y");
        AppendField(u8Out, "DXCC", "291");
        AppendField(u8Out, "COUNTRY", "UNITED STATES OF AMERICA");
        AppendField(u8Out, "GRIDSQUARE", "FN31PR");
        u8Out += " // a comment\n";
        AppendField(u8Out, "STATE", "CT");
        AppendField(u8Out, "CNTY", "CT,HARTFORD");
        AppendField(u8Out, "CQZ", "05");
        AppendField(u8Out, "ITUZ", "08");
        u8Out += "<eor>\n\n";
        report << u8Out;
        ++nWritten;
    }
    report << "<APP_LoTW_EOF>\n";
    log.Close();
    return report.good() ? 0 : -1;
}

int Main(int argc, char** argv) {
    SProgramBenchArgs args;
    args.m_nCount = 100000;
    if (!ParseProgramBenchArgs(argc, argv, "corvane-bench-lotw", "--records", 1, args))
        return 2;
    const std::string& u8Cli = args.m_u8Cli;
    const std::string& u8Dir = args.m_u8Dir;
    const int64_t nRecords = args.m_nCount;
    const int nReps = args.m_nReps;
    const std::string u8Log = u8Dir + "/lotw-log.adi";
    const std::string u8Report = u8Dir + "/lotw-report.adi";
    const std::string u8Out = u8Dir + "/lotw-out.adi";
    SLogShape shape;
    shape.m_nRecords = nRecords;
    shape.m_nDistinctCalls = nRecords * 6 / 10;
    int64_t nConfirmations = 0;
    if (WriteGeneratedLog(u8Log, shape) != 0 || WriteReport(u8Log, u8Report, nConfirmations) != 0) {
        std::fprintf(stderr, "lotw_report: cannot write %s or %s\n", u8Log.c_str(),
                     u8Report.c_str());
        return 1;
    }
    // Settings and saved answers of the benchmark's own: the user's are never touched. Offline
    // and without saved answers nothing is looked up: every call fails without the report (exit
    // 4), every record is filled from its confirmation with it (exit 0).
    const std::vector<std::string> vecEnv = {"XDG_CONFIG_HOME=" + u8Dir + "/lotw-config",
                                             "XDG_CACHE_HOME=" + u8Dir + "/lotw-cache",
                                             "DBUS_SESSION_BUS_ADDRESS"};
    std::vector<double> vecWith;
    std::vector<double> vecWithout;
    std::vector<int64_t> vecRss;
    std::string u8Matched;
    for (int r = 0; r < nReps; ++r) {
        SChildResult without;
        std::filesystem::remove(u8Out);
        if (RunChild({u8Cli, "--offline", "--cache-days", "0", u8Log, u8Out}, vecEnv, without) !=
                0 ||
            without.m_nExitStatus != 4) {
            std::fprintf(stderr, "lotw_report: the run without a report ended with %d\n",
                         without.m_nExitStatus);
            return 1;
        }
        vecWithout.push_back(without.m_dSeconds);
        SChildResult with;
        std::filesystem::remove(u8Out);
        if (RunChild(
                {u8Cli, "--offline", "--cache-days", "0", "--lotw-report", u8Report, u8Log, u8Out},
                vecEnv, with) != 0 ||
            with.m_nExitStatus != 0) {
            std::fprintf(stderr, "lotw_report: the run with the report ended with %d\n",
                         with.m_nExitStatus);
            return 1;
        }
        vecWith.push_back(with.m_dSeconds);
        vecRss.push_back(with.m_nPeakRssKb);
    }
    // The matched records, from the output: each got the confirmation's county.
    int64_t nMatched = 0;
    {
        std::ifstream output(u8Out, std::ios::binary);
        const std::string u8Text((std::istreambuf_iterator<char>(output)),
                                 std::istreambuf_iterator<char>());
        for (size_t nPos = 0;
             (nPos = u8Text.find("<cnty:11>CT,HARTFORD", nPos)) != std::string::npos; ++nPos)
            ++nMatched;
    }
    const double dWith = Median(vecWith);
    const double dWithout = Median(vecWithout);
    const double dAdded = dWith - dWithout;
    const bool bPass = dAdded <= kMaxAddedSeconds && nMatched == nRecords;
    std::printf("%lld-record log, %lld-confirmation report, %lld records filled from it\n",
                static_cast<long long>(nRecords), static_cast<long long>(nConfirmations),
                static_cast<long long>(nMatched));
    std::printf(
        "offline run without the report %.2f s, with it %.2f s (peak RSS %lld kB): "
        "%.2f s added (target <= %.1f s) %s\n",
        dWithout, dWith, static_cast<long long>(Median(vecRss)), dAdded, kMaxAddedSeconds,
        bPass ? "PASS" : "FAIL");
    std::error_code ec;
    for (const std::string& u8Path : {u8Log, u8Report, u8Out})
        std::filesystem::remove(u8Path, ec);
    std::filesystem::remove_all(u8Dir + "/lotw-config", ec);
    std::filesystem::remove_all(u8Dir + "/lotw-cache", ec);
    return bPass ? 0 : 1;
}

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
    return corvane::Main(argc, argv);
}
