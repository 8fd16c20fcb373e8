#pragma once

#include <cstdint>
#include <string>

#include "adif/adif_record.h"
#include "fill/field_change.h"

namespace corvane {

// Told of a run's field changes record by record: BeginRecord with the record as read (number
// from 1, counted as the run reads them) before filling, then OnFieldChanged for each change,
// each after SetSource with the site label of the service its value came from.
class IRecordChangeObserver : public IFieldChangeObserver {
public:
    virtual void BeginRecord(int64_t nRecord, const CADIFRecord& record) = 0;
    virtual void SetSource(const std::u16string& strLabel) = 0;
};

}  // namespace corvane
