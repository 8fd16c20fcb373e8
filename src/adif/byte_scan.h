#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace corvane::bytescan {

// Eight bytes at a time: a log is hundreds of megabytes of short tags and values, and a
// library call per tag or value costs more than the tag. Byte k of a word is the k-th byte in
// memory on a little-endian machine; elsewhere callers take their byte-by-byte path.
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

// Whether the n bytes hold only ASCII: a word at a time, a short text in two overlapping loads.
inline bool IsAscii(const char* p, size_t n) {
    constexpr uint64_t kHighBits = 0x8080808080808080ull;
    if (n >= 8) {
        uint64_t nHigh = 0;
        for (size_t i = 0; i + 8 < n; i += 8)
            nHigh |= LoadWord(p + i);
        return ((nHigh | LoadWord(p + n - 8)) & kHighBits) == 0;
    }
    if (n >= 4) {
        uint32_t nFirst, nLast;
        std::memcpy(&nFirst, p, 4);
        std::memcpy(&nLast, p + n - 4, 4);
        return ((nFirst | nLast) & 0x80808080u) == 0;
    }
    if (n == 0)
        return true;
    return ((static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[n / 2]) |
             static_cast<unsigned char>(p[n - 1])) &
            0x80) == 0;
}

// Whether n bytes at a and b are equal; for the few bytes of a name, words compared in place of
// a library call, the last word overlapping the one before.
inline bool SameBytes(const char* a, const char* b, size_t n) {
    if (n >= 8) {
        uint64_t nDiff = 0;
        for (size_t i = 0; i + 8 < n; i += 8)
            nDiff |= LoadWord(a + i) ^ LoadWord(b + i);
        return (nDiff | (LoadWord(a + n - 8) ^ LoadWord(b + n - 8))) == 0;
    }
    if (n >= 4) {
        uint32_t nA1, nB1, nA2, nB2;
        std::memcpy(&nA1, a, 4);
        std::memcpy(&nB1, b, 4);
        std::memcpy(&nA2, a + n - 4, 4);
        std::memcpy(&nB2, b + n - 4, 4);
        return ((nA1 ^ nB1) | (nA2 ^ nB2)) == 0;
    }
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// Writes the bytes as units to pOut while every byte is ASCII; false when one is not (pOut then
// holds units to be written over). Texts are short: four bytes a step, the last step
// overlapping the one before.
inline bool WidenAscii(const char* pIn, size_t n, char16_t* pOut) {
    if (!kWordScan || n < 4) {
        unsigned char nHigh = 0;
        for (size_t i = 0; i < n; ++i) {
            const unsigned char b = static_cast<unsigned char>(pIn[i]);
            pOut[i] = b;
            nHigh |= b;
        }
        return (nHigh & 0x80) == 0;
    }
    uint32_t nHigh = 0;
    auto widenFour = [&](size_t i) {
        uint32_t nBytes;
        std::memcpy(&nBytes, pIn + i, 4);
        nHigh |= nBytes;
        uint64_t nUnits = nBytes;
        nUnits = (nUnits | nUnits << 16) & 0x0000FFFF0000FFFFull;
        nUnits = (nUnits | nUnits << 8) & 0x00FF00FF00FF00FFull;
        std::memcpy(pOut + i, &nUnits, 8);
    };
    size_t i = 0;
    for (; i + 4 <= n; i += 4)
        widenFour(i);
    if (i < n)
        widenFour(n - 4);
    return (nHigh & 0x80808080u) == 0;
}

// Writes the units as bytes to pOut while every unit is ASCII; false when one is not (pOut then
// holds bytes to be written over). Four units a step, the last step overlapping.
inline bool NarrowAscii(const char16_t* pIn, size_t n, char* pOut) {
    if (!kWordScan || n < 4) {
        char16_t nHigh = 0;
        for (size_t i = 0; i < n; ++i) {
            pOut[i] = static_cast<char>(pIn[i]);
            nHigh |= pIn[i];
        }
        return nHigh < 0x80;
    }
    uint64_t nHigh = 0;
    auto narrowFour = [&](size_t i) {
        uint64_t nUnits;
        std::memcpy(&nUnits, pIn + i, 8);
        nHigh |= nUnits;
        const uint64_t nLow = nUnits & 0x00FF00FF00FF00FFull;
        const uint64_t nPairs = (nLow | nLow >> 8) & 0x0000FFFF0000FFFFull;
        const uint32_t nBytes = static_cast<uint32_t>(nPairs | nPairs >> 16);
        std::memcpy(pOut + i, &nBytes, 4);
    };
    size_t i = 0;
    for (; i + 4 <= n; i += 4)
        narrowFour(i);
    if (i < n)
        narrowFour(n - 4);
    return (nHigh & 0xFF80FF80FF80FF80ull) == 0;
}

}  // namespace corvane::bytescan
