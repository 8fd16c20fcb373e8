#include "run/record_count.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <system_error>
#include <thread>
#include <vector>

#include "adif/adif_file.h"
#include "adif/byte_scan.h"
#include "adif/utf8_codec.h"
#include "platform/file.h"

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
// and while bChecking feeds the validator those of the bytes [nCheckFrom, nCheckTo) it must see.
// ASCII between characters is well-formed UTF-8, so a block of it is skipped unless a character
// started before it is still open.
class CChunkScan {
public:
    CChunkScan(const char* p, size_t n) : m_p(p), m_n(n) {}

    int64_t Scan(size_t nCheckFrom, size_t nCheckTo, utf8::CValidator& validator, bool& bChecking) {
        m_nChecked = nCheckFrom;
        m_nCheckTo = nCheckTo;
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
    // Feeds the bytes not yet checked up to nEnd (and not beyond the bytes to check).
    bool Check(utf8::CValidator& validator, size_t nEnd) {
        if (nEnd > m_nCheckTo)
            nEnd = m_nCheckTo;
        if (nEnd <= m_nChecked)
            return true;
        const size_t nFrom = m_nChecked;
        m_nChecked = nEnd;
        return validator.Feed(m_p + nFrom, nEnd - nFrom);
    }

    const char* m_p;
    size_t m_n;
    size_t m_nChecked = 0;
    size_t m_nCheckTo = 0;
    int64_t m_nCount = 0;
};

// What one stretch of the file holds: its tags and whether its bytes are well-formed UTF-8.
struct SRangeScan {
    int64_t m_nRecordEnds = 0;
    bool m_bValid = true;
    bool m_bMultiByte = false;
};

// Scans the bytes [nFrom, nTo) of the file: counts the tags that start there (reading up to four
// bytes on, so a tag across nTo counts here and not in the stretch after) and, when bCheck,
// checks them for UTF-8, which needs nFrom and nTo on characters' edges.
SRangeScan ScanRange(int nFd, uint64_t nFrom, uint64_t nTo, bool bCheck) {
    constexpr size_t kChunk = size_t{1} << 20;
    constexpr size_t kTagTail = 4;  // bytes of a tag's five that may lie in the next chunk
    std::vector<char> buffer(kTagTail + kChunk + kTagTail);
    SRangeScan range;
    utf8::CValidator validator;
    bool bChecking = bCheck;
    size_t nCarry = 0;  // the previous chunk's last bytes, so that a tag across chunks counts
    for (uint64_t nPos = nFrom; nPos < nTo;) {
        const size_t nWanted = static_cast<size_t>(std::min<uint64_t>(kChunk, nTo - nPos));
        const size_t nLookAhead = nPos + nWanted == nTo ? kTagTail : 0;
        const int64_t n = platform::ReadAt(nFd, buffer.data() + nCarry, nWanted + nLookAhead, nPos);
        if (n <= 0)
            break;
        const size_t nOwn = std::min(static_cast<size_t>(n), nWanted);  // bytes of this stretch
        const size_t nLen = nCarry + static_cast<size_t>(n);
        range.m_nRecordEnds +=
            CChunkScan(buffer.data(), nLen).Scan(nCarry, nCarry + nOwn, validator, bChecking);
        if (nOwn < nWanted)
            break;  // the file ended early
        nPos += nOwn;
        const size_t nEnd = nCarry + nOwn;
        nCarry = std::min(nEnd, kTagTail);
        std::memmove(buffer.data(), buffer.data() + nEnd - nCarry, nCarry);
    }
    range.m_bValid = bChecking && validator.Finish();
    range.m_bMultiByte = validator.HasMultiByte();
    return range;
}

// Where the second of two stretches starts: at nSplit moved past the continuation bytes there,
// a character's edge when the bytes are well-formed. Four or more of them are not, and leave
// the edge after four, where the first stretch's check sees it.
uint64_t FindCharacterEdge(int nFd, uint64_t nSplit) {
    unsigned char aBytes[4];
    const int64_t n = platform::ReadAt(nFd, aBytes, sizeof aBytes, nSplit);
    int64_t i = 0;
    while (i < n && (aBytes[i] & 0xC0) == 0x80)
        ++i;
    return nSplit + static_cast<uint64_t>(i);
}

}  // namespace

SInputScan ScanInput(const std::string& u8Path) {
    SInputScan scan;
    // Regular files only, as the run reads them.
    const int nFd = CADIFile::OpenRegularFile(u8Path);
    if (nFd < 0)
        return scan;
    platform::SFileInfo info;
    const uint64_t nSize = platform::GetFileInfo(nFd, info) == 0 ? info.m_nSize : 0;
    char aMark[utf8::kByteOrderMarkBytes] = {};
    scan.m_bByteOrderMark =
        platform::ReadAt(nFd, aMark, sizeof aMark, 0) == static_cast<int64_t>(sizeof aMark) &&
        std::memcmp(aMark, utf8::kByteOrderMark, sizeof aMark) == 0;
    const bool bCheck = !scan.m_bByteOrderMark;  // the mark decides by itself
    // A large file is scanned as two stretches at once, one on a thread of its own: the scan
    // reads the whole file before the first record, and a machine has more than one core.
    constexpr uint64_t kSplitFrom = uint64_t{16} << 20;
    SRangeScan first;
    SRangeScan second;
    uint64_t nFirstEnd = std::numeric_limits<uint64_t>::max();
    std::thread thread;
    if (nSize >= kSplitFrom && std::thread::hardware_concurrency() > 1) {
        const uint64_t nSplit = FindCharacterEdge(nFd, nSize / 2);
        try {
            thread = std::thread([&second, nFd, nSplit, nSize, bCheck] {
                second = ScanRange(nFd, nSplit, nSize, bCheck);
            });
            nFirstEnd = nSplit;
        } catch (const std::system_error&) {
            // No thread to be had: one stretch.
        }
    }
    first = ScanRange(nFd, 0, nFirstEnd, bCheck);
    if (thread.joinable())
        thread.join();
    platform::CloseFile(nFd);
    scan.m_nRecordEnds = first.m_nRecordEnds + second.m_nRecordEnds;
    scan.m_bUtf8 = scan.m_bByteOrderMark || (first.m_bValid && second.m_bValid &&
                                             (first.m_bMultiByte || second.m_bMultiByte));
    return scan;
}

int64_t CountRecordEnds(const std::string& u8Path) {
    return ScanInput(u8Path).m_nRecordEnds;
}

CFileEncoding ChooseFileEncoding(EEncodingChoice eChoice, const CCodePage& codePage,
                                 const SInputScan& scan) {
    if (eChoice == EEncodingChoice::kUtf8 || (eChoice == EEncodingChoice::kAuto && scan.m_bUtf8))
        return CFileEncoding::Utf8();
    return CFileEncoding::SingleByte(codePage);
}

}  // namespace corvane
