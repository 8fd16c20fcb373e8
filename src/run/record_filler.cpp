/*
 * Fills log records one at a time from callbook answers and confirmations, and tallies what was
 * changed or kept for a closing note. Fill fits the answers to the file's encoding, works out on
 * copies which values the guards held back, then fills the record itself and last marks its upload
 * statuses. Changes made by the fill pass through CCounting, which tallies them, and
 * CSourcedChanges, which names their service, to the run's observer. Fill sets up per-record state
 * that Count reads during the fill, so one filler must not work on two records at once. GetNote
 * words the totals gathered so far.
 */
#include "run/record_filler.h"

#include <algorithm>
#include <ctime>
#include <optional>

#include "adif/text.h"
#include "award/value_rules.h"
#include "callbook/answer_checks.h"
#include "fill/field_elements.h"
#include "fill/fill_record.h"
#include "fill/person_fields.h"
#include "fill/record_guards.h"
#include "fill/transliteration.h"
#include "platform/clock.h"
#include "run/lotw_report.h"

namespace corvane {

namespace {

// The number of entries in the word table of GetNote, which follows the order of the kinds from
// kKeptConfirmed on. A new kept kind needs its words at the same place.
constexpr size_t kKeptKinds = 9;

// Valid for kept kinds only: a kind that comes before kKeptConfirmed would wrap round to a huge
// index.
size_t GetKeptIndex(EChangeKind eKind) {
    return static_cast<size_t>(eKind) - static_cast<size_t>(EChangeKind::kKeptConfirmed);
}

// The upload status fields that "M" marks as modified since the upload.
constexpr std::array<std::u16string_view, 5> kUploadStatusFields = {
    u"qrzcom_qso_upload_status", u"clublog_qso_upload_status", u"hrdlog_qso_upload_status",
    u"hamlogeu_qso_upload_status", u"hamqth_qso_upload_status"};

// Tells the run's change observer, before each change, which service the changed field's value
// came from: the source of the first element the value is made from that the answer holds.
class CSourcedChanges : public IFieldChangeObserver {
public:
    // The observer, the source map and the confirmation are held by reference or pointer and must
    // outlive this object; the default label is copied.
    CSourcedChanges(IRecordChangeObserver& changes, const CElementSources& mapSources,
                    const std::u16string& strPrimaryLabel, const SConfirmation* pConfirmation)
        : m_changes(changes),
          m_mapSources(mapSources),
          m_strDefault(strPrimaryLabel),
          m_pConfirmation(pConfirmation) {
        // An answer from one service alone (a home call's may come from the fallback) names
        // it for every field.
        if (!mapSources.empty() &&
            std::all_of(mapSources.begin(), mapSources.end(), [&](const auto& entry) {
                return entry.second == mapSources.begin()->second;
            }))
            m_strDefault = mapSources.begin()->second;
    }

    void OnFieldChanged(const SFieldChange& change) override {
        m_changes.SetSource(FindSource(change));
        m_changes.OnFieldChanged(change);
    }

private:
    // The confirmation is asked first, since its values take the place of the answer's; then the
    // answer's elements in the order GetFieldElements lists them, and last the default label.
    std::u16string FindSource(const SFieldChange& change) const {
        const std::u16string& strField = change.m_strField;
        if (m_pConfirmation != nullptr) {
            if (const char16_t* pszLabel = m_pConfirmation->FindFieldLabel(strField))
                return pszLabel;
            // The country written as the name of the confirmation's entity comes from the
            // confirmation as well, whatever the answer's service (none in an offline run).
            const std::u16string& strDXCC = m_pConfirmation->m_astrValue[SConfirmation::kDXCC];
            // The text is compared because the field name alone does not tell where a country came
            // from: one that differs from the entity's name is looked up among the answer's
            // sources.
            if (strField == u"country" && !strDXCC.empty() &&
                change.m_strAfter == GetEntityCountry(FindEntityCode(strDXCC)))
                return m_pConfirmation->GetLabel(SConfirmation::kDXCC);
        }
        for (std::u16string_view element : GetFieldElements(strField)) {
            const auto it = m_mapSources.find(std::u16string(element));
            if (it != m_mapSources.end())
                return it->second;
        }
        return m_strDefault;
    }

    IRecordChangeObserver& m_changes;
    const CElementSources& m_mapSources;
    std::u16string m_strDefault;
    const SConfirmation* m_pConfirmation;
};

// The net changes a fill makes (kept values left out): field -> type and value after.
class CChangeCollector : public IFieldChangeObserver {
public:
    struct SChange {
        std::u16string m_strField;
        std::u16string m_strType;
        std::u16string m_strValue;
    };

    void OnFieldChanged(const SFieldChange& change) override {
        if (IsKeptKind(change.m_eKind))
            return;
        // One entry per field: a later change overwrites the value but keeps the place of the
        // first, which FindWiderValues sorts by.
        auto it = std::find_if(m_vecChanges.begin(), m_vecChanges.end(),
                               [&](const SChange& c) { return c.m_strField == change.m_strField; });
        if (it == m_vecChanges.end())
            it = m_vecChanges.insert(m_vecChanges.end(), SChange{change.m_strField, {}, {}});
        it->m_strType = change.m_strTypeAfter;
        it->m_strValue = change.m_strAfter;
    }

    std::vector<SChange> m_vecChanges;
};

}  // namespace

bool IsUploadStatusField(std::u16string_view strField) {
    for (std::u16string_view strName : kUploadStatusFields)
        if (strName == strField)
            return true;
    return false;
}

// Counts each change and kept value, then hands it on.
class CRecordFiller::CCounting : public IFieldChangeObserver {
public:
    // pNext may be null, when the run has no observer; the tallies are kept all the same.
    CCounting(CRecordFiller& filler, IFieldChangeObserver* pNext)
        : m_filler(filler), m_pNext(pNext) {}

    void OnFieldChanged(const SFieldChange& change) override {
        m_filler.Count(change);
        if (m_pNext != nullptr)
            m_pNext->OnFieldChanged(change);
    }

private:
    CRecordFiller& m_filler;
    IFieldChangeObserver* m_pNext;
};

// A value that the widest answer would have written and a narrower one did not, with the field as
// it was before. m_bHadBefore tells an empty field from a missing one.
struct CRecordFiller::SKeptValue {
    std::u16string m_strField;
    bool m_bHadBefore = false;
    std::u16string m_strTypeBefore;
    std::u16string m_strBefore;
    std::u16string m_strTypeAfter;
    std::u16string m_strAfter;
    EChangeKind m_eKind = EChangeKind::kKeptCentre;
};

std::u16string GetDayYearsBefore(int64_t nNow, int nYears) {
    // tm_year counts from 1900 and tm_mon from 0, hence the corrections below.
    const std::tm local = platform::LocalParts(nNow);
    // Eight digits, as ADIF writes a date; a limit before the year 1000 lies before any date.
    const int64_t nYear = static_cast<int64_t>(local.tm_year) + 1900 - nYears;
    if (nYear < 1000)
        return u"00000000";
    // 5 March 2024 less 10 years gives 2014 * 10000 + 3 * 100 + 5 = 20140305. From 29 February the
    // result may be a day that does not exist, such as 20140229, which still sorts between its
    // neighbours.
    return IntToText(nYear * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday);
}

CRecordFiller::CRecordFiller(const CRunOptions& options, const SGuardSettings& guards,
                             ENameFormat eNameFormat, const CFileEncoding& encoding, int64_t nNow)
    : m_fill(options.m_fill),
      m_encoding(encoding),
      m_pChanges(options.m_pChanges),
      m_bReview(options.m_bReview),
      m_bMarkModified(guards.m_bMarkModified),
      m_nReplaceWithinYears(guards.m_nReplaceWithinYears) {
    // m_fill is this filler's own copy of the options; the guard settings replace whatever it held
    // for them.
    m_fill.m_bProtectConfirmed = guards.m_bProtectConfirmed;
    m_fill.m_bCheckValues = guards.m_bCheckValues;
    m_fill.m_eNameFormat = eNameFormat;
    // With a limit the fill gets the earliest day for replacing. Without one, the day ten years
    // back serves only to count old QSOs for the note and holds nothing back.
    if (guards.m_nReplaceWithinYears > 0)
        m_fill.m_strReplaceFrom = GetDayYearsBefore(nNow, guards.m_nReplaceWithinYears);
    else
        m_strTenYearsBefore = GetDayYearsBefore(nNow, 10);
}

void CRecordFiller::FillFrom(CLookupData& data, bool bPersonFieldsOnly, CADIFRecord& record,
                             IReplacementUi& ui, IFieldChangeObserver* pObserver) const {
    // Set by Fill while it handles a record that has a confirmation.
    if (m_fill.m_pQsoLocation != nullptr) {
        // The QSO's location fills whatever the answer may lend.
        if (!bPersonFieldsOnly) {
            FillRecord(data, record, m_fill, ui, pObserver);
            return;
        }
        // Reduced on a copy, so that the caller's answer keeps its other elements. FillRecord then
        // runs on the person's elements, with the QSO's location still at hand in the options.
        CLookupData person = data;
        KeepPersonElements(person);
        // The flag holds for this one fill, so m_fill itself stays as it is.
        CFillOptions options = m_fill;
        options.m_bOperatorAnswer = true;
        FillRecord(person, record, options, ui, pObserver);
        return;
    }
    if (bPersonFieldsOnly)
        FillPersonFields(data, record, m_fill, ui, pObserver);
    else
        FillRecord(data, record, m_fill, ui, pObserver);
}

void CRecordFiller::Fill(CADIFRecord& record, int64_t nRecord, SRecordAnswer& answer,
                         const std::u16string& strPrimaryLabel, IReplacementUi& ui) {
    // Fitted before the first fill, so that FindWiderValues compares values in the form in which
    // they would be written.
    FitLookupData(*answer.m_pData, m_encoding);
    for (SWiderAnswer& wider : answer.m_vecWider)
        FitLookupData(*wider.m_pData, m_encoding);
    // Before any change, as the observer is promised the record as read.
    if (m_pChanges != nullptr)
        m_pChanges->BeginRecord(nRecord, record);
    // Count reads these during the fill, so they are set before it. In m_nRecordOld, -1 means that
    // the record's date has not been looked at yet.
    m_pRecord = &record;
    m_pConfirmation = answer.m_pConfirmation;
    m_nRecordOld = -1;
    m_bRecordChanged = false;
    m_bRecordKept = false;
    // The confirmation's location for this record's fills only.
    CLookupData location;
    // Set before FindWiderValues, so that the trial fills there see the same location as the real
    // one.
    if (answer.m_pConfirmation != nullptr) {
        answer.m_pConfirmation->GetLocation(location);
        FitLookupData(location, m_encoding);
        m_fill.m_pQsoLocation = &location;
    }
    // m_fill outlives the local location, so its pointer is cleared on every way out, exceptions
    // included. Declared after location, this is destroyed first, and the pointer never dangles.
    struct SResetLocation {
        CFillOptions& m_fill;
        ~SResetLocation() { m_fill.m_pQsoLocation = nullptr; }
    } resetLocation{m_fill};

    // Found on the record as read; told after its changes, so that a review that accepts one
    // writes it over whatever the record's answer set.
    const std::vector<SKeptValue> vecWider = FindWiderValues(record, answer);
    {
        // Declared before counting, which keeps a pointer to it. Without an observer it stays
        // empty and changes are only counted.
        std::optional<CSourcedChanges> sourced;
        if (m_pChanges != nullptr)
            sourced.emplace(*m_pChanges, answer.m_mapSources, strPrimaryLabel,
                            answer.m_pConfirmation);
        CCounting counting(*this, sourced ? &*sourced : nullptr);
        FillFrom(*answer.m_pData, answer.m_bPersonFieldsOnly, record, ui, &counting);
    }
    if (!vecWider.empty()) {
        // The kept values were taken from the widest answer, the first in m_vecWider, so its
        // sources name them.
        std::optional<CSourcedChanges> sourced;
        if (m_pChanges != nullptr)
            sourced.emplace(*m_pChanges, answer.m_vecWider.front().m_mapSources, strPrimaryLabel,
                            answer.m_pConfirmation);
        CCounting counting(*this, sourced ? &*sourced : nullptr);
        // These are reported and counted, but nothing is written to the record here.
        for (const SKeptValue& kept : vecWider)
            counting.OnFieldChanged(
                SFieldChange{kept.m_strField, kept.m_bHadBefore, kept.m_strTypeBefore,
                             kept.m_strBefore, kept.m_strTypeAfter, kept.m_strAfter, kept.m_eKind});
    }
    // In a review a kept value may still be accepted, and then the record changes.
    if (m_bMarkModified && (m_bRecordChanged || (m_bReview && m_bRecordKept)))
        MarkForUpload(record);
}

// Finds what the guards cost the record. m_vecWider runs from the widest answer to narrower ones,
// with the record's own answer as the last step; a value of the widest that is missing after a
// step is reported with the kind of that step.
std::vector<CRecordFiller::SKeptValue> CRecordFiller::FindWiderValues(const CADIFRecord& record,
                                                                      SRecordAnswer& answer) const {
    std::vector<SKeptValue> vecKept;
    if (answer.m_vecWider.empty())
        return vecKept;
    // Every answer is filled into a copy of the record as read, answering Ask with Replace:
    // what differs then comes from the guards alone.
    CAnswerReplace replaceUi;
    CChangeCollector widest;
    {
        CADIFRecord scratch = record;
        SWiderAnswer& wider = answer.m_vecWider.front();
        FillFrom(*wider.m_pData, wider.m_bPersonFieldsOnly, scratch, replaceUi, &widest);
    }
    // Marks the values already reported, so that each appears once, under the first step that lost
    // it.
    std::vector<bool> vecDecided(widest.m_vecChanges.size(), false);
    auto compare = [&](const CADIFRecord& narrower, EChangeKind eKind) {
        for (size_t i = 0; i < widest.m_vecChanges.size(); ++i) {
            const CChangeCollector::SChange& change = widest.m_vecChanges[i];
            const CADIFField* pField = narrower.FindField(change.m_strField);
            // Type and value must both match for the value to count as still there; a later step
            // may yet lose it.
            if (vecDecided[i] || (pField != nullptr && pField->m_strValue == change.m_strValue &&
                                  pField->m_strType == change.m_strType))
                continue;
            vecDecided[i] = true;
            SKeptValue& kept = vecKept.emplace_back();
            kept.m_strField = change.m_strField;
            // Taken from the record as read, not from the scratch copy, which has been filled.
            if (const CADIFField* pBefore = record.FindField(change.m_strField)) {
                kept.m_bHadBefore = true;
                kept.m_strTypeBefore = pBefore->m_strType;
                kept.m_strBefore = pBefore->m_strValue;
            }
            kept.m_strTypeAfter = change.m_strType;
            kept.m_strAfter = change.m_strValue;
            kept.m_eKind = eKind;
        }
    };
    // With two wider answers, step 1 fills the second and reports losses under the first one's
    // m_eKept; step 2 fills the record's own answer and reports under the second one's.
    for (size_t i = 1; i <= answer.m_vecWider.size(); ++i) {
        CADIFRecord scratch = record;
        if (i < answer.m_vecWider.size()) {
            SWiderAnswer& wider = answer.m_vecWider[i];
            FillFrom(*wider.m_pData, wider.m_bPersonFieldsOnly, scratch, replaceUi, nullptr);
        } else {
            // The record's own answer is filled afterwards: this fill takes a copy.
            CLookupData data = *answer.m_pData;
            FillFrom(data, answer.m_bPersonFieldsOnly, scratch, replaceUi, nullptr);
        }
        compare(scratch, answer.m_vecWider[i - 1].m_eKept);
    }
    // In the order the widest answer's fill met them.
    std::stable_sort(vecKept.begin(), vecKept.end(), [&](const SKeptValue& a, const SKeptValue& b) {
        auto indexOf = [&](const std::u16string& strField) {
            // The field is always found, as every kept value was copied from this list.
            return std::find_if(widest.m_vecChanges.begin(), widest.m_vecChanges.end(),
                                [&](const auto& c) { return c.m_strField == strField; }) -
                   widest.m_vecChanges.begin();
        };
        return indexOf(a.m_strField) < indexOf(b.m_strField);
    });
    return vecKept;
}

void CRecordFiller::MarkForUpload(CADIFRecord& record) {
    // Otherwise the marks would be reported under the service of the last changed field.
    if (m_pChanges != nullptr)
        m_pChanges->SetSource(u"");
    for (std::u16string_view strName : kUploadStatusFields) {
        const CADIFField* pField = record.FindField(strName);
        // Only a status of Y, in either case, becomes M; a missing field is not added, and other
        // statuses stay.
        if (pField == nullptr || !EqualsIgnoreCaseAZ(Trim(pField->m_strValue), u"Y"))
            continue;
        const std::u16string strField(strName);
        // Copied first, since pField points into the record that is about to be changed.
        const std::u16string strType = pField->m_strType;
        // Goes straight to the run's observer, past CCounting, so a mark does not enter the
        // tallies.
        SetObservedField(record, strField, strType, u"M", EChangeKind::kMarked, m_pChanges);
    }
}

// Sorts a report into kept values, marks and real changes. The two record flags set here tell Fill
// afterwards whether the upload statuses need marking.
void CRecordFiller::Count(const SFieldChange& change) {
    const EChangeKind eKind = change.m_eKind;
    if (IsKeptKind(eKind)) {
        ++m_anKept[GetKeptIndex(eKind)];
        // Told apart in the note: a value the confirmation gave is no callbook value.
        if (eKind == EChangeKind::kKeptNotValid && m_pConfirmation != nullptr &&
            m_pConfirmation->FindFieldLabel(change.m_strField) != nullptr)
            ++m_nNotValidLotw;
        m_bRecordKept = true;
        return;
    }
    if (eKind == EChangeKind::kMarked)
        return;
    m_bRecordChanged = true;
    // Other kinds of change mark the record as changed but do not enter the tally of values
    // replaced in old QSOs.
    if (eKind != EChangeKind::kYes && eKind != EChangeKind::kAnsweredReplace)
        return;
    // Its date is read once, at the first value replaced.
    if (m_nRecordOld < 0)
        m_nRecordOld = IsDatedBefore(*m_pRecord, m_strTenYearsBefore) ? 1 : 0;
    // Adds 1 for each value replaced in an old QSO and 0 otherwise: three values replaced in one
    // such QSO add 3.
    m_nOldReplaced += m_nRecordOld;
}

std::u16string CRecordFiller::GetNote() const {
    std::u16string strNote;
    const int64_t nNotValid = m_anKept[GetKeptIndex(EChangeKind::kKeptNotValid)];
    // Starts below zero to take out the values not valid, which the loop adds with the rest: 3 in
    // confirmed QSOs and 2 not valid give -2 + 5 = 3.
    int64_t nKept = -nNotValid;
    for (int64_t n : m_anKept)
        nKept += n;
    if (nKept > 0) {
        const std::u16string strYears = IntToText(m_nReplaceWithinYears);
        // Each kind's words after its count, for one value and for more.
        const std::array<std::pair<std::u16string, std::u16string>, kKeptKinds> kWords = {{
            {u"in a confirmed QSO", u"in confirmed QSOs"},
            {u"centre-of-area location", u"centre-of-area locations"},
            {u"shorter grid", u"shorter grids"},
            {u"from an answer for another call", u"from answers for another call"},
            {u"from a fallback naming another country", u"from fallbacks naming another country"},
            {u"in a QSO older than " + strYears + u" years",
             u"in QSOs older than " + strYears + u" years"},
            {u"from an answer for another DXCC entity", u"from answers for another DXCC entity"},
            {u"", u""},  // not valid: a sentence of its own
            {u"too long to write (a callbook value over " + CountToText(kMaxSiteValue) +
                 u" characters)",
             u"too long to write (callbook values over " + CountToText(kMaxSiteValue) +
                 u" characters)"},
        }};
        strNote = CountToText(nKept) + (nKept == 1 ? u" value kept: " : u" values kept: ");
        bool bFirst = true;
        // Gives, for instance, "5 values kept: 3 in confirmed QSOs, 2 shorter grids."
        for (size_t i = 0; i < kKeptKinds; ++i) {
            if (m_anKept[i] == 0 || kWords[i].first.empty())
                continue;
            strNote += (bFirst ? u"" : u", ") + CountToText(m_anKept[i]) + u" " +
                       (m_anKept[i] == 1 ? kWords[i].first : kWords[i].second);
            bFirst = false;
        }
        strNote += u'.';
    }
    if (nNotValid > 0) {
        if (!strNote.empty())
            strNote += u' ';
        // m_nNotValidLotw is a part of nNotValid, so the rest came from callbooks: 3 in all with 1
        // from LoTW reads "2 callbook values and 1 LoTW value not written: not valid."
        const int64_t nCallbook = nNotValid - m_nNotValidLotw;
        if (nCallbook > 0)
            strNote += CountToText(nCallbook) +
                       (nCallbook == 1 ? u" callbook value" : u" callbook values");
        if (nCallbook > 0 && m_nNotValidLotw > 0)
            strNote += u" and ";
        if (m_nNotValidLotw > 0)
            strNote += CountToText(m_nNotValidLotw) +
                       (m_nNotValidLotw == 1 ? u" LoTW value" : u" LoTW values");
        strNote += u" not written: not valid.";
    }
    if (m_nOldReplaced > 0) {
        if (!strNote.empty())
            strNote += u' ';
        strNote += CountToText(m_nOldReplaced) +
                   (m_nOldReplaced == 1 ? u" value was" : u" values were") +
                   u" replaced in QSOs more than 10 years old; the setting ReplaceWithinYears "
                   u"(corvane-cli --replace-within-years N) keeps older QSOs as logged.";
    }
    return strNote;
}

}  // namespace corvane
