/*
 * Seals bytes for the user with ProtectForUser and gets them back with UnprotectForUser. The two
 * tests skip on opposite answers of IsProtectedDataOffered, so a system runs the body of one or
 * the other. Both calls are held to one contract: 0 on success, or -1 with the output emptied.
 */
#include "platform/protected_data.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane::platform {
namespace {

// Zero bytes and bytes above 0x7f are among these, so a call that stopped at a zero would fail the
// round trip.
const std::vector<uint8_t> kPlain = {0x00, 0x01, 0x7f, 0x80, 0xff, 'k', 'e', 'y', 0x00, 0x42,
                                     'C',  'o',  'r',  'v',  'a',  'n', 'e', '!', 0x10, 0x20};

TEST(ProtectedDataTest, WithoutSealingEveryCallFailsWithItsReason) {
    if (IsProtectedDataOffered())
        GTEST_SKIP() << "this system seals data for its user";
    // Filled beforehand, so that the check for emptiness shows the failing call clears old output.
    std::vector<uint8_t> vecOut = {1, 2, 3};
    std::string u8Reason;
    EXPECT_EQ(ProtectForUser(kPlain, vecOut, u8Reason), -1);
    EXPECT_TRUE(vecOut.empty());
    EXPECT_FALSE(u8Reason.empty());
    vecOut = {1, 2, 3};
    u8Reason.clear();
    EXPECT_EQ(UnprotectForUser(kPlain, vecOut, u8Reason), -1);
    EXPECT_TRUE(vecOut.empty());
    EXPECT_FALSE(u8Reason.empty());
}

// The sealed form hides the bytes and unseals to them exactly; sealed data that was changed, or
// data that was never sealed, does not unseal.
TEST(ProtectedDataTest, SealedDataUnsealsOnlyUnchanged) {
    if (!IsProtectedDataOffered())
        GTEST_SKIP() << "this system keeps no data sealed for its user";
    std::vector<uint8_t> vecSealed;
    std::string u8Reason;
    ASSERT_EQ(ProtectForUser(kPlain, vecSealed, u8Reason), 0) << u8Reason;
    // Looks for the 15 bytes from 'k' on as one run.
    EXPECT_EQ(std::search(vecSealed.begin(), vecSealed.end(), kPlain.begin() + 5, kPlain.end()),
              vecSealed.end());

    std::vector<uint8_t> vecPlain;
    ASSERT_EQ(UnprotectForUser(vecSealed, vecPlain, u8Reason), 0) << u8Reason;
    EXPECT_EQ(vecPlain, kPlain);

    std::vector<uint8_t> vecChanged = vecSealed;
    vecChanged[vecChanged.size() - 1] ^= 0x01;
    vecPlain = {1};
    u8Reason.clear();
    EXPECT_EQ(UnprotectForUser(vecChanged, vecPlain, u8Reason), -1);
    EXPECT_TRUE(vecPlain.empty());
    EXPECT_FALSE(u8Reason.empty());

    vecPlain = {1};
    EXPECT_EQ(UnprotectForUser(kPlain, vecPlain, u8Reason), -1);
    EXPECT_TRUE(vecPlain.empty());
}

}  // namespace
}  // namespace corvane::platform
