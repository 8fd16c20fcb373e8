/*
 * Carries out the cache subcommand in layers. Run checks that ACTION and CALL fit together,
 * RunCacheCommand opens the store and reports damage, and RunCacheAction performs one action on
 * the open store. The lower two layers give 0 or 1, which Run turns into the program's exit
 * status. They write results and failures to the streams passed in, so a caller other than Run can
 * direct the text elsewhere.
 */
#include "cli/cache_command.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>

#include "adif/text.h"
#include "cache/answer_cache.h"
#include "cli/exit_status.h"
#include "platform/clock.h"

namespace corvane {

namespace {

std::string FormatCount(int64_t n) {
    return ToUtf8(CountToText(n));
}

// "12.3 MB", "4.0 kB" or "512 bytes".
std::string FormatSize(int64_t nBytes) {
    // Units are decimal: 999 gives "999 bytes", 1000 gives "1.0 kB" and 12345678 gives "12.3 MB".
    // The longest possible text, the lowest 64-bit number in bytes, has 26 characters, so the
    // buffer holds it with its terminator.
    char szText[32];
    if (nBytes >= 1000000)
        std::snprintf(szText, sizeof szText, "%.1f MB", static_cast<double>(nBytes) / 1e6);
    else if (nBytes >= 1000)
        std::snprintf(szText, sizeof szText, "%.1f kB", static_cast<double>(nBytes) / 1e3);
    else
        std::snprintf(szText, sizeof szText, "%lld bytes", static_cast<long long>(nBytes));
    return szText;
}

std::string FormatUtc(int64_t nTime) {
    const std::tm parts = platform::UtcParts(nTime);
    char szText[40];
    std::strftime(szText, sizeof szText, "%Y-%m-%d %H:%M UTC", &parts);
    return szText;
}

// The action on the open store: 0 done, 1 when the store failed.
int RunCacheAction(CAnswerCache& cache, const std::string& u8Path, const std::string& u8Action,
                   const std::string& u8Call, std::ostream& out, std::ostream& err) {
    if (u8Action == "stats") {
        SAnswerCacheStats stats;
        if (cache.GetStats(stats) != 0) {
            err << "corvane-cli cache: " << cache.GetLastError() << '\n';
            return 1;
        }
        // With no entries there is no oldest answer, so "none" stands in place of a formatted time
        // that would belong to nothing.
        out << "Saved answers: " << u8Path << '\n'
            << "Entries: " << FormatCount(stats.m_nEntries) << " (" << FormatCount(stats.m_nFound)
            << " found, " << FormatCount(stats.m_nNotFound) << " not found)\n"
            << "Size: " << FormatSize(stats.m_nBytes) << '\n'
            << "Oldest: " << (stats.m_nEntries == 0 ? "none" : FormatUtc(stats.m_nOldest)) << '\n';
        return 0;
    }
    if (u8Action == "clear") {
        if (cache.Clear() != 0) {
            err << "corvane-cli cache: " << cache.GetLastError() << '\n';
            return 1;
        }
        out << "Saved answers cleared.\n";
        return 0;
    }
    // Whatever is neither stats nor clear arrives here, so callers must pass one of the three
    // words, as the check on ACTION ensures for the command line. A count of 0 is a success; only
    // a negative one means the store failed.
    const int64_t nDropped = cache.Forget(u8Call);
    if (nDropped < 0) {
        err << "corvane-cli cache: " << cache.GetLastError() << '\n';
        return 1;
    }
    out << "Saved answers of " << u8Call << " dropped: " << FormatCount(nDropped) << ".\n";
    return 0;
}

}  // namespace

CCacheCommand::CCacheCommand(CLI::App& app)
    : CSubcommand(app, "cache", "show or drop the saved answers") {
    GetCommand()
        .add_option("ACTION", m_u8Action, "stats, clear, or forget CALL")
        ->required()
        ->check(CLI::IsMember({"stats", "clear", "forget"}).description(""));
    // Left optional for the parser because only forget takes it; Run checks the pairing.
    GetCommand().add_option("CALL", m_u8Call, "the call sign whose saved answers forget drops");
}

int CCacheCommand::Run() const {
    // Both misuses make the two sides equal: forget without a CALL compares true with true, stats
    // with a CALL compares false with false. A correct "forget W1AW" compares true with false and
    // goes on.
    if ((m_u8Action == "forget") == m_u8Call.empty()) {
        std::cerr << "corvane-cli cache: forget needs a CALL, stats and clear take none\n";
        return kExitUsage;
    }
    return RunCacheCommand(CAnswerCache::GetDefaultPath(), m_u8Action, m_u8Call, std::cout,
                           std::cerr) == 0
               ? kExitCompleted
               : kExitFailed;
}

int RunCacheCommand(const std::string& u8Path, const std::string& u8Action,
                    const std::string& u8Call, std::ostream& out, std::ostream& err) {
    if (u8Path.empty()) {
        err << "corvane-cli cache: no cache folder (neither XDG_CACHE_HOME nor HOME is set)\n";
        return 1;
    }
    CAnswerCache cache;
    const int64_t nNow = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    if (cache.Open(u8Path, nNow) != 0) {
        err << "corvane-cli cache: the saved answers at " << u8Path
            << " cannot be used: " << cache.GetLastError() << '\n';
        return 1;
    }
    // The result is held rather than returned at once, so that damage is reported after a failed
    // action too. The report does not change the status: an action that succeeded on the new file
    // still gives 0.
    const int nExit = RunCacheAction(cache, u8Path, u8Action, u8Call, out, err);
    // Damage is found when the file is opened or by the action itself.
    if (!cache.GetMovedAsidePath().empty()) {
        err << "The saved answers were damaged: the file was moved aside as "
            << cache.GetMovedAsidePath() << " and a new one was made.\n";
    }
    return nExit;
}

}  // namespace corvane
