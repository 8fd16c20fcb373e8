#pragma once

#include <string_view>
#include <vector>

#include "adif/adif_record.h"

namespace corvane {

// Whether the QSO is confirmed: any of "qsl_rcvd", "lotw_qsl_rcvd", "eqsl_qsl_rcvd" and
// "dcl_qsl_rcvd" holds "Y" or "V" (any letter case, blanks around ignored), or
// "credit_granted" holds more than blanks. Looks at the record's fields only; no copies.
bool IsConfirmedQso(const CADIFRecord& record);
// The names of the fields IsConfirmedQso looks at.
const std::vector<std::u16string_view>& GetConfirmationFields();

}  // namespace corvane
