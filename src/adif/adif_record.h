#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class CADIFile;

// One ADIF field: name, data type indicator (possibly empty) and value (possibly empty).
struct CADIFField {
    std::u16string m_strName;
    std::u16string m_strType;
    std::u16string m_strValue;
};

// The 32-bit hash that places a field name in one of the record's 17 buckets.
uint32_t FieldHash(std::u16string_view name);

// One QSO record: a hash map of 17 buckets from field name (exact, case-sensitive) to field.
// Walks visit buckets 0..16 in order and, within a bucket, the most recently added name first;
// replacing a field's content keeps its place. The same type holds callbook lookup data.
class CADIFRecord {
public:
    static constexpr int kBucketCount = 17;

    CADIFRecord() { m_anHead.fill(-1); }

    // Stores copies of the three texts. Ignores the name "eor"; replaces an existing field in
    // place. Always 0.
    int SetField(std::u16string_view name, std::u16string_view type, std::u16string_view value);
    // The field of that name, added with empty type and value when absent, for a reader that
    // fills in its type and value. The name must not be "eor"; the field's name must not change.
    CADIFField& FindOrAddField(std::u16string_view name);
    // The same with the name's FieldHash given.
    CADIFField& FindOrAddField(std::u16string_view name, uint32_t nHash);
    // The same, but an added field's type and value hold whatever its reused storage held: for
    // a reader that sets both next. Growing the value from what was there spares filling it.
    CADIFField& FindOrAddFieldToSet(std::u16string_view name, uint32_t nHash);
    // 0 and copies of type and value when present; -1 and both emptied when absent.
    int GetField(std::u16string_view name, std::u16string& type, std::u16string& value) const;
    // The field of that name, or null.
    const CADIFField* FindField(std::u16string_view name) const;
    int GetCount() const { return m_nCount; }
    // Removes every field. The storage stays for the fields of a next record, so a record
    // reused for record after record costs no allocation once it has seen its largest one.
    void Clear() {
        m_anHead.fill(-1);
        m_nCount = 0;
        m_vecIndex.clear();
    }
    // "YYYY/MM/DD @HHMM: CALL" from qso_date, time_on and call.
    std::u16string GetSummary() const;
    // Writes every field in map order, then "<eor>" and CR LF. Always 0.
    int WriteTo(CADIFile& file) const;

    // Calls fn(const CADIFField&) for every field in map order.
    template <typename Fn>
    void Walk(Fn&& fn) const {
        for (int32_t nHead : m_anHead) {
            for (int32_t i = nHead; i >= 0; i = m_vecLinks[static_cast<size_t>(i)].m_nNext)
                fn(m_vecFields[static_cast<size_t>(i)]);
        }
    }

private:
    // The entry for a new name, its name set (type and value still to be set), reusing storage
    // left by Clear. The name must not lie in this record's fields when WillGrow.
    CADIFField& AddEntry(std::u16string_view name, uint32_t nHash);
    // One more unused entry at the end.
    void AppendEntry();
    // Whether adding a field moves the fields (and so the texts they hold) elsewhere.
    bool WillGrow() const {
        return static_cast<size_t>(m_nCount) == m_vecFields.size() &&
               m_vecFields.size() == m_vecFields.capacity();
    }
    // The index of the field of that name and hash, or -1.
    int32_t FindEntry(std::u16string_view name, uint32_t nHash) const {
        return m_vecIndex.empty() ? FindInChain(name, nHash) : FindInIndex(name);
    }
    int32_t FindInChain(std::u16string_view name, uint32_t nHash) const;
    int32_t FindInIndex(std::u16string_view name) const;
    // Puts the newest field into the index, making or widening the index when it is due.
    void IndexNewest();

    // The fields in the order they were added, and beside them each one's hash and link: each
    // bucket is a chain through m_nNext from its head, the most recently added name first.
    // The links are kept apart so a search walks a small array. Entries from m_nCount on are
    // unused.
    struct SLink {
        uint32_t m_nHash;
        int32_t m_nNext;
    };
    std::vector<CADIFField> m_vecFields;
    std::vector<SLink> m_vecLinks;
    std::array<int32_t, kBucketCount> m_anHead;
    int m_nCount = 0;
    // From kIndexFrom fields on, a name is found through an open-addressing table of field
    // indices (-1 free) over a hash of the whole name, so a record of very many fields costs
    // constant time per lookup: the 17 chains alone would make reading it quadratic, and
    // FieldHash leaves out units of long names. Empty below kIndexFrom, where the chains are
    // short; the walk order stays that of the chains.
    static constexpr int kIndexFrom = 24;
    std::vector<int32_t> m_vecIndex;
};

// Lookup data of one callbook answer: element name (case kept) to trimmed text.
using CLookupData = CADIFRecord;

}  // namespace corvane
