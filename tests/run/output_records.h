#pragma once

#include <map>
#include <string>
#include <vector>

namespace corvane {

// One record of an ADIF file (ASCII values): field name in lower case -> value.
using CFields = std::map<std::string, std::string>;

// The records of an ADIF file in order, after its header (text outside the fields skipped).
inline std::vector<CFields> ReadRecordList(const std::string& u8Text) {
    auto lower = [](std::string u8Name) {
        for (char& ch : u8Name)
            ch = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
        return u8Name;
    };
    std::vector<CFields> vecRecords;
    size_t nHeaderEnd = u8Text.find("<eoh>");
    if (nHeaderEnd == std::string::npos)
        nHeaderEnd = u8Text.find("<EOH>");
    size_t nPos = nHeaderEnd == std::string::npos ? 0 : nHeaderEnd + 5;
    CFields fields;
    while ((nPos = u8Text.find('<', nPos)) != std::string::npos) {
        const size_t nClose = u8Text.find('>', nPos);
        const std::string u8Tag = lower(u8Text.substr(nPos + 1, nClose - nPos - 1));
        nPos = nClose + 1;
        if (u8Tag == "eor") {
            vecRecords.push_back(fields);
            fields.clear();
            continue;
        }
        const size_t nColon = u8Tag.find(':');
        const size_t nLength = std::stoul(u8Tag.substr(nColon + 1));
        fields[u8Tag.substr(0, nColon)] = u8Text.substr(nPos, nLength);
        nPos += nLength;
    }
    return vecRecords;
}

// The records of an ADIF file by their call.
inline std::map<std::string, CFields> ReadRecords(const std::string& u8Text) {
    std::map<std::string, CFields> mapRecords;
    for (CFields& fields : ReadRecordList(u8Text))
        mapRecords[fields["call"]] = fields;
    return mapRecords;
}

}  // namespace corvane
