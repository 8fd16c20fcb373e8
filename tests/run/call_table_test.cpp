#include "run/call_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace corvane {
namespace {

// Sets the call's bits to nBits; gives those it had.
uint8_t Set(CCallTable& table, std::u16string_view call, uint8_t nBits) {
    return table.Change(call, [nBits](uint8_t) { return nBits; });
}

// Calls that differ in a way packing might lose: length, a leading or trailing "0" or "/",
// letter case, eleven against twelve characters, characters outside the packed alphabet.
TEST(CallTable, CallsThatDifferStayApart) {
    const std::vector<std::u16string> kCalls = {
        u"",
        u"A",
        u"AA",
        u"0",
        u"00",
        u"/",
        u"A0",
        u"0A",
        u"K1ABC",
        u"K1ABC/",
        u"/K1ABC",
        u"k1abc",
        u"K1aBC",
        u"ZZZZZZZZZZZ",
        u"ZZZZZZZZZZZZ",
        u"99999999999",
        u"///////////",
        u"VP2E/K1ABC/P",
        u"DL1ÄBC",
        u"K1ABC ",
        u" K1ABC",
        u"W1AW-1",
        u"JA1\U0001F600",
    };
    CCallTable table;
    for (size_t i = 0; i < kCalls.size(); ++i)
        EXPECT_EQ(Set(table, kCalls[i], static_cast<uint8_t>(i % 31 + 1)), 0) << i;
    for (size_t i = 0; i < kCalls.size(); ++i)
        EXPECT_EQ(Set(table, kCalls[i], 0), i % 31 + 1) << i;
    size_t nEntries = 0;
    table.ForEach([&nEntries](uint8_t) { ++nEntries; });
    EXPECT_EQ(nEntries, kCalls.size());
}

// Many calls, some again and again, against a plain map: every call keeps its own bits and the
// table holds each once.
TEST(CallTable, ManyCallsAgainstAMap) {
    std::mt19937_64 random(7);
    const std::u16string kAlphabet = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ/";
    std::vector<std::u16string> vecCalls;
    for (int i = 0; i < 200000; ++i) {
        std::u16string strCall;
        const size_t nLength = 1 + random() % 12;
        for (size_t k = 0; k < nLength; ++k)
            strCall += kAlphabet[random() % kAlphabet.size()];
        vecCalls.push_back(strCall);
    }
    CCallTable table;
    std::unordered_map<std::u16string, uint8_t> mapExpected;
    for (int i = 0; i < 600000; ++i) {
        const std::u16string& strCall = vecCalls[random() % vecCalls.size()];
        const uint8_t nBits = static_cast<uint8_t>(random() % 32);
        const auto it = mapExpected.find(strCall);
        ASSERT_EQ(Set(table, strCall, nBits), it == mapExpected.end() ? 0 : it->second) << i;
        mapExpected[strCall] = nBits;
    }
    size_t nEntries = 0;
    table.ForEach([&nEntries](uint8_t) { ++nEntries; });
    EXPECT_EQ(nEntries, mapExpected.size());
}

}  // namespace
}  // namespace corvane
