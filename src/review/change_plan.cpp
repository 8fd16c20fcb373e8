/*
 * Collects the field changes of a run as compact rows, grouped by record, and decides which of
 * them count as written. A run calls BeginRecord, then OnFieldChanged for its changes, and a later
 * change to the same field is folded into the row already there. A plan read from a file is built
 * through AddRecord and AddChange, which fold nothing. Rows hold indexes into shared tables, while
 * their values go to one text store. A record's rows must stay adjacent and in record order,
 * because IsWritten and OnRunUnfinished walk them on that basis.
 */
#include "review/change_plan.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <set>

#include "adif/text.h"
#include "fill/compare_and_replace.h"

namespace corvane {

namespace {

// An absent field and an empty one both come back as an empty string.
std::string GetFieldValue(const CADIFRecord& record, std::u16string_view strName) {
    const CADIFField* pField = record.FindField(strName);
    return pField ? ToUtf8(pField->m_strValue) : std::string();
}

}  // namespace

// Names are compared exactly, so only the lower-case spelling finds its group; "GRIDSQUARE" would
// land in kOther.
EFieldGroup GetFieldGroup(std::u16string_view strField) {
    if (strField == u"gridsquare")
        return EFieldGroup::kGrid;
    if (strField == u"state")
        return EFieldGroup::kState;
    if (strField == u"cnty")
        return EFieldGroup::kCounty;
    if (strField == u"dxcc")
        return EFieldGroup::kDXCC;
    if (strField == u"cqz")
        return EFieldGroup::kCQ;
    if (strField == u"qth")
        return EFieldGroup::kQTH;
    if (strField == u"name")
        return EFieldGroup::kName;
    if (strField == u"lat" || strField == u"lon")
        return EFieldGroup::kLatLong;
    return EFieldGroup::kOther;
}

std::u16string GetGroupLabel(EFieldGroup eGroup) {
    // Indexed by the enum's value, so the order must match EFieldGroup: kCQ is 4 and picks "CQ
    // Zone". A new group needs its label at the same position.
    static const std::array<const char16_t*, kFieldGroupCount> kLabels = {
        u"Grid", u"State", u"County", u"DXCC", u"CQ Zone", u"QTH", u"Name", u"Lat/Long", u"Other"};
    return kLabels[static_cast<size_t>(eGroup)];
}

// Only remembers the record; one that never changes takes no room in the plan.
// m_nRecordFirstChange still points at the previous record's rows until AddRecord moves it.
void CChangePlan::BeginRecord(int64_t nRecord, const CADIFRecord& record) {
    m_pending.m_nRecord = nRecord;
    m_pending.m_u8Call = GetFieldValue(record, u"call");
    m_pending.m_u8Date = GetFieldValue(record, u"qso_date");
    m_pending.m_u8Time = GetFieldValue(record, u"time_on");
    m_bPendingAdded = false;
}

void CChangePlan::OnFieldChanged(const SFieldChange& change) {
    // The record has to be stored before any row is made, since new rows take the last stored
    // record as theirs.
    if (!m_bPendingAdded) {
        AddRecord(m_pending);
        m_bPendingAdded = true;
    }
    const uint16_t nField = InternField(change.m_strField);
    const uint8_t nType = Intern(m_vecTypes, change.m_strTypeAfter);
    // A kept value and a mark stand in rows of their own, after the field's changes.
    if (IsKeptKind(change.m_eKind) || change.m_eKind == EChangeKind::kMarked) {
        AddOwnRow(change, nField, nType);
        return;
    }
    // A field changed again in the same record: one net change.
    for (size_t i = m_nRecordFirstChange; i < m_vecChanges.size(); ++i) {
        SProposedChange& earlier = m_vecChanges[i];
        // Kept rows are passed over, so a real change never overwrites the value a guard held
        // back.
        if (earlier.m_nField != nField || IsKeptKind(earlier.m_eKind))
            continue;
        // The old value is copied first because GetBefore returns a view into the same text store
        // that SetTexts appends to. With A to B and then B to C, the row ends as A to C.
        SetTexts(earlier, std::string(GetBefore(earlier)), ToUtf8(change.m_strAfter));
        earlier.m_nTypeAfter = nType;
        earlier.m_nSource = m_nSource;
        // Relies on EChangeKind listing its kinds from weakest to strongest.
        earlier.m_eKind = std::max(earlier.m_eKind, change.m_eKind);
        if (earlier.m_eKind == EChangeKind::kAnsweredReplace && m_bReview)
            earlier.m_eDecision = EDecision::kUndecided;
        return;
    }
    SProposedChange& added = m_vecChanges.emplace_back();
    // This is the index into m_vecRecords, not the record's number in the input.
    added.m_nRecord = static_cast<uint32_t>(m_vecRecords.size() - 1);
    added.m_nField = nField;
    added.m_nTypeAfter = nType;
    added.m_nSource = m_nSource;
    added.m_bHadBefore = change.m_bHadBefore;
    SetTexts(added, ToUtf8(change.m_strBefore), ToUtf8(change.m_strAfter));
    added.m_eKind = change.m_eKind;
    added.m_eDecision = m_bReview && change.m_eKind == EChangeKind::kAnsweredReplace
                            ? EDecision::kUndecided
                            : EDecision::kAccept;
}

void CChangePlan::AddOwnRow(const SFieldChange& change, uint16_t nField, uint8_t nType) {
    SProposedChange added;
    added.m_nRecord = static_cast<uint32_t>(m_vecRecords.size() - 1);
    added.m_nField = nField;
    added.m_nTypeAfter = nType;
    added.m_nSource = m_nSource;
    added.m_eKind = change.m_eKind;
    // Kept values are written only when a review accepts them.
    added.m_eDecision = IsKeptKind(change.m_eKind) ? EDecision::kReject : EDecision::kAccept;
    // The value as read, also where the record's answer changed the field before.
    std::string u8Before = ToUtf8(change.m_strBefore);
    added.m_bHadBefore = change.m_bHadBefore;
    // Looks for the row that holds the field's value from the log. If the log had FN31 and an
    // answer made it FN42, a value kept afterwards shows FN31 as its before, not FN42.
    for (size_t i = m_nRecordFirstChange; i < m_vecChanges.size(); ++i) {
        const SProposedChange& earlier = m_vecChanges[i];
        if (earlier.m_nField == nField && !IsKeptKind(earlier.m_eKind)) {
            u8Before = GetBefore(earlier);
            added.m_bHadBefore = earlier.m_bHadBefore;
            break;
        }
    }
    SetTexts(added, u8Before, ToUtf8(change.m_strAfter), ToUtf8(change.m_strReason));
    m_vecChanges.push_back(added);
}

bool CChangePlan::IsWritten(size_t i) const {
    const SProposedChange& change = m_vecChanges[i];
    // A value too long is listed without its text: accepting it writes nothing.
    if (change.m_eDecision != EDecision::kAccept || change.m_eKind == EChangeKind::kKeptTooLong)
        return false;
    if (change.m_eKind != EChangeKind::kMarked)
        return true;
    // A mark only goes with another change of its record that is written.
    for (size_t j = i; j-- > 0 && m_vecChanges[j].m_nRecord == change.m_nRecord;) {
        if (m_vecChanges[j].m_eDecision == EDecision::kAccept &&
            m_vecChanges[j].m_eKind != EChangeKind::kMarked)
            return true;
    }
    return false;
}

void CChangePlan::SetTexts(SProposedChange& change, std::string_view u8Before,
                           std::string_view u8After, std::string_view u8Reason) {
    // A value longer than 4 GiB cannot come from an ADIF field the reader accepts.
    u8Before = u8Before.substr(0, UINT32_MAX);
    u8After = u8After.substr(0, UINT32_MAX);
    u8Reason = u8Reason.substr(0, UINT16_MAX);
    // Both values go in as one entry, before as part 0 and after as part 1, which is how GetBefore
    // and GetAfter read them. Replacing a row's texts adds a new entry and points the row to it.
    change.m_nTexts = m_texts.AddShared(u8Before, u8After);
    change.m_nReason = u8Reason.empty() ? 0 : InternReason(u8Reason);
}

// Gives equal reasons the same number. Numbers start at 1 because 0 means no reason, so number 1
// is found at m_vecReasons[0].
uint32_t CChangePlan::InternReason(std::string_view u8Reason) {
    const size_t nHash = std::hash<std::string_view>()(u8Reason);
    for (auto [it, itEnd] = m_mapReasons.equal_range(nHash); it != itEnd; ++it) {
        // Different texts can share a hash, so the text itself is compared before a number is
        // reused.
        if (m_reasons.Get(m_vecReasons[it->second - 1], 0) == u8Reason)
            return it->second;
    }
    m_vecReasons.push_back(m_reasons.Add({u8Reason}));
    const auto nReason = static_cast<uint32_t>(m_vecReasons.size());
    m_mapReasons.emplace(nHash, nReason);
    return nReason;
}

void CChangePlan::OnRunUnfinished(int64_t nRecordsKept, const std::string& u8KeptPath) {
    m_nRecordsKept = nRecordsKept;
    m_u8KeptPath = u8KeptPath;
    // Records are added in the order the run reads them, and their changes after them.
    size_t nRecords = 0;
    // Compares input record numbers, not indexes. With stored records 3, 7 and 12 and 7 records
    // kept, nRecords becomes 2.
    while (nRecords < m_vecRecords.size() && m_vecRecords[nRecords].m_nRecord <= nRecordsKept)
        ++nRecords;
    if (nRecords == m_vecRecords.size())
        return;
    m_vecRecords.resize(nRecords);
    size_t nChanges = 0;
    // Here m_nRecord is the index, so in that example the rows of indexes 0 and 1 stay and the
    // first row of index 2 ends the count.
    while (nChanges < m_vecChanges.size() && m_vecChanges[nChanges].m_nRecord < nRecords)
        ++nChanges;
    m_vecChanges.resize(nChanges);
    if (m_vecLines.size() > nChanges)
        m_vecLines.resize(nChanges);
    // The pending record may be among those dropped, so a further change has to store it again
    // rather than attach to the last one left.
    m_bPendingAdded = false;
    m_nRecordFirstChange = nChanges;
}

void CChangePlan::SetSource(const std::u16string& strLabel) {
    // Until the first call the source is index 0, the empty label the table starts with.
    m_nSource = Intern(m_vecSources, strLabel);
}

uint32_t CChangePlan::AddRecord(const SPlanRecord& record) {
    m_vecRecords.push_back(
        {record.m_nRecord, m_texts.Add({record.m_u8Call, record.m_u8Date, record.m_u8Time})});
    // Later searches for an earlier change of a field start here, which keeps them inside this
    // record.
    m_nRecordFirstChange = m_vecChanges.size();
    return static_cast<uint32_t>(m_vecRecords.size() - 1);
}

// Kind, decision and texts keep their defaults until the caller fills them in. Use the returned
// reference before appending again: the first block of rows is reallocated while it grows, which
// would leave the reference dangling.
SProposedChange& CChangePlan::AddChange(uint32_t nRecord, const std::u16string& strField,
                                        const std::u16string& strTypeAfter,
                                        const std::u16string& strSource) {
    SProposedChange& added = m_vecChanges.emplace_back();
    added.m_nRecord = nRecord;
    added.m_nField = InternField(strField);
    added.m_nTypeAfter = Intern(m_vecTypes, strTypeAfter);
    added.m_nSource = Intern(m_vecSources, strSource);
    return added;
}

void CChangePlan::SetLine(size_t i, int64_t nLine) {
    // Rows skipped over get 0, which GetLine reports as having no line.
    if (m_vecLines.size() <= i)
        m_vecLines.resize(i + 1, 0);
    m_vecLines[i] = nLine;
}

uint16_t CChangePlan::InternField(const std::u16string& strField) {
    for (size_t i = 0; i < m_vecFields.size(); ++i) {
        if (m_vecFields[i] == strField)
            return static_cast<uint16_t>(i);
    }
    m_vecFields.push_back(strField);
    // m_vecGroups runs parallel to m_vecFields, so both must grow together for GetGroup to use the
    // field's index.
    m_vecGroups.push_back(GetFieldGroup(strField));
    return static_cast<uint16_t>(m_vecFields.size() - 1);
}

// Shared by the type and source tables. Entries are only appended, never moved, so indexes already
// stored in rows stay valid.
uint8_t CChangePlan::Intern(std::vector<std::u16string>& vec, const std::u16string& str) {
    for (size_t i = 0; i < vec.size(); ++i) {
        if (vec[i] == str)
            return static_cast<uint8_t>(i);
    }
    vec.push_back(str);
    return static_cast<uint8_t>(vec.size() - 1);
}

std::u16string CChangePlan::GetSummary() const {
    std::vector<int64_t> vecCounts(m_vecFields.size(), 0);
    std::set<uint32_t> setRecords;
    // Latitude and longitude are one location: counted once per record.
    std::set<uint32_t> setLocationRecords;
    for (size_t i = 0; i < m_vecChanges.size(); ++i) {
        const SProposedChange& change = m_vecChanges[i];
        if (!IsWritten(i))
            continue;
        // A record with both lat and lon written adds 1 to Lat/Long, not 2.
        if (m_vecGroups[change.m_nField] == EFieldGroup::kLatLong)
            setLocationRecords.insert(change.m_nRecord);
        else
            ++vecCounts[change.m_nField];
        // A set, so a record with several written changes counts once in the total.
        setRecords.insert(change.m_nRecord);
    }
    if (setRecords.empty())
        return u"No records changed.";
    // Counts by the fields' labels in the windows ("Grid Square", "CQ Zone", "Lat/Long").
    std::vector<std::pair<std::u16string, int64_t>> vecItems;
    if (!setLocationRecords.empty())
        vecItems.emplace_back(u"Lat/Long", static_cast<int64_t>(setLocationRecords.size()));
    for (size_t i = 0; i < m_vecFields.size(); ++i) {
        // Skips fields with nothing written, and also lat and lon, which were counted through the
        // set.
        if (vecCounts[i] == 0)
            continue;
        std::u16string strName = GetFieldLabel(m_vecFields[i]);
        // Fields that share a label are added together under one item.
        auto it = std::find_if(vecItems.begin(), vecItems.end(),
                               [&strName](const auto& item) { return item.first == strName; });
        if (it == vecItems.end())
            vecItems.emplace_back(std::move(strName), vecCounts[i]);
        else
            it->second += vecCounts[i];
    }
    // Stable, so equal counts keep their order: Lat/Long first, then fields as the plan first met
    // them.
    std::stable_sort(vecItems.begin(), vecItems.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    std::u16string strSummary =
        CountToText(static_cast<int64_t>(setRecords.size())) +
        (setRecords.size() == 1 ? u" record changed: " : u" records changed: ");
    for (size_t i = 0; i < vecItems.size(); ++i) {
        if (i > 0)
            strSummary += u", ";
        strSummary += vecItems[i].first + u" " + CountToText(vecItems[i].second);
    }
    return strSummary;
}

}  // namespace corvane
