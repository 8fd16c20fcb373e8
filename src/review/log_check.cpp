/*
 * Reads an ADIF log record by record, runs CheckRecord on each one that has fields, and passes the
 * findings on: to the caller's function, to the counts and, where a fix is proposed, to a plan of
 * undecided changes. The plan's run facts are set before the first record is read, so the hash in
 * it ties the changes to this input. Whether the file held a log, and whether reading stopped
 * early, is decided only after the loop.
 */
#include "review/log_check.h"

#include <cerrno>
#include <cstring>

#include "adif/adif_file.h"
#include "adif/text.h"
#include "platform/file.h"
#include "review/file_hash.h"
#include "run/record_count.h"
#include "run/run_files.h"

namespace corvane {

namespace {

// A missing field and an empty one give the same empty string.
std::string GetValueUtf8(const CADIFRecord& record, std::u16string_view strName) {
    const CADIFField* pField = record.FindField(strName);
    return pField ? ToUtf8(pField->m_strValue) : std::string();
}

// The plan's facts: the input it was made from and the encoding as chosen, which ApplyPlan
// decides again from the same input. The policies stay No: a check looks nothing up. Its rows
// carry the reasons, as a plan of a run that checks values does.
int DescribeCheck(const std::string& u8Path, EEncodingChoice eChoice, const CCodePage& codePage,
                  CChangePlan& plan) {
    SPlanRun& run = plan.GetRun();
    // On failure errno is still the one HashFile left, and CheckLog puts it into its message.
    if (HashFile(u8Path, run.m_u8InputSha256) != 0)
        return -1;
    switch (eChoice) {
        case EEncodingChoice::kAuto:
            run.m_u8CodePage = kAutoEncodingName;
            break;
        case EEncodingChoice::kUtf8:
            run.m_u8CodePage = kUtf8EncodingName;
            break;
        case EEncodingChoice::kCodePage:
            run.m_u8CodePage = codePage.GetName();
            break;
    }
    run.m_fill.m_bCheckValues = true;
    plan.SetSource(u"check");
    return 0;
}

// A fix as a change to decide, as a review proposes one.
void AddFix(CChangePlan& plan, uint32_t nRecord, const std::u16string& strField, bool bHadBefore,
            const std::u16string& strBefore, const std::u16string& strAfter,
            const std::u16string& strReason) {
    SProposedChange& change = plan.AddChange(nRecord, strField, u"", u"check");
    change.m_bHadBefore = bHadBefore;
    change.m_eKind = EChangeKind::kChecked;
    // The plan CSV shows such a change as "ask" until someone decides it.
    change.m_eDecision = EDecision::kUndecided;
    plan.SetTexts(change, ToUtf8(strBefore), ToUtf8(strAfter), ToUtf8(strReason));
}

}  // namespace

// The singular is used for exactly 1, and the bracket follows whenever there are findings, even
// with no fix: 1 finding, 1 record and 0 fixes give "1 finding in 1 record (0 with a fix
// proposed).".
std::u16string DescribeCheckCounts(const SLogCheckCounts& counts) {
    std::u16string strText = counts.m_nFindings == 0
                                 ? std::u16string(u"No findings")
                                 : CountToText(counts.m_nFindings) +
                                       (counts.m_nFindings == 1 ? u" finding" : u" findings");
    strText += u" in " + CountToText(counts.m_nRecords) +
               (counts.m_nRecords == 1 ? u" record" : u" records");
    if (counts.m_nFindings != 0)
        strText += u" (" + CountToText(counts.m_nFixes) + u" with a fix proposed)";
    return strText + u".";
}

int CheckLog(const std::string& u8Path, EEncodingChoice eChoice, const CCodePage& codePage,
             const FnOnFinding& fnOnFinding, CChangePlan* pPlan, SLogCheckCounts& counts,
             std::u16string& strError) {
    // Cleared first, so that an early failure does not leave the counts of an earlier call.
    counts = SLogCheckCounts();
    // This descriptor only tests that the path can be opened. It is closed at once, and the steps
    // below open the file by its path again.
    const int nRegular = CADIFile::OpenRegularFile(u8Path);
    if (nRegular < 0) {
        strError = u"The log cannot be read: " + FromUtf8(std::strerror(errno)) + u".";
        return -1;
    }
    platform::CloseFile(nRegular);
    if (pPlan != nullptr && DescribeCheck(u8Path, eChoice, codePage, *pPlan) != 0) {
        strError = u"The log cannot be read: " + FromUtf8(std::strerror(errno)) + u".";
        return -1;
    }
    // Only auto looks at the input; for a named encoding an empty scan is handed in.
    const CFileEncoding encoding = ChooseFileEncoding(
        eChoice, codePage, eChoice == EEncodingChoice::kAuto ? ScanInput(u8Path) : SInputScan());
    CADIFile input(encoding);
    if (!input.Open(u8Path, CADIFile::EMode::kRead)) {
        strError = u"The log cannot be read: " + FromUtf8(std::strerror(errno)) + u".";
        return -1;
    }
    std::u16string strHeader;
    // Remembered for the test after the loop: a log with a header and no records still passes.
    const bool bHeader = input.ReadHeader(strHeader) == 0;

    CADIFRecord record;
    std::vector<SCheckFinding> vecFindings;
    SPlanRecord planRecord;
    int64_t nRecord = 0;
    bool bEndOfInput = false;
    while (!bEndOfInput) {
        record.Clear();
        // The read that reports the end may still have filled the record, so the body runs once
        // more before the loop stops.
        bEndOfInput = ReadRecord(input, record) != 0;
        // Numbered as a run and ApplyPlan number them: every read counts.
        ++nRecord;
        // If the second of three reads brings no fields, the third record is still number 3, while
        // m_nRecords ends at 2.
        if (record.GetCount() == 0)
            continue;
        ++counts.m_nRecords;
        vecFindings.clear();
        CheckRecord(record, vecFindings);
        if (vecFindings.empty())
            continue;
        planRecord.m_nRecord = nRecord;
        planRecord.m_u8Call = GetValueUtf8(record, u"call");
        planRecord.m_u8Date = GetValueUtf8(record, u"qso_date");
        planRecord.m_u8Time = GetValueUtf8(record, u"time_on");
        bool bRecordAdded = false;
        uint32_t nPlanRecord = 0;
        for (const SCheckFinding& finding : vecFindings) {
            ++counts.m_nFindings;
            // The function may be left empty; calling an empty one would throw.
            if (fnOnFinding)
                fnOnFinding(planRecord, finding);
            if (!finding.m_bFix)
                continue;
            ++counts.m_nFixes;
            if (pPlan == nullptr)
                continue;
            // A record enters the plan with its first fix, and its further fixes share that index.
            // A record whose findings have no fix stays out of the plan.
            if (!bRecordAdded) {
                nPlanRecord = pPlan->AddRecord(planRecord);
                bRecordAdded = true;
            }
            AddFix(*pPlan, nPlanRecord, finding.m_strField, true, finding.m_strValue,
                   finding.m_strFix, finding.m_strReason);
            // The extension becomes a second change, to a field marked as not there before, so the
            // plan can hold more changes than m_nFixes counts.
            if (!finding.m_strExtension.empty())
                AddFix(*pPlan, nPlanRecord, u"gridsquare_ext", false, u"", finding.m_strExtension,
                       finding.m_strReason);
        }
    }
    uint64_t nOffset = 0;
    uint64_t nLine = 0;
    const bool bUnread = input.FindUnreadTag(nOffset, nLine);
    platform::SFileInfo info;
    // The size is asked for before Close, because it comes from the reader's open descriptor.
    const int64_t nBytes = platform::GetFileInfo(input.GetDescriptor(), info) == 0
                               ? static_cast<int64_t>(info.m_nSize)
                               : 0;
    input.Close();
    // A file without a header or a record is not a log: a clean result would tell the user
    // that the wrong file, checked, was found sound.
    if (!bHeader && counts.m_nRecords == 0) {
        // Tested before the unread tag, so this message wins when both apply.
        strError = u"The log holds no ADIF data: " +
                   (nBytes == 0 ? std::u16string(u"it is empty")
                                : u"no tag such as <eoh> or <call:5> in its " +
                                      CountToText(nBytes) + u" bytes") +
                   u".";
        return -1;
    }
    // The counts and the plan keep what was gathered so far, so after this -1 they cover only the
    // part of the log that was read.
    if (bUnread) {
        strError = u"Reading stopped at byte " + CountToText(static_cast<int64_t>(nOffset)) +
                   u" (line " + CountToText(static_cast<int64_t>(nLine)) +
                   u"): the text there cannot be read as an ADIF field.";
        return -1;
    }
    return 0;
}

}  // namespace corvane
