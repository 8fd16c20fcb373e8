/*
 * Writes a copy of an ADIF log with the accepted changes of a plan set in it. ApplyPlan first
 * makes sure by hash that the input is the one the plan was made for, then walks the records and
 * the plan's changes side by side, checking each change against its record before setting it.
 * Output goes through a COutputTarget, which is told to place the file only after the whole walk
 * has succeeded. A refusal leaves a message in the UI and returns -1; exceptions are passed on
 * after the target is finished and the files are closed.
 */
#include "review/apply_plan.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "adif/file_encoding.h"
#include "adif/file_exception.h"
#include "adif/text.h"
#include "review/file_hash.h"
#include "run/output_target.h"
#include "run/record_count.h"
#include "run/run_files.h"

namespace corvane {

namespace {

// The text with every CR LF and CR as LF: a spreadsheet may have rewritten line breaks.
std::string WithLineFeeds(std::string u8Text) {
    // Works in place: nOut never gets ahead of i, so no unread character is overwritten.
    // "a\r\nb\rc" shrinks from 6 characters to the 5 of "a\nb\nc".
    size_t nOut = 0;
    for (size_t i = 0; i < u8Text.size(); ++i) {
        if (u8Text[i] == '\r') {
            if (i + 1 < u8Text.size() && u8Text[i + 1] == '\n')
                ++i;
            u8Text[nOut++] = '\n';
        } else {
            u8Text[nOut++] = u8Text[i];
        }
    }
    u8Text.resize(nOut);
    return u8Text;
}

bool HasValue(const CADIFRecord& record, std::u16string_view strName, std::string_view u8Value) {
    const CADIFField* pField = record.FindField(strName);
    // A missing field counts as empty text, so an empty value in the plan matches both.
    return ToUtf8(pField ? pField->m_strValue : std::u16string()) == u8Value;
}

// Whether the change was proposed for this record as it stands in the input.
bool MatchesRecord(const CChangePlan& plan, const SProposedChange& change,
                   const CADIFRecord& record) {
    // Call, date and time must be equal to the letter; only the changed field's old value is
    // compared with line breaks evened out.
    const SPlanRecordView planRecord = plan.GetRecord(change);
    if (!HasValue(record, u"call", planRecord.m_u8Call) ||
        !HasValue(record, u"qso_date", planRecord.m_u8Date) ||
        !HasValue(record, u"time_on", planRecord.m_u8Time))
        return false;
    const CADIFField* pField = record.FindField(plan.GetField(change));
    // Here a missing field and an empty one differ: m_bHadBefore says which of them the plan saw.
    if (pField == nullptr)
        return !change.m_bHadBefore;
    return change.m_bHadBefore && WithLineFeeds(ToUtf8(pField->m_strValue)) ==
                                      WithLineFeeds(std::string(plan.GetBefore(change)));
}

// i must be a valid index into the plan's changes. A line number of 0 or less means there is none
// to name.
std::u16string DescribeMismatch(const CChangePlan& plan, size_t i) {
    const SProposedChange& change = plan.GetChanges()[i];
    const int64_t nLine = plan.GetLine(i);
    return (nLine > 0 ? u"Line " + IntToText(nLine) + u" of the plan" : u"A proposed change") +
           u" does not match record " + IntToText(plan.GetRecord(change).m_nRecord) +
           u" of the input (its call, date, time or " + plan.GetField(change) +
           u" differ); nothing was written.";
}

}  // namespace

int ApplyPlan(const CChangePlan& plan, const std::string& u8InputPath,
              const std::string& u8OutputPath, IRunUi& ui) {
    // Comes before any file is opened for output. The plan refers to records by number, which only
    // means something for the very same input.
    std::string u8Hash;
    if (HashFile(u8InputPath, u8Hash) != 0) {
        ui.SetMessageLine(u"The input file cannot be read: " + FromUtf8(std::strerror(errno)) +
                          u".");
        return -1;
    }
    if (u8Hash != plan.GetRun().m_u8InputSha256) {
        ui.SetMessageLine(
            u"The input file is not the one the changes were proposed for (it was changed or "
            u"is another file); nothing was written.");
        return -1;
    }
    std::string u8Error;
    SEncodingSetting setting;
    if (ParseEncodingSetting(plan.GetRun().m_u8CodePage, setting, u8Error) != 0) {
        ui.SetMessageLine(FromUtf8("The plan's code page cannot be used: " + u8Error + "."));
        return -1;
    }
    // Decided as the review's run decided it, from the same input.
    const bool bUtf8 =
        setting.m_eChoice == EEncodingChoice::kUtf8 ||
        (setting.m_eChoice == EEncodingChoice::kAuto && ScanInput(u8InputPath).m_bUtf8);
    // A code page is needed whenever the text is not UTF-8, including when kAuto's scan decides
    // so.
    const CFileEncoding encoding =
        bUtf8 ? CFileEncoding::Utf8() : CFileEncoding::SingleByte(*setting.m_pCodePage);
    CADIFile input(encoding);
    CADIFile output(encoding);
    COutputTarget target;
    if (OpenFiles(u8InputPath, u8OutputPath, input, output, target, ui) != 0)
        return -1;
    // Used only as the total for the progress display.
    const int64_t nTotal = CountRecordEnds(u8InputPath);
    bool bWritten = false;
    try {
        CopyHeader(input, output);

        const auto& vecChanges = plan.GetChanges();
        // Changes must be in rising order of record, since nNext only moves forward. With changes
        // for records 3, 3 and 7, record 3 takes indexes 0 and 1, records 4 to 6 pass through
        // unchanged, and record 7 takes index 2.
        size_t nNext = 0;  // the next change to apply
        CADIFRecord record;
        int64_t nRecord = 0;
        bool bEndOfInput = false;
        bool bMismatch = false;
        while (!bEndOfInput && !bMismatch) {
            record.Clear();
            bEndOfInput = ReadRecord(input, record) != 0;
            // Records count from 1, and the read that finds the end is counted too.
            ++nRecord;
            // Every change of this record is checked against the record as read before any
            // is set, as filling saw them.
            const size_t nFirst = nNext;
            while (nNext < vecChanges.size() &&
                   plan.GetRecord(vecChanges[nNext]).m_nRecord == nRecord) {
                if (!MatchesRecord(plan, vecChanges[nNext], record)) {
                    bMismatch = true;
                    break;
                }
                ++nNext;
            }
            if (bMismatch) {
                ui.SetMessageLine(DescribeMismatch(plan, nNext));
                break;
            }
            for (size_t i = nFirst; i < nNext; ++i) {
                const SProposedChange& change = vecChanges[i];
                // A change that is not to be written has still been checked above, so a mismatch
                // in it stops the run as well.
                if (plan.IsWritten(i))
                    record.SetField(plan.GetField(change), plan.GetTypeAfter(change),
                                    FromUtf8(plan.GetAfter(change)));
            }
            // The read that finds the end of the input holds a record only when the log's
            // last one has no end-of-record tag.
            if (record.GetCount() != 0)
                record.WriteTo(output);
            // Leaves out an empty last read, which would otherwise show as record 9 of 8.
            if (!bEndOfInput || record.GetCount() != 0)
                ui.SetProgress(nRecord, nTotal);
        }
        // Changes the walk never reached: their record lies past the end, or they are out of
        // order. In a log of 8 records the last read is number 9, so a change for record 10 is
        // left over here.
        if (!bMismatch && nNext < vecChanges.size()) {
            ui.SetMessageLine(DescribeMismatch(plan, nNext));
            bMismatch = true;
        }
        uint64_t nOffset = 0;
        uint64_t nLine = 0;
        // The loop also ends where reading cannot go on, so this tells a true end from unreadable
        // text. It is skipped after a mismatch, whose message then stays.
        if (!bMismatch && input.FindUnreadTag(nOffset, nLine)) {
            ui.SetMessageLine(u"Reading stopped at byte " +
                              CountToText(static_cast<int64_t>(nOffset)) + u" (line " +
                              CountToText(static_cast<int64_t>(nLine)) +
                              u"): the text there cannot be read as an ADIF field; nothing was "
                              u"written.");
            bMismatch = true;
        }
        // Flushed before bWritten is set, so an exception from the last write leads to kDrop and
        // not to kPlace.
        output.Flush();
        bWritten = !bMismatch;
    } catch (...) {
        target.Finish(output, COutputTarget::EFinish::kDrop);
        CloseFiles(input, output);
        throw;
    }
    const int nFinished = target.Finish(
        output, bWritten ? COutputTarget::EFinish::kPlace : COutputTarget::EFinish::kDrop);
    // Saved because closing the files may change errno, which the exception below reports.
    const int nErrno = errno;
    CloseFiles(input, output);
    if (nFinished != 0)
        throw CFileException("cannot move the output file into place", nErrno);
    return bWritten ? 0 : -1;
}

}  // namespace corvane
