#pragma once

#include "adif/adif_record.h"
#include "run/lotw_report.h"
#include "run/record_lookup.h"

namespace corvane {

// Whether a record that a confirmation matched still needs the callbook: the confirmation
// lacks a part of the QSO's location (the entity, grid, CQ zone or ITU zone), or the record
// lacks a value in a field about the operator that a lookup fills (name, address, QSL route,
// e-mail, web page, QTH).
bool NeedsCallbook(const CADIFRecord& record, const SConfirmation& confirmation);

// Makes the confirmation the record's first source, ahead of the callbook's answer
// (answer.m_pData null: none came, and only the confirmation fills). A callbook answer that
// names another DXCC entity than the confirmation lends only the operator's fields; the values
// that keeps out are told as kept: other entity.
void AddConfirmation(SRecordAnswer& answer, const SConfirmation& confirmation);

}  // namespace corvane
