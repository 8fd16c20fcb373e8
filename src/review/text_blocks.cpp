#include "review/text_blocks.h"

#include <algorithm>
#include <cstring>

namespace corvane {

namespace {

// An entry's place: the block's index above, the offset in it below.
constexpr int kOffsetBits = 40;
constexpr uint64_t kOffsetMask = (uint64_t{1} << kOffsetBits) - 1;
constexpr size_t kFirstCapacity = 256;

size_t GetLengthSize(size_t n) {
    size_t nBytes = 1;
    for (; n >= 0x80; n >>= 7)
        ++nBytes;
    return nBytes;
}

// A length in 7-bit groups, lowest first, the high bit set on all but the last.
char* PutLength(char* p, size_t n) {
    for (; n >= 0x80; n >>= 7)
        *p++ = static_cast<char>((n & 0x7F) | 0x80);
    *p++ = static_cast<char>(n);
    return p;
}

const char* GetLength(const char* p, size_t& n) {
    n = 0;
    for (int nShift = 0;; nShift += 7) {
        const auto nByte = static_cast<unsigned char>(*p++);
        n |= static_cast<size_t>(nByte & 0x7F) << nShift;
        if ((nByte & 0x80) == 0)
            return p;
    }
}

}  // namespace

CTextBlocks::CTextBlocks(const CTextBlocks& other) {
    *this = other;
}

CTextBlocks& CTextBlocks::operator=(const CTextBlocks& other) {
    if (this == &other)
        return *this;
    m_vecBlocks.clear();
    for (const SBlock& block : other.m_vecBlocks) {
        SBlock& copy = m_vecBlocks.emplace_back();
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
    nEntry = (static_cast<uint64_t>(m_vecBlocks.size() - 1) << kOffsetBits) | block.m_nUsed;
    char* p = block.m_pData.get() + block.m_nUsed;
    block.m_nUsed += nBytes;
    return p;
}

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

std::string_view CTextBlocks::Get(uint64_t nEntry, size_t nPart) const {
    if (nEntry == kNone)
        return {};
    const char* p = m_vecBlocks[nEntry >> kOffsetBits].m_pData.get() + (nEntry & kOffsetMask);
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

void CTextBlocks::Clear() {
    m_vecBlocks.clear();
}

}  // namespace corvane
