/*
 * Packs small groups of texts into byte blocks and hands back a number, not a pointer, for each
 * group. Add works out the exact size, has Reserve claim that many bytes in the last block, then
 * writes the count, the lengths and the texts. AddShared looks in a hash table of such numbers
 * first and falls back on Add. The numbers stay valid when a block is regrown or the store is
 * copied, until Clear or an assignment replaces the contents.
 */
#include "review/text_blocks.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace corvane {

namespace {

constexpr size_t kFirstCapacity = 256;

size_t GetLengthSize(size_t n) {
    size_t nBytes = 1;
    for (; n >= 0x80; n >>= 7)
        ++nBytes;
    return nBytes;
}

// A length in 7-bit groups, lowest first, the high bit set on all but the last.
char* PutLength(char* p, size_t n) {
    // 300 becomes two bytes: 44 with the high bit set (172), then 2. GetLengthSize must count the
    // same groups, as Add reserves exactly that many bytes.
    for (; n >= 0x80; n >>= 7)
        *p++ = static_cast<char>((n & 0x7F) | 0x80);
    *p++ = static_cast<char>(n);
    return p;
}

}  // namespace

CTextBlocks::CTextBlocks(const CTextBlocks& other) {
    *this = other;
}

CTextBlocks& CTextBlocks::operator=(const CTextBlocks& other) {
    // Without this, clearing the blocks below would destroy the source too.
    if (this == &other)
        return *this;
    m_vecShared = other.m_vecShared;
    m_nSharedAdded = other.m_nSharedAdded;
    m_vecBlocks.clear();
    for (const SBlock& block : other.m_vecBlocks) {
        SBlock& copy = m_vecBlocks.emplace_back();
        // Block order and offsets are kept, so entry numbers, the shared slots' included, mean the
        // same in the copy.
        copy.m_nCapacity = block.m_nCapacity;
        copy.m_nUsed = block.m_nUsed;
        copy.m_pData = std::make_unique_for_overwrite<char[]>(block.m_nCapacity);
        std::memcpy(copy.m_pData.get(), block.m_pData.get(), block.m_nUsed);
    }
    return *this;
}

char* CTextBlocks::Reserve(size_t nBytes, uint64_t& nEntry) {
    const bool bFits = !m_vecBlocks.empty() &&
                       m_vecBlocks.back().m_nCapacity - m_vecBlocks.back().m_nUsed >= nBytes;
    if (!bFits && m_vecBlocks.size() == 1 && m_vecBlocks[0].m_nUsed + nBytes <= kBlockSize) {
        // Only the first block is ever regrown, up to the block size.
        SBlock& first = m_vecBlocks[0];
        size_t nCapacity = first.m_nCapacity;
        while (nCapacity < first.m_nUsed + nBytes)
            nCapacity *= 2;
        nCapacity = std::min(nCapacity, kBlockSize);
        auto pData = std::make_unique_for_overwrite<char[]>(nCapacity);
        std::memcpy(pData.get(), first.m_pData.get(), first.m_nUsed);
        // Frees the old bytes: entry numbers still hold, but views into this block taken earlier
        // do not.
        first.m_pData = std::move(pData);
        first.m_nCapacity = nCapacity;
    } else if (!bFits) {
        size_t nCapacity = kBlockSize;
        if (m_vecBlocks.empty()) {
            for (nCapacity = kFirstCapacity; nCapacity < nBytes && nCapacity < kBlockSize;)
                nCapacity *= 2;
        }
        SBlock& block = m_vecBlocks.emplace_back();
        block.m_nCapacity = std::max(nCapacity, nBytes);
        block.m_pData = std::make_unique_for_overwrite<char[]>(block.m_nCapacity);
    }
    SBlock& block = m_vecBlocks.back();
    // Taken before the used size grows, so it marks the entry's first byte.
    nEntry = (static_cast<uint64_t>(m_vecBlocks.size() - 1) << kOffsetBits) | block.m_nUsed;
    char* p = block.m_pData.get() + block.m_nUsed;
    block.m_nUsed += nBytes;
    return p;
}

// The count is one byte, so at most 255 texts. They must not be views into this store, as Reserve
// may free the bytes they point to.
uint64_t CTextBlocks::Add(std::initializer_list<std::string_view> lstTexts) {
    size_t nBytes = 1;  // the number of texts
    for (std::string_view u8Text : lstTexts)
        nBytes += GetLengthSize(u8Text.size()) + u8Text.size();
    uint64_t nEntry = 0;
    char* p = Reserve(nBytes, nEntry);
    *p++ = static_cast<char>(lstTexts.size());
    for (std::string_view u8Text : lstTexts)
        p = PutLength(p, u8Text.size());
    for (std::string_view u8Text : lstTexts) {
        if (!u8Text.empty())
            std::memcpy(p, u8Text.data(), u8Text.size());
        p += u8Text.size();
    }
    return nEntry;
}

uint64_t CTextBlocks::AddShared(std::string_view u8First, std::string_view u8Second) {
    // Slots for a quarter of the entries added this way, from 1,024 up to 65,536: a small
    // plan keeps a small table. A table made larger starts empty, as it only saves space.
    constexpr size_t kMinSlots = size_t{1} << 10;
    constexpr size_t kMaxSlots = size_t{1} << 16;
    if (m_vecShared.empty() ||
        (m_vecShared.size() < kMaxSlots && m_nSharedAdded > 4 * m_vecShared.size()))
        m_vecShared.assign(std::max(kMinSlots, m_vecShared.size() * 2), kNone);
    ++m_nSharedAdded;
    const size_t nHash =
        std::hash<std::string_view>()(u8First) * 31 + std::hash<std::string_view>()(u8Second);
    // The mask works as a modulo because the table size is a power of two.
    uint64_t& nSlot = m_vecShared[nHash & (m_vecShared.size() - 1)];
    if (nSlot != kNone) {
        std::string_view au8Parts[3];
        GetParts(nSlot, au8Parts, 3);
        if (au8Parts[0] == u8First && au8Parts[1] == u8Second && au8Parts[2].empty() &&
            static_cast<unsigned char>(*GetEntry(nSlot)) == 2)
            return nSlot;
    }
    // A colliding entry only loses its slot; its number stays readable.
    nSlot = Add({u8First, u8Second});
    return nSlot;
}

void CTextBlocks::Clear() {
    m_vecShared.clear();
    m_nSharedAdded = 0;
    m_vecBlocks.clear();
}

}  // namespace corvane
