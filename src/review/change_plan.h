#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "adif/adif_record.h"
#include "fill/field_change.h"
#include "fill/fill_options.h"
#include "review/chunked_vector.h"
#include "review/text_blocks.h"
#include "run/record_changes.h"

namespace corvane {

// What becomes of a proposed change when the plan is written. Undecided is written as rejected.
enum class EDecision : uint8_t { kUndecided, kAccept, kReject };

// The eight override groups, then the fields no policy governs.
enum class EFieldGroup : uint8_t {
    kGrid,
    kState,
    kCounty,
    kDXCC,
    kCQ,
    kQTH,
    kName,
    kLatLong,
    kOther
};
inline constexpr int kFieldGroupCount = 9;

// The group whose policy governs the field ("gridsquare" Grid, "lat" and "lon" LatLong, ...).
EFieldGroup GetFieldGroup(std::u16string_view strField);
// "Grid", "State", "County", "DXCC", "CQ Zone", "QTH", "Name", "Lat/Long", "Other".
std::u16string GetGroupLabel(EFieldGroup eGroup);

// The record a proposed change belongs to: its number in the input (from 1) and its call,
// qso_date and time_on as read (UTF-8).
struct SPlanRecord {
    int64_t m_nRecord = 0;
    std::string m_u8Call;
    std::string m_u8Date;
    std::string m_u8Time;
};

// A record as the plan keeps it, its texts in the plan's text store: valid until the plan is
// changed.
struct SPlanRecordView {
    int64_t m_nRecord = 0;
    std::string_view m_u8Call;
    std::string_view m_u8Date;
    std::string_view m_u8Time;
};

// One field change a run would make. Its texts lie in the plan's text store and names, types
// and sources are indexes into its tables, so a million changes take tens of megabytes.
struct SProposedChange {
    // The value in the log (empty when absent) and the value filling sets, side by side in
    // the plan's text store.
    uint64_t m_nTexts = CTextBlocks::kNone;
    uint32_t m_nRecord = 0;  // index into the plan's records
    // Why a value was kept out, in words: 1 + its number among the plan's reasons, each kept
    // once however many changes give it; 0: none.
    uint32_t m_nReason = 0;
    uint16_t m_nField = 0;
    uint8_t m_nTypeAfter = 0;
    uint8_t m_nSource = 0;
    EChangeKind m_eKind = EChangeKind::kFilled;
    EDecision m_eDecision = EDecision::kUndecided;
    bool m_bHadBefore = false;
};

// A plan's changes, in blocks of 4,096 rows.
using CPlanChanges = CChunkedVector<SProposedChange, 12>;

// The run a plan came from: the input's SHA-256 (hex), its code page and the policies.
struct SPlanRun {
    std::string m_u8InputSha256;
    std::string m_u8CodePage;
    CFillOptions m_fill;
};

// The field changes of a run, record by record, without the records. As an observer of a run
// it keeps each field's net change per record (a field changed twice keeps its first value
// before, its last after and the strongest kind). In a review, changes answered Replace are
// undecided; otherwise every change is accepted, as it was made. A value a guard kept stands
// in a row of its own, after the changes of its record, rejected (a review may accept it); so
// does a mark of an upload status, accepted, which is written only with another change of its
// record.
class CChangePlan : public IRecordChangeObserver {
public:
    // The most different field names, types and sources a plan holds.
    static constexpr size_t kMaxFields = 65535;
    static constexpr size_t kMaxTypes = 255;
    static constexpr size_t kMaxSources = 254;

    explicit CChangePlan(bool bReview = true) : m_bReview(bReview) {}

    void BeginRecord(int64_t nRecord, const CADIFRecord& record) override;
    void OnFieldChanged(const SFieldChange& change) override;

    // Drops the changes of the records after the first nRecordsKept: the plan then holds what
    // the unfinished run wrote.
    void OnRunUnfinished(int64_t nRecordsKept, const std::string& u8KeptPath) override;
    // After an unfinished run: the records it kept (0: none) and where; -1 and empty else.
    int64_t GetRecordsKept() const { return m_nRecordsKept; }
    const std::string& GetKeptPath() const { return m_u8KeptPath; }

    // Whether the plan is a review's (its changes answered Replace wait for a decision).
    bool IsReview() const { return m_bReview; }

    // The label of the service the values come from, for the changes that follow.
    void SetSource(const std::u16string& strLabel) override;

    // Appends a record and gives its index (for a plan read from a file).
    uint32_t AddRecord(const SPlanRecord& record);
    // Appends a change for the record with this index, with field, type and source by name.
    SProposedChange& AddChange(uint32_t nRecord, const std::u16string& strField,
                               const std::u16string& strTypeAfter, const std::u16string& strSource);

    SPlanRun& GetRun() { return m_run; }
    const SPlanRun& GetRun() const { return m_run; }
    CPlanChanges& GetChanges() { return m_vecChanges; }
    const CPlanChanges& GetChanges() const { return m_vecChanges; }
    size_t GetRecordCount() const { return m_vecRecords.size(); }
    SPlanRecordView GetRecordAt(size_t i) const {
        const SStoredRecord& record = m_vecRecords[i];
        std::string_view au8Texts[3];
        m_texts.GetParts(record.m_nTexts, au8Texts, 3);
        return {record.m_nRecord, au8Texts[0], au8Texts[1], au8Texts[2]};
    }
    SPlanRecordView GetRecord(const SProposedChange& change) const {
        return GetRecordAt(change.m_nRecord);
    }
    const std::u16string& GetField(const SProposedChange& change) const {
        return m_vecFields[change.m_nField];
    }
    EFieldGroup GetGroup(const SProposedChange& change) const {
        return m_vecGroups[change.m_nField];
    }
    const std::u16string& GetTypeAfter(const SProposedChange& change) const {
        return m_vecTypes[change.m_nTypeAfter];
    }
    const std::u16string& GetSource(const SProposedChange& change) const {
        return m_vecSources[change.m_nSource];
    }
    // The value in the log (empty when absent) and the value filling sets, UTF-8.
    std::string_view GetBefore(const SProposedChange& change) const {
        return m_texts.Get(change.m_nTexts, 0);
    }
    std::string_view GetAfter(const SProposedChange& change) const {
        return m_texts.Get(change.m_nTexts, 1);
    }
    // Why a kept value was kept, in words ("NY is not a state of Venezuela"); UTF-8, may be
    // empty.
    std::string_view GetReason(const SProposedChange& change) const {
        return change.m_nReason == 0 ? std::string_view()
                                     : m_reasons.Get(m_vecReasons[change.m_nReason - 1], 0);
    }
    // Whether the plan's run checked the callbook values, so its rows carry reasons (a plan
    // and report with a reason column).
    bool HasReasons() const { return m_run.m_fill.m_bCheckValues; }
    // Whether change i is written: accepted, and for a mark, with another accepted change of
    // its record.
    bool IsWritten(size_t i) const;
    // Stores both values of the change, and the reason (at most 64 KiB) where there is one.
    void SetTexts(SProposedChange& change, std::string_view u8Before, std::string_view u8After,
                  std::string_view u8Reason = {});

    // The plan file's line of change i; 0 when the plan was not read from a file.
    void SetLine(size_t i, int64_t nLine);
    int64_t GetLine(size_t i) const { return i < m_vecLines.size() ? m_vecLines[i] : 0; }

    // "N records changed: grid 120, name 98, ..." over the changes written (fields by
    // group label, the ungrouped ones by name, most changed first); "No records changed."
    std::u16string GetSummary() const;

private:
    // Appends a kept value or a mark as a row of its own.
    void AddOwnRow(const SFieldChange& change, uint16_t nField, uint8_t nType);
    uint16_t InternField(const std::u16string& strField);
    static uint8_t Intern(std::vector<std::u16string>& vec, const std::u16string& str);
    uint32_t InternReason(std::string_view u8Reason);

    bool m_bReview;
    int64_t m_nRecordsKept = -1;
    std::string m_u8KeptPath;
    CChunkedVector<int64_t> m_vecLines;
    SPlanRun m_run;
    // A record's number and where its call, date and time lie in the text store.
    struct SStoredRecord {
        int64_t m_nRecord = 0;
        uint64_t m_nTexts = CTextBlocks::kNone;
    };
    CChunkedVector<SStoredRecord, 12> m_vecRecords;
    CPlanChanges m_vecChanges;
    CTextBlocks m_texts;  // every change's values and every record's call, date and time
    // The reasons, each once, their entries by number and their numbers by the text's hash:
    // a plan of a million changes gives few different reasons.
    CTextBlocks m_reasons;
    std::vector<uint64_t> m_vecReasons;
    std::unordered_multimap<size_t, uint32_t> m_mapReasons;
    std::vector<std::u16string> m_vecFields;
    std::vector<EFieldGroup> m_vecGroups;
    std::vector<std::u16string> m_vecTypes;
    std::vector<std::u16string> m_vecSources{u""};
    uint8_t m_nSource = 0;
    // The record BeginRecord announced; it is added with its first change.
    SPlanRecord m_pending;
    bool m_bPendingAdded = false;
    size_t m_nRecordFirstChange = 0;
};

}  // namespace corvane
