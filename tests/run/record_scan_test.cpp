// Reading a log's records stretch by stretch on threads gives what one reader gives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "adif/adif_reader.h"
#include "adif/file_exception.h"
#include "run/record_scan.h"
#include "support/temp_dir.h"

namespace corvane {
namespace {

// What the records told, summed over the stretches or over one reader.
struct SSeen {
    int64_t m_nRecords = 0;
    int64_t m_nSelected = 0;
    std::vector<std::u16string> m_vecCalls;
    // Compares the calls in order as well as both counts, so stretches handed over in the wrong
    // sequence fail the test even when the totals agree.
    bool operator==(const SSeen&) const = default;
};

// Both ways of reading are given this same list: SelectsTwenty needs the band, and the collected
// calls need the call.
const std::vector<std::u16string> kWanted = {u"band", u"call"};

// A record without a band is not selected, and the value must match "20m" exactly.
bool SelectsTwenty(const CADIFRecord& record) {
    const CADIFField* pBand = record.FindField(u"band");
    return pBand != nullptr && pBand->m_strValue == u"20m";
}

// One reader from the start, record after record, as the estimate read before.
SSeen ReadWhole(int nFd, const CFileEncoding& encoding) {
    CADIFReader reader(encoding.GetCodePage(), encoding.IsUtf8());
    reader.Attach(nFd);
    SSeen seen;
    CADIFRecord record;
    for (bool bEndOfInput = false; !bEndOfInput;) {
        record.Clear();
        int nFields = 0;
        for (bool bEndOfRecord = false; !bEndOfRecord;) {
            if (reader.ReadFieldInto(record, bEndOfRecord, &kWanted) != 0) {
                bEndOfInput = true;
                break;
            }
            // Counts the fields read, not the end tag, so a bare <eor> leaves 0 and is skipped
            // below. When input ends inside a record, the break keeps the count, and the fields
            // read so far still make a record.
            nFields += bEndOfRecord ? 0 : 1;
        }
        if (nFields == 0)
            continue;
        ++seen.m_nRecords;
        if (SelectsTwenty(record)) {
            ++seen.m_nSelected;
            // A selected record without a call still counts as selected, so m_vecCalls can be
            // shorter than m_nSelected.
            if (const CADIFField* pCall = record.FindField(u"call"))
                seen.m_vecCalls.push_back(pCall->m_strValue);
        }
    }
    // The caller goes on using nFd for the stretch scans, without rewinding it, and closes it
    // itself.
    reader.Detach();
    return seen;
}

SSeen ReadInStretches(int nFd, const CFileEncoding& encoding, uint64_t nStretch,
                      unsigned nThreads) {
    const CRecordScan scan(encoding, kWanted, SelectsTwenty, {nStretch, nThreads});
    SSeen seen;
    // The callback adds to seen without a lock and appends the calls as they come. The result can
    // equal ReadWhole's only if stretches are handed over one at a time and in file order.
    scan.Scan(nFd, 0, [&seen](CRecordScan::SStretch& stretch) {
        seen.m_nRecords += stretch.m_nRecords;
        seen.m_nSelected += stretch.m_nSelected;
        seen.m_vecCalls.insert(seen.m_vecCalls.end(), stretch.m_vecCalls.begin(),
                               stretch.m_vecCalls.end());
    });
    return seen;
}

// Every third record, from the first, is on 40m: Records(5) gives K0X to K4X, of which K1X, K2X
// and K4X are selected. The selected ones carry the tag in upper case, so they also need a field
// lookup that ignores case. A record with a one-digit number takes 31 bytes.
std::string Records(int nCount) {
    std::string u8Text;
    for (int i = 0; i < nCount; ++i) {
        const std::string u8Call = "K" + std::to_string(i) + "X";
        u8Text += "<call:" + std::to_string(u8Call.size()) + ">" + u8Call +
                  (i % 3 == 0 ? " <band:3>40m" : " <BAND:3>20m") + " <eor>\r\n";
    }
    return u8Text;
}

// Logs where a byte search for record ends is misled, or where reading ends early: whatever
// the stretches' size and the threads, the records are those one reader reads.
TEST(RecordScanTest, GivesWhatOneReaderGivesWhereverTheStretchesStart) {
    struct SCase {
        const char* m_pszName;
        std::string m_u8Text;
        bool m_bUtf8;
    };
    // In the overlong case the 40 characters take in "short", its <eor>, the whole DL1A record and
    // the first two characters of the next one. The zero-byte text is built with its length, 29,
    // because a plain literal would stop at the zero. In the UTF-8 case "name:4" covers five
    // bytes.
    const SCase aCases[] = {
        {"plain records", Records(40), false},
        {"an end-of-record tag inside values",
         Records(5) + "<call:4>W1AW<comment:11>a <eor> 20m<band:3>20m<eor>" + Records(5) +
             "<call:4>W2AW<band:3>20m<comment:12><eor><eor>xx<eor>" + Records(5) +
             "<call:3>N0A<band:3>20m<notes:5><eor><eor>" + Records(5),
         false},
        {"a declared length over a record's end",
         Records(4) + "<call:4>W1AW<band:3>20m<comment:40>short<eor><call:4>DL1A<band:3>20m<eor>" +
             Records(4),
         false},
        {"empty records and text between", Records(3) + "<eor><eor> junk > <eor>" + Records(3),
         false},
        {"a zero byte ends the reading",
         Records(6) + std::string("<call:4>W1A\0W<band:3>20m<eor>", 29) + Records(6), false},
        {"text without a tag ends the reading", Records(6) + std::string(3000, 'x') + Records(6),
         false},
        {"a last record without its end", Records(7) + "<call:4>W9XX<band:3>20m", false},
        {"UTF-8 lengths in characters",
         Records(4) +
             "<call:4>W1AW<band:3>20m<name:4>Jos\xC3\xA9<eor><call:4>\xC3\xA9\xC3\xA9"
             "AB<band:3>20m<eor>" +
             Records(4),
         true},
    };
    CTempDir dir;
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.m_pszName);
        const int nFd = ::open(dir.Write("log.adi", c.m_u8Text).c_str(), O_RDONLY);
        ASSERT_GE(nFd, 0);
        const CFileEncoding encoding =
            c.m_bUtf8 ? CFileEncoding::Utf8() : CFileEncoding::SingleByte(CCodePage::GetDefault());
        const SSeen whole = ReadWhole(nFd, encoding);
        // Two empty results would compare equal, so the reference must hold at least one record.
        EXPECT_GT(whole.m_nRecords, 0);
        // Every stretch size up to a few records, so that stretches start at every tag.
        for (uint64_t nStretch = 1; nStretch <= 160; nStretch += nStretch < 100 ? 1 : 30) {
            for (unsigned nThreads : {1u, 3u}) {
                SCOPED_TRACE(std::to_string(nStretch) + " bytes, " + std::to_string(nThreads));
                EXPECT_EQ(ReadInStretches(nFd, encoding, nStretch, nThreads), whole);
            }
        }
        ::close(nFd);
    }
}

TEST(RecordScanTest, AFailedReadThrowsAsOneReaderWould) {
    CTempDir dir;
    const std::string u8Path = dir.Write("log.adi", Records(50));
    // A descriptor that cannot be read: the first stretch's read fails.
    const int nFd = ::open(u8Path.c_str(), O_WRONLY);
    // A failed open would make the reads fail too, and the test would then pass for the wrong
    // reason.
    ASSERT_GE(nFd, 0);
    // About 1,590 bytes in 64-byte stretches give some 25 stretches for 3 threads. The exception
    // must reach the calling thread, as one that escapes a thread's own function ends the program.
    EXPECT_THROW(ReadInStretches(nFd, CFileEncoding::SingleByte(CCodePage::GetDefault()), 64, 3),
                 CFileException);
    ::close(nFd);
}

}  // namespace
}  // namespace corvane
