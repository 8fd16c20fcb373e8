// A whole run over arbitrary bytes, logged in to the fake callbook (started once per process),
// whose lookups all answer "not found", so the run is a pass-through. Checked: the run ends as
// completed, or as failed with the unread-text message; the input is untouched; the output is
// the update line, the input's header and "<eoh>", then one well-formed field after another in
// which every declared length equals the bytes of its value, each record ended by "<eor>" CR
// LF; the output's records are the input's records as the reader reads them, field for field
// in map order; every lookup asked for a call sign of the input, percent-encoded so that the
// service received it unchanged. Inputs whose last byte is odd are run as UTF-8, where any byte
// that is not part of a well-formed character must come through unchanged too.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "adif/adif_file.h"
#include "adif/adif_record.h"
#include "adif/file_encoding.h"
#include "adif/text.h"
#include "adif/utf8_codec.h"
#include "callbook/home_call.h"
#include "callbook/http_client.h"
#include "callbook/profile_store.h"
#include "callbook/settings.h"
#include "corvane_version.h"
#include "fuzz/fuzz_support.h"
#include "run/autofill.h"
#include "run/run_files.h"
#include "support/fake_callbook.h"
#include "support/temp_dir.h"

namespace corvane::fuzz {
namespace {

// Answers every question as a careful user would in a pass-through: no credentials to give,
// overwrite the output of the previous input, leave fields as they are.
class CQuietUi : public IRunUi {
public:
    std::vector<std::u16string> m_vecMessages;
    std::u16string m_strLastStatus;

    void SetStatusLine(const std::u16string& strText) override { m_strLastStatus = strText; }
    bool AskOverwrite(const std::u16string&) override { return true; }
    void SetMessageLine(const std::u16string& strText) override {
        m_vecMessages.push_back(strText);
    }
    bool AskCredentials() override {
        ++m_nCredentialQuestions;
        return false;
    }
    bool AskFallbackCredentials(const std::u16string&) override { return AskCredentials(); }
    int m_nCredentialQuestions = 0;
    int ShowReplacement(const std::u16string&, const std::u16string&, const std::u16string&,
                        const std::u16string&) override {
        FUZZ_CHECK(false, "a pass-through asked to replace a field");
        return kLeaveAsIs;
    }
    int ConfirmAbort() override { return kContinue; }
};

struct SHarness {
    CFakeCallbook m_fake;
    CMemoryProfileStore m_profile;

    SHarness() {
        // A starved machine (fuzzing runs at the lowest priority) must not pass for a failed
        // login: generous time-outs for the requests to the fake.
        CHttpClient::SetDefaultTimeouts(std::chrono::seconds(60), std::chrono::seconds(90));
        FUZZ_CHECK(m_fake.Start() == 0, "the fake callbook cannot listen");
        // Compressing each answer would cost more than the run it answers.
        m_fake.SetPlainAnswers(true);
        m_fake.AddAccount("N0FUZZ", "fuzz");
        m_fake.WriteServiceAddresses(m_profile);
        m_profile.WriteProfileString(settings::kSectionCorvane, settings::kCall.m_pszEntry,
                                     u"N0FUZZ");
        m_profile.WriteProfilePassword(u"fuzz");
        // The HamQTH not-found answer does not repeat the call sign.
        m_profile.WriteProfileString(settings::kSectionCorvane, settings::kSite.m_pszEntry,
                                     kSiteLabelHamQTH);
        // Every input asks for its own calls: no answers are saved between inputs.
        WriteSetting(m_profile, settings::kCacheDays, 0);
    }
};

struct SWrittenField {
    std::string m_u8Name;
    std::string m_u8Type;
    std::string m_u8Value;
    bool operator==(const SWrittenField&) const = default;
};
using SRecordBytes = std::vector<SWrittenField>;

// The fields of the output after "<eoh>" CR LF, read strictly: "<" name ":" length [":" type]
// ">" and exactly length bytes of value, or "<eor>" CR LF ending a record.
std::vector<SRecordBytes> ParseWrittenRecords(const std::string& u8Out, size_t nPos) {
    std::vector<SRecordBytes> records;
    SRecordBytes current;
    while (nPos < u8Out.size()) {
        FUZZ_CHECK(u8Out[nPos] == '<', "no tag at output byte %zu", nPos);
        if (u8Out.compare(nPos, 7, "<eor>\r\n") == 0) {
            records.push_back(current);
            current.clear();
            nPos += 7;
            continue;
        }
        const size_t nClose = u8Out.find('>', nPos);
        FUZZ_CHECK(nClose != std::string::npos, "tag at %zu has no end", nPos);
        const std::string u8Tag = u8Out.substr(nPos + 1, nClose - nPos - 1);
        const size_t k1 = u8Tag.find(':');
        FUZZ_CHECK(k1 != std::string::npos && k1 > 0, "tag at %zu has no name and length", nPos);
        const size_t k2 = u8Tag.find(':', k1 + 1);
        const std::string u8Length =
            u8Tag.substr(k1 + 1, (k2 == std::string::npos ? u8Tag.size() : k2) - k1 - 1);
        FUZZ_CHECK(!u8Length.empty() && u8Length.size() <= 4 && u8Length[0] != '0' &&
                       u8Length.find_first_not_of("0123456789") == std::string::npos,
                   "bad length text at %zu", nPos);
        const size_t nLength = std::stoul(u8Length);
        FUZZ_CHECK(nClose + 1 + nLength <= u8Out.size(), "value at %zu runs past the end", nPos);
        SWrittenField field{u8Tag.substr(0, k1),
                            k2 == std::string::npos ? std::string() : u8Tag.substr(k2 + 1),
                            u8Out.substr(nClose + 1, nLength)};
        FUZZ_CHECK(field.m_u8Value.find('\0') == std::string::npos, "zero byte in a value");
        current.push_back(field);
        nPos = nClose + 1 + nLength;
    }
    FUZZ_CHECK(current.empty(), "the last record has no end-of-record tag");
    return records;
}

// The text's bytes in the encoding the run reads and writes.
std::string Encode(const std::u16string& text, const CFileEncoding& encoding) {
    std::string u8Bytes;
    if (encoding.IsUtf8()) {
        u8Bytes.resize(utf8::GetEncodedLength(text));
        utf8::Encode(text, u8Bytes.data());
    } else {
        encoding.GetCodePage().AppendEncoded(text, u8Bytes);
    }
    return u8Bytes;
}

}  // namespace
}  // namespace corvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    using namespace corvane;
    using namespace corvane::fuzz;
    static SHarness* s_pHarness = new SHarness();  // lives as long as the process
    static CMemoryFile s_input("in.adi");
    const std::string u8Input = s_input.Fill(pData, nSize);
    const std::string u8Output = GetWorkDir() + "/out.adi";
    const std::string u8Bytes(reinterpret_cast<const char*>(pData), nSize);

    // Inputs whose last byte is odd are read and written as UTF-8, stray bytes and all.
    const bool bUtf8 = nSize > 0 && (pData[nSize - 1] & 1) != 0;
    const CFileEncoding encoding =
        bUtf8 ? CFileEncoding::Utf8() : CFileEncoding::SingleByte(CCodePage::GetDefault());
    auto encode = [&encoding](const std::u16string& text) { return Encode(text, encoding); };

    // What the reader gives for the input, record by record as the run groups them.
    std::u16string strHeader;
    bool bByteOrderMark = false;
    std::vector<SRecordBytes> expected;
    std::set<std::string> setCalls;
    {
        CADIFile input(encoding);
        FUZZ_CHECK(input.Open(u8Input, CADIFile::EMode::kRead));
        input.ReadHeader(strHeader);
        bByteOrderMark = input.HasByteOrderMark();
        for (bool bMore = true; bMore;) {
            CADIFRecord record;
            bMore = ReadRecord(input, record) == 0;
            if (record.GetCount() == 0)
                continue;
            SRecordBytes fields;
            record.Walk([&fields, &encode](const CADIFField& field) {
                if (!field.m_strValue.empty())
                    fields.push_back({encode(field.m_strName), encode(field.m_strType),
                                      encode(field.m_strValue)});
            });
            expected.push_back(fields);
            if (const CADIFField* pCall = record.FindField(u"call"))
                setCalls.insert(ToUtf8(pCall->m_strValue));
        }
    }

    s_pHarness->m_fake.ClearRequests();
    unlink(u8Output.c_str());  // each input starts without an output
    CQuietUi ui;
    CRunOptions options;  // CRLF, and No for every field
    // Looked up one after another, but for one input length in eight through the look-ahead's
    // workers: starting and joining threads would cost more than most runs.
    options.m_nConcurrency = nSize % 8 == 0 ? 4 : 1;
    options.m_eEncoding = bUtf8 ? EEncodingChoice::kUtf8 : EEncodingChoice::kCodePage;
    const ERunOutcome eOutcome = RunAutofill(options, u8Input, u8Output, ui, s_pHarness->m_profile);

    FUZZ_CHECK(ReadBytes(u8Input) == u8Bytes, "the input changed");
    if (ui.m_nCredentialQuestions > 0) {
        // The login request found no answer in time: nothing of the input was read, so there
        // is nothing to check but that the run failed and left no output.
        FUZZ_CHECK(eOutcome == ERunOutcome::kFailed && access(u8Output.c_str(), F_OK) != 0,
                   "a run without login did not fail cleanly");
        return 0;
    }
    FUZZ_CHECK(eOutcome != ERunOutcome::kAborted, "the run aborted");
    FUZZ_CHECK(ui.m_strLastStatus == GetOutcomeText(eOutcome), "final status text");
    if (eOutcome == ERunOutcome::kFailed) {
        // A failure says why: text it cannot read as a field, or, for an input without any
        // record, that it holds no ADIF data at all.
        const std::string u8Last = ui.m_vecMessages.empty() ? "" : ToUtf8(ui.m_vecMessages.back());
        const bool bUnreadText = u8Last.find("Reading stopped at byte") == 0;
        const bool bNoData =
            expected.empty() && u8Last.find(" holds no ADIF data: ") != std::string::npos;
        FUZZ_CHECK(bUnreadText || bNoData, "a failed pass-through without its reason: %s",
                   u8Last.c_str());
        if (expected.empty()) {
            // Failed before its first record: no output is left.
            FUZZ_CHECK(access(u8Output.c_str(), F_OK) != 0,
                       "a failed run without records left "
                       "an output");
            return 0;
        }
    }

    const std::string u8Out = ReadBytes(u8Output);
    const std::string u8Head = (bByteOrderMark ? std::string(utf8::kByteOrderMark) : "") +
                               kUpdateLineUtf8 + "\r\n" + encode(strHeader) + "\r\n<eoh>\r\n";
    FUZZ_CHECK(u8Out.compare(0, u8Head.size(), u8Head) == 0, "output header");
    const std::vector<SRecordBytes> written = ParseWrittenRecords(u8Out, u8Head.size());
    FUZZ_CHECK(written.size() == expected.size(), "%zu records written, %zu read", written.size(),
               expected.size());
    for (size_t i = 0; i < written.size(); ++i)
        FUZZ_CHECK(written[i] == expected[i], "record %zu differs", i);

    // The output read back by the reader gives the same records; a record written with no
    // field (all its values empty) reads back as nothing.
    std::vector<SRecordBytes> nonEmpty;
    bool bValueHoldsEndOfRecord = false;
    for (const auto& fields : expected) {
        if (!fields.empty())
            nonEmpty.push_back(fields);
        for (const auto& field : fields) {
            std::string u8Lower = field.m_u8Value;
            for (char& ch : u8Lower)
                ch = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
            bValueHoldsEndOfRecord |= u8Lower.find("<eor") != std::string::npos;
        }
    }
    // A value holding "<eor>" and a tag after it reads again as a length over a record's end,
    // which the reader distrusts so that no record is swallowed: such outputs are not re-read.
    if (!bValueHoldsEndOfRecord) {
        CADIFile output(encoding);
        FUZZ_CHECK(output.Open(u8Output, CADIFile::EMode::kRead));
        std::u16string strOutHeader;
        FUZZ_CHECK(output.ReadHeader(strOutHeader) == 0, "the output's header cannot be read");
        size_t nRecord = 0;
        for (bool bMore = true; bMore;) {
            CADIFRecord record;
            bMore = ReadRecord(output, record) == 0;
            if (record.GetCount() == 0)
                continue;
            SRecordBytes fields;
            record.Walk([&fields, &encode](const CADIFField& field) {
                fields.push_back(
                    {encode(field.m_strName), encode(field.m_strType), encode(field.m_strValue)});
            });
            if (fields.empty())
                continue;
            FUZZ_CHECK(nRecord < nonEmpty.size(), "the output re-reads to more records");
            // A re-read record fills each bucket's chain in the opposite order of the written
            // one; compare as sets of fields.
            std::multiset<std::string> setRead, setWanted;
            for (const auto& f : fields)
                setRead.insert(f.m_u8Name + '\x01' + f.m_u8Type + '\x01' + f.m_u8Value);
            for (const auto& f : nonEmpty[nRecord])
                setWanted.insert(f.m_u8Name + '\x01' + f.m_u8Type + '\x01' + f.m_u8Value);
            FUZZ_CHECK(setRead == setWanted, "re-read record %zu differs", nRecord);
            ++nRecord;
        }
        FUZZ_CHECK(nRecord == nonEmpty.size(), "re-read %zu records, wanted %zu", nRecord,
                   nonEmpty.size());
    }

    // Every call sign reached the service exactly as the log holds it, and, as the service
    // knows no station, so did the home call of each portable one.
    std::set<std::string> setAsked;
    for (const SFakeRequest& request : s_pHarness->m_fake.GetRequests()) {
        if (request.m_eKind == EFakeRequestKind::kLookup)
            setAsked.insert(request.GetParam("callsign"));
    }
    std::set<std::string> setWanted = setCalls;
    for (const std::string& u8Call : setCalls) {
        const std::u16string strCall = FromUtf8(u8Call);
        const std::u16string strHomeCall = FindHomeCall(strCall);
        if (!strHomeCall.empty() && strHomeCall != strCall)
            setWanted.insert(ToUtf8(strHomeCall));
    }
    FUZZ_CHECK(setAsked == setWanted, "asked for %zu call signs, wanted %zu (the log has %zu)",
               setAsked.size(), setWanted.size(), setCalls.size());
    return 0;
}
