// Bad input, whole runs: the hand-made files of tests/data/bad and large ones made here (a
// 10 MB value, 100,000 fields in one record). Each has its outcome, and every output re-reads
// to the records the reader gives for the input.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "adif/adif_file.h"
#include "adif/adif_record.h"
#include "adif/text.h"
#include "run/logged_in_run.h"
#include "run/run_files.h"

namespace corvane {
namespace {

using CFields = std::map<std::string, std::string>;  // name -> value, UTF-8

// The records of a file as a run groups them, without empty values.
std::vector<CFields> ReadRecords(const std::string& u8Path) {
    // Goes through the reader alone, without a run, so the Outcome test can hold a run's output
    // against what the reader itself makes of the same input.
    CADIFile file;
    EXPECT_TRUE(file.Open(u8Path, CADIFile::EMode::kRead));
    std::u16string strHeader;
    file.ReadHeader(strHeader);
    std::vector<CFields> records;
    // The flag is looked at only after the record has been used: the call that returns non-zero
    // may still have filled fields, and these are collected before the loop ends.
    for (bool bMore = true; bMore;) {
        CADIFRecord record;
        bMore = ReadRecord(file, record) == 0;
        CFields fields;
        record.Walk([&fields](const CADIFField& field) {
            if (!field.m_strValue.empty())
                fields[ToUtf8(field.m_strName)] = ToUtf8(field.m_strValue);
        });
        if (!fields.empty())
            records.push_back(fields);
    }
    return records;
}

// The records of an output, read strictly: after "<eoh>" CR LF, "<" name ":" length [":" type]
// ">" and exactly length bytes of value, records ended by "<eor>" CR LF; empty records left out.
std::vector<CFields> ParseOutput(const std::string& u8Out) {
    // Works by byte position and never looks for the end of a value, so a wrong length in the
    // output puts the next step off a tag and fails the test.
    std::vector<CFields> records;
    size_t nPos = u8Out.find("<eoh>\r\n");
    if (nPos == std::string::npos) {
        ADD_FAILURE() << "no end of header in the output";
        return records;
    }
    // 7 is the size of "<eoh>" with CR LF, and of "<eor>" with CR LF below.
    nPos += 7;
    CFields current;
    while (nPos < u8Out.size()) {
        if (u8Out.compare(nPos, 7, "<eor>\r\n") == 0) {
            if (!current.empty())
                records.push_back(current);
            current.clear();
            nPos += 7;
            continue;
        }
        // For "<call:2>K1" at position 0 the colon is at 5 and the ">" at 7: the name is the 4
        // bytes from 1, the value the 2 bytes from 8, and the next step starts at 10.
        const size_t nColon = u8Out.find(':', nPos);
        const size_t nClose = u8Out.find('>', nPos);
        if (u8Out[nPos] != '<' || nColon == std::string::npos || nClose == std::string::npos ||
            nColon > nClose) {
            ADD_FAILURE() << "no field at output byte " << nPos;
            return records;
        }
        // std::stoul stops at the first character that is no digit, so in "<f:1:S>" the type after
        // the second colon does not disturb the length.
        const size_t nLength = std::stoul(u8Out.substr(nColon + 1, nClose - nColon - 1));
        // An empty value gets an entry here, while ReadRecords drops it, so a field written with
        // length 0 makes the comparison fail. If the output ends inside a value, substr gives what
        // is left and the loop ends with current still filled.
        current[u8Out.substr(nPos + 1, nColon - nPos - 1)] = u8Out.substr(nClose + 1, nLength);
        nPos = nClose + 1 + nLength;
    }
    // Fields after the last "<eor>" are not added to the result; this check is what reports them.
    EXPECT_TRUE(current.empty()) << "the last record has no end";
    return records;
}

// One row of kBadCases, filled in member order. A row sets either m_pszFile or m_fnMake and leaves
// the other null; m_pszMessage is set just in the rows that expect kFailed.
struct SBadCase {
    const char* m_pszName;
    // A file of tests/data/bad, or bytes made by the test.
    const char* m_pszFile;
    // A function and not the bytes, so a large input is built only when its own test runs. It is
    // called when m_pszFile is null.
    std::string (*m_fnMake)();
    ERunOutcome m_eOutcome;
    // The records the output must hold, in file order and without empty values, as ParseOutput
    // returns them.
    std::vector<CFields> m_expected;
    // The start of the unread-text message of a failed run.
    const char* m_pszMessage;
    // Texts that message lines of the run hold, each in one line (the final line's counts too).
    std::vector<const char*> m_vecLines;
};

// The value really has all its declared bytes, ten times the 1,048,576 that a value may hold, so
// the size alone stops the run. The call comes after it and is not reached, hence no expected
// record.
std::string MakeTenMegabyteValue() {
    return "<comment:10485760>" + std::string(10485760, 'x') + "<call:2>K1<eor>\r\n";
}

// A value longer than the window, as Corvane writes a composed address: lines with CR LF.
std::string MakeLongAddress() {
    std::string u8Address;
    // Whole lines are added until the size is reached, then resize cuts to the declared length.
    // 8,659 lines make 250,001 bytes, so the value ends with "Lin", the start of the next line.
    for (int i = 0; u8Address.size() < 250004; ++i)
        u8Address += "Line " + std::to_string(i) + " of a long address\r\n";
    u8Address.resize(250004);
    // The second record shows that reading goes on at the right byte after the long value.
    return "<call:2>K1<address:250004>" + u8Address + "<eor>\r\n<call:2>K2<eor>\r\n";
}

std::vector<CFields> LongAddress() {
    const std::string u8Made = MakeLongAddress();
    // The search starts at "<address" because the first ">" of the input belongs to the call tag.
    // The value begins at byte 26: 10 bytes of call field and 16 of address tag.
    const size_t nStart = u8Made.find('>', u8Made.find("<address")) + 1;
    return {{{"call", "K1"}, {"address", u8Made.substr(nStart, 250004)}}, {{"call", "K2"}}};
}

// Exactly the largest size a value may have; MakeTenMegabyteValue is the case above it.
std::string MakeMegabyteValue() {
    return "<comment:1048576>" + std::string(1048576, 'x') + "<call:2>K1<eor>\r\n";
}

// 200 records; the third declares 5,000 characters for a value of one, over the next records.
std::string MakeLengthOverRecords() {
    std::string u8Bytes;
    // i == 2 is record 3 in the messages, which count from 1. From its "x" to the end of the input
    // there are 4,145 bytes, so the 5,000 declared run past the end of the file too. Calls go from
    // K10000 to K10199, which keeps the declared 6 true.
    for (int i = 0; i < 200; ++i)
        u8Bytes += "<call:6>K" + std::to_string(10000 + i) + (i == 2 ? "<comment:5000>x" : "") +
                   "<eor>\r\n";
    return u8Bytes;
}

std::vector<CFields> LengthOverRecords() {
    std::vector<CFields> records;
    for (int i = 0; i < 200; ++i) {
        // All 200 records are expected: the long length must cost neither record 3 its end nor the
        // next ones their calls.
        records.push_back({{"call", "K" + std::to_string(10000 + i)}});
        if (i == 2)
            records.back()["comment"] = "x";
    }
    return records;
}

// Every name is different, and the letters change from field to field (f0 is "a", f27 is "b"), so
// a value moved to a neighbouring field shows. ManyFields must use the same formula.
std::string MakeManyFields() {
    std::string u8Bytes;
    for (int i = 0; i < 100000; ++i)
        u8Bytes += "<f" + std::to_string(i) + ":1>" + static_cast<char>('a' + i % 26);
    return u8Bytes + "<eor>\r\n";
}

// 100 whole records (21 bytes each), then a tag cut off.
std::string MakeTruncatedTagAfterRecords() {
    std::string u8Bytes;
    for (int i = 0; i < 100; ++i)
        u8Bytes += "<call:6>N0CALL<eor>\r\n";
    return u8Bytes + "<qso_da";
}

// The remainder keeps each value at five digits, 10000 to 99999, as the tag declares. The last
// one, for i = 99,999, is 19999, and all fields but the first are repeats, which gives the 99,999
// of the final line.
std::string MakeManyFieldsOfOneName() {
    std::string u8Bytes;
    for (int i = 0; i < 100000; ++i)
        u8Bytes += "<f:5>" + std::to_string(10000 + i % 90000);
    return u8Bytes + "<eor>\r\n";
}

std::vector<CFields> ManyFields() {
    CFields fields;
    for (int i = 0; i < 100000; ++i)
        fields["f" + std::to_string(i)] = std::string(1, static_cast<char>('a' + i % 26));
    return {fields};
}

// The expected records are built when the program starts, before any test runs. Names must stay
// different after the suite's name function has turned spaces and punctuation into "_".
const SBadCase kBadCases[] = {
    {"truncated tag",
     "truncated_tag.adi",
     nullptr,
     ERunOutcome::kFailed,
     {{{"call", "N0CALL"}}},
     "Reading stopped at byte 21 (line 2)",
     {}},
    {"tag cut after 2,100 bytes: grouped place",
     nullptr,
     &MakeTruncatedTagAfterRecords,
     ERunOutcome::kFailed,
     std::vector<CFields>(100, {{"call", "N0CALL"}}),
     "Reading stopped at byte 2,100 (line 101)",
     {}},
    {"length past any file: ends at the next tag",
     "huge_length.adi",
     nullptr,
     ERunOutcome::kCompleted,
     {{{"call", "N0CALL"}}, {{"call", "K1"}}},
     nullptr,
     {"record 1: call declares 99,999,999,999 characters; read up to the next tag",
      "1 declared length ran past a record's end or the file's: read up to the next tag."}},
    {"lengths over record and file ends: none lost",
     "length_past_record_end.adi",
     nullptr,
     ERunOutcome::kCompleted,
     {{{"call", "N1XMPL"}, {"band", "20m"}},
      {{"call", "N2XMPL"}, {"comment", "over"}},
      {{"call", "N3XMPL"}, {"band", "20m"}},
      {{"call", "N4XMPL"}, {"band", "40m"}},
      {{"call", "N5XMPL"}, {"comment", "short"}},
      {{"call", "N6XMPL"}, {"band", "80m"}}},
     nullptr,
     {"record 2: comment declares 60 characters; read up to the next tag",
      "record 5: comment declares 4,000,000,000 characters; read up to the next tag",
      "2 declared lengths ran past a record's end or the file's: read up to the next tag."}},
    {"5,000 characters declared in record 3 of 200",
     nullptr,
     &MakeLengthOverRecords,
     ERunOutcome::kCompleted,
     LengthOverRecords(),
     nullptr,
     {"record 3: comment declares 5,000 characters; read up to the next tag"}},
    {"a field name repeated: the last one stays",
     "repeated_field.adi",
     nullptr,
     ERunOutcome::kCompleted,
     {{{"call", "N1XMPL"}, {"comment", "second"}}, {{"call", "N2XMPL"}, {"band", "80m"}}},
     nullptr,
     {"record 1: comment appears again in the record; the last one is kept",
      "record 2: band appears again in the record; the last one is kept",
      "3 fields repeated a name in its record: the last one kept."}},
    {"negative length: empty value, read on",
     "negative_length.adi",
     nullptr,
     ERunOutcome::kCompleted,
     {{{"call", "K1"}}},
     nullptr,
     {}},
    {"zero bytes cut a value, stop before a tag",
     "nul_bytes.adi",
     nullptr,
     ERunOutcome::kFailed,
     {{{"comment", "a"}, {"call", "K1"}}},
     "Reading stopped at byte 33 (line 2)",
     {}},
    {"only \"<\"",
     "only_lt.adi",
     nullptr,
     ERunOutcome::kFailed,
     {},
     "Reading stopped at byte 0",
     {}},
    {"binary",
     "binary.bin",
     nullptr,
     ERunOutcome::kFailed,
     {},
     "Reading stopped at byte 296 (line 3)",
     {}},
    {"a value longer than the window is read whole",
     nullptr,
     &MakeLongAddress,
     ERunOutcome::kCompleted,
     LongAddress(),
     nullptr,
     {}},
    {"a value of 1 MiB is read whole",
     nullptr,
     &MakeMegabyteValue,
     ERunOutcome::kCompleted,
     {{{"comment", std::string(1048576, 'x')}, {"call", "K1"}}},
     nullptr,
     {}},
    {"a 10 MB value stops the run",
     nullptr,
     &MakeTenMegabyteValue,
     ERunOutcome::kFailed,
     {},
     "record 1: comment declares 10,485,760 characters, more than the 1,048,576 a value may "
     "hold; reading stopped there",
     {}},
    {"100,000 fields in one record",
     nullptr,
     &MakeManyFields,
     ERunOutcome::kCompleted,
     ManyFields(),
     nullptr,
     {}},
    {"100,000 fields of one name: few lines",
     nullptr,
     &MakeManyFieldsOfOneName,
     ERunOutcome::kCompleted,
     {{{"f", std::to_string(10000 + 99999 % 90000)}}},
     nullptr,
     {"record 1: f appears again in the record; the last one is kept",
      "More of these notes on the input are only counted in the final line.",
      "99,999 fields repeated a name in its record: the last one kept."}},
};

// GoogleTest finds this by the type's namespace and prints the row's name with it; without it a
// failure would show the raw bytes of the row.
void PrintTo(const SBadCase& c, std::ostream* pStream) {
    *pStream << c.m_pszName;
}

class BadInputTest : public TLoggedInRun<::testing::TestWithParam<SBadCase>> {};

TEST_P(BadInputTest, Outcome) {
    const SBadCase& c = GetParam();
    // Files of the data folder are read in place, made inputs go to the test's own folder, where
    // the output of both kinds is written.
    const std::string u8Input = c.m_pszFile
                                    ? std::string(CORVANE_TEST_DATA_DIR) + "/bad/" + c.m_pszFile
                                    : m_dir.Write("in.adi", c.m_fnMake());
    const std::string u8Before = ReadBytes(u8Input);
    ASSERT_FALSE(u8Before.empty()) << u8Input;
    const std::string u8Output = m_dir.Path("out.adi");

    EXPECT_EQ(RunFiles(u8Input, u8Output), c.m_eOutcome);

    // The run must leave its input as it was, also when it fails; for the files of the data folder
    // a change would spoil later runs.
    EXPECT_EQ(ReadBytes(u8Input), u8Before);
    // A run that fails before its first record leaves no output behind.
    const std::vector<CFields> written = std::filesystem::exists(u8Output)
                                             ? ParseOutput(ReadBytes(u8Output))
                                             : std::vector<CFields>{};
    EXPECT_TRUE(written == c.m_expected);  // no printing of 100,000 fields
    // The reader gives the same for the input (the made ones are known by construction).
    if (c.m_pszFile != nullptr) {
        EXPECT_EQ(written, ReadRecords(u8Input));
    }
    for (const char* pszLine : c.m_vecLines) {
        EXPECT_TRUE(std::any_of(m_ui.m_vecMessages.begin(), m_ui.m_vecMessages.end(),
                                [pszLine](const std::u16string& strLine) {
                                    // The text may stand anywhere in a line but not be spread over
                                    // two.
                                    return ToUtf8(strLine).find(pszLine) != std::string::npos;
                                }))
            << "no message line holds: " << pszLine;
    }
    // One line per notice at most, however many the input holds.
    EXPECT_LT(m_ui.m_vecMessages.size(), 40u);
    if (c.m_pszMessage != nullptr) {
        // back() on an empty vector is undefined, so the test ends here if the run gave no
        // message.
        ASSERT_FALSE(m_ui.m_vecMessages.empty());
        // rfind from position 0 tries that place only, so this asks whether the last message
        // starts with the text; what follows it is not compared.
        EXPECT_EQ(ToUtf8(m_ui.m_vecMessages.back()).rfind(c.m_pszMessage, 0), 0u)
            << ToUtf8(m_ui.m_vecMessages.back());
    }
}

INSTANTIATE_TEST_SUITE_P(Files, BadInputTest, ::testing::ValuesIn(kBadCases),
                         [](const ::testing::TestParamInfo<SBadCase>& row) {
                             std::string u8Name;
                             // GoogleTest takes only letters, digits and "_" in a test name:
                             // "truncated tag" becomes "truncated_tag". The cast is needed because
                             // std::isalnum is undefined for negative char values.
                             for (const char* p = row.param.m_pszName; *p; ++p)
                                 u8Name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return u8Name;
                         });

}  // namespace
}  // namespace corvane
