#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "adif/adif_record.h"
#include "callbook/service_address.h"

namespace corvane {

// The tag scanner: the next "<...>" at or after nPos. 0 with the trimmed tag text, the indexes
// of its "<" and ">" and nPos just past the ">"; -1 with an empty tag and nPos at the end.
int NextTag(const std::u16string& strText, int64_t& nPos, std::u16string& strTag, int64_t& nOpen,
            int64_t& nClose);

// Replaces the predefined XML entities (&lt; &gt; &amp; &quot; &apos;) and decimal and
// hexadecimal character references by the characters they stand for; anything else that
// starts with "&" stays as written.
std::u16string DecodeXmlText(std::u16string_view text);

// The leaf elements of a callbook answer: each tag paired with the tag that follows it, the
// text between them decoded and trimmed. The pairing is the system's own scanner, not XML.
std::unique_ptr<CLookupData> ParseLookupText(const std::u16string& strText);

// The text between the first "<name>" and the first "</name>", exactly as it stands; false
// when either is missing or the closing tag comes first. Reads the login answer's key and
// messages.
bool FindElementText(const std::u16string& strText, std::u16string_view name,
                     std::u16string& strValue);

// True when a lookup answer of the site says that the session key is no longer valid: a QRZ
// session element without a key, or the HamQTH error "Session does not exist or expired".
bool IsSessionLapsedAnswer(ECallbookSite eSite, const std::u16string& strAnswer);

// Why an HTTP answer to a lookup is not the service's answer: "HTTP 500" when the status is not
// 2xx, "empty answer", or "not a QRZ.com answer" (an HTML page of a proxy or a portal); empty
// when the body holds the site's own XML (its root or session element), whatever the status,
// as the services send their refusals ("Too many requests") with error statuses too.
std::u16string DescribeNonAnswer(ECallbookSite eSite, long nStatus, const std::u16string& strBody);

// True when parsed lookup data are the services' answer for an unknown call: the QRZ error
// "Not found: CALL" or the HamQTH error "Callsign not found".
bool IsNotFoundAnswer(const CLookupData& data);

// The answer text without the session key it may carry (QRZ's "Key", HamQTH's "session_id"
// elements, start tag to end tag), for keeping an answer where a secret must not be stored.
std::u16string WithoutSessionKey(std::u16string_view text);

}  // namespace corvane
