#pragma once

#include <map>
#include <string>

#include "adif/adif_record.h"

namespace corvane {

// Which service gave each element of lookup data: element name -> that service's site label.
using CElementSources = std::map<std::u16string, std::u16string>;

// Whether an answer leaves work for the fallback service: it is the not-found answer, or it
// holds no grid, latitude or longitude (under either service's name) with a value.
bool NeedsFallback(const CLookupData& data);

// Notes strLabel as the source of every element of data not noted yet.
void NoteSources(const CLookupData& data, const std::u16string& strLabel,
                 CElementSources& mapSources);

// Brings both answers' tag names to the common names, then adds to primary each element of
// fallback that primary lacks, noted under strFallbackLabel in mapSources. The primary wins
// where both have an element, also once FillRecord makes the names common again: a fallback
// element whose copy under a common name would replace one of the primary's is left out.
void MergeLookupData(CLookupData& primary, const CLookupData& fallback,
                     const std::u16string& strFallbackLabel, CElementSources& mapSources);

}  // namespace corvane
