/*
 * Makes and reads the check text of a row: a key id, a keyed hash of the cells and an escaped copy
 * of them. Make and Read share Hash, so Read can decode the copy, hash it again and compare the
 * result with the hash written. Each cell has just one accepted written form, because Unescape
 * refuses what Make would not write.
 */
#include "review/plan_check.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace corvane {

namespace {

// Read compares with crypto_verify_16, which takes exactly 16 bytes, so this length and that call
// must change together.
constexpr size_t kHashBytes = 16;
constexpr size_t kKeyIdBytes = 4;
constexpr char kHexDigits[] = "0123456789abcdef";
// Upper case for escapes, lower case for the id and the hash; DigitValue is strict about the case,
// so the two alphabets are not interchangeable.
constexpr char kEscapeDigits[] = "0123456789ABCDEF";

void AppendHex(std::string& u8Out, const uint8_t* pBytes, size_t nBytes) {
    for (size_t i = 0; i < nBytes; ++i) {
        u8Out += kHexDigits[pBytes[i] >> 4];
        u8Out += kHexDigits[pBytes[i] & 15];
    }
}

// The value of a digit of the alphabet; -1 for any other character.
int DigitValue(char ch, const char* pszDigits) {
    for (int i = 0; i < 16; ++i) {
        if (pszDigits[i] == ch)
            return i;
    }
    return -1;
}

// '%' and '|' are escaped too, so a bare '|' in a check text can only start a cell: a|b is written
// as a%7Cb.
bool NeedsEscape(unsigned char ch) {
    return ch < 0x20 || ch > 0x7E || ch == '%' || ch == '|';
}

// The cell of the copy from its written form; false unless it is exactly as Make writes it.
bool Unescape(std::string_view text, std::string& u8Cell) {
    u8Cell.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        if (NeedsEscape(ch) && ch != '%')
            return false;
        if (ch != '%') {
            u8Cell += static_cast<char>(ch);
            continue;
        }
        const int nHigh = i + 2 < text.size() ? DigitValue(text[i + 1], kEscapeDigits) : -1;
        const int nLow = i + 2 < text.size() ? DigitValue(text[i + 2], kEscapeDigits) : -1;
        const unsigned char chEscaped = static_cast<unsigned char>(nHigh * 16 + nLow);
        // An escape for a byte that needs none is refused: %41 is wrong because Make writes A as
        // it is.
        if (nHigh < 0 || nLow < 0 || !NeedsEscape(chEscaped))
            return false;
        u8Cell += static_cast<char>(chEscaped);
        i += 2;
    }
    return true;
}

}  // namespace

// The id is the start of a keyed hash over a fixed text, so it tells keys apart without holding
// bytes of the key itself. It is computed once and reused for each row.
CPlanCheck::CPlanCheck(const PlanKey& key) : m_key(key) {
    if (sodium_init() < 0)
        abort();  // no randomness source: libsodium cannot work at all
    static constexpr std::string_view kKeyIdText = "corvane plan key id";
    std::array<uint8_t, kHashBytes> aId{};
    crypto_generichash(aId.data(), aId.size(), reinterpret_cast<const uint8_t*>(kKeyIdText.data()),
                       kKeyIdText.size(), m_key.data(), m_key.size());
    AppendHex(m_u8KeyId, aId.data(), kKeyIdBytes);
}

void CPlanCheck::Hash(const std::vector<std::string_view>& vecCells, uint8_t* pHash) const {
    crypto_generichash_state state;
    crypto_generichash_init(&state, m_key.data(), m_key.size(), kHashBytes);
    // Each cell with its length before it, so no two lists of cells hash alike.
    static constexpr std::string_view kDomain{"corvane plan row\0", 17};
    crypto_generichash_update(&state, reinterpret_cast<const uint8_t*>(kDomain.data()),
                              kDomain.size());
    for (const std::string_view cell : vecCells) {
        std::array<uint8_t, 8> aLength{};
        // Lowest byte first, whatever the machine's byte order: a length of 300 gives 2C 01 and
        // six zero bytes.
        for (size_t i = 0; i < aLength.size(); ++i)
            aLength[i] = static_cast<uint8_t>(static_cast<uint64_t>(cell.size()) >> (8 * i));
        crypto_generichash_update(&state, aLength.data(), aLength.size());
        crypto_generichash_update(&state, reinterpret_cast<const uint8_t*>(cell.data()),
                                  cell.size());
    }
    crypto_generichash_final(&state, pHash, kHashBytes);
}

std::string CPlanCheck::Make(const std::vector<std::string_view>& vecCells) const {
    std::array<uint8_t, kHashBytes> aHash{};
    Hash(vecCells, aHash.data());
    std::string u8Check = m_u8KeyId;
    AppendHex(u8Check, aHash.data(), aHash.size());
    for (const std::string_view cell : vecCells) {
        u8Check += '|';
        for (const char ch : cell) {
            const unsigned char uch = static_cast<unsigned char>(ch);
            if (NeedsEscape(uch)) {
                u8Check += '%';
                u8Check += kEscapeDigits[uch >> 4];
                u8Check += kEscapeDigits[uch & 15];
            } else {
                u8Check += ch;
            }
        }
    }
    return u8Check;
}

int CPlanCheck::Read(std::string_view check, std::vector<std::string>& vecCells) const {
    vecCells.clear();
    const size_t nHexDigits = 2 * (kKeyIdBytes + kHashBytes);
    if (check.size() < nHexDigits)
        return -1;
    std::array<uint8_t, kHashBytes> aWritten{};
    for (size_t i = 0; i < nHexDigits; ++i) {
        const int nDigit = DigitValue(check[i], kHexDigits);
        if (nDigit < 0)
            return -1;
        // The first 8 digits are the id. Digit 8 is the high half of hash byte 0 and digit 9 its
        // low half; an even i is a high half because the id takes an even number of digits.
        if (i >= 2 * kKeyIdBytes)
            aWritten[(i - 2 * kKeyIdBytes) / 2] |=
                static_cast<uint8_t>(i % 2 == 0 ? nDigit << 4 : nDigit);
    }
    // Tested before the cells are decoded, so a text made with another key gives -2 even if its
    // cells are damaged.
    if (check.substr(0, 2 * kKeyIdBytes) != m_u8KeyId)
        return -2;
    size_t nAt = nHexDigits;
    while (nAt < check.size()) {
        if (check[nAt] != '|')
            return -1;
        // The last cell runs to the end of the text. Two '|' in a row, or one at the end, give an
        // empty cell.
        const size_t nEnd = std::min(check.find('|', nAt + 1), check.size());
        if (!Unescape(check.substr(nAt + 1, nEnd - nAt - 1), vecCells.emplace_back()))
            return -1;
        nAt = nEnd;
    }
    const std::vector<std::string_view> vecViews(vecCells.begin(), vecCells.end());
    std::array<uint8_t, kHashBytes> aHash{};
    Hash(vecViews, aHash.data());
    // vecCells stays filled when the hashes differ, so a caller can still see the copy; only 0
    // says that it matches.
    return crypto_verify_16(aHash.data(), aWritten.data()) == 0 ? 0 : -1;
}

}  // namespace corvane
