#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <vector>

#include "adif/adif_file.h"
#include "adif/adif_record.h"

namespace corvane {

// Reads records ahead of the one being processed, so that their calls can be fetched
// meanwhile. Records come out strictly in input order; a read that fails ahead is raised when
// its record's turn comes. Memory: a fixed ring of records whose storage is reused.
class CReadAhead {
public:
    // Up to nAhead records are read beyond the one handed out. fnOnRead sees each record as it
    // is read (not one whose read failed) and tells whether it is selected.
    CReadAhead(CADIFile& input, size_t nAhead, std::function<bool(const CADIFRecord&)> fnOnRead);

    // The next record, valid until the next call, and what fnOnRead told of it. bEndOfInput:
    // the input ended while this record was read (no end-of-record tag closed it), so nothing
    // follows; do not call again.
    CADIFRecord& Next(bool& bEndOfInput, bool& bSelected);
    // What reading the record handed out last met.
    const SReadNotices& GetNotices() const { return m_vecRing[m_nFront].m_notices; }

private:
    struct SSlot {
        CADIFRecord m_record;
        bool m_bEndOfInput = false;
        bool m_bSelected = false;
        SReadNotices m_notices;
        std::exception_ptr m_pError;
    };
    void ReadInto(SSlot& slot);

    CADIFile& m_input;
    std::function<bool(const CADIFRecord&)> m_fnOnRead;
    std::vector<SSlot> m_vecRing;
    size_t m_nFront = 0;  // the slot handed out last, or to be handed out next
    size_t m_nCount = 0;  // slots holding records, the one handed out included
    bool m_bHandedOut = false;
    bool m_bInputEnded = false;
};

}  // namespace corvane
