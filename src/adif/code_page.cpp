/*
 * Builds a two-way table between bytes and UTF-16 units by asking iconv about each of the 256
 * bytes. A first pass records the real mappings and a second gives the leftover bytes substitute
 * units, in that order so that a substitute cannot take a real character's place. The append
 * methods only size the string and leave conversion to Decode and Encode.
 */
#include "adif/code_page.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace corvane {

namespace {

enum class EByteResult { kUnit, kUndefined, kIncomplete, kOther };

// Decodes one byte with iconv into a single BMP unit.
EByteResult DecodeOne(iconv_t cd, unsigned char b, char16_t& unit) {
    // Returns the converter to its initial state, so no byte is influenced by the one before.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in[1] = {static_cast<char>(b)};
    char32_t out[4] = {};
    char* pIn = in;
    size_t nIn = 1;
    char* pOut = reinterpret_cast<char*>(out);
    size_t nOut = sizeof(out);
    size_t r = iconv(cd, &pIn, &nIn, &pOut, &nOut);
    if (r == static_cast<size_t>(-1)) {
        // EINVAL means the byte only begins a longer sequence, the sign of a multi-byte encoding.
        if (errno == EINVAL)
            return EByteResult::kIncomplete;
        return EByteResult::kUndefined;
    }
    const size_t nChars = (sizeof(out) - nOut) / sizeof(char32_t);
    // The byte was consumed without yielding a character, as a shift byte would be.
    if (nChars == 0)
        return EByteResult::kIncomplete;
    if (nChars != 1 || out[0] > 0xFFFF || (out[0] >= 0xD800 && out[0] <= 0xDFFF))
        return EByteResult::kOther;
    unit = static_cast<char16_t>(out[0]);
    return EByteResult::kUnit;
}

}  // namespace

std::unique_ptr<CCodePage> CCodePage::Create(const std::string& u8Name, std::string& u8Error) {
    // Naming the byte order keeps iconv from putting a byte-order mark before the character, which
    // would count as a second one.
    iconv_t cd = iconv_open("UTF-32LE", u8Name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        u8Error = "unknown code page \"" + u8Name + "\"";
        return nullptr;
    }
    std::unique_ptr<CCodePage> pPage(new CCodePage());
    pPage->m_u8Name = u8Name;
    pPage->m_anToByte.assign(65536, -1);
    std::array<bool, 256> abUndefined{};
    for (int b = 0; b < 256; ++b) {
        char16_t unit = 0;
        EByteResult result = DecodeOne(cd, static_cast<unsigned char>(b), unit);
        if (result == EByteResult::kIncomplete || result == EByteResult::kOther) {
            iconv_close(cd);
            u8Error = "\"" + u8Name + "\" is not a single-byte code page";
            return nullptr;
        }
        // Decode and Encode pass ASCII through without the table, so these bytes have to map to
        // themselves.
        if (b < 0x80 && (result != EByteResult::kUnit || unit != b)) {
            iconv_close(cd);
            u8Error = "\"" + u8Name + "\" is not an ASCII-compatible single-byte code page";
            return nullptr;
        }
        // When two bytes share a unit, the lower byte keeps it.
        if (result == EByteResult::kUnit && pPage->m_anToByte[unit] < 0) {
            pPage->m_aToUnit[b] = unit;
            pPage->m_anToByte[unit] = static_cast<int16_t>(b);
        } else {
            abUndefined[b] = true;  // undefined, or a second byte for a unit already taken
        }
    }
    iconv_close(cd);
    for (int b = 0; b < 256; ++b) {
        if (!abUndefined[b])
            continue;
        char16_t unit = static_cast<char16_t>(b);
        // An undefined byte 0x81 becomes U+0081, or U+F781 when another byte already decodes to
        // U+0081.
        if (pPage->m_anToByte[unit] >= 0)
            unit = static_cast<char16_t>(0xF700 + b);
        pPage->m_aToUnit[b] = unit;
        pPage->m_anToByte[unit] = static_cast<int16_t>(b);
    }
    return pPage;
}

const CCodePage& CCodePage::GetDefault() {
    static std::unique_ptr<CCodePage> s_pDefault;
    static std::once_flag s_once;
    // Threads arriving together wait for a single build; ISO-8859-1 steps in when iconv cannot
    // supply the default page.
    std::call_once(s_once, [] {
        std::string u8Error;
        s_pDefault = Create(kDefaultName, u8Error);
        if (!s_pDefault)
            s_pDefault = Create("ISO-8859-1", u8Error);
    });
    return *s_pDefault;
}

void CCodePage::AppendDecoded(const char* pBytes, size_t nBytes, std::u16string& strOut) const {
    const size_t nOld = strOut.size();
    strOut.resize(nOld + nBytes);
    Decode(pBytes, nBytes, strOut.data() + nOld);
}

void CCodePage::AppendEncoded(std::u16string_view text, std::string& u8Out) const {
    const size_t nOld = u8Out.size();
    u8Out.resize(nOld + text.size());
    Encode(text, u8Out.data() + nOld);
}

}  // namespace corvane
