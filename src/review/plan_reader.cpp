#include "review/plan_reader.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "adif/text.h"
#include "review/csv.h"
#include "review/plan_format.h"

namespace corvane {

namespace {

using namespace plan_csv;

// A row's cells by column, whatever the order of the file's columns; cells a row lacks are
// empty.
using CPlanRow = std::array<std::string, kColumnCount>;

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

std::string LineText(int64_t nLine) {
    return "line " + std::to_string(nLine);
}

// Reads a plan in three steps: the header row, which says where each column is; the run
// facts, gathered from every row first, as a spreadsheet may have sorted them anywhere; then
// the change rows in the order of their numbers.
class CPlanReader {
public:
    CPlanReader(std::string_view u8Text, CChangePlan& plan, std::string& u8Error)
        : m_u8Text(u8Text), m_plan(plan), m_u8Error(u8Error) {}

    int Read() {
        CCsvReader reader(m_u8Text);
        if (ReadHeader(reader) != 0 || ScanRows(reader) != 0 || CheckChangeNumbers() != 0 ||
            ReadRunFacts() != 0)
            return -1;
        for (const SRowPlace& place : m_vecRows) {
            if (ReadChange(place) != 0)
                return -1;
        }
        return 0;
    }

private:
    // Where a change row lies in the text.
    struct SRowPlace {
        int64_t m_nChange;
        int64_t m_nLine;
        size_t m_nOffset;
    };

    int Fail(std::string u8Error) {
        m_u8Error = std::move(u8Error);
        return -1;
    }

    // The columns by name, in any order.
    int ReadHeader(CCsvReader& reader) {
        if (reader.ReadRow(m_vecCells) != 0)
            return Fail("line 1: no header row");
        for (size_t i = 0; i < kColumnCount; ++i) {
            size_t j = 0;
            while (j < m_vecCells.size() && !Is(m_vecCells[j], kColumns[i]))
                ++j;
            if (j == m_vecCells.size())
                return Fail("line 1: the header row lacks the column \"" +
                            std::string(kColumns[i]) + "\"");
            m_anColumn[i] = j;
        }
        return 0;
    }

    void ToRow(CPlanRow& row) const {
        for (size_t i = 0; i < kColumnCount; ++i)
            row[i] = m_anColumn[i] < m_vecCells.size() ? m_vecCells[m_anColumn[i]] : std::string();
    }

    // The run facts, and where each change row starts: the change rows are added in the order
    // of their numbers, which a spreadsheet's sorting may have changed, so only their places
    // are kept here and a million rows never stand in memory as cells.
    int ScanRows(CCsvReader& reader) {
        CPlanRow row;
        for (;;) {
            const int nRead = reader.ReadRow(m_vecCells);
            if (nRead == 1)
                return 0;
            const int64_t nLine = reader.GetRowLine();
            if (nRead < 0)
                return Fail(LineText(nLine) + ": a quoted cell does not end properly");
            // A spreadsheet may leave blank rows and drop empty trailing cells.
            if (std::all_of(m_vecCells.begin(), m_vecCells.end(),
                            [](const std::string& u8Cell) { return u8Cell.empty(); }))
                continue;
            ToRow(row);
            if (Is(row[kChange], kRunWord)) {
                if (m_mapRun.count(row[kField]) != 0)
                    return Fail(LineText(nLine) + ": the run fact \"" + row[kField] +
                                "\" is given twice");
                m_mapRun[row[kField]] = row[kAfter];
                continue;
            }
            int64_t nChange = 0;
            if (!ParseNumber(row[kChange], nChange))
                return Fail(LineText(nLine) + ": \"" + row[kChange] + "\" is no change number");
            m_vecRows.push_back(SRowPlace{nChange, nLine, reader.GetRowOffset()});
        }
    }

    int CheckChangeNumbers() {
        std::stable_sort(
            m_vecRows.begin(), m_vecRows.end(),
            [](const SRowPlace& a, const SRowPlace& b) { return a.m_nChange < b.m_nChange; });
        for (size_t i = 1; i < m_vecRows.size(); ++i) {
            if (m_vecRows[i].m_nChange == m_vecRows[i - 1].m_nChange)
                return Fail(LineText(std::max(m_vecRows[i].m_nLine, m_vecRows[i - 1].m_nLine)) +
                            ": change " + std::to_string(m_vecRows[i].m_nChange) +
                            " is given twice");
        }
        return 0;
    }

    int GetRunFact(const char* pszKey, std::string& u8Value) {
        auto it = m_mapRun.find(pszKey);
        if (it == m_mapRun.end())
            return Fail(std::string("the plan lacks its run row \"") + pszKey + "\"");
        u8Value = it->second;
        return 0;
    }

    // The run facts into the plan; the change count must be that of the change rows.
    int ReadRunFacts() {
        std::string u8Value;
        if (GetRunFact(kFormatKey, u8Value) != 0)
            return -1;
        if (u8Value != kFormatValue)
            return Fail("the plan's format \"" + u8Value + "\" is not \"" + kFormatValue + "\"");
        SPlanRun& run = m_plan.GetRun();
        if (GetRunFact(kShaKey, u8Value) != 0)
            return -1;
        const std::string u8Prefix = kShaPrefix;
        if (u8Value.compare(0, u8Prefix.size(), u8Prefix) != 0 ||
            u8Value.size() != u8Prefix.size() + 64)
            return Fail("the plan's input_sha256 \"" + u8Value +
                        "\" is not sha256: and 64 hex digits");
        run.m_u8InputSha256 = ToUtf8(ToLowerAZ(FromUtf8(u8Value.substr(u8Prefix.size()))));
        if (GetRunFact(kCodePageKey, run.m_u8CodePage) != 0)
            return -1;
        for (const SPolicyKey& key : kPolicyKeys) {
            if (GetRunFact(key.m_pszKey, u8Value) != 0)
                return -1;
            run.m_fill.*(key.m_pMember) = ParsePolicy(FromUtf8(u8Value));
        }
        if (GetRunFact(kMultilineKey, u8Value) != 0)
            return -1;
        run.m_fill.m_strSeparator = GetSeparator(FromUtf8(u8Value));
        if (GetRunFact(kChangesKey, u8Value) != 0)
            return -1;
        int64_t nChanges = 0;
        if (u8Value != "0" && !ParseNumber(u8Value, nChanges))
            return Fail("the plan's change count \"" + u8Value + "\" is no number");
        if (static_cast<int64_t>(m_vecRows.size()) != nChanges ||
            (!m_vecRows.empty() && m_vecRows.back().m_nChange != nChanges))
            return Fail("the plan lists " + std::to_string(m_vecRows.size()) + " of its " +
                        std::to_string(nChanges) + " changes; rows were removed or renumbered");
        return 0;
    }

    // The change row at the place, added to the plan after the changes before it.
    int ReadChange(const SRowPlace& place) {
        CCsvReader rowReader(m_u8Text.substr(place.m_nOffset));
        rowReader.ReadRow(m_vecCells);  // read once already: it parses
        CPlanRow row;
        ToRow(row);
        const std::string u8Line = LineText(place.m_nLine);
        int64_t nRecord = 0;
        if (!ParseNumber(row[kRecord], nRecord))
            return Fail(u8Line + ": \"" + row[kRecord] + "\" is no record number");
        const std::vector<SPlanRecord>& vecRecords = m_plan.GetRecords();
        if (vecRecords.empty() || vecRecords.back().m_nRecord != nRecord) {
            if (!vecRecords.empty() && vecRecords.back().m_nRecord > nRecord)
                return Fail(u8Line + ": record " + row[kRecord] +
                            " comes after a later record; the change numbers were changed");
            m_plan.AddRecord(SPlanRecord{nRecord, row[kCall], row[kDate], row[kTime]});
        }
        EDecision eDecision = EDecision::kUndecided;
        if (Is(row[kDecision], "accept"))
            eDecision = EDecision::kAccept;
        else if (Is(row[kDecision], "reject"))
            eDecision = EDecision::kReject;
        else
            return Fail(u8Line + ": the decision \"" + row[kDecision] +
                        "\" is neither accept nor reject");
        const std::string& u8Field = row[kField];
        if (u8Field.empty() || u8Field.find_first_of("<>:, \t\r\n") != std::string::npos ||
            u8Field == "eor")
            return Fail(u8Line + ": \"" + u8Field + "\" is no field name");
        // The plan keeps names, types and sources in small tables.
        m_setFields.insert(u8Field);
        m_setTypes.insert(row[kType]);
        m_setSources.insert(row[kSource]);
        if (m_setFields.size() > CChangePlan::kMaxFields ||
            m_setTypes.size() > CChangePlan::kMaxTypes ||
            m_setSources.size() > CChangePlan::kMaxSources)
            return Fail(u8Line + ": too many different field names, types or sources");
        EChangeKind eKind = EChangeKind::kFilled;
        if (Is(row[kKind], "yes"))
            eKind = EChangeKind::kYes;
        else if (Is(row[kKind], "ask"))
            eKind = EChangeKind::kAnsweredReplace;
        SProposedChange& change =
            m_plan.AddChange(FromUtf8(row[kField]), FromUtf8(row[kType]), FromUtf8(row[kSource]));
        change.m_bHadBefore = !Is(row[kAbsent], "absent");
        // Spreadsheets may store line breaks inside a cell as LF alone; filling composes
        // multi-line values with the run's separator.
        m_plan.SetTexts(
            change, row[kBefore],
            row[kAfter].find_first_of("\r\n") == std::string::npos
                ? row[kAfter]
                : RewriteLineBreaks(row[kAfter], ToUtf8(m_plan.GetRun().m_fill.m_strSeparator)));
        change.m_eKind = eKind;
        change.m_eDecision = eDecision;
        m_plan.SetLine(m_plan.GetChanges().size() - 1, place.m_nLine);
        return 0;
    }

    std::string_view m_u8Text;
    CChangePlan& m_plan;
    std::string& m_u8Error;
    std::array<size_t, kColumnCount> m_anColumn{};
    std::vector<std::string> m_vecCells;
    std::map<std::string, std::string> m_mapRun;
    std::vector<SRowPlace> m_vecRows;
    std::set<std::string> m_setFields, m_setTypes, m_setSources;
};

}  // namespace

int ParsePlanCsv(const std::string& u8Text, CChangePlan& plan, std::string& u8Error) {
    return CPlanReader(u8Text, plan, u8Error).Read();
}

}  // namespace corvane
