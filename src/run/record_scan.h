#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "adif/adif_record.h"
#include "adif/file_encoding.h"

namespace corvane {

// The records of an input read as one CADIFReader reading record after record would read them
// (ReadFieldInto with the wanted fields), but stretch by stretch on several threads: a reader
// gives the same fields from a position whatever came before it, so a stretch that starts
// where the one before it ended a record reads as the whole file would there.
//
// A stretch starts after an end-of-record tag found by a byte search and ends at the first
// record end at or after the next stretch's start. When that end is not the next start (the
// tag found lay inside a value), the stretches after it are read again from the true end; so
// the result never depends on the search, only the time does.
class CRecordScan {
public:
    struct SOptions {
        uint64_t m_nStretchBytes = uint64_t{2} << 20;
        unsigned m_nThreads = 0;  // 0: the cores the process may use, at most kMaxThreads
    };
    static constexpr unsigned kMaxThreads = 4;

    // What the records of one stretch told: those read (with at least one field), those
    // fnSelect took, and the calls of the taken ones that hold a call, in file order.
    struct SStretch {
        int64_t m_nRecords = 0;
        int64_t m_nSelected = 0;
        std::vector<std::u16string> m_vecCalls;
    };

    // fnSelect is called on the threads, at once: it must only read the record.
    CRecordScan(const CFileEncoding& encoding, std::vector<std::u16string> vecWanted,
                std::function<bool(const CADIFRecord&)> fnSelect, SOptions options);

    // Reads the descriptor's records from nStart (the position after the header) to the end of
    // the input, handing each stretch to fnTake in file order on the calling thread. A failed
    // read throws CFileException, as the single reader would at that record.
    void Scan(int nFd, uint64_t nStart, const std::function<void(SStretch&)>& fnTake) const;

private:
    // One stretch's reading: its figures, the position after its last record, whether the
    // input ended in it, and a read failure.
    struct SResult;
    void ReadStretch(int nFd, uint64_t nFrom, uint64_t nUntil, SResult& result) const;

    const CFileEncoding m_encoding;
    const std::vector<std::u16string> m_vecWanted;
    const std::function<bool(const CADIFRecord&)> m_fnSelect;
    const SOptions m_options;
};

}  // namespace corvane
