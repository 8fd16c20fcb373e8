/*
 * Reads the records from a position to the end of the input in rounds. Each round guesses up to
 * one start per thread, reads the stretches between the starts at once, then goes through the
 * results in file order and hands on only those that join up exactly. The next round begins at the
 * last end accepted, so a wrong guess costs a second reading but never loses or repeats a record.
 * Threads share no changing data: each fills its own result, which Scan looks at only after the
 * joins.
 */
#include "run/record_scan.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>

#include "adif/adif_reader.h"
#include "platform/cores.h"
#include "platform/file.h"

namespace corvane {

struct CRecordScan::SResult {
    SStretch m_stretch;
    uint64_t m_nEnd = 0;
    bool m_bEnded = false;
    std::exception_ptr m_pError;
};

namespace {

// The position after the first "<eor>" (any letter case) that starts in [nFrom, nTo); false when
// none does or the file cannot be read there. Only a guess of a record's end.
bool FindRecordEndTag(int nFd, uint64_t nFrom, uint64_t nTo, uint64_t& nAfter) {
    constexpr size_t kChunk = 64 * 1024;
    constexpr size_t kTagBytes = 5;
    // The extra bytes let a tag that starts in the last byte of a chunk be seen whole; without the
    // overlap it would be missed.
    char aBuffer[kChunk + kTagBytes];
    for (uint64_t nPos = nFrom; nPos < nTo;) {
        const size_t nOwn = static_cast<size_t>(std::min<uint64_t>(kChunk, nTo - nPos));
        const int64_t n = platform::ReadAt(nFd, aBuffer, nOwn + kTagBytes - 1, nPos);
        if (n <= 0)
            return false;
        const size_t nRead = static_cast<size_t>(n);
        for (size_t i = 0; i < nOwn && i + kTagBytes <= nRead; ++i) {
            // Only '<' within the chunk's own bytes counts; one in the overlap belongs to the next
            // chunk.
            const void* pOpen = std::memchr(aBuffer + i, '<', std::min(nOwn, nRead) - i);
            if (pOpen == nullptr)
                break;
            i = static_cast<size_t>(static_cast<const char*>(pOpen) - aBuffer);
            // Setting bit 0x20 folds 'E' (0x45) onto 'e' (0x65), and no other byte gives 'e'.
            if (i + kTagBytes <= nRead && (aBuffer[i + 1] | 0x20) == 'e' &&
                (aBuffer[i + 2] | 0x20) == 'o' && (aBuffer[i + 3] | 0x20) == 'r' &&
                aBuffer[i + 4] == '>') {
                // A tag at file position 100 gives 105, the first byte after it.
                nAfter = nPos + i + kTagBytes;
                return true;
            }
        }
        if (nRead < nOwn)
            return false;
        nPos += nOwn;
    }
    return false;
}

}  // namespace

CRecordScan::CRecordScan(const CFileEncoding& encoding, std::vector<std::u16string> vecWanted,
                         std::function<bool(const CADIFRecord&)> fnSelect, SOptions options)
    : m_encoding(encoding),
      m_vecWanted(std::move(vecWanted)),
      m_fnSelect(std::move(fnSelect)),
      m_options(options) {}

void CRecordScan::ReadStretch(int nFd, uint64_t nFrom, uint64_t nUntil, SResult& result) const {
    CADIFReader reader(m_encoding.GetCodePage(), m_encoding.IsUtf8());
    try {
        reader.Attach(nFd);
        reader.Seek(nFrom);
        CADIFRecord record;
        for (;;) {
            record.Clear();
            int64_t nFields = 0;  // as the run reads them, kept or not
            bool bEndOfInput = false;
            for (bool bEndOfRecord = false; !bEndOfRecord;) {
                if (reader.ReadFieldInto(record, bEndOfRecord, &m_vecWanted) != 0) {
                    bEndOfInput = true;
                    break;
                }
                // The call that reports the record's end brings no field, so two end tags in a row
                // give a record of no fields, which is not counted.
                nFields += bEndOfRecord ? 0 : 1;
            }
            if (nFields > 0) {
                ++result.m_stretch.m_nRecords;
                if (m_fnSelect(record)) {
                    ++result.m_stretch.m_nSelected;
                    if (const CADIFField* pCall = record.FindField(u"call"))
                        result.m_stretch.m_vecCalls.push_back(pCall->m_strValue);
                }
            }
            if (bEndOfInput) {
                result.m_bEnded = true;
                break;
            }
            // Tested only between records: a record that crosses nUntil is finished here, and at
            // least one is read even when nFrom is already past nUntil.
            if (reader.GetPosition() >= nUntil)
                break;
        }
    } catch (...) {
        // An exception leaving a thread's function would end the process, so it is kept for Scan
        // to throw again on the calling thread.
        result.m_pError = std::current_exception();
    }
    result.m_nEnd = reader.GetPosition();
    reader.Detach();
}

void CRecordScan::Scan(int nFd, uint64_t nStart,
                       const std::function<void(SStretch&)>& fnTake) const {
    unsigned nThreads = m_options.m_nThreads;
    if (nThreads == 0)
        nThreads = std::min(platform::CountUsableCores(), kMaxThreads);
    const uint64_t nStretch = std::max<uint64_t>(m_options.m_nStretchBytes, 1);
    platform::SFileInfo info;
    // With size 0 no start is guessed, and the rounds go on with one stretch each until the reader
    // meets the end.
    const uint64_t nSize = platform::GetFileInfo(nFd, info) == 0 ? info.m_nSize : 0;
    for (uint64_t nPos = nStart;;) {
        // This round's stretches: from nPos, and after a record end tag found near each
        // multiple of the stretch's size.
        std::vector<uint64_t> vecStarts{nPos};
        for (unsigned k = 1; k < nThreads; ++k) {
            // With nPos 0, a stretch of 100 and four threads, the searches begin at 100, 200 and
            // 300 and the round ends at 400. A search that finds nothing leaves its part to the
            // stretch before.
            const uint64_t nNear = nPos + k * nStretch;
            uint64_t nAfter = 0;
            if (nNear >= nSize)
                break;
            if (FindRecordEndTag(nFd, nNear, std::min(nNear + nStretch, nSize), nAfter) &&
                nAfter > vecStarts.back())
                vecStarts.push_back(nAfter);
        }
        const uint64_t nRoundEnd = nPos + nThreads * nStretch;
        // Sized before a thread starts, as the threads hold references to the elements.
        std::vector<SResult> vecResults(vecStarts.size());
        auto read = [&](size_t j) {
            ReadStretch(nFd, vecStarts[j], j + 1 < vecStarts.size() ? vecStarts[j + 1] : nRoundEnd,
                        vecResults[j]);
        };
        std::vector<std::thread> vecThreads;
        std::vector<size_t> vecInline;
        for (size_t j = 1; j < vecStarts.size(); ++j) {
            try {
                vecThreads.emplace_back(read, j);
            } catch (const std::system_error&) {
                vecInline.push_back(j);  // no thread to be had: read here
            }
        }
        // The calling thread takes the first stretch, so four stretches need three more threads.
        read(0);
        for (size_t j : vecInline)
            read(j);
        for (std::thread& thread : vecThreads)
            thread.join();
        // In file order; a stretch whose start was not the record end before it is read again.
        for (size_t j = 0; j < vecResults.size(); ++j) {
            // If stretch 0 ends at 1040 but stretch 1 began at 1025, stretch 1 and those after it
            // are dropped and the next round starts at 1040. Stretch 0 began at nPos itself, so it
            // needs no such test.
            if (j > 0 && vecResults[j - 1].m_nEnd != vecStarts[j])
                break;
            SResult& result = vecResults[j];
            // Thrown only for a stretch that joins up: an error met after a wrong guess is dropped
            // with its stretch.
            if (result.m_pError)
                std::rethrow_exception(result.m_pError);
            fnTake(result.m_stretch);
            if (result.m_bEnded)
                return;
            nPos = result.m_nEnd;
        }
    }
}

}  // namespace corvane
