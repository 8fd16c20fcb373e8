#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// One STATE value (Primary Administrative Subdivision) or enumerated CNTY value of an entity.
struct SSubdivision {
    std::u16string m_strCode;    // as ADIF writes it ("ON", "AK,Anchorage")
    std::u16string m_strName;    // "Ontario", "Québec"
    std::u16string m_strFolded;  // the name with letter case and accents aside (FoldForMatch)
    bool m_bDeleted = false;
    bool m_bImportOnly = false;  // may be read, never written
};

// One DXCC entity of the ADIF list.
struct SEntity {
    int m_nCode = 0;
    std::u16string m_strName;   // the ADIF name, as the list writes it (upper case)
    std::u16string m_strTitle;  // the name for people to read ("United States of America")
    bool m_bDeleted = false;
    std::vector<int> m_vecCQZones;   // empty when the tables give none
    std::vector<int> m_vecITUZones;  // empty when the tables give none
    std::vector<SSubdivision> m_vecStates;
    std::vector<SSubdivision> m_vecCounties;  // enumerated CNTY values (Alaska)
};

// The ADIF enumeration tables the program carries (src/award/data, embedded at build time):
// the DXCC entities, their STATE and enumerated CNTY values and their CQ and ITU zones.
// Built once, at first use; read-only afterwards, so any thread may read it.
class CAdifTables {
public:
    static const CAdifTables& Get();

    // The entity with this code, deleted ones included; nullptr when the list has none.
    const SEntity* FindEntity(int nCode) const;
    // Every entity, in ascending order of code.
    const std::vector<SEntity>& GetEntities() const { return m_vecEntities; }

private:
    CAdifTables();
    SEntity* FindMutable(int nCode);

    std::vector<SEntity> m_vecEntities;
    std::vector<int> m_vecIndex;  // code -> index into m_vecEntities, -1 for none
};

// The text with letter case and accents (combining marks after canonical decomposition) aside,
// for comparing names: "Québec", "QUEBEC" and "quebec" fold alike.
std::u16string FoldForMatch(std::u16string_view text);

}  // namespace corvane
