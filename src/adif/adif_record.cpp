/*
 * Keeps a record's fields findable by name. The fields sit in one vector; SetField and the
 * FindOrAdd methods look a name up first and call AddEntry only when it is absent, so a name is
 * held once. Lookups follow the bucket chains while m_vecIndex is empty and probe that table
 * afterwards; both routes give a position in the same vector. Growing the vector moves the fields,
 * so a reference or pointer handed out earlier may end with the next added field.
 */
#include "adif/adif_record.h"

#include <cstring>
#include <functional>

#include "adif/adif_file.h"
#include "adif/byte_scan.h"

namespace corvane {

uint32_t FieldHash(std::u16string_view name) {
    uint32_t h = 2166136261u;
    const size_t n = name.size();
    // Names of up to 9 units are hashed whole; longer ones are sampled, so 25 units give a step of
    // 3 and use units 0, 3, ... 24. Names that differ only in skipped units share a hash, which is
    // why equal hashes still need a text comparison.
    const size_t nStride = n / 10 + 1;
    for (size_t i = 0; i < n; i += nStride)
        h = (h * 16777619u) ^ name[i];
    return h;
}

namespace {

// Equality of two texts.
bool SameText(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && bytescan::SameBytes(reinterpret_cast<const char*>(a.data()),
                                                       reinterpret_cast<const char*>(b.data()),
                                                       a.size() * sizeof(char16_t));
}

// Copies the text into the string, reusing its storage (plain assign takes a slower path).
void AssignText(std::u16string& strTo, std::u16string_view text) {
    // The quick path needs enough capacity and a source wholly outside the target's buffer, since
    // resize may overwrite the very units to be copied. Otherwise assign copes with overlap and
    // growth.
    if (text.size() <= strTo.capacity() && (text.data() >= strTo.data() + strTo.capacity() ||
                                            text.data() + text.size() <= strTo.data())) {
        strTo.resize(text.size());
        std::char_traits<char16_t>::copy(strTo.data(), text.data(), text.size());
    } else {
        strTo.assign(text);
    }
}

// The hash that places a name in the index: every unit counts.
size_t IndexHash(std::u16string_view name) {
    return std::hash<std::u16string_view>{}(name);
}

}  // namespace

int32_t CADIFRecord::FindInChain(std::u16string_view name, uint32_t nHash) const {
    for (int32_t i = m_anHead[nHash % kBucketCount]; i >= 0;
         i = m_vecLinks[static_cast<size_t>(i)].m_nNext) {
        // Comparing the stored hashes first rejects other names of the bucket without touching
        // their strings.
        if (m_vecLinks[static_cast<size_t>(i)].m_nHash == nHash &&
            SameText(m_vecFields[static_cast<size_t>(i)].m_strName, name))
            return i;
    }
    return -1;
}

// Needs a non-empty table, which FindEntry checks. Its size is a power of two, so the mask wraps
// the probe around, and the loop ends because at least half of the slots are free.
int32_t CADIFRecord::FindInIndex(std::u16string_view name) const {
    const size_t nMask = m_vecIndex.size() - 1;
    for (size_t nSlot = IndexHash(name) & nMask;; nSlot = (nSlot + 1) & nMask) {
        const int32_t i = m_vecIndex[nSlot];
        if (i < 0 || SameText(m_vecFields[static_cast<size_t>(i)].m_strName, name))
            return i;
    }
}

// Runs after AddEntry has set the name and raised m_nCount, as it hashes the stored name of entry
// m_nCount - 1.
void CADIFRecord::IndexNewest() {
    if (m_nCount < kIndexFrom)
        return;
    const size_t nCount = static_cast<size_t>(m_nCount);
    auto insert = [this](int32_t i) {
        const size_t nMask = m_vecIndex.size() - 1;
        size_t nSlot = IndexHash(m_vecFields[static_cast<size_t>(i)].m_strName) & nMask;
        // Names are not compared here: callers add absent names only, so the first free slot will
        // do.
        while (m_vecIndex[nSlot] >= 0)
            nSlot = (nSlot + 1) & nMask;
        m_vecIndex[nSlot] = i;
    };
    // At most half full: a doubling rebuild keeps the cost per field constant.
    if (nCount * 2 > m_vecIndex.size()) {
        // The empty table makes the 24th field build one of 128 slots (the first doubling of 64 to
        // reach 96); the 65th field then widens it to 512. The rebuild already inserts the newest
        // field, hence the return.
        size_t nSize = 64;
        while (nSize < nCount * 4)
            nSize *= 2;
        m_vecIndex.assign(nSize, -1);
        for (int32_t i = 0; i < m_nCount; ++i)
            insert(i);
        return;
    }
    insert(m_nCount - 1);
}

CADIFField& CADIFRecord::AddEntry(std::u16string_view name, uint32_t nHash) {
    const size_t nIndex = static_cast<size_t>(m_nCount);
    // After Clear, entries below the vector's size are reused; the vectors grow only when none is
    // left.
    if (nIndex == m_vecFields.size())
        AppendEntry();
    int32_t& nHead = m_anHead[nHash % kBucketCount];
    // The new entry links to the bucket's old head before becoming the head itself; the other
    // order would link it to itself.
    m_vecLinks[nIndex] = SLink{nHash, nHead};
    nHead = m_nCount++;
    CADIFField& field = m_vecFields[nIndex];
    if (!SameText(field.m_strName, name))  // a reused entry often held this name before
        AssignText(field.m_strName, name);
    IndexNewest();
    return field;
}

// Both vectors grow together, because one index addresses a field and its link.
void CADIFRecord::AppendEntry() {
    m_vecFields.emplace_back();
    m_vecLinks.emplace_back();
}

int CADIFRecord::SetField(std::u16string_view name, std::u16string_view type,
                          std::u16string_view value) {
    if (name == u"eor")
        return 0;
    const uint32_t nHash = FieldHash(name);
    const int32_t nIndex = FindEntry(name, nHash);
    if (nIndex < 0 && WillGrow()) {
        // The texts may lie in this record's own fields, which growing moves: copy them first.
        const std::u16string strName(name), strType(type), strValue(value);
        CADIFField& field = AddEntry(strName, nHash);
        AssignText(field.m_strType, strType);
        AssignText(field.m_strValue, strValue);
        return 0;
    }
    CADIFField* pField =
        nIndex < 0 ? &AddEntry(name, nHash) : &m_vecFields[static_cast<size_t>(nIndex)];
    AssignText(pField->m_strType, type);
    AssignText(pField->m_strValue, value);
    return 0;
}

CADIFField& CADIFRecord::FindOrAddField(std::u16string_view name) {
    return FindOrAddField(name, FieldHash(name));
}

CADIFField& CADIFRecord::FindOrAddField(std::u16string_view name, uint32_t nHash) {
    const int nCountBefore = m_nCount;
    CADIFField& field = FindOrAddFieldToSet(name, nHash);
    // A raised count is the only sign that the field is new; its reused strings may still hold an
    // earlier record's texts. An existing field keeps its content.
    if (m_nCount != nCountBefore) {
        field.m_strType.clear();
        field.m_strValue.clear();
    }
    return field;
}

// nHash must be FieldHash(name): it picks the chain, and a different value would miss an existing
// field and add the name twice.
CADIFField& CADIFRecord::FindOrAddFieldToSet(std::u16string_view name, uint32_t nHash) {
    const int32_t nIndex = FindEntry(name, nHash);
    if (nIndex >= 0)
        return m_vecFields[static_cast<size_t>(nIndex)];
    if (WillGrow()) {
        const std::u16string strName(name);  // the name may lie in a field that growing moves
        return AddEntry(strName, nHash);
    }
    return AddEntry(name, nHash);
}

const CADIFField* CADIFRecord::FindField(std::u16string_view name) const {
    const int32_t nIndex = FindEntry(name, FieldHash(name));
    return nIndex < 0 ? nullptr : &m_vecFields[static_cast<size_t>(nIndex)];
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
    // Made for every record a run does: built from views of the values, without copies.
    auto valueOf = [this](std::u16string_view name) {
        const CADIFField* pField = FindField(name);
        return pField ? std::u16string_view(pField->m_strValue) : std::u16string_view();
    };
    // With qso_date 20240131, time_on 134500 and call X1ABC the result is "2024/01/31 @1345:
    // X1ABC". Absent fields give empty views, so the separators remain.
    const std::u16string_view d = valueOf(u"qso_date");
    const std::u16string_view t = valueOf(u"time_on");
    const std::u16string_view c = valueOf(u"call");
    std::u16string strSummary;
    strSummary.reserve(16 + c.size());
    strSummary += d.substr(0, 4);
    strSummary += u'/';
    // substr throws when its start lies past the end, so a date shorter than 4 units must not get
    // here.
    if (d.size() > 4)
        strSummary += d.substr(4, 2);
    strSummary += u'/';
    // The day is the last two units; the size test keeps size() - 2 from wrapping below zero.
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
    // SetField drops the name "eor", so the end tag comes from here, after the fields.
    file.WriteField(u"eor", u"", u"");
    return 0;
}

}  // namespace corvane
