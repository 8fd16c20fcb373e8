#pragma once

#include <string>
#include <string_view>

#include "adif/adif_record.h"
#include "adif/file_encoding.h"

namespace corvane {

// The text as the output can hold it: each run of characters the encoding cannot hold goes
// through ICU's "Any-Latin; Latin-ASCII" transliteration, characters it holds stay as they
// are, and what is still not held becomes "?" (one per character). Text the encoding holds
// whole comes back unchanged without touching ICU.
std::u16string FitToEncoding(std::u16string_view text, const CFileEncoding& encoding);

// Every value of the lookup data made plain text of one line (ToSiteText, site_text.h) and
// fitted to the encoding, so that what is compared, asked about and written is what the output
// will hold. Every answer passes here before any field is filled from it.
void FitLookupData(CLookupData& lookupData, const CFileEncoding& encoding);

}  // namespace corvane
