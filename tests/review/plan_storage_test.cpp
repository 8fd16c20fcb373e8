#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "review/change_plan.h"
#include "review/chunked_vector.h"
#include "review/text_blocks.h"

namespace corvane {
namespace {

// Blocks of four elements, so a few dozen cross the first block's regrowth and many blocks.
using CSmallBlocks = CChunkedVector<std::string, 2>;

std::vector<std::string> ToVector(const CSmallBlocks& blocks) {
    return std::vector<std::string>(blocks.begin(), blocks.end());
}

TEST(ChunkedVectorTest, KeepsItsElementsInOrderAcrossBlocksShrinkingGrowingAndCopies) {
    CSmallBlocks blocks;
    std::vector<std::string> vecExpected;
    for (int i = 0; i < 23; ++i) {
        blocks.push_back("value " + std::to_string(i));
        vecExpected.push_back("value " + std::to_string(i));
    }
    ASSERT_EQ(blocks.size(), 23u);
    EXPECT_EQ(ToVector(blocks), vecExpected);
    EXPECT_EQ(blocks[17], "value 17");
    EXPECT_EQ(blocks.end() - blocks.begin(), 23);

    // A copy is its own: changing it leaves the original as it was.
    CSmallBlocks copy = blocks;
    copy[3] = "changed";
    EXPECT_EQ(blocks[3], "value 3");

    // Shrunk to a block boundary and past one, then grown again: the dropped elements do not
    // come back, the new ones are what was appended.
    for (size_t nSize : {size_t{8}, size_t{5}, size_t{0}}) {
        SCOPED_TRACE(nSize);
        CSmallBlocks shrunk = blocks;
        shrunk.resize(nSize);
        EXPECT_EQ(ToVector(shrunk),
                  std::vector<std::string>(vecExpected.begin(), vecExpected.begin() + nSize));
        shrunk.resize(nSize + 6, "new");
        shrunk.emplace_back();
        ASSERT_EQ(shrunk.size(), nSize + 7);
        EXPECT_EQ(shrunk[nSize], "new");
        EXPECT_EQ(shrunk[nSize + 5], "new");
        EXPECT_EQ(shrunk.back(), "");
    }

    CSmallBlocks moved = std::move(copy);
    EXPECT_EQ(moved[3], "changed");
    EXPECT_EQ(moved.size(), 23u);
}

TEST(TextBlocksTest, GivesBackEveryEntryAsStoredAcrossBlocks) {
    CTextBlocks texts;
    struct SEntry {
        uint64_t m_nEntry;
        std::string m_u8First;
        std::string m_u8Second;
    };
    std::vector<SEntry> vecEntries;
    // Small entries through the first block's regrowth and into later blocks, one longer than
    // a block (a block of its own), empty texts and lengths of more than one length byte.
    for (size_t i = 0; i < 40000; ++i) {
        std::string u8First = i % 7 == 0 ? std::string() : "first " + std::to_string(i);
        std::string u8Second(i % 301, static_cast<char>('a' + i % 26));
        if (i == 20000)
            u8Second.assign(CTextBlocks::kBlockSize + 10, 'x');
        vecEntries.push_back({texts.Add({u8First, u8Second}), u8First, u8Second});
    }
    const uint64_t nThree = texts.Add({"before", "", "why"});
    for (const SEntry& entry : vecEntries) {
        ASSERT_EQ(texts.Get(entry.m_nEntry, 0), entry.m_u8First);
        ASSERT_EQ(texts.Get(entry.m_nEntry, 1), entry.m_u8Second);
        ASSERT_EQ(texts.Get(entry.m_nEntry, 2), "");
    }
    EXPECT_EQ(texts.Get(nThree, 0), "before");
    EXPECT_EQ(texts.Get(nThree, 1), "");
    EXPECT_EQ(texts.Get(nThree, 2), "why");
    EXPECT_EQ(texts.Get(CTextBlocks::kNone, 0), "");
    std::string_view au8Parts[4];
    texts.GetParts(nThree, au8Parts, 4);
    EXPECT_EQ(std::vector<std::string_view>(au8Parts, au8Parts + 4),
              (std::vector<std::string_view>{"before", "", "why", ""}));
    texts.GetParts(vecEntries[20000].m_nEntry, au8Parts, 1);
    EXPECT_EQ(au8Parts[0], vecEntries[20000].m_u8First);

    // Recurring pairs are shared; every entry still gives its own texts, also where many
    // pairs compete for the slots that remember them.
    const uint64_t nZone = texts.AddShared("", "5");
    EXPECT_EQ(texts.AddShared("", "5"), nZone);
    EXPECT_NE(texts.AddShared("5", ""), nZone);
    std::vector<std::pair<uint64_t, std::string>> vecShared;
    for (int i = 0; i < 200000; ++i) {
        const std::string u8Value = std::to_string(i % 70000);
        vecShared.emplace_back(texts.AddShared("x", u8Value), u8Value);
    }
    for (const auto& [nEntry, u8Value] : vecShared) {
        ASSERT_EQ(texts.Get(nEntry, 0), "x");
        ASSERT_EQ(texts.Get(nEntry, 1), u8Value);
    }
    EXPECT_EQ(texts.Get(nZone, 1), "5");

    const CTextBlocks copy = texts;
    texts.Clear();
    EXPECT_EQ(copy.Get(vecEntries[39999].m_nEntry, 1), vecEntries[39999].m_u8Second);
    EXPECT_EQ(copy.Get(nThree, 2), "why");
}

// A reason many changes give is kept once; each change still gives its own reason, or none,
// also after a field's change was set again and in a copy of the plan.
TEST(ChangePlanTextsTest, EachChangeKeepsItsValuesAndReason) {
    CChangePlan plan;
    const uint32_t nRecord = plan.AddRecord({1, "W1AW", "20240101", "1200"});
    const std::vector<std::string> vecReasons = {"NY is not a state of Venezuela", "", "too long",
                                                 "NY is not a state of Venezuela", "too long"};
    for (size_t i = 0; i < vecReasons.size(); ++i) {
        SProposedChange& change = plan.AddChange(nRecord, u"state", u"", u"QRZ.com");
        plan.SetTexts(change, "logged " + std::to_string(i), "site " + std::to_string(i),
                      vecReasons[i]);
    }
    plan.SetTexts(plan.GetChanges()[2], "again", "");
    const CChangePlan copy = plan;
    for (const CChangePlan* pPlan : {static_cast<const CChangePlan*>(&plan), &copy}) {
        for (size_t i = 0; i < vecReasons.size(); ++i) {
            SCOPED_TRACE(i);
            const SProposedChange& change = pPlan->GetChanges()[i];
            EXPECT_EQ(pPlan->GetBefore(change), i == 2 ? "again" : "logged " + std::to_string(i));
            EXPECT_EQ(pPlan->GetAfter(change), i == 2 ? "" : "site " + std::to_string(i));
            EXPECT_EQ(pPlan->GetReason(change), i == 2 ? "" : vecReasons[i]);
        }
    }
}

}  // namespace
}  // namespace corvane
