// The program's own code pages against the iconv of the glibc they were taken from: for every
// name iconv lists, and variants of it a user may type, the same table or the same refusal.
// It needs the system's iconv, so the build leaves it out on Windows; the data it checks is the
// same there.
#include <gnu/libc-version.h>
#include <iconv.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <set>
#include <string>

#include "adif/code_page.h"

namespace corvane {
namespace {

// The glibc the embedded tables were generated from (see src/adif/data/code_pages.txt).
constexpr const char* kTablesGlibc = "2.36";

struct SResult {
    std::string m_u8Error;                 // empty when the page was built
    std::array<char16_t, 256> m_aUnits{};  // each byte's unit
    std::string m_u8Encoded;               // every unit 0..0xFFFF encoded, when asked for
};

std::u16string EveryUnit() {
    std::u16string strUnits(65536, u'\0');
    for (size_t i = 0; i < strUnits.size(); ++i)
        strUnits[i] = static_cast<char16_t>(i);
    return strUnits;
}

SResult FromPage(const CCodePage* pPage, const std::string& u8Error, bool bEncode) {
    SResult result;
    if (!pPage) {
        result.m_u8Error = u8Error;
        return result;
    }
    for (int b = 0; b < 256; ++b)
        result.m_aUnits[b] = pPage->DecodeByte(static_cast<unsigned char>(b));
    if (bEncode)
        pPage->AppendEncoded(EveryUnit(), result.m_u8Encoded);
    return result;
}

// What the program did with iconv before it had tables of its own: each byte decoded alone
// from a reset state, the first failure deciding the refusal; undefined bytes (and a second
// byte for a unit already taken) get the unit of their own value, or a private one.
SResult FromIconv(const std::string& u8Name, bool bEncode) {
    SResult result;
    iconv_t cd = iconv_open("UTF-32LE", u8Name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        result.m_u8Error = "unknown code page \"" + u8Name + "\"";
        return result;
    }
    std::vector<int> anToByte(65536, -1);
    std::array<bool, 256> abUndefined{};
    for (int b = 0; b < 256 && result.m_u8Error.empty(); ++b) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char in[1] = {static_cast<char>(b)};
        char32_t out[4] = {};
        char* pIn = in;
        size_t nIn = 1;
        char* pOut = reinterpret_cast<char*>(out);
        size_t nOut = sizeof(out);
        const bool bFailed = iconv(cd, &pIn, &nIn, &pOut, &nOut) == static_cast<size_t>(-1);
        const size_t nChars = (sizeof(out) - nOut) / sizeof(char32_t);
        const bool bIncomplete = bFailed ? errno == EINVAL : nChars == 0;
        const bool bOther =
            !bFailed && nChars > 0 &&
            (nChars != 1 || out[0] > 0xFFFF || (out[0] >= 0xD800 && out[0] <= 0xDFFF));
        if (bIncomplete || bOther) {
            result.m_u8Error = "\"" + u8Name + "\" is not a single-byte code page";
        } else if (b < 0x80 && (bFailed || out[0] != static_cast<char32_t>(b))) {
            result.m_u8Error =
                "\"" + u8Name + "\" is not an ASCII-compatible single-byte code page";
        } else if (!bFailed && anToByte[out[0]] < 0) {
            result.m_aUnits[b] = static_cast<char16_t>(out[0]);
            anToByte[out[0]] = b;
        } else {
            abUndefined[b] = true;
        }
    }
    iconv_close(cd);
    if (!result.m_u8Error.empty()) {
        result.m_aUnits = {};
        return result;
    }
    for (int b = 0; b < 256; ++b) {
        if (!abUndefined[b])
            continue;
        const char16_t unit = static_cast<char16_t>(anToByte[b] >= 0 ? 0xF700 + b : b);
        result.m_aUnits[b] = unit;
        anToByte[unit] = b;
    }
    if (bEncode) {
        result.m_u8Encoded.resize(65536);
        for (size_t i = 0; i < anToByte.size(); ++i)
            result.m_u8Encoded[i] = anToByte[i] >= 0 ? static_cast<char>(anToByte[i]) : '?';
    }
    return result;
}

void ExpectSame(const std::string& u8Name, bool bEncode) {
    SCOPED_TRACE("name \"" + u8Name + "\"");
    std::string u8Error;
    const std::unique_ptr<CCodePage> pPage = CCodePage::Create(u8Name, u8Error);
    const SResult ours = FromPage(pPage.get(), u8Error, bEncode);
    const SResult theirs = FromIconv(u8Name, bEncode);
    EXPECT_EQ(ours.m_u8Error, theirs.m_u8Error);
    if (pPage) {
        EXPECT_EQ(pPage->GetName(), u8Name);
    }
    for (int b = 0; b < 256; ++b) {
        if (ours.m_aUnits[b] != theirs.m_aUnits[b]) {
            ADD_FAILURE() << "byte " << b << ": " << int(ours.m_aUnits[b]) << " here, "
                          << int(theirs.m_aUnits[b]) << " from iconv";
            break;
        }
    }
    EXPECT_TRUE(ours.m_u8Encoded == theirs.m_u8Encoded) << "the encoding tables differ";
}

// The names `iconv -l` prints, without their closing slashes.
std::set<std::string> ListedNames() {
    std::set<std::string> setNames;
    FILE* pList = ::popen("iconv -l 2>/dev/null", "r");
    if (!pList)
        return setNames;
    std::string u8Name;
    for (int ch = std::fgetc(pList);; ch = std::fgetc(pList)) {
        if (ch == EOF || ch == ',' || ch == ' ' || ch == '\n') {
            while (!u8Name.empty() && u8Name.back() == '/')
                u8Name.pop_back();
            if (!u8Name.empty())
                setNames.insert(u8Name);
            u8Name.clear();
            if (ch == EOF)
                break;
        } else {
            u8Name += static_cast<char>(ch);
        }
    }
    ::pclose(pList);
    return setNames;
}

TEST(CCodePageAgainstIconv, EveryListedNameAndTheWaysItMayBeWritten) {
    if (std::string(gnu_get_libc_version()) != kTablesGlibc)
        GTEST_SKIP() << "the tables are glibc " << kTablesGlibc << "'s, this is glibc "
                     << gnu_get_libc_version();
    const std::set<std::string> setNames = ListedNames();
    if (setNames.empty())
        GTEST_SKIP() << "no iconv program to list the names";
    ASSERT_GT(setNames.size(), 1000u);
    for (const std::string& u8Name : setNames) {
        ExpectSame(u8Name, true);
        std::string u8Lower = u8Name;
        for (char& ch : u8Lower)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        for (const std::string& u8Variant :
             {u8Lower, u8Name + "//", u8Lower + "//TRANSLIT", " " + u8Name + "/ ",
              u8Name + "//IGNORE,TRANSLIT", u8Name + "/x", u8Name + "?"})
            ExpectSame(u8Variant, false);
    }
}

TEST(CCodePageAgainstIconv, NamesOutsideTheList) {
    if (std::string(gnu_get_libc_version()) != kTablesGlibc)
        GTEST_SKIP() << "the tables are glibc " << kTablesGlibc << "'s";
    for (const char* pszName : {"cp1252",
                                "CP-1252",
                                "windows1252",
                                "windows 1252",
                                "Windows-1252",
                                "latin1",
                                "ISO_8859-1:1987",
                                "IBM850",
                                "850",
                                "CSPC850MULTILINGUAL",
                                "KOI8-R",
                                "MACINTOSH",
                                "cp_1252",
                                "cp.1252",
                                "CP1252:",
                                "cp1252,",
                                "cp1252,x",
                                "cp1252/x/y",
                                "cp1252//x/y",
                                "c\"p1252",
                                "cp1252\xC3\xA9",
                                "iso-10646/ucs4",
                                "ISO-10646/UCS4/x",
                                "no-such-page",
                                "UTF-16",
                                "SHIFT_JIS",
                                "IBM037"})
        ExpectSame(pszName, false);
}

}  // namespace
}  // namespace corvane
