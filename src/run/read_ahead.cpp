/*
 * Reads records into a ring of reused slots ahead of the one being processed. Each call of Next
 * gives back the slot handed out before, fills the free slots and returns the front one. An
 * exception waits in its slot until that record's turn, and reading stops after it or at the end
 * of the input.
 */
#include "run/read_ahead.h"

#include "run/run_files.h"

namespace corvane {

// The slot beyond nAhead is for the record handed out.
CReadAhead::CReadAhead(CADIFile& input, size_t nAhead,
                       std::function<bool(const CADIFRecord&)> fnOnRead)
    : m_input(input), m_fnOnRead(std::move(fnOnRead)), m_vecRing(nAhead + 1) {}

void CReadAhead::ReadInto(SSlot& slot) {
    slot.m_record.Clear();
    slot.m_pError = nullptr;
    try {
        slot.m_bEndOfInput = ReadRecord(m_input, slot.m_record) != 0;
        m_input.TakeNotices(slot.m_notices);
    } catch (...) {
        slot.m_pError = std::current_exception();
    }
    m_bInputEnded = slot.m_bEndOfInput || slot.m_pError;
    slot.m_bSelected = !slot.m_pError && m_fnOnRead && m_fnOnRead(slot.m_record);
}

CADIFRecord& CReadAhead::Next(bool& bEndOfInput, bool& bSelected) {
    if (m_bHandedOut) {
        m_nFront = (m_nFront + 1) % m_vecRing.size();
        --m_nCount;
    }
    while (!m_bInputEnded && m_nCount < m_vecRing.size()) {
        ReadInto(m_vecRing[(m_nFront + m_nCount) % m_vecRing.size()]);
        ++m_nCount;
    }
    m_bHandedOut = true;
    SSlot& slot = m_vecRing[m_nFront];
    if (slot.m_pError)
        std::rethrow_exception(slot.m_pError);
    bEndOfInput = slot.m_bEndOfInput;
    bSelected = slot.m_bSelected;
    return slot.m_record;
}

}  // namespace corvane
