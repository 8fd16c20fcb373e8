#include "adif/adif_record.h"

#include "adif/adif_file.h"

namespace corvane {

uint32_t FieldHash(std::u16string_view name) {
    uint32_t h = 2166136261u;
    const size_t n = name.size();
    const size_t nStride = n / 10 + 1;
    for (size_t i = 0; i < n; i += nStride)
        h = (h * 16777619u) ^ name[i];
    return h;
}

int CADIFRecord::SetField(std::u16string name, std::u16string type, std::u16string value) {
    if (name == u"eor")
        return 0;
    const uint32_t nHash = FieldHash(name);
    auto& bucket = m_aBuckets[nHash % kBucketCount];
    for (SEntry& entry : bucket) {
        if (entry.m_nHash == nHash && entry.m_field.m_strName == name) {
            entry.m_field.m_strType = std::move(type);
            entry.m_field.m_strValue = std::move(value);
            return 0;
        }
    }
    bucket.push_back(SEntry{nHash, CADIFField{std::move(name), std::move(type), std::move(value)}});
    ++m_nCount;
    return 0;
}

const CADIFField* CADIFRecord::FindField(std::u16string_view name) const {
    const uint32_t nHash = FieldHash(name);
    for (const SEntry& entry : m_aBuckets[nHash % kBucketCount]) {
        if (entry.m_nHash == nHash && entry.m_field.m_strName == name)
            return &entry.m_field;
    }
    return nullptr;
}

int CADIFRecord::GetField(std::u16string_view name, std::u16string& type,
                          std::u16string& value) const {
    const CADIFField* pField = FindField(name);
    if (pField == nullptr) {
        type.clear();
        value.clear();
        return -1;
    }
    type = pField->m_strType;
    value = pField->m_strValue;
    return 0;
}

std::u16string CADIFRecord::GetSummary() const {
    auto valueOf = [this](std::u16string_view name) {
        const CADIFField* pField = FindField(name);
        return pField ? pField->m_strValue : std::u16string();
    };
    const std::u16string d = valueOf(u"qso_date");
    const std::u16string t = valueOf(u"time_on");
    const std::u16string c = valueOf(u"call");
    std::u16string strSummary = d.substr(0, 4);
    strSummary += u'/';
    if (d.size() > 4)
        strSummary += d.substr(4, 2);
    strSummary += u'/';
    strSummary += d.size() <= 2 ? d : d.substr(d.size() - 2);
    strSummary += u" @";
    strSummary += t.substr(0, 4);
    strSummary += u": ";
    strSummary += c;
    return strSummary;
}

int CADIFRecord::WriteTo(CADIFile& file) const {
    Walk([&file](const CADIFField& field) {
        file.WriteField(field.m_strName, field.m_strType, field.m_strValue);
    });
    file.WriteField(u"eor", u"", u"");
    return 0;
}

}  // namespace corvane
