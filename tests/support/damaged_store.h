#pragma once

#include <sys/types.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <string>

#include "cache/answer_cache.h"

// Fills a store with many answers, then writes random bytes over the middle of its file, where
// the pages of its table and index lie: the header stays intact, so the damage shows only when
// those pages are read. false when the store could not be made.
inline bool MakeStoreDamagedInTheMiddle(const std::string& u8Path, int64_t nFetchedAt) {
    {
        corvane::CAnswerCache cache;
        if (cache.Open(u8Path, nFetchedAt) != 0)
            return false;
        const std::string u8Text(400, 'a');
        for (int i = 0; i < 2000; ++i) {
            if (cache.Save("s", "K" + std::to_string(i), {u8Text, nFetchedAt, true}) != 0)
                return false;
        }
    }
    std::fstream file(u8Path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(0, std::ios::end);
    const auto nSize = static_cast<int64_t>(file.tellg());
    std::mt19937 random(22);
    std::string u8Noise(static_cast<size_t>(nSize / 2), '\0');
    for (char& ch : u8Noise)
        ch = static_cast<char>(random());
    file.seekp(nSize / 4);
    file.write(u8Noise.data(), static_cast<std::streamsize>(u8Noise.size()));
    return static_cast<bool>(file);
}
