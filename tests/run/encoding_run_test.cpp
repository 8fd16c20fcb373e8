// Whole runs over logs in windows-1252, ASCII and UTF-8 under the auto encoding.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "adif/adif_file.h"
#include "adif/adif_record.h"
#include "adif/text.h"
#include "adif/utf8_codec.h"
#include "corvane_version.h"
#include "run/logged_in_run.h"
#include "run/record_count.h"
#include "support/fixture_corpus.h"

namespace corvane {
namespace {

const std::string kMark = utf8::kByteOrderMark;

std::string DataLog(const char* pszName) {
    return (std::filesystem::path(CORVANE_TEST_DATA_DIR) / "adif" / pszName).string();
}

class EncodingRunTest : public TLoggedInRun<> {
protected:
    ERunOutcome Run(const std::string& u8Input, const std::string& u8Output, EPolicy ePolicy,
                    EEncodingChoice eEncoding = EEncodingChoice::kAuto) {
        CRunOptions options;
        options.m_fill.SetEveryPolicy(ePolicy);
        options.m_eEncoding = eEncoding;
        m_ui.m_vecMessages.clear();
        std::filesystem::remove(u8Output);
        return RunAutofill(options, u8Input, u8Output, m_ui, m_profile);
    }

    // The value of a field of the record with the call, read as the auto encoding reads the
    // file; "absent" when there is none.
    static std::u16string ReadBack(const std::string& u8Path, const std::u16string& strCall,
                                   const std::u16string& strField) {
        const CFileEncoding encoding = ScanInput(u8Path).m_bUtf8
                                           ? CFileEncoding::Utf8()
                                           : CFileEncoding::SingleByte(CCodePage::GetDefault());
        CADIFile file(encoding);
        EXPECT_TRUE(file.Open(u8Path, CADIFile::EMode::kRead));
        std::u16string strHeader;
        file.ReadHeader(strHeader);
        for (;;) {
            CADIFRecord record;
            bool bEnd = false;
            while (!bEnd && file.ReadFieldInto(record, bEnd) == 0) {
            }
            const CADIFField* pCall = record.FindField(u"call");
            if (pCall && pCall->m_strValue == strCall) {
                const CADIFField* pField = record.FindField(strField);
                return pField ? pField->m_strValue : u"absent";
            }
            if (!bEnd)
                return u"absent";
        }
    }
};

// The input's values come out byte for byte, and a name replaced under Yes reads back exactly.
TEST_F(EncodingRunTest, LogsOfEachEncoding) {
    struct SRow {
        const char* m_pszFile;
        bool m_bUtf8;
        bool m_bMark;
        // Record bytes the UTF-8 output holds that a windows-1252 run would write otherwise
        // (lengths that counted characters); empty: both runs write the same values.
        std::vector<std::string> m_vecUtf8Fields;
        std::u16string m_strCall;
        std::u16string m_strName;  // the station's name, as the output holds it
    };
    const std::u16string strSiteName = FromUtf8("Jürgen Łukasz Иванов");
    const std::u16string strLatinName = FromUtf8("Jürgen Lukasz Ivanov");
    const SRow rows[] = {
        {"no_header.adi", false, false, {}, u"G3XMPL", strLatinName},
        {"latin1_crlf.adi", false, false, {}, u"DL9XMPL", strLatinName},
        {"utf8_plain.adi", true, false, {}, u"UA3XMPL", strSiteName},
        {"utf8_bom.adi", true, true, {}, u"OH2XMPL", strSiteName},
        {"utf8_char_counts.adi",
         true,
         false,
         {"<name:14>Ren\xC3\xA9"
          "e M\xC3\xBCller",
          "<qth:4>Zo\xC3\xAB"},
         u"EA4XMPL",
         strSiteName},
        {"utf8_bom_stray_bytes.adi", true, true, {}, u"HA5XMPL", strSiteName},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.m_pszFile);
        const std::string u8Input = DataLog(row.m_pszFile);
        EXPECT_EQ(ScanInput(u8Input).m_bUtf8, row.m_bUtf8);

        // Pass-through: the same bytes as the windows-1252 run, the mark moved to the start.
        ASSERT_EQ(Run(u8Input, m_dir.Path("auto.adi"), EPolicy::kNo), ERunOutcome::kCompleted);
        const std::vector<std::u16string> vecMessages = m_ui.m_vecMessages;
        ASSERT_EQ(Run(u8Input, m_dir.Path("cp.adi"), EPolicy::kNo, EEncodingChoice::kCodePage),
                  ERunOutcome::kCompleted);
        const std::string u8Auto = ReadBytes(m_dir.Path("auto.adi"));
        std::string u8Expected = ReadBytes(m_dir.Path("cp.adi"));
        if (row.m_bMark)
            u8Expected = kMark + u8Expected.erase(u8Expected.find(kMark), kMark.size());
        if (row.m_vecUtf8Fields.empty()) {
            EXPECT_EQ(u8Auto, u8Expected);
        } else {
            EXPECT_NE(u8Auto, u8Expected);
            for (const std::string& u8Field : row.m_vecUtf8Fields)
                EXPECT_NE(u8Auto.find(u8Field), std::string::npos) << u8Field;
        }
        // The final message names UTF-8 before the lookup counts and the service's count; a
        // windows-1252 run says nothing about it.
        const std::u16string strSaid =
            row.m_bMark ? u"Read and written as UTF-8, with the byte-order mark. "
                        : u"Read and written as UTF-8. ";
        ASSERT_EQ(vecMessages.size(), 2u);
        EXPECT_EQ(vecMessages[0], u"");
        const std::u16string strStart = row.m_bUtf8 ? strSaid : u"";
        EXPECT_EQ(vecMessages[1].rfind(strStart, 0), 0u) << ToUtf8(vecMessages[1]);
        EXPECT_TRUE(std::regex_match(
            ToUtf8(vecMessages[1].substr(std::min(strStart.size(), vecMessages[1].size()))),
            std::regex(R"(\d+ looked up, \d+ not found\. QRZ\.com lookups today: \d+)")))
            << ToUtf8(vecMessages[1]);

        // A name replaced under Yes.
        m_fake.AddStation(
            ToUtf8(row.m_strCall),
            {{"call", ToUtf8(row.m_strCall)}, {"fname", "Jürgen Łukasz"}, {"name", "Иванов"}});
        ASSERT_EQ(Run(u8Input, m_dir.Path("yes.adi"), EPolicy::kYes), ERunOutcome::kCompleted);
        const std::string u8Yes = ReadBytes(m_dir.Path("yes.adi"));
        EXPECT_EQ(u8Yes.compare(0, kMark.size(), kMark) == 0, row.m_bMark);
        EXPECT_EQ(ScanInput(m_dir.Path("yes.adi")).m_bUtf8, row.m_bUtf8);
        EXPECT_EQ(ReadBack(m_dir.Path("yes.adi"), row.m_strCall, u"name"), row.m_strName);
    }
}

// Site values in other scripts, written into a windows-1252 and a UTF-8 log: the replacement
// question shows what is written, and a second run over the output finds nothing to change.
TEST_F(EncodingRunTest, SiteValuesInOtherScripts) {
    struct SRow {
        const char* m_pszName;
        const char* m_u8Site;
        const char* m_u8Windows1252;
    };
    const SRow rows[] = {
        {"Polish", "Paweł Żółkiewski", "Pawel Zólkiewski"},
        {"Czech", "Jiří Dvořák", "Jirí Dvorák"},
        {"Cyrillic", "Иван Петров", "Ivan Petrov"},
        {"Greek", "Γιώργος Παπαδόπουλος", "Giorgos Papadopoulos"},
        {"Japanese", "東京都", "dong jing dou"},
        {"emoji", "Tom 📻", "Tom ?"},
    };
    struct SLog {
        const char* m_pszName;
        std::string m_u8Bytes;  // N0CALL logged as "Someone Else"
        bool m_bUtf8;
    };
    const SLog logs[] = {
        {"windows-1252", "Log of Zo\xEB\r\n<eoh>\r\n<call:6>N0CALL<name:12>Someone Else<eor>\r\n",
         false},
        {"UTF-8", "Log of Zo\xC3\xAB\r\n<eoh>\r\n<call:6>N0CALL<name:12>Someone Else<eor>\r\n",
         true},
    };
    for (const SRow& row : rows) {
        m_fake.AddStation("N0CALL", {{"call", "N0CALL"}, {"name", row.m_u8Site}});
        for (const SLog& log : logs) {
            SCOPED_TRACE(std::string(row.m_pszName) + " into " + log.m_pszName);
            const std::u16string strWritten =
                FromUtf8(log.m_bUtf8 ? row.m_u8Site : row.m_u8Windows1252);
            m_ui.m_vecReplacementSiteValues.clear();
            m_ui.m_queReplacement = {IReplacementUi::kReplace};
            const std::string u8Input = m_dir.Write("in.adi", log.m_u8Bytes);
            ASSERT_EQ(Run(u8Input, m_dir.Path("first.adi"), EPolicy::kAsk),
                      ERunOutcome::kCompleted);
            EXPECT_EQ(m_ui.m_vecReplacementSiteValues, std::vector<std::u16string>{strWritten});
            EXPECT_EQ(ReadBack(m_dir.Path("first.adi"), u"N0CALL", u"name"), strWritten);

            // Over its own output: the same value compares equal, so nothing is asked or changed.
            m_ui.m_vecReplacementSiteValues.clear();
            ASSERT_EQ(Run(m_dir.Path("first.adi"), m_dir.Path("second.adi"), EPolicy::kAsk),
                      ERunOutcome::kCompleted);
            EXPECT_TRUE(m_ui.m_vecReplacementSiteValues.empty());
            EXPECT_EQ(ReadBack(m_dir.Path("second.adi"), u"N0CALL", u"name"), strWritten);
            EXPECT_EQ(ScanInput(m_dir.Path("second.adi")).m_bUtf8, log.m_bUtf8);
        }
    }
}

TEST_F(EncodingRunTest, ExplicitUtf8ReadsAnyBytesACodePageStaysSingleByte) {
    // Not UTF-8 as a whole (a windows-1252 byte): auto reads windows-1252, UTF-8 keeps the byte.
    const std::string u8Input =
        m_dir.Write("in.adi", "<call:6>N0CALL<name:12>J\xC3\xB6rg M\xFCller<eor>\r\n");
    EXPECT_FALSE(ScanInput(u8Input).m_bUtf8);
    m_fake.AddStation("N0CALL", {{"call", "N0CALL"}, {"name", "Jörg Müller"}});
    ASSERT_EQ(Run(u8Input, m_dir.Path("utf8.adi"), EPolicy::kYes, EEncodingChoice::kUtf8),
              ERunOutcome::kCompleted);
    EXPECT_NE(ReadBytes(m_dir.Path("utf8.adi")).find("<name:13>J\xC3\xB6rg M\xC3\xBCller"),
              std::string::npos);
    ASSERT_EQ(Run(u8Input, m_dir.Path("utf8-no.adi"), EPolicy::kNo, EEncodingChoice::kUtf8),
              ERunOutcome::kCompleted);
    EXPECT_NE(ReadBytes(m_dir.Path("utf8-no.adi")).find("<name:12>J\xC3\xB6rg M\xFCller"),
              std::string::npos);
}

// Every log of the corpus that auto reads as UTF-8 with byte counts passes through as the
// windows-1252 run passes it; the logs that counted characters get their values whole.
TEST_F(EncodingRunTest, CorpusLogsUnderAuto) {
    const std::filesystem::path dir = GetCorpusDirOrSkip("adif");
    if (dir.empty())
        return;
    m_fake.SetPlainAnswers(true);
    struct SCharCounts {
        const char* m_pszFile;
        const char* m_u8Field;  // what the output holds, with its byte count
    };
    const SCharCounts charCountLogs[] = {
        {"hamrs_pota_KI2D_charcount.adi",
         "<qth:16>T\xC3\xAD"
         "a Juana Zulia"},
        {"transadif_charcount_korean_emoji.adi", nullptr},
        {"transadif_value_contains_tag.adi", "Mu\xC3\xB1oz <call:6>N0CALL end."},
        {"logger32_K0XM_crlf_typed.adi", "T\xEF\xBF\xBDrkiye<"},
    };
    int nFiles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".adi")
            continue;
        ++nFiles;
        const std::string u8Name = entry.path().filename().string();
        SCOPED_TRACE(u8Name);
        const SInputScan scan = ScanInput(entry.path().string());
        const ERunOutcome eAuto = Run(entry.path().string(), m_dir.Path("auto.adi"), EPolicy::kNo);
        const ERunOutcome eCodePage = Run(entry.path().string(), m_dir.Path("cp.adi"), EPolicy::kNo,
                                          EEncodingChoice::kCodePage);
        EXPECT_EQ(eAuto, eCodePage);
        std::string u8Auto = ReadBytes(m_dir.Path("auto.adi"));
        std::string u8Expected = ReadBytes(m_dir.Path("cp.adi"));
        if (scan.m_bByteOrderMark)
            u8Expected = kMark + u8Expected.erase(u8Expected.find(kMark), kMark.size());
        const SCharCounts* pCharCounts = nullptr;
        for (const SCharCounts& log : charCountLogs) {
            if (u8Name == log.m_pszFile)
                pCharCounts = &log;
        }
        if (pCharCounts == nullptr) {
            EXPECT_EQ(u8Auto, u8Expected);
            continue;
        }
        EXPECT_TRUE(scan.m_bUtf8);
        EXPECT_NE(u8Auto, u8Expected);
        if (pCharCounts->m_u8Field != nullptr) {
            EXPECT_NE(u8Auto.find(pCharCounts->m_u8Field), std::string::npos);
        }
    }
    EXPECT_GT(nFiles, 0);
}

}  // namespace
}  // namespace corvane
