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
    // A run that did not complete kept its first nRecordsKept records in u8KeptPath (0 and
    // empty: it kept none); the changes of the records after them were never written.
    virtual void OnRunUnfinished(int64_t nRecordsKept, const std::string& u8KeptPath) {
        (void)nRecordsKept;
        (void)u8KeptPath;
    }
};

}  // namespace corvane
