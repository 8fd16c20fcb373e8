#pragma once

#include <array>
#include <string>

#include "fill/field_change.h"
#include "fill/fill_options.h"

// The plan CSV's columns, run facts and cell words, shared by its writer and its reader.
namespace corvane::plan_csv {

inline constexpr char kFormatKey[] = "format";
// A plan of a run that checked the callbook values has a reason column; one without keeps the
// earlier format, so plans written before reasons existed still read.
inline constexpr char kFormatValue[] = "corvane change plan 2";
inline constexpr char kFormatWithReasons[] = "corvane change plan 3";
inline constexpr char kShaKey[] = "input_sha256";
inline constexpr char kShaPrefix[] = "sha256:";
inline constexpr char kCodePageKey[] = "codepage";
inline constexpr char kMultilineKey[] = "multiline";
inline constexpr char kChangesKey[] = "changes";
// The change column of a run fact's row.
inline constexpr char kRunWord[] = "run";

// The columns in the order they are written; a reader finds them by name, in any order.
enum EColumn {
    kChange,
    kRecord,
    kCall,
    kDate,
    kTime,
    kField,
    kBefore,
    kAbsent,
    kAfter,
    kKind,
    kDecision,
    kSource,
    // The after value's ADIF data type indicator, when filling gives one ("M" for the address).
    kType,
    // Why a value was kept out, in words (plans with reasons only).
    kReason,
    // The row's check value (CPlanCheck) over every other cell but the decision.
    kCheck,
    kColumnCount
};
inline constexpr std::array<const char*, kColumnCount> kColumns = {
    "change", "record", "call",     "qso_date", "time_on", "field",  "before", "absent",
    "after",  "kind",   "decision", "source",   "type",    "reason", "check"};
// The cells a row's check value covers, in this order: every cell but the decision, the one a
// user may edit.
inline constexpr std::array<EColumn, 12> kCheckedColumns = {
    kChange, kRecord, kCall, kDate, kTime, kField, kBefore, kAbsent, kAfter, kKind, kSource, kType};
inline constexpr std::array<EColumn, 13> kCheckedColumnsWithReasons = {
    kChange, kRecord, kCall, kDate,   kTime, kField, kBefore,
    kAbsent, kAfter,  kKind, kSource, kType, kReason};

struct SPolicyKey {
    const char* m_pszKey;
    EPolicy CFillOptions::*m_pMember;
};
inline constexpr std::array<SPolicyKey, 8> kPolicyKeys = {{
    {"grid", &CFillOptions::m_eGrid},
    {"state", &CFillOptions::m_eState},
    {"county", &CFillOptions::m_eCounty},
    {"dxcc", &CFillOptions::m_eDXCC},
    {"cq", &CFillOptions::m_eCQ},
    {"qth", &CFillOptions::m_eQTH},
    {"name", &CFillOptions::m_eName},
    {"latlong", &CFillOptions::m_eLatLong},
}};

// "Yes", "Ask" or "No".
const char* GetPolicyName(EPolicy ePolicy);
// "CR", "LF" or "CRLF".
const char* GetSeparatorName(const std::u16string& strSeparator);
// The absent column's word for a field the record did not have.
inline constexpr char kAbsentWord[] = "absent";
// The kind column's word: "filled", "refined", "yes", "ask", "marked" or a kept value's kind.
const char* GetKindName(EChangeKind eKind);

}  // namespace corvane::plan_csv
