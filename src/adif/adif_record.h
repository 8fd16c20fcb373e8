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

    // Ignores the name "eor"; replaces an existing field in place. Always 0.
    int SetField(std::u16string name, std::u16string type, std::u16string value);
    // 0 and copies of type and value when present; -1 and both emptied when absent.
    int GetField(std::u16string_view name, std::u16string& type, std::u16string& value) const;
    // The field of that name, or null.
    const CADIFField* FindField(std::u16string_view name) const;
    int GetCount() const { return m_nCount; }
    // "YYYY/MM/DD @HHMM: CALL" from qso_date, time_on and call.
    std::u16string GetSummary() const;
    // Writes every field in map order, then "<eor>" and CR LF. Always 0.
    int WriteTo(CADIFile& file) const;

    // Calls fn(const CADIFField&) for every field in map order.
    template <typename Fn>
    void Walk(Fn&& fn) const {
        for (const auto& bucket : m_aBuckets) {
            // Each bucket's vector keeps the chain tail first, so the head is its last element.
            for (auto it = bucket.rbegin(); it != bucket.rend(); ++it)
                fn(it->m_field);
        }
    }

private:
    struct SEntry {
        uint32_t m_nHash;
        CADIFField m_field;
    };
    std::array<std::vector<SEntry>, kBucketCount> m_aBuckets;
    int m_nCount = 0;
};

// Lookup data of one callbook answer: element name (case kept) to trimmed text.
using CLookupData = CADIFRecord;

}  // namespace corvane
