/*
 * Finds or adds the entry of a call sign and hands back where its bits lie, so that the caller can
 * change them in place. Locate packs the call into a number, mixes it, takes the top 16 bits as
 * the bucket and searches that bucket's chain of pages for the other 43. A call that does not pack
 * goes to the map instead. Pages are linked by number, and AddPage puts a new one at the front.
 */
#include "run/call_table.h"

#include <cstring>

namespace corvane {

namespace {

constexpr uint64_t kKeyMask = (uint64_t{1} << 59) - 1;
constexpr size_t kMaxPacked = 11;  // 38^11 < 2^59

// A bijection of [0, 2^59): odd multipliers and right shifts within 59 bits, so that the
// buckets fill evenly whatever the calls look like.
uint64_t Mix(uint64_t n) {
    n = (n * 0x9E3779B97F4A7C15ull) & kKeyMask;
    n ^= n >> 29;
    n = (n * 0xBF58476D1CE4E5B9ull) & kKeyMask;
    n ^= n >> 32;
    return n;
}

uint64_t LoadEntry(const uint8_t* p) {
    // Zeroed first, since only six of the eight bytes are read; the shift in Locate then leaves
    // just the 43-bit rest.
    uint64_t n = 0;
    std::memcpy(&n, p, 6);  // little-endian: the bits in the first byte's low bits
    return n;
}

void StoreEntry(uint8_t* p, uint64_t n) {
    std::memcpy(p, &n, 6);
}

}  // namespace

CCallTable::CCallTable() : m_vecHeads(size_t{1} << kBucketBits, kNoPage) {}

uint32_t CCallTable::Next(uint32_t nPage) const {
    uint32_t nNext = 0;
    std::memcpy(&nNext, Page(nPage) + kNextByte, sizeof nNext);
    return nNext;
}

uint32_t CCallTable::AddPage(uint32_t nNext) {
    // True when every block is full: page 8,192 gives 1 with one block held, so a second is made.
    if ((m_nPages >> kBlockPageBits) == m_vecBlocks.size())
        m_vecBlocks.push_back(std::make_unique<uint8_t[]>(kPageBytes << kBlockPageBits));
    const uint32_t nPage = m_nPages++;
    uint8_t* pPage = Page(nPage);
    pPage[kCountByte] = 0;
    std::memcpy(pPage + kNextByte, &nNext, sizeof nNext);
    return nPage;
}

bool CCallTable::Pack(std::u16string_view call, uint64_t& nKey) {
    if (call.empty() || call.size() > kMaxPacked)
        return false;
    uint64_t n = 0;
    for (const char16_t ch : call) {
        unsigned nCode;
        if (ch >= u'0' && ch <= u'9')
            nCode = 1 + static_cast<unsigned>(ch - u'0');
        else if (ch >= u'A' && ch <= u'Z')
            nCode = 11 + static_cast<unsigned>(ch - u'A');
        else if (ch == u'/')
            nCode = 37;
        else
            return false;
        // For example, "A1" is 11 * 38 + 2 = 420.
        n = n * 38 + nCode;  // no digit is 0: lengths differ in the number
    }
    nKey = n;
    return true;
}

CCallTable::SPlace CCallTable::Locate(std::u16string_view call) {
    uint64_t nKey = 0;
    if (!Pack(call, nKey))
        return {&m_mapOther.try_emplace(std::u16string(call), uint8_t{0}).first->second, false};
    const uint64_t nMixed = Mix(nKey);
    // A reference, so that assigning AddPage's result below changes the bucket's first page in the
    // table itself.
    uint32_t& nHead = m_vecHeads[static_cast<size_t>(nMixed >> kRestBits)];
    const uint64_t nRest = nMixed & ((uint64_t{1} << kRestBits) - 1);
    for (uint32_t nPage = nHead; nPage != kNoPage; nPage = Next(nPage)) {
        uint8_t* pPage = Page(nPage);
        for (size_t i = 0; i < pPage[kCountByte]; ++i) {
            if ((LoadEntry(pPage + i * kEntryBytes) >> kFlagBits) == nRest)
                return {pPage + i * kEntryBytes, true};
        }
    }
    // Only the first page can have room: a new one goes in front once it holds 20 entries, and
    // none are removed.
    if (nHead == kNoPage || Page(nHead)[kCountByte] == kPageEntries)
        nHead = AddPage(nHead);
    uint8_t* pPage = Page(nHead);
    uint8_t* pEntry = pPage + pPage[kCountByte]++ * kEntryBytes;
    StoreEntry(pEntry, nRest << kFlagBits);
    return {pEntry, true};
}

}  // namespace corvane
