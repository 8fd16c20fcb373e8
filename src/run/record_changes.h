#pragma once

#include <cstdint>

#include "adif/adif_record.h"
#include "fill/field_change.h"

namespace corvane {

// Told of a run's field changes record by record: BeginRecord with the record as read (number
// from 1, counted as the run reads them) before filling, then OnFieldChanged for each change.
class IRecordChangeObserver : public IFieldChangeObserver {
public:
    virtual void BeginRecord(int64_t nRecord, const CADIFRecord& record) = 0;
};

}  // namespace corvane
