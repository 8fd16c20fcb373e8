/*
 * Produces a synthetic ADIF log that depends only on the seed and the requested shape.
 * WriteGeneratedLog takes its random choices from one generator, appends each record as tagged
 * fields to a string, and writes that string to the file in large pieces. Because the helpers
 * share that generator, adding, removing or reordering a draw changes everything written after it
 * for the same seed. MakeCallSign and MakeStation draw nothing: their results follow from their
 * argument alone, so a caller can work out the same call or station again without the log.
 */
#include "log_generator.h"

#include <array>
#include <cstdio>
#include <memory>
#include <vector>

#include "adif/adif_record.h"
#include "adif/text.h"

namespace corvane {

namespace {

// splitmix64: small, fast and the same on every platform.
class CRandom {
public:
    explicit CRandom(uint64_t nSeed) : m_nState(nSeed) {}
    uint64_t Next() {
        uint64_t z = (m_nState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, n).
    uint64_t Below(uint64_t n) { return n == 0 ? 0 : Next() % n; }
    // Below(100) yields 0 to 99, so 0 percent never hits and 100 always does. One draw is used
    // either way.
    bool Chance(int nPercent) { return Below(100) < static_cast<uint64_t>(nPercent); }

private:
    uint64_t m_nState;
};

// Prefixes without digits, so the first digit of a call always ends its prefix.
constexpr std::array<const char*, 40> kPrefixes = {
    "K",  "W",  "N",  "AA", "AB", "KB", "KC", "KD", "WA", "WB", "VE", "VA", "G",  "M",
    "F",  "DL", "DJ", "DK", "I",  "IK", "EA", "EI", "ON", "PA", "OK", "OM", "SP", "HA",
    "JA", "JH", "VK", "ZL", "PY", "LU", "UA", "RA", "YO", "LZ", "SM", "OH"};
// Read with the same index as kBandStart, so the two arrays must keep the same order and length.
constexpr std::array<const char*, 11> kBands = {"160m", "80m", "40m", "30m", "20m", "17m",
                                                "15m",  "12m", "10m", "6m",  "2m"};
constexpr std::array<double, 11> kBandStart = {1.8,  3.5,   7.0,  10.1, 14.0, 18.068,
                                               21.0, 24.89, 28.0, 50.0, 144.0};
// WriteGeneratedLog picks the report format from the leading letters: "FT" means a signal level in
// decibels and "C" a three-digit report. A new mode starting that way gets the same format.
constexpr std::array<const char*, 6> kModes = {"SSB", "CW", "FT8", "FT4", "RTTY", "FM"};
constexpr std::array<const char*, 12> kNames = {"Bob",  "Anna", "Jean", "Klaus", "Mario", "Yuki",
                                                "Olga", "Pete", "Sam",  "Ines",  "Lars",  "Tom"};
// Picking from this table or from kNames costs one draw each, so m_bUtf8 changes the text of names
// and comments but leaves the other fields of the log as they were.
constexpr std::array<const char*, 12> kUtf8Names = {"J\u00fcrgen",
                                                    "Pawe\u0142",
                                                    "\u0418\u0432\u0430\u043d",
                                                    "Zo\u00eb",
                                                    "Ren\u00e9e",
                                                    "\u00c5sa",
                                                    "Ji\u0159\u00ed",
                                                    "\u0393\u03b9\u03ce\u03c1\u03b3\u03bf\u03c2",
                                                    "Bob",
                                                    "\u5c71\u7530",
                                                    "Ines",
                                                    "Tom"};
constexpr std::array<const char*, 4> kUtf8Comments = {"tnx fer QSO \U0001F600",
                                                      "73 de \u0141\u00f3d\u017a", "nice signal",
                                                      "\u0441\u043f\u0430\u0441\u0438\u0431\u043e"};
constexpr std::array<const char*, 8> kComments = {"tnx fer QSO",
                                                  "nice signal",
                                                  "POTA activation",
                                                  "QSL via bureau",
                                                  "first QSO on this band",
                                                  "weak, QSB",
                                                  "contest exchange",
                                                  "73 and gud DX"};

// Writes one field with its length, an optional type and a separating space that the length does
// not count: "freq", "14.012345" and "N" give "<freq:9:N>14.012345 ".
void AppendField(std::string& u8Out, const char* pszName, const std::string& u8Value,
                 const char* pszType = nullptr) {
    u8Out += '<';
    u8Out += pszName;
    u8Out += ':';
    // The size is in bytes, not characters: the UTF-8 name "Jürgen" has six letters but is counted
    // as 7.
    u8Out += std::to_string(u8Value.size());
    if (pszType) {
        u8Out += ':';
        u8Out += pszType;
    }
    u8Out += '>';
    u8Out += u8Value;
    u8Out += ' ';
}

// Pads with zeros on the left but never shortens: 7 at width 2 gives "07", while 123 at width 2
// stays "123".
std::string Digits(uint64_t n, int nWidth) {
    std::string str = std::to_string(n);
    if (static_cast<int>(str.size()) < nWidth)
        str.insert(0, static_cast<size_t>(nWidth) - str.size(), '0');
    return str;
}

// A Maidenhead locator: letters A to R, two digits and, half of the time, a subsquare of letters a
// to x. Each draw has its own statement, which fixes the order of the draws and so the result for
// a seed.
std::string MakeGrid(CRandom& random) {
    std::string str;
    str += static_cast<char>('A' + random.Below(18));
    str += static_cast<char>('A' + random.Below(18));
    str += static_cast<char>('0' + random.Below(10));
    str += static_cast<char>('0' + random.Below(10));
    if (random.Chance(50)) {
        str += static_cast<char>('a' + random.Below(24));
        str += static_cast<char>('a' + random.Below(24));
    }
    return str;
}

// The award fields of a few entities as a logger writes them, and faults a check finds.
struct SAwardStation {
    const char* m_pszDXCC;
    // Null where the entry has no state; the field is then left out of the record. The county
    // works the same way.
    const char* m_pszState;
    const char* m_pszCounty;
    const char* m_pszCQ;
    const char* m_pszITU;
    const char* m_pszCountry;
};
constexpr std::array<SAwardStation, 4> kAwardStations = {{
    {"291", "MA", "MA,Middlesex", "5", "8", "United States of America"},
    {"1", "ON", nullptr, "4", "4", "Canada"},
    {"230", nullptr, nullptr, "14", "28", "Federal Republic of Germany"},
    {"110", "HI", "HI,Honolulu", "31", "61", "Hawaii"},
}};
constexpr std::array<SAwardStation, 4> kAwardFaults = {{
    {"148", "NY", nullptr, "9", "12", "Venezuela"},                   // a state of another entity
    {"291", "NJ", "NY,Kings", "5", "8", "United States of America"},  // a county of another state
    {"291", "MA", nullptr, "14", "8", "United States of America"},    // a zone outside the entity
    {"202", nullptr, nullptr, "8", "11", "United States"},            // not the entity's name
}};

// Makes four draws whichever station is picked. The first chooses the table, with 5 in 100 going
// to the faults, and the second the entry in it.
void AppendAwardFields(std::string& u8Out, CRandom& random) {
    const SAwardStation& station = random.Chance(5)
                                       ? kAwardFaults[random.Below(kAwardFaults.size())]
                                       : kAwardStations[random.Below(kAwardStations.size())];
    AppendField(u8Out, "dxcc", station.m_pszDXCC);
    // The test must come first, because AppendField takes a std::string, which cannot be built
    // from a null pointer.
    if (station.m_pszState != nullptr)
        AppendField(u8Out, "state", station.m_pszState);
    if (station.m_pszCounty != nullptr)
        AppendField(u8Out, "cnty", station.m_pszCounty);
    AppendField(u8Out, "cqz", station.m_pszCQ);
    AppendField(u8Out, "ituz", station.m_pszITU);
    AppendField(u8Out, "country", station.m_pszCountry);
    if (random.Chance(10))
        AppendField(u8Out, "iota", "NA-046");
    if (random.Chance(20))
        AppendField(u8Out, "email", "op@example.org");
}

}  // namespace

// Splits the index into prefix (40 choices), digit (10) and suffix, so the suffix moves on once
// every 400 indexes: 0 gives "K0AA", 41 gives "W1AA" and 400 gives "K0AB". Suffixes grow to three
// letters from index 270,400.
std::string MakeCallSign(int64_t nIndex) {
    const uint64_t n = static_cast<uint64_t>(nIndex);
    std::string u8Call = kPrefixes[n % kPrefixes.size()];
    u8Call += static_cast<char>('0' + (n / kPrefixes.size()) % 10);
    // The suffix: the rest of the index in bijective base 26, at least two letters.
    uint64_t nRest = n / (kPrefixes.size() * 10) + 26 + 1;
    std::string u8Suffix;
    while (nRest > 0) {
        // Bijective base 26 has digits 1 to 26 and no zero, hence the decrement before each
        // remainder. The starting value 27 becomes 26, giving 'A' and leaving 1, which becomes 0
        // and gives the second 'A'.
        --nRest;
        u8Suffix.insert(u8Suffix.begin(), static_cast<char>('A' + nRest % 26));
        nRest /= 26;
    }
    return u8Call + u8Suffix;
}

std::map<std::string, std::string> MakeStation(const std::string& u8Call) {
    // Every varying value below comes from this one hash, so the same call always gets the same
    // station. A hash of 1234 would give "Station234", "335 Main Street", state "TX", zip "11234"
    // and grid "FN44ab".
    const uint32_t nHash = FieldHash(FromUtf8(u8Call));
    // The index below is the hash modulo 8, so the divisor must change with the number of entries.
    static const char* const kStates[] = {"MA", "NY", "TX", "CA", "OH", "WA", "FL", "CO"};
    return {{"call", u8Call},
            {"fname", "Alex"},
            {"name", "Station" + std::to_string(nHash % 1000)},
            {"addr1", std::to_string(1 + nHash % 900) + " Main Street"},
            {"addr2", "Springfield"},
            {"state", kStates[nHash % 8]},
            {"zip", std::to_string(10000 + nHash % 89999)},
            {"country", "United States"},
            {"grid", std::string("FN") + std::to_string(10 + nHash % 80) + "ab"},
            {"lat", "42." + std::to_string(nHash % 1000)},
            {"lon", "-71." + std::to_string(nHash % 997)},
            {"county", "Essex"},
            {"cqzone", std::to_string(1 + nHash % 40)},
            {"ituzone", std::to_string(1 + nHash % 90)},
            {"dxcc", "291"},
            {"email", "op@example.org"}};
}

int WriteGeneratedLog(const std::string& u8Path, const SLogShape& shape) {
    // Binary mode keeps the "\r\n" line ends as written. The pointer closes the file on every
    // return path, but the result of fclose is not seen there.
    std::unique_ptr<FILE, int (*)(FILE*)> pFile(std::fopen(u8Path.c_str(), "wb"), &std::fclose);
    if (!pFile)
        return -1;
    CRandom random(shape.m_nSeed);
    std::string u8Out;
    if (shape.m_bHeader) {
        // The field lengths 5 and 13 are typed by hand and must change together with the values
        // they count.
        u8Out += "Generated test log\r\n<adif_ver:5>3.1.4 <programid:13>corvane-bench\r\n<EOH>\r\n";
    }
    // If more calls are asked for than there are records, every record is a first use and the
    // surplus calls do not appear.
    const int64_t nDistinct = shape.m_nDistinctCalls < 1 ? 1 : shape.m_nDistinctCalls;
    // Spread each call's first use over the log: a record is a first use with the share of
    // the first uses still to place among the records still to write.
    int64_t nNextNew = 0;
    // Moves the whole range of call indexes by 0 to 999,999, so different seeds usually use
    // different call signs.
    const uint64_t nCallOffset = random.Below(1000000);
    uint64_t nMinutes = 0;
    for (int64_t i = 0; i < shape.m_nRecords; ++i) {
        const int64_t nLeft = shape.m_nRecords - i;
        const int64_t nNewLeft = nDistinct - nNextNew;
        int64_t nCall;
        // The first record is always a first use, as there is nothing to repeat yet. With 1000
        // records and 600 calls, the second is one with a chance of 599 in 999. Once as many calls
        // as records remain, the test always succeeds, so no call is left over at the end.
        if (nNextNew == 0 || (nNewLeft > 0 && static_cast<int64_t>(random.Below(
                                                  static_cast<uint64_t>(nLeft))) < nNewLeft)) {
            nCall = nNextNew++;
        } else {
            // Repeats favour recent stations, as a log of rag chews and contests does.
            const uint64_t nWindow = static_cast<uint64_t>(nNextNew < 200 ? nNextNew : 200);
            // New calls are numbered in order, so the highest indexes are the latest. With 500
            // calls placed, 70 percent of repeats fall on 300 to 499 and the others anywhere from
            // 0 to 499.
            nCall = random.Chance(70)
                        ? nNextNew - 1 - static_cast<int64_t>(random.Below(nWindow))
                        : static_cast<int64_t>(random.Below(static_cast<uint64_t>(nNextNew)));
        }
        // Advances at least one minute, so records are in time order and no two share a minute
        // until the calendar below wraps.
        nMinutes += 1 + random.Below(30);
        const uint64_t nDay = nMinutes / 1440;
        // A simplified calendar of 28-day months and 336-day years, which makes every date valid
        // without month lengths. Minute 500,000 is day 347, hence 2016-01-12 at 05:20. After 3360
        // days the year returns to 2015.
        const uint64_t nYear = 2015 + nDay / 336 % 10;
        const uint64_t nMonth = 1 + nDay / 28 % 12;
        const uint64_t nDate = 1 + nDay % 28;
        const uint64_t nHour = nMinutes / 60 % 24;
        const uint64_t nMinute = nMinutes % 60;
        const size_t nBand = random.Below(kBands.size());
        const char* pszMode = kModes[random.Below(kModes.size())];
        const bool bDigital = pszMode[0] == 'F' && pszMode[1] == 'T';

        AppendField(u8Out, "call", MakeCallSign(nCall + static_cast<int64_t>(nCallOffset)));
        AppendField(u8Out, "qso_date", Digits(nYear, 4) + Digits(nMonth, 2) + Digits(nDate, 2),
                    "D");
        AppendField(u8Out, "time_on", Digits(nHour, 2) + Digits(nMinute, 2) + "00");
        // The contact ends 45 seconds into its starting minute, so it never crosses midnight and
        // needs no end date.
        AppendField(u8Out, "time_off", Digits(nHour, 2) + Digits(nMinute, 2) + "45");
        AppendField(u8Out, "band", kBands[nBand]);
        char szFreq[32];
        // Adds less than 0.1 MHz to the start of the band, in steps of one hertz.
        std::snprintf(szFreq, sizeof szFreq, "%.6f",
                      kBandStart[nBand] + static_cast<double>(random.Below(100000)) / 1e6);
        AppendField(u8Out, "freq", szFreq, "N");
        AppendField(u8Out, "mode", pszMode);
        // Digital modes get -24 to 15; the others get "55" to "59", with a final "9" for CW. The
        // same report is used for both directions.
        const std::string u8Report =
            bDigital ? std::to_string(static_cast<int>(random.Below(40)) - 24)
                     : (std::string("5") + static_cast<char>('5' + random.Below(5)) +
                        (pszMode[0] == 'C' ? "9" : ""));
        AppendField(u8Out, "rst_sent", u8Report);
        AppendField(u8Out, "rst_rcvd", u8Report);
        AppendField(u8Out, "station_callsign", "EI9ZZ");
        AppendField(u8Out, "operator", "EI9ZZ");
        AppendField(u8Out, "my_gridsquare", "IO63uh");
        // Gives 5 to 100 watts in steps of 5.
        AppendField(u8Out, "tx_pwr", std::to_string(5 + random.Below(20) * 5), "N");
        if (random.Chance(60))
            AppendField(u8Out, "gridsquare", MakeGrid(random));
        if (random.Chance(40))
            AppendField(u8Out, "name",
                        shape.m_bUtf8 ? kUtf8Names[random.Below(kUtf8Names.size())]
                                      : kNames[random.Below(kNames.size())]);
        if (random.Chance(30))
            AppendField(u8Out, "comment",
                        shape.m_bUtf8 ? kUtf8Comments[random.Below(kUtf8Comments.size())]
                                      : kComments[random.Below(kComments.size())]);
        if (random.Chance(25))
            AppendField(u8Out, "qsl_sent", random.Chance(50) ? "Y" : "N");
        if (shape.m_bAwardFields)
            AppendAwardFields(u8Out, random);
        u8Out += "<eor>\r\n";
        // Writing at about 1 MiB keeps memory use flat however many records are asked for. The
        // check comes after a whole record, so each piece ends at a record boundary.
        if (u8Out.size() >= (size_t{1} << 20)) {
            // A short write ends the run and leaves the partial file in place.
            if (std::fwrite(u8Out.data(), 1, u8Out.size(), pFile.get()) != u8Out.size())
                return -1;
            u8Out.clear();
        }
    }
    // Writes what is left since the last full piece. An empty buffer passes too, as zero bytes are
    // asked for and zero are written.
    if (std::fwrite(u8Out.data(), 1, u8Out.size(), pFile.get()) != u8Out.size())
        return -1;
    // Flushing here brings out errors, such as a full disk, that stdio's buffer would otherwise
    // hold back until the close, where the result is dropped.
    return std::fflush(pFile.get()) == 0 ? 0 : -1;
}

}  // namespace corvane
