// Shows what a run changed: for each record of two ADIF files, the fields that were added or
// whose value differs, as "+ name: value" and "~ name: old -> new".
#include <iostream>
#include <map>
#include <string>

#include "adif/adif_file.h"
#include "adif/adif_record.h"
#include "adif/text.h"

namespace {

// The next record of the file; false when the file holds no further field.
bool ReadRecord(corvane::CADIFile& file, corvane::CADIFRecord& record) {
    std::u16string strName, strType, strValue;
    while (strName != u"eor") {
        if (file.ReadField(strName, strType, strValue) != 0)
            return record.GetCount() > 0;
        record.SetField(strName, strType, strValue);
    }
    return true;
}

std::string Show(const std::u16string& strValue) {
    std::string u8Out;
    for (char ch : corvane::ToUtf8(strValue)) {
        if (ch == '\r')
            continue;
        u8Out += ch == '\n' ? std::string(" / ") : std::string(1, ch);
    }
    return u8Out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: corvane-adif-diff BEFORE AFTER\n";
        return 2;
    }
    corvane::CADIFile before, after;
    if (!before.Open(argv[1], corvane::CADIFile::EMode::kRead) ||
        !after.Open(argv[2], corvane::CADIFile::EMode::kRead)) {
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
            std::cout << (pCall == nullptr || pCall->m_strValue.empty()
                              ? "  (unchanged: no call sign to look up)\n"
                              : "  (unchanged: nothing to fill from the callbook)\n");
        }
    }
    return 0;
}
