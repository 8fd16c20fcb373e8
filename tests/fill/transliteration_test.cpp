/*
 * Checks how looked-up text is made to fit the encoding of the output file. FitToEncoding is tried
 * on single strings against two code pages and UTF-8, then from several threads at once.
 * FitLookupData is tried on whole answers, first built by hand and then parsed from XML, where it
 * must also turn values into one line of plain text. Expected texts are compared as UTF-8 or
 * UTF-16, so no output file is written.
 */
#include "fill/transliteration.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "adif/text.h"
#include "callbook/answer_parser.h"

namespace corvane {
namespace {

// One site text with its expected form for each of two outputs. The texts are UTF-8 here and go
// through FromUtf8 before fitting.
struct SFitRow {
    const char* m_pszName;
    const char* m_u8Site;
    const char* m_u8Windows1252;  // what a windows-1252 output holds
    const char* m_u8Cp1251;       // what a windows-1251 output holds
};

// Only the characters a code page lacks are transliterated; what ICU cannot make Latin is "?".
const SFitRow kFitRows[] = {
    {"Polish", "Paweł Żółkiewski, Łódź", "Pawel Zólkiewski, Lódz", "Pawel Zolkiewski, Lodz"},
    {"Czech", "Dvořák Jiří, Brno-Líšeň", "Dvorák Jirí, Brno-Líšen", "Dvorak Jiri, Brno-Lisen"},
    {"Cyrillic", "Иван Петров", "Ivan Petrov", "Иван Петров"},
    {"Greek", "Γιώργος Παπαδόπουλος", "Giorgos Papadopoulos", "Giorgos Papadopoulos"},
    {"Japanese", "東京都", "dong jing dou", "dong jing dou"},
    {"emoji", "Tom 📻 73", "Tom ? 73", "Tom ? 73"},
    {"held as it is", "Müller ½ ©", "Müller ½ ©", "Muller  1/2 ©"},
};

TEST(FitToEncoding, TransliteratesOnlyWhatTheOutputCannotHold) {
    std::string u8Error;
    const auto p1251 = CCodePage::Create("windows-1251", u8Error);
    // The pointer is dereferenced below, so a failed Create must end the test here and show its
    // error text.
    ASSERT_NE(p1251, nullptr) << u8Error;
    const CFileEncoding windows1252 = CFileEncoding::SingleByte(CCodePage::GetDefault());
    const CFileEncoding cp1251 = CFileEncoding::SingleByte(*p1251);
    for (const SFitRow& row : kFitRows) {
        SCOPED_TRACE(row.m_pszName);
        const std::u16string strSite = FromUtf8(row.m_u8Site);
        // In "Żółkiewski" windows-1252 has ó but neither Ż nor ł, which gives "Zólkiewski";
        // windows-1251 lacks ó as well and gives "Zolkiewski". A replacement may be longer than
        // its character: ½ becomes " 1/2" with its own leading blank, hence the two blanks in
        // "Muller  1/2 ©".
        EXPECT_EQ(ToUtf8(FitToEncoding(strSite, windows1252)), row.m_u8Windows1252);
        EXPECT_EQ(ToUtf8(FitToEncoding(strSite, cp1251)), row.m_u8Cp1251);
        // UTF-8 holds everything; a fitted text fits unchanged.
        EXPECT_EQ(FitToEncoding(strSite, CFileEncoding::Utf8()), strSite);
        const std::u16string strFitted = FitToEncoding(strSite, windows1252);
        EXPECT_EQ(FitToEncoding(strFitted, windows1252), strFitted);
    }
}

TEST(FitToEncoding, OneTransliteratorServesThreadsAtOnce) {
    const CFileEncoding windows1252 = CFileEncoding::SingleByte(CCodePage::GetDefault());
    // Sized before the threads start, so each thread writes only its own element and the vector
    // never reallocates under them; no lock is needed.
    std::vector<std::u16string> vecResults(4);
    std::vector<std::thread> vecThreads;
    for (size_t i = 0; i < vecResults.size(); ++i) {
        // The index is captured by value because the loop goes on changing it while the threads
        // run.
        vecThreads.emplace_back([&vecResults, &windows1252, i] {
            for (int k = 0; k < 50; ++k)
                vecResults[i] = FitToEncoding(u"Иван Петров, Łódź", windows1252);
        });
    }
    // All threads must be joined before the results are read, and before the vectors and the
    // encoding they refer to go out of scope.
    for (std::thread& thread : vecThreads)
        thread.join();
    for (const std::u16string& strResult : vecResults)
        EXPECT_EQ(strResult, u"Ivan Petrov, L\u00f3dz");
}

// Covers a value that changes, one that is plain ASCII and one with ó, which windows-1252 holds.
// The type X must survive the rewriting of its value, and the count of 3 shows that no field is
// added or lost.
TEST(FitLookupData, FitsEveryValueAndKeepsTheRest) {
    CLookupData data;
    data.SetField(u"fname", u"", FromUtf8("Paweł"));
    data.SetField(u"name", u"", u"Nowak");
    data.SetField(u"addr2", u"X", FromUtf8("Kraków"));
    FitLookupData(data, CFileEncoding::SingleByte(CCodePage::GetDefault()));
    std::u16string strType, strValue;
    ASSERT_EQ(data.GetField(u"fname", strType, strValue), 0);
    EXPECT_EQ(strValue, u"Pawel");
    ASSERT_EQ(data.GetField(u"name", strType, strValue), 0);
    EXPECT_EQ(strValue, u"Nowak");
    ASSERT_EQ(data.GetField(u"addr2", strType, strValue), 0);
    EXPECT_EQ(strValue, FromUtf8("Kraków"));
    EXPECT_EQ(strType, u"X");
    EXPECT_EQ(data.GetCount(), 3);
}

// Control characters reach the values as the parser gives them, raw or as character
// references; the values filling reads are plain text of one line.
TEST(FitLookupData, ValuesLoseTheirControlCharacters) {
    struct SCase {
        const char* pszName;
        std::u16string strSent;  // as the answer's XML holds it
        std::u16string strValue;
    };
    // Tabs and line breaks become a blank, with CR LF giving one blank and not two; the other
    // control and format characters vanish. Some literals are split because a hex escape takes in
    // every hex digit after it: "\x07" directly followed by "Cary" would swallow "Ca". The NUL is
    // appended as a character since a literal converted to a string ends at its first NUL.
    const SCase aCases[] = {
        {"ESC sequence",
         u"\x1b]0;title\x07"
         u"Cary",
         u"]0;titleCary"},
        {"ESC as a character reference", u"&#27;[2JCary&#x7;", u"[2JCary"},
        {"NUL", std::u16string(u"Ca") + u'\0' + u"ry", u"Cary"},
        {"CR", u"Cary\rTown", u"Cary Town"},
        {"LF", u"Line1\nLine2", u"Line1 Line2"},
        {"CR LF as references", u"Line1&#13;&#10;Line2", u"Line1 Line2"},
        {"tab", u"a\tb", u"a b"},
        {"DEL and C1",
         u"a\x7f\x85\x9b"
         u"b",
         u"ab"},
        {"line and paragraph separators", u"Line1\u2028Line2\u2029Line3", u"Line1 Line2 Line3"},
        {"bidirectional controls",
         u"\u202aa\u202bb\u202cc\u202dd\u202ee\u2066f\u2067g\u2068h\u2069", u"abcdefgh"},
        {"bidirectional controls as references", u"&#x202E;yraC&#x2069;", u"yraC"},
        {"zero-width characters", u"\ufeffC\u200ba\u200cr\u200dy", u"Cary"},
        {"neighbours of the format characters kept", u"a\u2010b\u2027c\u206ad\u2070",
         u"a\u2010b\u2027c\u206ad\u2070"},
        {"plain text", u"Cary, NC", u"Cary, NC"},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.pszName);
        // The same text goes into two elements, so the result must not depend on which field
        // carries it.
        const std::u16string strAnswer = u"<QRZDatabase><Callsign><call>W1AW</call><addr2>" +
                                         c.strSent + u"</addr2><fname>" + c.strSent +
                                         u"</fname></Callsign></QRZDatabase>";
        std::unique_ptr<CLookupData> pData = ParseLookupText(strAnswer);
        ASSERT_TRUE(pData);
        // UTF-8 holds every character, so whatever changes here comes from the control character
        // rules and not from transliteration.
        FitLookupData(*pData, CFileEncoding::Utf8());
        std::u16string strType, strValue;
        for (const char16_t* pszTag : {u"addr2", u"fname"}) {
            ASSERT_EQ(pData->GetField(pszTag, strType, strValue), 0);
            EXPECT_EQ(strValue, c.strValue);
        }
    }
}

}  // namespace
}  // namespace corvane
