#include "adif/adif_record.h"

#include <cstring>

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

namespace {

// Equality by memory compare (the character traits compare unit by unit).
bool SameText(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() &&
           std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
}

// Copies the text into the string, reusing its storage (plain assign takes a slower path).
void AssignText(std::u16string& strTo, std::u16string_view text) {
    if (text.size() <= strTo.capacity() && (text.data() >= strTo.data() + strTo.capacity() ||
                                            text.data() + text.size() <= strTo.data())) {
        strTo.resize(text.size());
        std::char_traits<char16_t>::copy(strTo.data(), text.data(), text.size());
    } else {
        strTo.assign(text);
    }
}

}  // namespace

CADIFField* CADIFRecord::FindEntry(std::u16string_view name, uint32_t nHash) {
    for (int32_t i = m_anHead[nHash % kBucketCount]; i >= 0;
         i = m_vecEntries[static_cast<size_t>(i)].m_nNext) {
        SEntry& entry = m_vecEntries[static_cast<size_t>(i)];
        if (entry.m_nHash == nHash && SameText(entry.m_field.m_strName, name))
            return &entry.m_field;
    }
    return nullptr;
}

CADIFField& CADIFRecord::AddEntry(uint32_t nHash) {
    if (static_cast<size_t>(m_nCount) == m_vecEntries.size())
        m_vecEntries.emplace_back();
    SEntry& entry = m_vecEntries[static_cast<size_t>(m_nCount)];
    int32_t& nHead = m_anHead[nHash % kBucketCount];
    entry.m_nHash = nHash;
    entry.m_nNext = nHead;
    nHead = m_nCount++;
    return entry.m_field;
}

int CADIFRecord::SetField(std::u16string_view name, std::u16string_view type,
                          std::u16string_view value) {
    if (name == u"eor")
        return 0;
    const uint32_t nHash = FieldHash(name);
    CADIFField* pField = FindEntry(name, nHash);
    if (pField == nullptr) {
        pField = &AddEntry(nHash);
        AssignText(pField->m_strName, name);
    }
    AssignText(pField->m_strType, type);
    AssignText(pField->m_strValue, value);
    return 0;
}

CADIFField& CADIFRecord::FindOrAddField(std::u16string_view name) {
    return FindOrAddField(name, FieldHash(name));
}

CADIFField& CADIFRecord::FindOrAddField(std::u16string_view name, uint32_t nHash) {
    CADIFField* pField = FindEntry(name, nHash);
    if (pField == nullptr) {
        pField = &AddEntry(nHash);
        if (!SameText(pField->m_strName, name))  // a reused entry often held this name before
            AssignText(pField->m_strName, name);
        pField->m_strType.clear();
        pField->m_strValue.clear();
    }
    return *pField;
}

const CADIFField* CADIFRecord::FindField(std::u16string_view name) const {
    const uint32_t nHash = FieldHash(name);
    for (int32_t i = m_anHead[nHash % kBucketCount]; i >= 0;
         i = m_vecEntries[static_cast<size_t>(i)].m_nNext) {
        const SEntry& entry = m_vecEntries[static_cast<size_t>(i)];
        if (entry.m_nHash == nHash && entry.m_field.m_strName == name)
            return &entry.m_field;
    }
    return nullptr;
}

void CADIFRecord::Clear() {
    m_anHead.fill(-1);
    m_nCount = 0;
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
