#include "review/plan_reader.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <numeric>
#include <set>
#include <span>
#include <unordered_map>
#include <vector>

#include "adif/text.h"
#include "fill/field_elements.h"
#include "platform/file.h"
#include "review/csv.h"
#include "review/plan_format.h"
#include "run/record_filler.h"

namespace corvane {

namespace {

using namespace plan_csv;

// A row's cells by column, whatever the order of the file's columns; cells a row lacks are
// empty.
using CPlanRow = std::array<std::string, kColumnCount>;

constexpr size_t kMaxCellBytes = size_t{64} << 10;
// A row: its cells, and its check value holding them again, a byte in up to three.
constexpr size_t kMaxRowBytes = size_t{4} << 20;
constexpr char kOnlyDecisions[] =
    "; only the decision column may be edited. Review again to get a new plan.";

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

std::string LineText(int64_t nLine) {
    return "line " + std::to_string(nLine);
}

// The length of the line break at the start of the text (CR LF, CR or LF); 0 for none.
size_t BreakLength(std::string_view text) {
    if (text.empty() || (text[0] != '\r' && text[0] != '\n'))
        return 0;
    return text.starts_with("\r\n") ? 2 : 1;
}

// Whether the texts are the same once every line break (CR LF, CR or LF) counts alike.
bool SameText(std::string_view a, std::string_view b) {
    while (!a.empty() && !b.empty()) {
        const size_t nBreakA = BreakLength(a);
        const size_t nBreakB = BreakLength(b);
        if ((nBreakA == 0) != (nBreakB == 0) || (nBreakA == 0 && a[0] != b[0]))
            return false;
        a.remove_prefix(std::max<size_t>(nBreakA, 1));
        b.remove_prefix(std::max<size_t>(nBreakB, 1));
    }
    return a.empty() && b.empty();
}

// A value as a message shows it: control characters written out, a long value cut short.
std::string Shown(std::string_view value) {
    constexpr size_t kMaxShown = 80;
    size_t nShown = std::min(value.size(), kMaxShown);
    while (nShown < value.size() && nShown > 0 &&
           (static_cast<unsigned char>(value[nShown]) & 0xC0) == 0x80)
        --nShown;  // not inside a UTF-8 sequence
    std::string u8Out;
    for (const char ch : value.substr(0, nShown)) {
        const unsigned char uch = static_cast<unsigned char>(ch);
        if (ch == '\r' || ch == '\n' || ch == '\t') {
            u8Out += ch == '\r' ? "\\r" : ch == '\n' ? "\\n" : "\\t";
        } else if (uch < 0x20 || uch == 0x7F) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            u8Out += std::string("\\x") + kHex[uch >> 4] + kHex[uch & 15];
        } else {
            u8Out += ch;
        }
    }
    return nShown < value.size() ? u8Out + "..." : u8Out;
}

const char* GetRowEndName(std::string_view rowEnd) {
    return rowEnd == "\r\n" ? "CR LF" : rowEnd == "\n" ? "LF" : "CR";
}

bool IsRunFactKey(const std::string& u8Key) {
    for (const char* pszKey : {kFormatKey, kShaKey, kCodePageKey, kMultilineKey, kChangesKey}) {
        if (u8Key == pszKey)
            return true;
    }
    return std::any_of(kPolicyKeys.begin(), kPolicyKeys.end(),
                       [&u8Key](const SPolicyKey& key) { return u8Key == key.m_pszKey; });
}

bool IsLowerHex(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char ch) {
        return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f');
    });
}

// Reads a plan in one pass, row by row: the header row says where each column is; each row's
// check value must hold exactly the row's cells (the decision aside); run facts are kept and
// change rows added to the plan as they come. At the end the facts are checked, and the changes
// put in the order of their numbers, which a spreadsheet's sorting may have changed.
class CPlanReader {
public:
    CPlanReader(CCsvReader& reader, const PlanKey& key, CChangePlan& plan, std::string& u8Error,
                EPlanReading eReading)
        : m_reader(reader), m_check(key), m_plan(plan), m_u8Error(u8Error), m_eReading(eReading) {}

    int Read() {
        if (ReadHeader() != 0)
            return -1;
        for (;;) {
            const int nRead = m_reader.ReadRow(m_vecCells);
            if (nRead == 1)
                break;
            m_nLine = m_reader.GetRowLine();
            if (nRead < 0)
                return FailAt(m_reader.GetError());
            if (CheckRowEnd() != 0)
                return -1;
            // A spreadsheet may leave blank rows and drop empty trailing cells.
            if (std::all_of(m_vecCells.begin(), m_vecCells.end(),
                            [](const std::string& u8Cell) { return u8Cell.empty(); }))
                continue;
            if (ReadCheckedRow() != 0)
                return -1;
            if ((m_row[kChange] == kRunWord ? ReadRunFact() : ReadChange()) != 0)
                return -1;
        }
        return ReadRunFacts() == 0 && OrderChanges() == 0 ? 0 : -1;
    }

private:
    int Fail(std::string u8Error) {
        m_u8Error = std::move(u8Error);
        return -1;
    }
    int FailAt(const std::string& u8Error) { return Fail(LineText(m_nLine) + ": " + u8Error); }

    // The columns by name, in any order, and how rows end.
    int ReadHeader() {
        const int nRead = m_reader.ReadRow(m_vecCells);
        m_nLine = 1;
        if (nRead < 0)
            return FailAt(m_reader.GetError());
        if (nRead != 0)
            return FailAt("no header row");
        m_u8RowEnd = m_reader.GetRowEnd();
        for (size_t i = 0; i < kColumnCount; ++i) {
            size_t j = 0;
            while (j < m_vecCells.size() && !Is(m_vecCells[j], kColumns[i]))
                ++j;
            // Plans of runs that did not check the callbook values, and those written before
            // reasons existed, have no reason column.
            if (j == m_vecCells.size() && i == kReason) {
                m_bReasons = false;
                m_anColumn[i] = SIZE_MAX;
                continue;
            }
            if (j == m_vecCells.size() && i == kCheck)
                return FailAt(
                    "the header row has no check column: the plan was written by an earlier "
                    "version, or the column was removed. Review again to get a new plan.");
            if (j == m_vecCells.size())
                return FailAt("the header row lacks the column \"" + std::string(kColumns[i]) +
                              "\"");
            m_anColumn[i] = j;
        }
        return 0;
    }

    // Every row ends as the header row does (the last may end with the text).
    int CheckRowEnd() {
        const std::string_view rowEnd = m_reader.GetRowEnd();
        if (rowEnd.empty() || rowEnd == m_u8RowEnd)
            return 0;
        return FailAt(std::string("the row ends with ") + GetRowEndName(rowEnd) +
                      " where the plan's rows end with " + GetRowEndName(m_u8RowEnd));
    }

    // The row's cells into m_row, checked against the copy its check value holds, and then
    // taken from that copy, byte for byte as the review wrote them.
    int ReadCheckedRow() {
        for (size_t i = 0; i < kColumnCount; ++i) {
            m_row[i] = m_anColumn[i] < m_vecCells.size() ? std::move(m_vecCells[m_anColumn[i]])
                                                         : std::string();
            if (i != kCheck && m_row[i].size() > kMaxCellBytes)
                return FailAt("the " + std::string(kColumns[i]) + " cell is longer than 64 KiB");
        }
        const int nCheck = m_check.Read(m_row[kCheck], m_vecChecked);
        if (nCheck == -2)
            return FailAt(
                "the plan was checked with another key: it was reviewed by another user or with "
                "another settings folder, and a plan is applied by the user who reviewed it. "
                "Review again to get a new plan.");
        if (m_row[kCheck].empty())
            return FailAt(std::string("the row has no check value: rows cannot be added") +
                          kOnlyDecisions);
        const std::span<const EColumn> checkedColumns =
            m_bReasons ? std::span<const EColumn>(kCheckedColumnsWithReasons)
                       : std::span<const EColumn>(kCheckedColumns);
        if (nCheck != 0 || m_vecChecked.size() != checkedColumns.size())
            return FailAt(std::string("the check value was changed") + kOnlyDecisions);
        for (size_t i = 0; i < checkedColumns.size(); ++i) {
            std::string& u8Cell = m_row[checkedColumns[i]];
            const std::string& u8Written = m_vecChecked[i];
            if (!SameText(u8Cell, u8Written))
                return FailAt("the " + std::string(kColumns[checkedColumns[i]]) +
                              " value was changed (" +
                              (u8Written.empty() ? std::string("empty") : Shown(u8Written)) +
                              " \xE2\x86\x92 '" + Shown(u8Cell) + "')" + kOnlyDecisions);
            u8Cell = std::move(m_vecChecked[i]);
        }
        return 0;
    }

    int ReadRunFact() {
        const std::string& u8Key = m_row[kField];
        if (!IsRunFactKey(u8Key))
            return FailAt("\"" + Shown(u8Key) + "\" is no run fact");
        if (m_mapRun.count(u8Key) != 0)
            return FailAt("the run fact \"" + u8Key + "\" is given twice");
        const std::string& u8Value = m_mapRun[u8Key] = m_row[kAfter];
        if (u8Key != kChangesKey)
            return 0;
        if (u8Value != "0" && !ParseNumber(u8Value, m_nChanges))
            return FailAt("the plan's change count \"" + Shown(u8Value) + "\" is no number");
        return CheckRowCount();
    }

    // No more change rows than the run's count, whichever comes first.
    int CheckRowCount() {
        if (m_mapRun.count(kChangesKey) == 0 ||
            static_cast<int64_t>(m_vecNumbers.size()) <= m_nChanges)
            return 0;
        return FailAt("the plan holds more change rows than its " +
                      ToUtf8(CountToText(m_nChanges)) + " changes; rows were added");
    }

    int ReadChange() {
        int64_t nChange = 0;
        if (!ParseNumber(m_row[kChange], nChange))
            return FailAt("\"" + Shown(m_row[kChange]) + "\" is no change number");
        EDecision eDecision = EDecision::kUndecided;
        if (Is(m_row[kDecision], "accept"))
            eDecision = EDecision::kAccept;
        else if (Is(m_row[kDecision], "reject"))
            eDecision = EDecision::kReject;
        else if (m_eReading != EPlanReading::kContinueReview || !Is(m_row[kDecision], "ask"))
            return FailAt("the decision \"" + Shown(m_row[kDecision]) +
                          "\" is neither accept nor reject");
        int64_t nRecord = 0;
        if (!ParseNumber(m_row[kRecord], nRecord))
            return FailAt("\"" + Shown(m_row[kRecord]) + "\" is no record number");
        EChangeKind eKind = EChangeKind::kFilled;
        if (!ParseChangeKindName(m_row[kKind], eKind) || m_row[kKind] != GetKindName(eKind))
            return FailAt("the kind \"" + Shown(m_row[kKind]) + "\" is not one a review writes");
        // Only the fields filling writes, and the upload marks: never call, qso_date, time_on,
        // eor or eoh.
        const std::string& u8Field = m_row[kField];
        if (u8Field.empty() ||
            !std::all_of(u8Field.begin(), u8Field.end(),
                         [](char ch) { return (ch >= 'a' && ch <= 'z') || ch == '_'; }) ||
            (eKind == EChangeKind::kMarked ? !IsUploadStatusField(FromUtf8(u8Field))
                                           : GetFieldElements(FromUtf8(u8Field)).empty()))
            return FailAt("the field \"" + Shown(u8Field) + "\" is not one that filling writes");
        if (!m_row[kAbsent].empty() && m_row[kAbsent] != kAbsentWord)
            return FailAt("the absent cell \"" + Shown(m_row[kAbsent]) +
                          "\" is neither empty nor absent");
        const std::string& u8Type = m_row[kType];
        if (u8Type.size() > 1 ||
            (u8Type.size() == 1 && !std::isalpha(static_cast<unsigned char>(u8Type[0]))))
            return FailAt("the type \"" + Shown(u8Type) + "\" is no ADIF data type indicator");
        // The plan keeps sources in a small table.
        m_setSources.insert(m_row[kSource]);
        if (m_setSources.size() > CChangePlan::kMaxSources)
            return FailAt("too many different sources");
        uint32_t nRecordIndex = 0;
        if (FindRecord(nRecord, nRecordIndex) != 0)
            return -1;
        SProposedChange& change = m_plan.AddChange(nRecordIndex, FromUtf8(u8Field),
                                                   FromUtf8(u8Type), FromUtf8(m_row[kSource]));
        change.m_bHadBefore = m_row[kAbsent].empty();
        m_plan.SetTexts(change, m_row[kBefore], m_row[kAfter], m_row[kReason]);
        change.m_eKind = eKind;
        change.m_eDecision = eDecision;
        m_vecNumbers.push_back(nChange);
        m_plan.SetLine(m_vecNumbers.size() - 1, m_nLine);
        return CheckRowCount();
    }

    // The index of the record in the plan, added at its first change.
    int FindRecord(int64_t nRecord, uint32_t& nIndex) {
        auto it = m_mapRecords.find(nRecord);
        if (it == m_mapRecords.end()) {
            nIndex =
                m_plan.AddRecord(SPlanRecord{nRecord, m_row[kCall], m_row[kDate], m_row[kTime]});
            m_mapRecords.emplace(nRecord, nIndex);
            return 0;
        }
        nIndex = it->second;
        const SPlanRecordView record = m_plan.GetRecordAt(nIndex);
        if (record.m_u8Call == m_row[kCall] && record.m_u8Date == m_row[kDate] &&
            record.m_u8Time == m_row[kTime])
            return 0;
        return FailAt("record " + std::to_string(nRecord) +
                      " has another call, date or time here than in its other rows");
    }

    int GetRunFact(const char* pszKey, std::string& u8Value) {
        auto it = m_mapRun.find(pszKey);
        if (it == m_mapRun.end())
            return Fail(std::string("the plan lacks its run row \"") + pszKey + "\"");
        u8Value = it->second;
        return 0;
    }

    // The run facts into the plan, each exactly as the writer gives it.
    int ReadRunFacts() {
        std::string u8Value;
        if (GetRunFact(kFormatKey, u8Value) != 0)
            return -1;
        // The reason column goes with format 3 and only with it.
        const char* pszFormat = m_bReasons ? kFormatWithReasons : kFormatValue;
        if (u8Value != pszFormat)
            return Fail("the plan's format \"" + Shown(u8Value) + "\" is not \"" + pszFormat +
                        "\"" +
                        (m_bReasons ? " (a plan with a reason column)"
                                    : " (a plan without a reason column)"));
        SPlanRun& run = m_plan.GetRun();
        run.m_fill.m_bCheckValues = m_bReasons;
        if (GetRunFact(kShaKey, u8Value) != 0)
            return -1;
        const std::string_view prefix = kShaPrefix;
        if (!u8Value.starts_with(prefix) || u8Value.size() != prefix.size() + 64 ||
            !IsLowerHex(std::string_view(u8Value).substr(prefix.size())))
            return Fail("the plan's input_sha256 \"" + Shown(u8Value) +
                        "\" is not sha256: and 64 hex digits");
        run.m_u8InputSha256 = u8Value.substr(prefix.size());
        if (GetRunFact(kCodePageKey, run.m_u8CodePage) != 0)
            return -1;
        for (const SPolicyKey& key : kPolicyKeys) {
            if (GetRunFact(key.m_pszKey, u8Value) != 0)
                return -1;
            const EPolicy ePolicy = ParsePolicy(FromUtf8(u8Value));
            if (u8Value != GetPolicyName(ePolicy))
                return Fail("the plan's " + std::string(key.m_pszKey) + " policy \"" +
                            Shown(u8Value) + "\" is not No, Yes or Ask");
            run.m_fill.*(key.m_pMember) = ePolicy;
        }
        if (GetRunFact(kMultilineKey, u8Value) != 0)
            return -1;
        run.m_fill.m_strSeparator = GetSeparator(FromUtf8(u8Value));
        if (u8Value != GetSeparatorName(run.m_fill.m_strSeparator))
            return Fail("the plan's multiline \"" + Shown(u8Value) + "\" is not CR, LF or CRLF");
        return GetRunFact(kChangesKey, u8Value);
    }

    // The changes in the order of their numbers, which must be 1 to the run's count, each
    // record's changes together and each of its fields once.
    int OrderChanges() {
        const size_t nRows = m_vecNumbers.size();
        auto& vecChanges = m_plan.GetChanges();
        // Rows a spreadsheet sorted otherwise: the changes, their lines and numbers put back in
        // order (the plan as written needs no copy).
        if (!std::is_sorted(m_vecNumbers.begin(), m_vecNumbers.end())) {
            std::vector<uint32_t> vecOrder(nRows);
            std::iota(vecOrder.begin(), vecOrder.end(), 0);
            std::stable_sort(vecOrder.begin(), vecOrder.end(), [this](uint32_t a, uint32_t b) {
                return m_vecNumbers[a] < m_vecNumbers[b];
            });
            CPlanChanges vecOrdered;
            std::vector<int64_t> vecLines, vecNumbers;
            vecLines.reserve(nRows);
            vecNumbers.reserve(nRows);
            for (const uint32_t nRow : vecOrder) {
                vecOrdered.push_back(vecChanges[nRow]);
                vecLines.push_back(m_plan.GetLine(nRow));
                vecNumbers.push_back(m_vecNumbers[nRow]);
            }
            vecChanges = std::move(vecOrdered);
            for (size_t i = 0; i < nRows; ++i)
                m_plan.SetLine(i, vecLines[i]);
            m_vecNumbers = std::move(vecNumbers);
        }
        for (size_t i = 1; i < nRows; ++i) {
            if (m_vecNumbers[i] == m_vecNumbers[i - 1])
                return Fail(LineText(std::max(m_plan.GetLine(i), m_plan.GetLine(i - 1))) +
                            ": change " + std::to_string(m_vecNumbers[i]) + " is given twice");
        }
        if (static_cast<int64_t>(nRows) != m_nChanges ||
            (nRows != 0 && m_vecNumbers.back() != m_nChanges))
            return Fail("the plan lists " + ToUtf8(CountToText(static_cast<int64_t>(nRows))) +
                        " of its " + ToUtf8(CountToText(m_nChanges)) +
                        " changes; rows were removed or renumbered");
        size_t nFirst = 0;  // the first change of the current record
        for (size_t i = 1; i < vecChanges.size(); ++i) {
            const int64_t nRecord = m_plan.GetRecord(vecChanges[i]).m_nRecord;
            const int64_t nPrevious = m_plan.GetRecord(vecChanges[i - 1]).m_nRecord;
            const std::string u8Line = LineText(m_plan.GetLine(i));
            if (nRecord < nPrevious)
                return Fail(u8Line + ": record " + std::to_string(nRecord) +
                            " comes after a later record; the change numbers were changed");
            if (nRecord != nPrevious) {
                nFirst = i;
                continue;
            }
            for (size_t j = nFirst; j < i; ++j) {
                if (vecChanges[j].m_nField == vecChanges[i].m_nField)
                    return Fail(u8Line + ": record " + std::to_string(nRecord) +
                                " has a second change of " +
                                ToUtf8(m_plan.GetField(vecChanges[i])));
            }
        }
        return 0;
    }

    CCsvReader& m_reader;
    const CPlanCheck m_check;
    CChangePlan& m_plan;
    std::string& m_u8Error;
    const EPlanReading m_eReading;
    int64_t m_nLine = 1;
    std::string m_u8RowEnd;
    std::array<size_t, kColumnCount> m_anColumn{};
    bool m_bReasons = true;  // the header has a reason column
    std::vector<std::string> m_vecCells;
    std::vector<std::string> m_vecChecked;
    CPlanRow m_row;
    std::map<std::string, std::string> m_mapRun;
    int64_t m_nChanges = 0;
    // Each change row's number, in the order read.
    std::vector<int64_t> m_vecNumbers;
    std::unordered_map<int64_t, uint32_t> m_mapRecords;  // record number to index in the plan
    std::set<std::string> m_setSources;
};

}  // namespace

int ParsePlanCsv(std::string_view u8Text, const PlanKey& key, CChangePlan& plan,
                 std::string& u8Error, EPlanReading eReading) {
    CCsvReader reader(u8Text, kMaxRowBytes);
    return CPlanReader(reader, key, plan, u8Error, eReading).Read();
}

int ReadPlanFile(const std::string& u8Path, const PlanKey& key, CChangePlan& plan,
                 std::string& u8Error, EPlanReading eReading) {
    // Without kOpenNoWait, opening a pipe would wait for a writer.
    const int nFd = platform::OpenFile(u8Path, platform::kOpenRead | platform::kOpenNoWait);
    if (nFd < 0) {
        u8Error = std::string("cannot be read: ") + std::strerror(errno);
        return -1;
    }
    platform::SFileInfo info;
    int nResult = -1;
    if (platform::GetFileInfo(nFd, info) != 0) {
        u8Error = std::string("cannot be read: ") + std::strerror(errno);
    } else if (info.m_eKind != platform::EFileKind::kRegular) {
        u8Error = "is not a plan file: a folder, a device or a pipe is never read as a plan";
    } else {
        CCsvReader reader(nFd, kMaxRowBytes);
        nResult = CPlanReader(reader, key, plan, u8Error, eReading).Read();
    }
    platform::CloseFile(nFd);
    return nResult;
}

}  // namespace corvane
