#include "run/record_count.h"

#include <unistd.h>

#include <cstring>
#include <vector>

#include "adif/adif_file.h"
#include "adif/byte_scan.h"
#include "adif/utf8_codec.h"

namespace corvane {

namespace {

// "<eor>" tags (any case) lying wholly within the n bytes.
int64_t CountRecordEndTags(const char* p, size_t n) {
    auto isEorAt = [p](size_t i) {
        return (p[i + 1] | 0x20) == 'e' && (p[i + 2] | 0x20) == 'o' && (p[i + 3] | 0x20) == 'r' &&
               p[i + 4] == '>';
    };
    int64_t nCount = 0;
    size_t i = 0;
    if constexpr (bytescan::kWordScan) {
        // Only five-byte tags have a "<" with a ">" four bytes on.
        for (; i + 12 <= n; i += 8) {
            uint64_t nMatches = bytescan::MatchBytes(bytescan::LoadWord(p + i), '<') &
                                bytescan::MatchBytes(bytescan::LoadWord(p + i + 4), '>');
            for (; nMatches != 0; nMatches &= nMatches - 1)
                nCount += isEorAt(i + bytescan::FirstMatch(nMatches));
        }
    }
    for (; i + 5 <= n; ++i)
        nCount += p[i] == '<' && isEorAt(i);
    return nCount;
}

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
    bool bValidating = true;  // until the bytes are known not to be UTF-8, or the mark decides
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
            bValidating = !scan.m_bByteOrderMark;
        }
        if (bValidating)
            bValidating = validator.Feed(p + nCarry, static_cast<size_t>(n));
        scan.m_nRecordEnds += CountRecordEndTags(p, nLen);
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
