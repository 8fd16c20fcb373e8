#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace corvane::bytescan {

// Eight bytes at a time: a log is hundreds of megabytes of short tags and values, and a
// library search per tag costs more than the tag. Byte k of a word is the k-th byte in memory
// on a little-endian machine; elsewhere callers take their byte-by-byte path.
inline constexpr bool kWordScan = std::endian::native == std::endian::little;

inline uint64_t LoadWord(const char* p) {
    uint64_t nWord;
    std::memcpy(&nWord, p, 8);
    return nWord;
}

// 0x80 in each byte of the word that equals ch, 0 in every other byte (exact: no carries
// between bytes).
inline uint64_t MatchBytes(uint64_t nWord, unsigned char ch) {
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    const uint64_t x = nWord ^ (0x0101010101010101ull * ch);
    return ~(((x & kLow7) + kLow7) | x | kLow7);
}

// The byte index of the lowest match in a MatchBytes result (not 0).
inline size_t FirstMatch(uint64_t nMatches) {
    return static_cast<size_t>(std::countr_zero(nMatches)) / 8;
}

}  // namespace corvane::bytescan
