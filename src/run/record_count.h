#pragma once

#include <cstdint>
#include <string>

#include "adif/file_encoding.h"

namespace corvane {

// What one pass over the input tells before a run: its records and its encoding.
struct SInputScan {
    int64_t m_nRecordEnds = 0;  // end-of-record tags, "<eor>" in any letter case
    // The input starts with the UTF-8 byte-order mark, or it is well-formed UTF-8 that holds at
    // least one multi-byte character.
    bool m_bUtf8 = false;
    bool m_bByteOrderMark = false;
};

// Reads the file once, counting its end-of-record tags and deciding whether it is UTF-8; all
// zero when the file cannot be read.
SInputScan ScanInput(const std::string& u8Path);

// The encoding a run reads and writes the files in: UTF-8 when chosen, or under auto when the
// scan found the input to be UTF-8; the code page otherwise.
CFileEncoding ChooseFileEncoding(EEncodingChoice eChoice, const CCodePage& codePage,
                                 const SInputScan& scan);

// A quick count of end-of-record tags ("<eor>" in any letter case) in a file, for progress
// totals; 0 when the file cannot be read.
int64_t CountRecordEnds(const std::string& u8Path);

}  // namespace corvane
