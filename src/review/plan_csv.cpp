/*
 * Turns a change plan into two kinds of CSV: the plan itself, whose rows after the header carry
 * check values, and a report of what was done. FormatPlanRows alone decides the text of a plan;
 * its callers differ only in the flush function, which gathers the chunks in a string or writes
 * them to a side file. Whether the plan has reasons is asked once for each output and then sets
 * the format name, the columns and the cells checked, which must agree. The report takes its own
 * path and has no check values.
 */
#include "review/plan_csv.h"

#include <functional>
#include <memory>

#include "adif/text.h"
#include "review/csv.h"
#include "review/plan_check.h"
#include "review/plan_format.h"
#include "run/side_file.h"

namespace corvane {

namespace {

using namespace plan_csv;

// The row's cells, the reason's only in a plan with reasons.
void AppendRow(std::string& u8Out, const std::vector<std::string>& vecRow, bool bReasons) {
    // The row must have all kColumnCount cells, as they are dropped by position. Without reasons
    // 14 of the 15 are left, and the header goes through here too, so names and cells stay in
    // line.
    if (bReasons) {
        AppendCsvRow(u8Out, vecRow);
        return;
    }
    std::vector<std::string> vecCells;
    vecCells.reserve(vecRow.size() - 1);
    for (size_t i = 0; i < vecRow.size(); ++i) {
        if (i != kReason)
            vecCells.push_back(vecRow[i]);
    }
    AppendCsvRow(u8Out, vecCells);
}

// Only these two kinds are worded differently in the report; the others keep their usual name.
const char* GetHowName(EChangeKind eKind) {
    switch (eKind) {
        case EChangeKind::kYes:
            return "Yes";
        case EChangeKind::kAnsweredReplace:
            return "answered Replace";
        default:
            return GetChangeKindName(eKind);
    }
}

// The row with its check value in the check column; without reasons the reason cell is left
// out, as the earlier format has it.
void AppendCheckedRow(std::string& u8Out, std::vector<std::string>& vecRow, const CPlanCheck& check,
                      bool bReasons) {
    // The views point into vecRow, so its covered cells must not change before Make has run. The
    // check cell is not among them, so a value left there by the row before does no harm.
    std::vector<std::string_view> vecChecked;
    vecChecked.reserve(kCheckedColumnsWithReasons.size());
    if (bReasons) {
        for (const EColumn eColumn : kCheckedColumnsWithReasons)
            vecChecked.emplace_back(vecRow[eColumn]);
    } else {
        // The reason is not covered here because the file will not hold it, and a reader could not
        // rebuild the same list of cells.
        for (const EColumn eColumn : kCheckedColumns)
            vecChecked.emplace_back(vecRow[eColumn]);
    }
    vecRow[kCheck] = check.Make(vecChecked);
    AppendRow(u8Out, vecRow, bReasons);
}

// Appends the plan's rows to u8Out, handing it to fnFlush (which empties it) whenever it
// holds a megabyte or more, and at the end.
void FormatPlanRows(const CChangePlan& plan, const PlanKey& key, std::string& u8Out,
                    const std::function<void(std::string&)>& fnFlush) {
    const CPlanCheck check(key);
    const bool bReasons = plan.HasReasons();
    // Holds the column names for the header row and is then used again for every change. The loop
    // below must therefore set each cell, or a new column would repeat its own name in every row.
    std::vector<std::string> vecRow(kColumns.begin(), kColumns.end());
    AppendRow(u8Out, vecRow, bReasons);
    auto appendRun = [&u8Out, &check, bReasons](const std::string& u8Key,
                                                const std::string& u8Value) {
        // A fresh row, so the cells a run fact does not use are empty; they are still covered by
        // its check value.
        std::vector<std::string> vecRunRow(kColumnCount);
        vecRunRow[kChange] = kRunWord;
        vecRunRow[kField] = u8Key;
        vecRunRow[kAfter] = u8Value;
        AppendCheckedRow(u8Out, vecRunRow, check, bReasons);
    };
    const SPlanRun& run = plan.GetRun();
    appendRun(kFormatKey, bReasons ? kFormatWithReasons : kFormatValue);
    appendRun(kShaKey, kShaPrefix + run.m_u8InputSha256);
    appendRun(kCodePageKey, run.m_u8CodePage);
    // The table's member pointers pick each policy out of m_fill, so a policy gets its row here by
    // an entry in kPolicyKeys.
    for (const SPolicyKey& policyKey : kPolicyKeys)
        appendRun(policyKey.m_pszKey, GetPolicyName(run.m_fill.*(policyKey.m_pMember)));
    appendRun(kMultilineKey, GetSeparatorName(run.m_fill.m_strSeparator));
    // A check value covers its own row only, so this count is what can show that a change row was
    // removed.
    appendRun(kChangesKey, std::to_string(plan.GetChanges().size()));
    int64_t nChange = 0;
    for (const SProposedChange& change : plan.GetChanges()) {
        const SPlanRecordView record = plan.GetRecord(change);
        // Numbered from 1 in the order of the plan. The number is covered by the check value, so
        // renumbering a row by hand breaks it.
        vecRow[kChange] = std::to_string(++nChange);
        vecRow[kRecord] = std::to_string(record.m_nRecord);
        vecRow[kCall] = record.m_u8Call;
        vecRow[kDate] = record.m_u8Date;
        vecRow[kTime] = record.m_u8Time;
        vecRow[kField] = ToUtf8(plan.GetField(change));
        vecRow[kBefore] = plan.GetBefore(change);
        // Tells a field that was not there from one that was there but empty; the before cell
        // alone would look the same.
        vecRow[kAbsent] = change.m_bHadBefore ? "" : kAbsentWord;
        vecRow[kAfter] = plan.GetAfter(change);
        vecRow[kKind] = GetKindName(change.m_eKind);
        vecRow[kDecision] = change.m_eDecision == EDecision::kAccept   ? "accept"
                            : change.m_eDecision == EDecision::kReject ? "reject"
                                                                       : "ask";
        vecRow[kSource] = ToUtf8(plan.GetSource(change));
        vecRow[kType] = ToUtf8(plan.GetTypeAfter(change));
        vecRow[kReason] = plan.GetReason(change);
        AppendCheckedRow(u8Out, vecRow, check, bReasons);
        // Tested after a whole row, so a chunk ends with a complete row and can pass 1048576 bytes
        // by part of one.
        if (u8Out.size() >= (1u << 20))
            fnFlush(u8Out);
    }
    // The buffer is empty here if the last row has just been flushed, so fnFlush must accept an
    // empty string.
    fnFlush(u8Out);
}

}  // namespace

std::string FormatPlanCsv(const CChangePlan& plan, const PlanKey& key) {
    std::string u8Out;
    std::string u8All;
    FormatPlanRows(plan, key, u8Out, [&u8All](std::string& u8Chunk) {
        u8All += u8Chunk;
        // Without this the next chunk would repeat the rows already added.
        u8Chunk.clear();
    });
    return u8All;
}

void WritePlanCsv(const CChangePlan& plan, const PlanKey& key, CSideFile& file) {
    // The temporary string lives until the end of this full statement, so the buffer lasts for the
    // whole call.
    FormatPlanRows(plan, key, *std::make_unique<std::string>(), [&file](std::string& u8Chunk) {
        file.Write(u8Chunk);
        u8Chunk.clear();
    });
}

int WritePlanCsv(const CChangePlan& plan, const PlanKey& key, const std::string& u8Path) {
    CSideFile file;
    if (file.Open(u8Path) != 0)
        return -1;
    WritePlanCsv(plan, key, file);
    // Writing the rows reports nothing itself, so the result of Commit is the one that counts.
    return file.Commit();
}

std::string FormatReportCsv(const CChangePlan& plan, bool bReviewed) {
    std::string u8Out;
    // A run that checked the callbook values says why a value was not written, in a column of
    // its own; one that did not keeps the earlier columns.
    const bool bReasons = plan.HasReasons();
    // The header row is used again for the rows below, which fill it by position; the reason must
    // therefore be added last, as cell 9.
    std::vector<std::string> vecRow = {"record", "call",  "qso_date", "time_on", "field",
                                       "before", "after", "how",      "source"};
    if (bReasons)
        vecRow.emplace_back("reason");
    AppendCsvRow(u8Out, vecRow);
    // Goes by index because IsWritten takes the position of a change.
    for (size_t i = 0; i < plan.GetChanges().size(); ++i) {
        const SProposedChange& change = plan.GetChanges()[i];
        // Every change written, and every value a guard kept that was not.
        const bool bWritten = plan.IsWritten(i);
        if (!bWritten && !IsKeptKind(change.m_eKind))
            continue;
        const SPlanRecordView record = plan.GetRecord(change);
        vecRow[0] = std::to_string(record.m_nRecord);
        vecRow[1] = record.m_u8Call;
        vecRow[2] = record.m_u8Date;
        vecRow[3] = record.m_u8Time;
        vecRow[4] = ToUtf8(plan.GetField(change));
        vecRow[5] = plan.GetBefore(change);
        vecRow[6] = plan.GetAfter(change);
        // A value that was kept and not written shows its kind even after a review, so "reviewed"
        // stands only beside written changes.
        vecRow[7] = bReviewed && bWritten ? "reviewed" : GetHowName(change.m_eKind);
        vecRow[8] = ToUtf8(plan.GetSource(change));
        if (bReasons)
            vecRow[9] = plan.GetReason(change);
        AppendCsvRow(u8Out, vecRow);
    }
    return u8Out;
}

}  // namespace corvane
