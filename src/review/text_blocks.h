#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

namespace corvane {

// Texts kept one entry after another in blocks of 1 MiB: an entry is a few texts side by
// side, each after its length, and never spans two blocks (a larger one has a block of its
// own). Adding never moves what is held, so the store takes the texts' size and at most one
// block more, without a string's regrowth copy. The first block starts small and doubles up
// to the block size.
class CTextBlocks {
public:
    // Where no entry was added: every text of it is empty.
    static constexpr uint64_t kNone = UINT64_MAX;
    static constexpr size_t kBlockSize = size_t{1} << 16;

    CTextBlocks() = default;
    CTextBlocks(const CTextBlocks& other);
    CTextBlocks(CTextBlocks&&) noexcept = default;
    CTextBlocks& operator=(const CTextBlocks& other);
    CTextBlocks& operator=(CTextBlocks&&) noexcept = default;

    // Stores the texts as one entry and gives where it lies.
    uint64_t Add(std::initializer_list<std::string_view> lstTexts);
    // The same, but where one of the last entries added this way holds the same texts, that
    // entry: values that recur (zones, entities, states) are stored once for many changes.
    uint64_t AddShared(std::string_view u8First, std::string_view u8Second);
    // Text nPart (from 0) of the entry at nEntry; empty past its last text.
    std::string_view Get(uint64_t nEntry, size_t nPart) const {
        if (nEntry == kNone)
            return {};
        const char* p = GetEntry(nEntry);
        const size_t nTexts = static_cast<unsigned char>(*p++);
        if (nPart >= nTexts)
            return {};
        size_t nSkip = 0;
        size_t nLength = 0;
        for (size_t i = 0; i < nTexts; ++i) {
            size_t n = 0;
            p = GetLength(p, n);
            if (i < nPart)
                nSkip += n;
            else if (i == nPart)
                nLength = n;
        }
        return std::string_view(p + nSkip, nLength);
    }
    // The first nParts texts of the entry at once (empty past its last text).
    void GetParts(uint64_t nEntry, std::string_view* pParts, size_t nParts) const {
        for (size_t i = 0; i < nParts; ++i)
            pParts[i] = std::string_view();
        if (nEntry == kNone)
            return;
        const char* p = GetEntry(nEntry);
        const size_t nTexts = static_cast<unsigned char>(*p++);
        // The lengths first, then the texts one after another: a text's length is kept in its
        // view until the texts' start is known.
        for (size_t i = 0; i < nTexts; ++i) {
            size_t n = 0;
            p = GetLength(p, n);
            if (i < nParts)
                pParts[i] = std::string_view(p, n);
        }
        for (size_t i = 0; i < nTexts && i < nParts; ++i) {
            const size_t n = pParts[i].size();
            pParts[i] = std::string_view(p, n);
            p += n;
        }
    }

    void Clear();

private:
    // An entry's place: the block's index above, the offset in it below.
    static constexpr int kOffsetBits = 40;
    static constexpr uint64_t kOffsetMask = (uint64_t{1} << kOffsetBits) - 1;

    const char* GetEntry(uint64_t nEntry) const {
        return m_vecBlocks[nEntry >> kOffsetBits].m_pData.get() + (nEntry & kOffsetMask);
    }
    // A length in 7-bit groups, lowest first, the high bit set on all but the last.
    static const char* GetLength(const char* p, size_t& n) {
        n = 0;
        for (int nShift = 0;; nShift += 7) {
            const auto nByte = static_cast<unsigned char>(*p++);
            n |= static_cast<size_t>(nByte & 0x7F) << nShift;
            if ((nByte & 0x80) == 0)
                return p;
        }
    }
    char* Reserve(size_t nBytes, uint64_t& nEntry);

    struct SBlock {
        std::unique_ptr<char[]> m_pData;
        size_t m_nCapacity = 0;
        size_t m_nUsed = 0;
    };
    std::vector<SBlock> m_vecBlocks;
    // Entries of AddShared by their texts' hash, the last one for each slot; made at first use.
    std::vector<uint64_t> m_vecShared;
    size_t m_nSharedAdded = 0;
};

}  // namespace corvane
