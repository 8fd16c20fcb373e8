/*
 * Checks a record that keeps its fields in hash buckets: FieldHash picks the bucket, and Walk
 * visits the buckets from the lowest up, newest name first within each. The tests fill a record
 * with SetField or FindOrAddField, then read it back by name and as a whole, so a misplaced,
 * doubled or stale field shows up as a wrong order, count or text. GetSummary is checked last, on
 * fields that may be absent or short.
 */
#include "adif/adif_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "adif/text.h"

namespace corvane {
namespace {

std::vector<std::u16string> WalkNames(const CADIFRecord& record) {
    std::vector<std::u16string> names;
    record.Walk([&names](const CADIFField& field) { names.push_back(field.m_strName); });
    return names;
}

TEST(FieldHash, KnownValuesAndStride) {
    EXPECT_EQ(FieldHash(u"call"), 0xDFB699F5u);
    EXPECT_EQ(FieldHash(u""), 2166136261u);
    // 2166136261 is 17 * 127419780 + 1, so with 17 buckets the empty name falls in bucket 1.
    EXPECT_EQ(FieldHash(u"") % 17, 1u);
    // Ten units: only the even positions are hashed.
    EXPECT_EQ(FieldHash(u"gridsquare"), FieldHash(u"gXiXsXuXrX"));
    EXPECT_NE(FieldHash(u"gridsquare"), FieldHash(u"XridsquareX"));
}

TEST(CADIFRecord, WalkFollowsBucketOrderNotInsertionOrder) {
    CADIFRecord record;
    for (const char16_t* name : {u"call", u"qso_date", u"time_on", u"band", u"mode", u"rst_sent",
                                 u"rst_rcvd", u"freq", u"name", u"qth", u"gridsquare"})
        record.SetField(name, u"", u"x");
    // time_on was added after call and shares its bucket, so it comes first of the two. The rest
    // follows from the hashes: a change to FieldHash or to the bucket count can break this list.
    const std::vector<std::u16string> expected = {
        u"gridsquare", u"time_on", u"call", u"rst_sent", u"rst_rcvd", u"freq",
        u"qso_date",   u"qth",     u"name", u"mode",     u"band"};
    EXPECT_EQ(WalkNames(record), expected);
    EXPECT_EQ(record.GetCount(), 11);
}

TEST(CADIFRecord, SetFieldReplacesInPlaceAndIgnoresEor) {
    CADIFRecord record;
    record.SetField(u"call", u"", u"N0CALL");
    record.SetField(u"time_on", u"", u"1200");  // same bucket, becomes the head
    record.SetField(u"call", u"s", u"K1ABC");
    record.SetField(u"eor", u"", u"x");
    EXPECT_EQ(record.GetCount(), 2);
    EXPECT_EQ(WalkNames(record), (std::vector<std::u16string>{u"time_on", u"call"}));
    std::u16string strType, strValue;
    // The second SetField for call replaced the type as well as the value, and left call behind
    // time_on instead of moving it to the head. GetField returns 0 for a found name and -1 for an
    // absent one.
    EXPECT_EQ(record.GetField(u"call", strType, strValue), 0);
    EXPECT_EQ(strType, u"s");
    EXPECT_EQ(strValue, u"K1ABC");
    EXPECT_EQ(record.GetField(u"eor", strType, strValue), -1);

    record.SetField(u"EOR", u"", u"kept");  // only the exact name "eor" is special
    record.SetField(u"", u"", u"empty name");
    EXPECT_EQ(record.GetCount(), 4);
    EXPECT_EQ(record.GetField(u"EOR", strType, strValue), 0);
    EXPECT_EQ(record.GetField(u"", strType, strValue), 0);
    EXPECT_EQ(strValue, u"empty name");
}

TEST(CADIFRecord, TextsFromItsOwnFieldsAndReuseAfterClear) {
    CADIFRecord record;
    record.SetField(u"comment", u"s", u"a value longer than the short-string buffer");
    // Each new field copies texts that lie in the record itself while the fields grow.
    for (int i = 0; i < 40; ++i) {
        // Looked up afresh in each round, so no pointer is kept across a SetField that may move
        // the fields.
        const CADIFField* pSource = record.FindField(u"comment");
        ASSERT_NE(pSource, nullptr);
        record.SetField(u"f" + IntToText(i), pSource->m_strType, pSource->m_strValue);
    }
    EXPECT_EQ(record.GetCount(), 41);
    record.Walk([](const CADIFField& field) {
        EXPECT_EQ(field.m_strType, u"s");
        EXPECT_EQ(field.m_strValue, u"a value longer than the short-string buffer");
    });
    // Cleared and filled again: no field of before shows through.
    record.Clear();
    EXPECT_EQ(record.GetCount(), 0);
    record.SetField(u"f1", u"", u"new");
    // A name not yet in the record gets a field with empty type and value, which the caller then
    // fills through the reference.
    CADIFField& field = record.FindOrAddField(u"call");
    EXPECT_TRUE(field.m_strType.empty());
    EXPECT_TRUE(field.m_strValue.empty());
    field.m_strValue = u"K1ABC";
    std::vector<std::u16string> names;
    record.Walk(
        [&names](const CADIFField& f) { names.push_back(f.m_strName + u"=" + f.m_strValue); });
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"call=K1ABC", u"f1=new"}));
    EXPECT_EQ(record.FindField(u"comment"), nullptr);
}

// A record of many fields, among them names that FieldHash cannot tell apart (ten units, the odd
// ones differing) and names differing in case only: each is found, replaced in place, and walked
// in bucket order, the most recently added name first, also after Clear and a refill.
TEST(CADIFRecord, ManyFieldsAreFoundAndKeepTheBucketOrder) {
    CADIFRecord record;
    // One record serves all three sizes, so it is refilled once with fewer fields than before and
    // once with more.
    for (int nFields : {5000, 30, 12000}) {
        SCOPED_TRACE(nFields);
        record.Clear();
        std::vector<std::u16string> vecNames;
        for (int i = 0; i < nFields; ++i) {
            std::u16string strName;
            if (i % 3 == 0) {
                // 10000 + i stays below 22000, so it has five digits, and an x before each gives
                // ten units: i = 0 makes x1x0x0x0x0. The even positions all hold x, so a third of
                // the names share one hash and only comparing the names themselves tells them
                // apart.
                const std::u16string strDigits = IntToText(10000 + i);  // five units
                for (char16_t ch : strDigits)
                    strName += std::u16string(u"x") + ch;
            } else {
                strName = (i % 3 == 1 ? u"f" : u"F") + IntToText(i / 3);
            }
            vecNames.push_back(strName);
            record.SetField(strName, u"", u"v" + IntToText(i));
        }
        ASSERT_EQ(record.GetCount(), nFields);
        // Values at even indexes become r; the unchanged count shows that each name was found and
        // not added again.
        for (int i = 0; i < nFields; i += 2)
            record.FindOrAddField(vecNames[static_cast<size_t>(i)]).m_strValue = u"r";
        EXPECT_EQ(record.GetCount(), nFields);
        std::vector<std::u16string> vecExpected;
        for (uint32_t nBucket = 0; nBucket < CADIFRecord::kBucketCount; ++nBucket) {
            // Runs from the newest name down to index 0; the comparison comes before the
            // decrement, so the unsigned index never wraps inside the body.
            for (size_t i = vecNames.size(); i-- > 0;) {
                if (FieldHash(vecNames[i]) % CADIFRecord::kBucketCount == nBucket)
                    vecExpected.push_back(vecNames[i] +
                                          (i % 2 ? u"=v" + IntToText(static_cast<int64_t>(i))
                                                 : std::u16string(u"=r")));
            }
        }
        std::vector<std::u16string> vecWalked;
        record.Walk([&vecWalked](const CADIFField& field) {
            vecWalked.push_back(field.m_strName + u"=" + field.m_strValue);
        });
        EXPECT_EQ(vecWalked, vecExpected);
        EXPECT_EQ(record.FindField(u"x0x0x0x0x0"), nullptr);  // the hash of them all
        // The f names end below nFields / 3 (f9 for 30 fields), so this one was never added.
        EXPECT_EQ(record.FindField(u"f" + IntToText(nFields)), nullptr);
    }
}

TEST(CADIFRecord, GetFieldOfAbsentNameEmptiesOutputs) {
    CADIFRecord record;
    record.SetField(u"call", u"", u"N0CALL");
    std::u16string strType = u"old", strValue = u"old";
    // Letter case counts, so CALL is not call. The outputs are emptied, so a caller cannot mistake
    // an earlier lookup's text for a result.
    EXPECT_EQ(record.GetField(u"CALL", strType, strValue), -1);
    EXPECT_TRUE(strType.empty());
    EXPECT_TRUE(strValue.empty());
}

TEST(CADIFRecord, Summary) {
    struct SRow {
        const char* m_pszName;
        const char16_t* m_pszDate;
        const char16_t* m_pszTime;
        const char16_t* m_pszCall;
        const char16_t* m_pszExpected;
    };
    // The date gives its first four units, up to two from position 4, and its last two, so a short
    // one uses units twice: 20241 makes 2024, 1 and 41, and 202 makes 202, nothing and 02. The
    // time is cut to four units. The separators stay even when the fields are absent.
    const SRow rows[] = {
        {"full", u"20240315", u"123456", u"N0CALL", u"2024/03/15 @1234: N0CALL"},
        {"absent", nullptr, nullptr, nullptr, u"// @: "},
        {"short date", u"202", u"12", u"K1A", u"202//02 @12: K1A"},
        {"five units", u"20241", u"1", u"X", u"2024/1/41 @1: X"},
        {"two units", u"20", nullptr, nullptr, u"20//20 @: "},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.m_pszName);
        CADIFRecord record;
        if (row.m_pszDate)
            record.SetField(u"qso_date", u"d", row.m_pszDate);
        if (row.m_pszTime)
            record.SetField(u"time_on", u"", row.m_pszTime);
        if (row.m_pszCall)
            record.SetField(u"call", u"", row.m_pszCall);
        EXPECT_EQ(record.GetSummary(), row.m_pszExpected);
    }
}

}  // namespace
}  // namespace corvane
