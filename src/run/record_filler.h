#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "adif/adif_record.h"
#include "adif/file_encoding.h"
#include "fill/field_change.h"
#include "fill/fill_options.h"
#include "fill/replacement_ui.h"
#include "run/record_changes.h"
#include "run/record_lookup.h"
#include "run/run_options.h"

namespace corvane {

// A review's answer to every replacement question: Replace, without asking.
class CAnswerReplace : public IReplacementUi {
public:
    int ShowReplacement(const std::u16string&, const std::u16string&, const std::u16string&,
                        const std::u16string&) override {
        return kReplace;
    }
    int ConfirmAbort() override { return kContinue; }
};

// Whether the field is one of the upload status fields that a changed record marks "M".
bool IsUploadStatusField(std::u16string_view strField);

// The day nYears years before the day (local time) of nNow, seconds since 1970, as YYYYMMDD.
std::u16string GetDayYearsBefore(int64_t nNow, int nYears);

// Fills a run's records from their answers under the run's policies and guards, tells the
// run's change observer of every change and every value a guard kept, marks changed records
// for upload again when asked to, and counts what the guards kept for the final message.
class CRecordFiller {
public:
    // eNameFormat: the form of the name written (the options' m_fill has the default); nNow:
    // the time of the run, seconds since 1970.
    CRecordFiller(const CRunOptions& options, const SGuardSettings& guards, ENameFormat eNameFormat,
                  const CFileEncoding& encoding, int64_t nNow);

    // Fills record number nRecord (from 1) from its answer, fitted to the run's encoding
    // first. What the output cannot hold is transliterated. ui asks the Ask questions; a
    // confirmed abort throws CRunAbort.
    void Fill(CADIFRecord& record, int64_t nRecord, SRecordAnswer& answer,
              const std::u16string& strPrimaryLabel, IReplacementUi& ui);

    // For the final message line: "41 values kept: 30 in confirmed QSOs, ...", "12 callbook
    // values and 2 LoTW values not written: not valid.", and, without a
    // replacing limit, how many values were replaced in QSOs more than ten years old, naming
    // the setting that keeps them; empty when there is nothing to say.
    std::u16string GetNote() const;

private:
    class CCounting;
    struct SKeptValue;

    // FillRecord, or FillPersonFields for an answer that lends only those.
    void FillFrom(CLookupData& data, bool bPersonFieldsOnly, CADIFRecord& record,
                  IReplacementUi& ui, IFieldChangeObserver* pObserver) const;
    // The values the guards that narrowed the answer kept out of the record (as read): each
    // field the widest answer would change to a value the record's answer would not give it,
    // with the guard that first made the difference.
    std::vector<SKeptValue> FindWiderValues(const CADIFRecord& record, SRecordAnswer& answer) const;
    // Sets each upload status that holds "Y" to "M".
    void MarkForUpload(CADIFRecord& record);
    void Count(const SFieldChange& change);

    CFillOptions m_fill;  // the run's, with the record guards
    const CFileEncoding& m_encoding;
    IRecordChangeObserver* m_pChanges;
    bool m_bReview;
    bool m_bMarkModified;
    int m_nReplaceWithinYears;
    // Without a replacing limit: the day ten years before the run, for the note; else empty.
    std::u16string m_strTenYearsBefore;

    // Of the record being filled.
    const CADIFRecord* m_pRecord = nullptr;
    const SConfirmation* m_pConfirmation = nullptr;  // the QSO's own, if a report has one
    int m_nRecordOld = -1;  // dated before m_strTenYearsBefore: 1, not: 0, not read yet: -1
    bool m_bRecordChanged = false;
    bool m_bRecordKept = false;

    std::array<int64_t, 9> m_anKept{};  // by kind, kKeptConfirmed first
    int64_t m_nNotValidLotw = 0;        // of the values not valid, those from confirmations
    int64_t m_nOldReplaced = 0;
};

}  // namespace corvane
