#pragma once

#include <cstdint>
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
// rest, which each bucket keeps sorted beside the call's bits; any other text is kept whole in
// a map of its own.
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
        for (const std::vector<uint8_t>& vecBucket : m_vecBuckets) {
            for (size_t i = 0; i < vecBucket.size(); i += kEntryBytes)
                fn(static_cast<uint8_t>(vecBucket[i] & kFlagMask));
        }
        for (const auto& entry : m_mapOther)
            fn(entry.second);
    }

private:
    static constexpr size_t kEntryBytes = 6;
    static constexpr uint8_t kFlagMask = (1u << kFlagBits) - 1;
    static constexpr int kBucketBits = 16;
    static constexpr int kRestBits = 59 - kBucketBits;  // with the bits, 48: six bytes

    // Where a call's bits lie: the low bits of a packed entry's first byte, or a whole byte.
    struct SPlace {
        uint8_t* m_pByte;
        bool m_bPacked;
    };
    SPlace Locate(std::u16string_view call);

    // 0-9, A-Z and "/" up to eleven: the call as a number below 38^11 (< 2^59); false for any
    // other text.
    static bool Pack(std::u16string_view call, uint64_t& nKey);

    std::vector<std::vector<uint8_t>> m_vecBuckets;
    std::unordered_map<std::u16string, uint8_t> m_mapOther;
};

}  // namespace corvane
