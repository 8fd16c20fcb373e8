// Shows what a run changed: for each record of two ADIF files, the fields that were added or
// whose value differs, as "+ name: value" and "~ name: old -> new". With --stations FILE (the
// demo callbook's stations, "call=..." lines), an unchanged record whose call the callbook does
// not know says "not found".
#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "adif/adif_file.h"
#include "adif/adif_record.h"
#include "adif/text.h"
#include "platform/terminal.h"

namespace {

// The next record of the file; false when the file holds no further field.
bool ReadRecord(corvane::CADIFile& file, corvane::CADIFRecord& record) {
    // strName starts empty, so at least one read is tried. A read that fails after some fields
    // still yields a record, which covers a last record without "eor"; the next call then returns
    // false.
    std::u16string strName, strType, strValue;
    while (strName != u"eor") {
        if (file.ReadField(strName, strType, strValue) != 0)
            return record.GetCount() > 0;
        record.SetField(strName, strType, strValue);
    }
    return true;
}

// Keeps a value on one output line: "A\r\nB" becomes "A / B". Going byte by byte is fine, as UTF-8
// never uses these two codes inside a longer character.
std::string Show(const std::u16string& strValue) {
    std::string u8Out;
    for (char ch : corvane::ToUtf8(strValue)) {
        if (ch == '\r')
            continue;
        u8Out += ch == '\n' ? std::string(" / ") : std::string(1, ch);
    }
    return u8Out;
}

std::string ToUpper(std::string u8Text) {
    std::transform(u8Text.begin(), u8Text.end(), u8Text.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    return u8Text;
}

// The calls of a stations file, upper case; false when it cannot be read.
bool ReadStationCalls(const char* pszPath, std::set<std::string>& setCalls) {
    std::ifstream file(pszPath);
    if (!file)
        return false;
    constexpr std::string_view kCallKey = "call=";
    std::string u8Line;
    while (std::getline(file, u8Line)) {
        if (!u8Line.empty() && u8Line.back() == '\r')
            u8Line.pop_back();
        if (u8Line.compare(0, kCallKey.size(), kCallKey) == 0)
            setCalls.insert(ToUpper(u8Line.substr(kCallKey.size())));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    corvane::platform::PrepareTerminalOutput();  // the same bytes on Windows
    std::set<std::string> setStationCalls;
    bool bStations = false;
    int nArg = 1;
    if (argc == 5 && std::string_view(argv[1]) == "--stations") {
        if (!ReadStationCalls(argv[2], setStationCalls)) {
            std::cerr << "corvane-adif-diff: cannot read the stations file " << argv[2] << "\n";
            return 1;
        }
        bStations = true;
        nArg = 3;
    } else if (argc != 3) {
        std::cerr << "usage: corvane-adif-diff [--stations FILE] BEFORE AFTER\n";
        return 2;
    }
    corvane::CADIFile before, after;
    if (!before.Open(argv[nArg], corvane::CADIFile::EMode::kRead) ||
        !after.Open(argv[nArg + 1], corvane::CADIFile::EMode::kRead)) {
        std::cerr << "corvane-adif-diff: cannot open the files\n";
        return 1;
    }
    std::u16string strHeader;
    before.ReadHeader(strHeader);
    after.ReadHeader(strHeader);
    for (;;) {
        corvane::CADIFRecord old, now;
        const bool bOld = ReadRecord(before, old);
        const bool bNow = ReadRecord(after, now);
        if (!bOld && !bNow)
            break;
        std::cout << corvane::ToUtf8(now.GetSummary()) << "\n";
        // By field name: the same listing for the same change, whatever the record's layout.
        std::map<std::u16string, const corvane::CADIFField*> mapFields;
        now.Walk([&](const corvane::CADIFField& field) { mapFields[field.m_strName] = &field; });
        int nChanges = 0;
        for (const auto& [strName, pField] : mapFields) {
            const corvane::CADIFField& field = *pField;
            const corvane::CADIFField* pOld = old.FindField(field.m_strName);
            if (pOld == nullptr) {
                std::cout << "  + " << corvane::ToUtf8(field.m_strName) << ": "
                          << Show(field.m_strValue) << "\n";
                ++nChanges;
            } else if (pOld->m_strValue != field.m_strValue) {
                std::cout << "  ~ " << corvane::ToUtf8(field.m_strName) << ": "
                          << Show(pOld->m_strValue) << " -> " << Show(field.m_strValue) << "\n";
                ++nChanges;
            }
        }
        if (nChanges == 0) {
            const corvane::CADIFField* pCall = now.FindField(u"call");
            if (pCall == nullptr || pCall->m_strValue.empty())
                std::cout << "  (unchanged: no call sign to look up)\n";
            else if (bStations &&
                     setStationCalls.count(ToUpper(corvane::ToUtf8(pCall->m_strValue))) == 0)
                std::cout << "  (unchanged: not found in the callbook)\n";
            else
                std::cout << "  (unchanged: nothing to fill from the callbook)\n";
        }
    }
    return 0;
}
