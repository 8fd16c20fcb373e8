// The word-at-a-time helpers against their plain meaning, for every length up to a few words
// and a difference or a non-ASCII byte at every place.
#include "adif/byte_scan.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

// Forty bytes are five words of eight, so the lengths cover texts shorter than a word, whole words
// and the tails in between.
constexpr size_t kMaxLength = 40;

TEST(ByteScan, SameBytesSeesADifferenceAnywhere) {
    for (size_t n = 0; n <= kMaxLength; ++n) {
        const std::string u8A(n, 'a');
        // The second string is a buffer of its own, so equal pointers cannot decide the result.
        EXPECT_TRUE(bytescan::SameBytes(u8A.data(), std::string(n, 'a').data(), n)) << n;
        for (size_t k = 0; k < n; ++k) {
            std::string u8B = u8A;
            u8B[k] = 'b';
            EXPECT_FALSE(bytescan::SameBytes(u8A.data(), u8B.data(), n)) << n << " at " << k;
        }
    }
}

TEST(ByteScan, WidenAndNarrowCopyAsciiAndSeeAnythingElse) {
    for (size_t n = 0; n <= kMaxLength; ++n) {
        std::string u8Text;
        std::u16string strText;
        for (size_t i = 0; i < n; ++i) {
            // The largest code is 'A' + 39 = 104, still ASCII. The characters differ from place to
            // place, so a word copied to the wrong place shows.
            u8Text += static_cast<char>('A' + i);
            strText += static_cast<char16_t>(u'A' + i);
        }
        std::u16string strWide(n, u'\0');
        ASSERT_TRUE(bytescan::WidenAscii(u8Text.data(), n, strWide.data())) << n;
        EXPECT_EQ(strWide, strText);
        std::string u8Narrow(n, '\0');
        ASSERT_TRUE(bytescan::NarrowAscii(strText.data(), n, u8Narrow.data())) << n;
        EXPECT_EQ(u8Narrow, u8Text);
        for (size_t k = 0; k < n; ++k) {
            // U+0141 has the low byte 0x41 and U+4E00 the low byte 0x00, both ASCII, so a check of
            // the low bytes alone would let them pass.
            for (const char16_t ch : {u'\u0080', u'\u00e9', u'\u0141', u'\u4e00'}) {
                std::string u8Other = u8Text;
                // Bit 7 is forced to put the byte outside ASCII: 0x4E00 gives 0x00 | 0x80 = 0x80.
                u8Other[k] = static_cast<char>((ch & 0xFF) | 0x80);
                EXPECT_FALSE(bytescan::WidenAscii(u8Other.data(), n, strWide.data()))
                    << n << " at " << k;
                std::u16string strOther = strText;
                strOther[k] = ch;
                EXPECT_FALSE(bytescan::NarrowAscii(strOther.data(), n, u8Narrow.data()))
                    << n << " at " << k;
            }
        }
    }
}

}  // namespace
}  // namespace corvane
