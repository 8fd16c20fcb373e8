#pragma once

#include <cstdint>
#include <string>

namespace corvane {

// A quick count of end-of-record tags ("<eor>" in any letter case) in a file, for progress
// totals; 0 when the file cannot be read.
int64_t CountRecordEnds(const std::string& u8Path);

}  // namespace corvane
