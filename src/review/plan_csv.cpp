#include "review/plan_csv.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "adif/text.h"
#include "review/csv.h"

namespace corvane {

namespace {

constexpr char kFormatKey[] = "format";
constexpr char kFormatValue[] = "corvane change plan 1";
constexpr char kShaKey[] = "input_sha256";
constexpr char kShaPrefix[] = "sha256:";
constexpr char kCodePageKey[] = "codepage";
constexpr char kMultilineKey[] = "multiline";
constexpr char kChangesKey[] = "changes";

const std::array<const char*, 12> kColumns = {"change",  "record", "call",     "qso_date",
                                              "time_on", "field",  "before",   "absent",
                                              "after",   "kind",   "decision", "source"};
enum EColumn {
    kChange,
    kRecord,
    kCall,
    kDate,
    kTime,
    kField,
    kBefore,
    kAbsent,
    kAfter,
    kKind,
    kDecision,
    kSource,
};
// The after value's ADIF data type indicator, when filling gives one ("M" for the address).
constexpr char kTypeColumn[] = "type";

struct SPolicyKey {
    const char* m_pszKey;
    EPolicy CFillOptions::*m_pMember;
};
const std::array<SPolicyKey, 8> kPolicyKeys = {{
    {"grid", &CFillOptions::m_eGrid},
    {"state", &CFillOptions::m_eState},
    {"county", &CFillOptions::m_eCounty},
    {"dxcc", &CFillOptions::m_eDXCC},
    {"cq", &CFillOptions::m_eCQ},
    {"qth", &CFillOptions::m_eQTH},
    {"name", &CFillOptions::m_eName},
    {"latlong", &CFillOptions::m_eLatLong},
}};

const char* GetPolicyName(EPolicy ePolicy) {
    switch (ePolicy) {
        case EPolicy::kYes:
            return "Yes";
        case EPolicy::kAsk:
            return "Ask";
        case EPolicy::kNo:
            break;
    }
    return "No";
}

const char* GetSeparatorName(const std::u16string& strSeparator) {
    if (strSeparator == u"\r")
        return "CR";
    if (strSeparator == u"\n")
        return "LF";
    return "CRLF";
}

const char* GetKindName(EChangeKind eKind) {
    switch (eKind) {
        case EChangeKind::kYes:
            return "yes";
        case EChangeKind::kAnsweredReplace:
            return "ask";
        case EChangeKind::kFilled:
            break;
    }
    return "filled";
}

const char* GetHowName(EChangeKind eKind) {
    switch (eKind) {
        case EChangeKind::kYes:
            return "Yes";
        case EChangeKind::kAnsweredReplace:
            return "answered Replace";
        case EChangeKind::kFilled:
            break;
    }
    return "filled";
}

bool Is(const std::string& u8Text, const char* pszWord) {
    return ::strcasecmp(u8Text.c_str(), pszWord) == 0;
}

// A whole decimal number 1..max; false for anything else.
bool ParseNumber(const std::string& u8Text, int64_t& n) {
    if (u8Text.empty() || u8Text.size() > 15)
        return false;
    n = 0;
    for (const char ch : u8Text) {
        if (ch < '0' || ch > '9')
            return false;
        n = n * 10 + (ch - '0');
    }
    return n > 0;
}

// Every line break of the text (CR LF, CR or LF) as u8Break.
std::string RewriteLineBreaks(const std::string& u8Text, const std::string& u8Break) {
    std::string u8Out;
    for (size_t i = 0; i < u8Text.size(); ++i) {
        if (u8Text[i] == '\r' || u8Text[i] == '\n') {
            if (u8Text[i] == '\r' && i + 1 < u8Text.size() && u8Text[i + 1] == '\n')
                ++i;
            u8Out += u8Break;
        } else {
            u8Out += u8Text[i];
        }
    }
    return u8Out;
}

// Writes all of the text to the descriptor; 0, or -1 with errno.
int WriteAll(int nFd, std::string_view u8Text) {
    size_t nDone = 0;
    while (nDone < u8Text.size()) {
        const ssize_t n = ::write(nFd, u8Text.data() + nDone, u8Text.size() - nDone);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        nDone += static_cast<size_t>(n);
    }
    return 0;
}

std::string LineText(int64_t nLine) {
    return "line " + std::to_string(nLine);
}

}  // namespace

namespace {

// Appends the plan's rows to u8Out, handing it to fnFlush (which empties it) whenever it
// holds a megabyte or more, and at the end.
void FormatPlanRows(const CChangePlan& plan, std::string& u8Out,
                    const std::function<void(std::string&)>& fnFlush) {
    std::vector<std::string> vecRow(kColumns.begin(), kColumns.end());
    vecRow.emplace_back(kTypeColumn);
    AppendCsvRow(u8Out, vecRow);
    auto appendRun = [&u8Out](const std::string& u8Key, const std::string& u8Value) {
        std::vector<std::string> vecRunRow(kColumns.size() + 1);
        vecRunRow[kChange] = "run";
        vecRunRow[kField] = u8Key;
        vecRunRow[kAfter] = u8Value;
        AppendCsvRow(u8Out, vecRunRow);
    };
    const SPlanRun& run = plan.GetRun();
    appendRun(kFormatKey, kFormatValue);
    appendRun(kShaKey, kShaPrefix + run.m_u8InputSha256);
    appendRun(kCodePageKey, run.m_u8CodePage);
    for (const SPolicyKey& key : kPolicyKeys)
        appendRun(key.m_pszKey, GetPolicyName(run.m_fill.*(key.m_pMember)));
    appendRun(kMultilineKey, GetSeparatorName(run.m_fill.m_strSeparator));
    appendRun(kChangesKey, std::to_string(plan.GetChanges().size()));
    int64_t nChange = 0;
    for (const SProposedChange& change : plan.GetChanges()) {
        const SPlanRecord& record = plan.GetRecord(change);
        vecRow[kChange] = std::to_string(++nChange);
        vecRow[kRecord] = std::to_string(record.m_nRecord);
        vecRow[kCall] = record.m_u8Call;
        vecRow[kDate] = record.m_u8Date;
        vecRow[kTime] = record.m_u8Time;
        vecRow[kField] = ToUtf8(plan.GetField(change));
        vecRow[kBefore] = plan.GetBefore(change);
        vecRow[kAbsent] = change.m_bHadBefore ? "" : "absent";
        vecRow[kAfter] = plan.GetAfter(change);
        vecRow[kKind] = GetKindName(change.m_eKind);
        vecRow[kDecision] = change.m_eDecision == EDecision::kAccept   ? "accept"
                            : change.m_eDecision == EDecision::kReject ? "reject"
                                                                       : "ask";
        vecRow[kSource] = ToUtf8(plan.GetSource(change));
        vecRow[kColumns.size()] = ToUtf8(plan.GetTypeAfter(change));
        AppendCsvRow(u8Out, vecRow);
        if (u8Out.size() >= (1u << 20))
            fnFlush(u8Out);
    }
    fnFlush(u8Out);
}

}  // namespace

std::string FormatPlanCsv(const CChangePlan& plan) {
    std::string u8Out;
    std::string u8All;
    FormatPlanRows(plan, u8Out, [&u8All](std::string& u8Chunk) {
        u8All += u8Chunk;
        u8Chunk.clear();
    });
    return u8All;
}

int WritePlanCsv(const CChangePlan& plan, const std::string& u8Path) {
    const int nFd = ::open(u8Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (nFd < 0)
        return -1;
    int nErrno = 0;
    FormatPlanRows(plan, *std::make_unique<std::string>(), [nFd, &nErrno](std::string& u8Chunk) {
        if (nErrno == 0 && WriteAll(nFd, u8Chunk) != 0)
            nErrno = errno;
        u8Chunk.clear();
    });
    if (::close(nFd) != 0 && nErrno == 0)
        nErrno = errno;
    errno = nErrno;
    return nErrno == 0 ? 0 : -1;
}

int ParsePlanCsv(const std::string& u8Text, CChangePlan& plan, std::string& u8Error,
                 bool bUndecidedAllowed) {
    CCsvReader reader(u8Text);
    std::vector<std::string> vecCells;
    if (reader.ReadRow(vecCells) != 0) {
        u8Error = "line 1: no header row";
        return -1;
    }
    // Columns by name, in any order.
    std::array<size_t, kColumns.size() + 1> anColumn{};
    for (size_t i = 0; i <= kColumns.size(); ++i) {
        const char* pszName = i < kColumns.size() ? kColumns[i] : kTypeColumn;
        size_t j = 0;
        while (j < vecCells.size() && !Is(vecCells[j], pszName))
            ++j;
        if (j == vecCells.size()) {
            u8Error = "line 1: the header row lacks the column \"" + std::string(pszName) + "\"";
            return -1;
        }
        anColumn[i] = j;
    }

    // The change rows are added in the order of their numbers, which a spreadsheet's sorting
    // may have changed: the first pass keeps only where each row starts, the second reads them
    // again in order, so a million rows never stand in memory as cells.
    struct SRow {
        int64_t m_nChange;
        int64_t m_nLine;
        size_t m_nOffset;
    };
    std::vector<SRow> vecRows;
    std::map<std::string, std::string> mapRun;
    auto toRow = [&anColumn](const std::vector<std::string>& vecRowCells) {
        std::vector<std::string> vecRow(kColumns.size() + 1);
        for (size_t i = 0; i < vecRow.size(); ++i)
            vecRow[i] = anColumn[i] < vecRowCells.size() ? vecRowCells[anColumn[i]] : std::string();
        return vecRow;
    };
    for (;;) {
        const int nRead = reader.ReadRow(vecCells);
        if (nRead == 1)
            break;
        const int64_t nLine = reader.GetRowLine();
        if (nRead < 0) {
            u8Error = LineText(nLine) + ": a quoted cell does not end properly";
            return -1;
        }
        // A spreadsheet may leave blank rows and drop empty trailing cells.
        bool bBlank = true;
        for (const std::string& u8Cell : vecCells)
            bBlank = bBlank && u8Cell.empty();
        if (bBlank)
            continue;
        const std::vector<std::string> vecRow = toRow(vecCells);
        if (Is(vecRow[kChange], "run")) {
            if (mapRun.count(vecRow[kField]) != 0) {
                u8Error =
                    LineText(nLine) + ": the run fact \"" + vecRow[kField] + "\" is given twice";
                return -1;
            }
            mapRun[vecRow[kField]] = vecRow[kAfter];
            continue;
        }
        int64_t nChange = 0;
        if (!ParseNumber(vecRow[kChange], nChange)) {
            u8Error = LineText(nLine) + ": \"" + vecRow[kChange] + "\" is no change number";
            return -1;
        }
        vecRows.push_back(SRow{nChange, nLine, reader.GetRowOffset()});
    }
    std::stable_sort(vecRows.begin(), vecRows.end(),
                     [](const SRow& a, const SRow& b) { return a.m_nChange < b.m_nChange; });
    for (size_t i = 1; i < vecRows.size(); ++i) {
        if (vecRows[i].m_nChange == vecRows[i - 1].m_nChange) {
            u8Error = LineText(std::max(vecRows[i].m_nLine, vecRows[i - 1].m_nLine)) + ": change " +
                      std::to_string(vecRows[i].m_nChange) + " is given twice";
            return -1;
        }
    }

    auto runFact = [&mapRun, &u8Error](const char* pszKey, std::string& u8Value) {
        auto it = mapRun.find(pszKey);
        if (it == mapRun.end()) {
            u8Error = std::string("the plan lacks its run row \"") + pszKey + "\"";
            return false;
        }
        u8Value = it->second;
        return true;
    };
    std::string u8Value;
    if (!runFact(kFormatKey, u8Value))
        return -1;
    if (u8Value != kFormatValue) {
        u8Error = "the plan's format \"" + u8Value + "\" is not \"" + kFormatValue + "\"";
        return -1;
    }
    SPlanRun& run = plan.GetRun();
    if (!runFact(kShaKey, u8Value))
        return -1;
    const std::string u8Prefix = kShaPrefix;
    if (u8Value.compare(0, u8Prefix.size(), u8Prefix) != 0 ||
        u8Value.size() != u8Prefix.size() + 64) {
        u8Error = "the plan's input_sha256 \"" + u8Value + "\" is not sha256: and 64 hex digits";
        return -1;
    }
    run.m_u8InputSha256 = ToUtf8(ToLowerAZ(FromUtf8(u8Value.substr(u8Prefix.size()))));
    if (!runFact(kCodePageKey, run.m_u8CodePage))
        return -1;
    for (const SPolicyKey& key : kPolicyKeys) {
        if (!runFact(key.m_pszKey, u8Value))
            return -1;
        run.m_fill.*(key.m_pMember) = ParsePolicy(FromUtf8(u8Value));
    }
    if (!runFact(kMultilineKey, u8Value))
        return -1;
    run.m_fill.m_strSeparator = GetSeparator(FromUtf8(u8Value));
    if (!runFact(kChangesKey, u8Value))
        return -1;
    int64_t nChanges = 0;
    if (u8Value != "0" && !ParseNumber(u8Value, nChanges)) {
        u8Error = "the plan's change count \"" + u8Value + "\" is no number";
        return -1;
    }
    if (static_cast<int64_t>(vecRows.size()) != nChanges ||
        (!vecRows.empty() && vecRows.back().m_nChange != nChanges)) {
        u8Error = "the plan lists " + std::to_string(vecRows.size()) + " of its " +
                  std::to_string(nChanges) + " changes; rows were removed or renumbered";
        return -1;
    }

    // The plan keeps names, types and sources in small tables.
    std::set<std::string> setFields, setTypes, setSources;
    for (const SRow& row : vecRows) {
        CCsvReader rowReader(std::string_view(u8Text).substr(row.m_nOffset));
        rowReader.ReadRow(vecCells);  // read once already: it parses
        std::vector<std::string> vecRow = toRow(vecCells);
        const std::string u8Line = LineText(row.m_nLine);
        int64_t nRecord = 0;
        if (!ParseNumber(vecRow[kRecord], nRecord)) {
            u8Error = u8Line + ": \"" + vecRow[kRecord] + "\" is no record number";
            return -1;
        }
        const std::vector<SPlanRecord>& vecRecords = plan.GetRecords();
        if (vecRecords.empty() || vecRecords.back().m_nRecord != nRecord) {
            if (!vecRecords.empty() && vecRecords.back().m_nRecord > nRecord) {
                u8Error = u8Line + ": record " + vecRow[kRecord] +
                          " comes after a later record; the change numbers were changed";
                return -1;
            }
            plan.AddRecord(SPlanRecord{nRecord, vecRow[kCall], vecRow[kDate], vecRow[kTime]});
        }
        EDecision eDecision = EDecision::kUndecided;
        if (Is(vecRow[kDecision], "accept")) {
            eDecision = EDecision::kAccept;
        } else if (Is(vecRow[kDecision], "reject")) {
            eDecision = EDecision::kReject;
        } else if (!bUndecidedAllowed || !Is(vecRow[kDecision], "ask")) {
            u8Error = u8Line + ": the decision \"" + vecRow[kDecision] +
                      "\" is neither accept nor reject";
            return -1;
        }
        const std::string& u8Field = vecRow[kField];
        if (u8Field.empty() || u8Field.find_first_of("<>:, \t\r\n") != std::string::npos ||
            u8Field == "eor") {
            u8Error = u8Line + ": \"" + u8Field + "\" is no field name";
            return -1;
        }
        setFields.insert(u8Field);
        setTypes.insert(vecRow[kColumns.size()]);
        setSources.insert(vecRow[kSource]);
        if (setFields.size() > CChangePlan::kMaxFields ||
            setTypes.size() > CChangePlan::kMaxTypes ||
            setSources.size() > CChangePlan::kMaxSources) {
            u8Error = u8Line + ": too many different field names, types or sources";
            return -1;
        }
        EChangeKind eKind = EChangeKind::kFilled;
        if (Is(vecRow[kKind], "yes"))
            eKind = EChangeKind::kYes;
        else if (Is(vecRow[kKind], "ask"))
            eKind = EChangeKind::kAnsweredReplace;
        SProposedChange& change = plan.AddChange(
            FromUtf8(vecRow[kField]), FromUtf8(vecRow[kColumns.size()]), FromUtf8(vecRow[kSource]));
        change.m_bHadBefore = !Is(vecRow[kAbsent], "absent");
        // Spreadsheets may store line breaks inside a cell as LF alone; filling composes
        // multi-line values with the run's separator.
        plan.SetTexts(change, vecRow[kBefore],
                      vecRow[kAfter].find_first_of("\r\n") == std::string::npos
                          ? vecRow[kAfter]
                          : RewriteLineBreaks(vecRow[kAfter], ToUtf8(run.m_fill.m_strSeparator)));
        change.m_eKind = eKind;
        change.m_eDecision = eDecision;
        plan.SetLine(plan.GetChanges().size() - 1, row.m_nLine);
    }
    return 0;
}

std::string FormatReportCsv(const CChangePlan& plan, bool bReviewed) {
    std::string u8Out;
    AppendCsvRow(u8Out, {"record", "call", "qso_date", "time_on", "field", "before", "after", "how",
                         "source"});
    std::vector<std::string> vecRow(9);
    for (const SProposedChange& change : plan.GetChanges()) {
        if (change.m_eDecision != EDecision::kAccept)
            continue;
        const SPlanRecord& record = plan.GetRecord(change);
        vecRow[0] = std::to_string(record.m_nRecord);
        vecRow[1] = record.m_u8Call;
        vecRow[2] = record.m_u8Date;
        vecRow[3] = record.m_u8Time;
        vecRow[4] = ToUtf8(plan.GetField(change));
        vecRow[5] = plan.GetBefore(change);
        vecRow[6] = plan.GetAfter(change);
        vecRow[7] = bReviewed ? "reviewed" : GetHowName(change.m_eKind);
        vecRow[8] = ToUtf8(plan.GetSource(change));
        AppendCsvRow(u8Out, vecRow);
    }
    return u8Out;
}

int WriteTextFile(const std::string& u8Path, const std::string& u8Text) {
    const int nFd = ::open(u8Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (nFd < 0)
        return -1;
    if (WriteAll(nFd, u8Text) != 0) {
        const int nErrno = errno;
        ::close(nFd);
        errno = nErrno;
        return -1;
    }
    return ::close(nFd) == 0 ? 0 : -1;
}

int ReadTextFile(const std::string& u8Path, std::string& u8Text) {
    const int nFd = ::open(u8Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (nFd < 0)
        return -1;
    u8Text.clear();
    char aBuffer[65536];
    for (;;) {
        const ssize_t n = ::read(nFd, aBuffer, sizeof aBuffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int nErrno = errno;
            ::close(nFd);
            errno = nErrno;
            return -1;
        }
        if (n == 0)
            break;
        u8Text.append(aBuffer, static_cast<size_t>(n));
    }
    ::close(nFd);
    return 0;
}

}  // namespace corvane
