#include "run/record_count.h"

#include <unistd.h>

#include <cstring>
#include <vector>

#include "adif/adif_file.h"
#include "adif/byte_scan.h"
#include "adif/utf8_codec.h"

namespace corvane {

namespace {

// Sixteen bytes as one value: a generic vector of GCC and Clang, compiled to the machine's
// vector instructions. Lane k is the k-th byte in memory.
typedef unsigned char TBlock __attribute__((vector_size(16)));

TBlock LoadBlock(const char* p) {
    TBlock block;
    std::memcpy(&block, p, sizeof block);
    return block;
}

// The lanes' high bits as a MatchBytes result of each half.
void SplitBlock(TBlock block, uint64_t& nLow, uint64_t& nHigh) {
    std::memcpy(&nLow, &block, 8);
    std::memcpy(&nHigh, reinterpret_cast<const char*>(&block) + 8, 8);
    nLow &= 0x8080808080808080ull;
    nHigh &= 0x8080808080808080ull;
}

// One chunk of the input: counts the "<eor>" tags (any case) lying wholly within its n bytes,
// and while bChecking feeds the validator the bytes from nCheckFrom on that it must see. ASCII
// between characters is well-formed UTF-8, so a block of it is skipped unless a character
// started before it is still open.
class CChunkScan {
public:
    CChunkScan(const char* p, size_t n) : m_p(p), m_n(n) {}

    int64_t Scan(size_t nCheckFrom, utf8::CValidator& validator, bool& bChecking) {
        m_nChecked = nCheckFrom;
        size_t i = 0;
        if constexpr (bytescan::kWordScan) {
            for (; i + 20 <= m_n; i += 16) {
                // Only five-byte tags have a "<" with a ">" four bytes on.
                const TBlock block = LoadBlock(m_p + i);
                uint64_t nLow, nHigh;
                SplitBlock(
                    reinterpret_cast<TBlock>((block == '<') & (LoadBlock(m_p + i + 4) == '>')),
                    nLow, nHigh);
                for (; nLow != 0; nLow &= nLow - 1)
                    CountAt(i + bytescan::FirstMatch(nLow));
                for (; nHigh != 0; nHigh &= nHigh - 1)
                    CountAt(i + 8 + bytescan::FirstMatch(nHigh));
                if (!bChecking)
                    continue;
                SplitBlock(block, nLow, nHigh);
                if ((nLow | nHigh) != 0 || !validator.IsBetweenCharacters())
                    bChecking = Check(validator, i + 16);
                else if (m_nChecked < i + 16)
                    m_nChecked = i + 16;
            }
        }
        for (; i + 5 <= m_n; ++i) {
            if (m_p[i] == '<')
                CountAt(i);
        }
        if (bChecking)
            bChecking = Check(validator, m_n);
        return m_nCount;
    }

private:
    void CountAt(size_t i) {
        m_nCount += (m_p[i + 1] | 0x20) == 'e' && (m_p[i + 2] | 0x20) == 'o' &&
                    (m_p[i + 3] | 0x20) == 'r' && m_p[i + 4] == '>';
    }
    // Feeds the bytes not yet checked up to nEnd.
    bool Check(utf8::CValidator& validator, size_t nEnd) {
        if (nEnd <= m_nChecked)
            return true;
        const size_t nFrom = m_nChecked;
        m_nChecked = nEnd;
        return validator.Feed(m_p + nFrom, nEnd - nFrom);
    }

    const char* m_p;
    size_t m_n;
    size_t m_nChecked = 0;
    int64_t m_nCount = 0;
};

}  // namespace

SInputScan ScanInput(const std::string& u8Path) {
    SInputScan scan;
    // Regular files only, as the run reads them.
    const int nFd = CADIFile::OpenRegularFile(u8Path);
    if (nFd < 0)
        return scan;
    constexpr size_t kChunk = size_t{1} << 20;
    constexpr size_t kTagLen = 5;
    std::vector<char> buffer(kChunk + kTagLen);
    size_t nCarry = 0;  // bytes of the previous chunk's tail kept so a tag across chunks counts
    utf8::CValidator validator;
    bool bChecking = true;  // until the bytes are known not to be UTF-8, or the mark decides
    bool bFirst = true;
    for (;;) {
        const ssize_t n = ::read(nFd, buffer.data() + nCarry, kChunk);
        if (n <= 0)
            break;
        const size_t nLen = nCarry + static_cast<size_t>(n);
        const char* p = buffer.data();
        if (bFirst) {
            bFirst = false;
            scan.m_bByteOrderMark =
                nLen >= utf8::kByteOrderMarkBytes &&
                std::memcmp(p, utf8::kByteOrderMark, utf8::kByteOrderMarkBytes) == 0;
            bChecking = !scan.m_bByteOrderMark;
        }
        scan.m_nRecordEnds += CChunkScan(p, nLen).Scan(nCarry, validator, bChecking);
        nCarry = nLen < kTagLen - 1 ? nLen : kTagLen - 1;
        std::memmove(buffer.data(), buffer.data() + nLen - nCarry, nCarry);
    }
    ::close(nFd);
    scan.m_bUtf8 = scan.m_bByteOrderMark || (validator.Finish() && validator.HasMultiByte());
    return scan;
}

int64_t CountRecordEnds(const std::string& u8Path) {
    return ScanInput(u8Path).m_nRecordEnds;
}

}  // namespace corvane
