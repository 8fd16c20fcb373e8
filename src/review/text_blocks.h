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
    // Text nPart (from 0) of the entry at nEntry; empty past its last text.
    std::string_view Get(uint64_t nEntry, size_t nPart) const;

    void Clear();

private:
    char* Reserve(size_t nBytes, uint64_t& nEntry);

    struct SBlock {
        std::unique_ptr<char[]> m_pData;
        size_t m_nCapacity = 0;
        size_t m_nUsed = 0;
    };
    std::vector<SBlock> m_vecBlocks;
};

}  // namespace corvane
