#include "ui/change_order.h"

#include <algorithm>
#include <numeric>
#include <string_view>
#include <utility>

namespace corvane {

namespace {

constexpr size_t kMaxNumberDigits = 18;
constexpr uint64_t kTextClass = uint64_t{1} << 63;

char ToLowerByte(char ch) {
    return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

// The digits of a whole number without its leading zeros; false when the text is no number
// of up to 18 digits.
bool GetNumberDigits(std::string_view u8Text, std::string_view& u8Digits) {
    if (u8Text.empty() ||
        !std::all_of(u8Text.begin(), u8Text.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        return false;
    u8Digits = u8Text.substr(std::min(u8Text.find_first_not_of('0'), u8Text.size() - 1));
    return u8Digits.size() <= kMaxNumberDigits;
}

// Eight bytes of a text from an offset (A-Z as a-z, zeros past its end) as a number whose order
// is the bytes' order.
uint64_t GetTextChunk(std::string_view u8Text, size_t nOffset) {
    uint64_t nChunk = 0;
    for (size_t i = nOffset; i < nOffset + 8; ++i) {
        const uint64_t nByte =
            i < u8Text.size() ? static_cast<unsigned char>(ToLowerByte(u8Text[i])) : 0;
        nChunk = (nChunk << 8) | nByte;
    }
    return nChunk;
}

// The first key of a value: a number by its value; a text after every number, by its first
// seven bytes. bLonger: a text with more bytes than the key holds.
uint64_t GetValueKey(std::string_view u8Text, bool& bLonger) {
    std::string_view u8Digits;
    bLonger = false;
    if (GetNumberDigits(u8Text, u8Digits)) {
        uint64_t n = 0;
        for (char ch : u8Digits)
            n = n * 10 + static_cast<uint64_t>(ch - '0');
        return n;
    }
    bLonger = u8Text.size() > 7;
    return kTextClass | (GetTextChunk(u8Text, 0) >> 8);
}

using SKeyed = std::pair<uint64_t, uint32_t>;  // a key and the change it belongs to

void SortKeyed(std::vector<SKeyed>::iterator itBegin, std::vector<SKeyed>::iterator itEnd,
               bool bDescending) {
    std::sort(itBegin, itEnd, [bDescending](const SKeyed& a, const SKeyed& b) {
        if (a.first != b.first)
            return bDescending ? a.first > b.first : a.first < b.first;
        return a.second < b.second;
    });
}

// Orders each run of equal keys whose texts go on past nOffset by their next eight bytes, and
// so on: texts compared a chunk at a time, each chunk read once per row.
template <class TGetValue>
void RefineRuns(std::vector<SKeyed>::iterator itBegin, std::vector<SKeyed>::iterator itEnd,
                size_t nOffset, bool bDescending, const TGetValue& getValue) {
    auto itRun = itBegin;
    while (itRun != itEnd) {
        auto itRunEnd = itRun + 1;
        while (itRunEnd != itEnd && itRunEnd->first == itRun->first)
            ++itRunEnd;
        // Numbers are whole in their first keys.
        const bool bNumbers = nOffset == 7 && (itRun->first & kTextClass) == 0;
        if (itRunEnd - itRun > 1 && !bNumbers) {
            bool bLonger = false;
            for (auto it = itRun; it != itRunEnd; ++it) {
                const std::string_view u8Value = getValue(it->second);
                bLonger = bLonger || u8Value.size() > nOffset;
            }
            // Texts that all end within the bytes compared are equal in any letter case.
            if (bLonger) {
                const uint64_t nRunKey = itRun->first;
                for (auto it = itRun; it != itRunEnd; ++it)
                    it->first = GetTextChunk(getValue(it->second), nOffset);
                SortKeyed(itRun, itRunEnd, bDescending);
                RefineRuns(itRun, itRunEnd, nOffset + 8, bDescending, getValue);
                // The run's own key again, for the caller's scan of its runs.
                for (auto it = itRun; it != itRunEnd; ++it)
                    it->first = nRunKey;
            }
        }
        itRun = itRunEnd;
    }
}

// Each record's place in the order of its values (equal values one place).
template <class TCompare>
std::vector<uint64_t> RankRecords(const CChangePlan& plan, TCompare compare) {
    std::vector<uint32_t> vecOrder(plan.GetRecordCount());
    std::iota(vecOrder.begin(), vecOrder.end(), 0u);
    std::sort(vecOrder.begin(), vecOrder.end(), [&](uint32_t nA, uint32_t nB) {
        return compare(plan.GetRecordAt(nA), plan.GetRecordAt(nB)) < 0;
    });
    std::vector<uint64_t> vecRank(plan.GetRecordCount());
    uint64_t nRank = 0;
    for (size_t i = 0; i < vecOrder.size(); ++i) {
        if (i > 0 && compare(plan.GetRecordAt(vecOrder[i - 1]), plan.GetRecordAt(vecOrder[i])) != 0)
            ++nRank;
        vecRank[vecOrder[i]] = nRank;
    }
    return vecRank;
}

}  // namespace

int CompareChangeValues(std::string_view a, std::string_view b) {
    std::string_view u8DigitsA;
    std::string_view u8DigitsB;
    const bool bNumberA = GetNumberDigits(a, u8DigitsA);
    const bool bNumberB = GetNumberDigits(b, u8DigitsB);
    if (bNumberA != bNumberB)
        return bNumberA ? -1 : 1;
    if (bNumberA) {
        if (u8DigitsA.size() != u8DigitsB.size())
            return u8DigitsA.size() < u8DigitsB.size() ? -1 : 1;
        return u8DigitsA.compare(u8DigitsB);
    }
    const size_t nCommon = std::min(a.size(), b.size());
    for (size_t i = 0; i < nCommon; ++i) {
        const char chA = ToLowerByte(a[i]);
        const char chB = ToLowerByte(b[i]);
        if (chA != chB)
            return static_cast<unsigned char>(chA) < static_cast<unsigned char>(chB) ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

void SortChangeRows(const CChangePlan& plan, EChangeOrder eOrder,
                    const std::vector<int>& vecFieldRank, bool bDescending,
                    std::vector<uint32_t>& vecRows) {
    const auto& vecChanges = plan.GetChanges();
    std::vector<uint64_t> vecRecordRank;
    if (eOrder == EChangeOrder::kCall) {
        vecRecordRank = RankRecords(plan, [](const SPlanRecordView& a, const SPlanRecordView& b) {
            return CompareChangeValues(a.m_u8Call, b.m_u8Call);
        });
    } else if (eOrder == EChangeOrder::kDate) {
        vecRecordRank = RankRecords(plan, [](const SPlanRecordView& a, const SPlanRecordView& b) {
            const int nDate = CompareChangeValues(a.m_u8Date, b.m_u8Date);
            return nDate != 0 ? nDate : CompareChangeValues(a.m_u8Time, b.m_u8Time);
        });
    }
    // Each source of the plan by its label's order.
    std::vector<uint64_t> vecSourceRank;
    if (eOrder == EChangeOrder::kSource) {
        std::vector<std::pair<std::u16string, uint8_t>> vecSources;
        for (const SProposedChange& change : vecChanges) {
            if (change.m_nSource >= vecSourceRank.size())
                vecSourceRank.resize(change.m_nSource + size_t{1}, UINT64_MAX);
            if (vecSourceRank[change.m_nSource] == UINT64_MAX) {
                vecSourceRank[change.m_nSource] = 0;
                vecSources.emplace_back(plan.GetSource(change), change.m_nSource);
            }
        }
        std::sort(vecSources.begin(), vecSources.end());
        for (size_t i = 0; i < vecSources.size(); ++i)
            vecSourceRank[vecSources[i].second] = i;
    }
    const auto getValue = [&](uint32_t nChange) {
        const SProposedChange& change = vecChanges[nChange];
        return eOrder == EChangeOrder::kBefore ? plan.GetBefore(change) : plan.GetAfter(change);
    };

    std::vector<SKeyed> vecKeyed;
    vecKeyed.reserve(vecRows.size());
    bool bLonger = false;
    for (uint32_t nChange : vecRows) {
        const SProposedChange& change = vecChanges[nChange];
        uint64_t nKey = 0;
        switch (eOrder) {
            case EChangeOrder::kRecord:
                nKey = static_cast<uint64_t>(plan.GetRecord(change).m_nRecord);
                break;
            case EChangeOrder::kCall:
            case EChangeOrder::kDate:
                nKey = vecRecordRank[change.m_nRecord];
                break;
            case EChangeOrder::kField:
                nKey = static_cast<uint64_t>(vecFieldRank[change.m_nField]);
                break;
            case EChangeOrder::kBefore:
            case EChangeOrder::kAfter: {
                bool bValueLonger = false;
                nKey = GetValueKey(getValue(nChange), bValueLonger);
                bLonger = bLonger || bValueLonger;
                break;
            }
            case EChangeOrder::kKind:
                nKey = static_cast<uint64_t>(change.m_eKind);
                break;
            case EChangeOrder::kSource:
                nKey = vecSourceRank[change.m_nSource];
                break;
            case EChangeOrder::kDecision:
                nKey = static_cast<uint64_t>(change.m_eDecision);
                break;
        }
        vecKeyed.emplace_back(nKey, nChange);
    }
    SortKeyed(vecKeyed.begin(), vecKeyed.end(), bDescending);
    // Numbers are whole in their keys; texts longer than seven bytes go on from there.
    if (bLonger)
        RefineRuns(vecKeyed.begin(), vecKeyed.end(), 7, bDescending, getValue);
    for (size_t i = 0; i < vecKeyed.size(); ++i)
        vecRows[i] = vecKeyed[i].second;
}

}  // namespace corvane
