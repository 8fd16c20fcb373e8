#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace corvane {

// A set of call signs, each with a few bits of its own, that keeps about six bytes a call
// rather than its text: for the estimate over logs of millions of records. Exact: two calls are
// one entry only when their texts are equal.
//
// A call of up to eleven characters from 0-9, A-Z and "/" (nearly every call sign) is packed
// into a 59-bit number, mixed by a bijection and split into one of 65,536 buckets and a 43-bit
// rest kept beside the call's bits in six bytes. A bucket is a chain of small pages taken from
// large blocks that are never given back until the table goes, so the table grows by whole
// pages without copying or leaving freed memory behind; any other text is kept whole in a map
// of its own.
class CCallTable {
public:
    static constexpr int kFlagBits = 5;

    CCallTable();

    // Gives the call's bits (kFlagBits of them; none set for a call not seen before, which is
    // added) and sets them to fnChange(bits).
    template <typename Fn>
    uint8_t Change(std::u16string_view call, Fn&& fnChange) {
        const SPlace place = Locate(call);
        const uint8_t nBits = place.m_bPacked ? *place.m_pByte & kFlagMask : *place.m_pByte;
        const uint8_t nNew = static_cast<uint8_t>(fnChange(nBits) & kFlagMask);
        *place.m_pByte =
            place.m_bPacked ? static_cast<uint8_t>((*place.m_pByte & ~kFlagMask) | nNew) : nNew;
        return nBits;
    }
    // fn(uint8_t bits) for every call.
    template <typename Fn>
    void ForEach(Fn&& fn) const {
        for (uint32_t nPage : m_vecHeads) {
            for (; nPage != kNoPage; nPage = Next(nPage)) {
                const uint8_t* pPage = Page(nPage);
                for (size_t i = 0; i < pPage[kCountByte]; ++i)
                    fn(static_cast<uint8_t>(pPage[i * kEntryBytes] & kFlagMask));
            }
        }
        for (const auto& entry : m_mapOther)
            fn(entry.second);
    }

private:
    static constexpr size_t kEntryBytes = 6;
    static constexpr uint8_t kFlagMask = (1u << kFlagBits) - 1;
    static constexpr int kBucketBits = 16;
    static constexpr int kRestBits = 59 - kBucketBits;  // with the bits, 48: six bytes
    // A page: 20 entries, their count, the next page's number.
    static constexpr size_t kPageEntries = 20;
    static constexpr size_t kCountByte = kPageEntries * kEntryBytes;
    static constexpr size_t kNextByte = 124;
    static constexpr size_t kPageBytes = 128;
    static constexpr int kBlockPageBits = 13;  // 8,192 pages, 1 MiB a block
    static constexpr uint32_t kNoPage = 0xFFFFFFFFu;

    uint8_t* Page(uint32_t nPage) const {
        return m_vecBlocks[nPage >> kBlockPageBits].get() +
               (nPage & ((1u << kBlockPageBits) - 1)) * kPageBytes;
    }
    uint32_t Next(uint32_t nPage) const;
    // A new page, empty, before nNext in its chain.
    uint32_t AddPage(uint32_t nNext);

    // Where a call's bits lie: the low bits of a packed entry's first byte, or a whole byte.
    struct SPlace {
        uint8_t* m_pByte;
        bool m_bPacked;
    };
    SPlace Locate(std::u16string_view call);

    // 0-9, A-Z and "/" up to eleven: the call as a number below 38^11 (< 2^59); false for any
    // other text.
    static bool Pack(std::u16string_view call, uint64_t& nKey);

    std::vector<uint32_t> m_vecHeads;  // each bucket's first page, the one that takes new calls
    std::vector<std::unique_ptr<uint8_t[]>> m_vecBlocks;
    uint32_t m_nPages = 0;
    std::unordered_map<std::u16string, uint8_t> m_mapOther;
};

}  // namespace corvane
