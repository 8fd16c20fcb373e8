#include "cli/terminal_ui.h"

#include <cstdio>
#include <iostream>

#include "adif/text.h"
#include "callbook/credentials.h"
#include "cli/credentials_prompt.h"
#include "cli/stop_on_interrupt.h"
#include "cli/terminal.h"
#include "fill/compare_and_replace.h"
#include "platform/terminal.h"
#include "run/autofill.h"

namespace corvane {

namespace {

// These texts are printed even when standard output is redirected, and no progress line is drawn
// again beneath them.
bool IsFinalOrStartStatus(const std::u16string& strText) {
    return strText == kStatusRunning || strText == kStatusCompleted || strText == kStatusFailed ||
           strText == kStatusAborted;
}

// Text of a dialog, a log or a service as the terminal shows it: CR LF line breaks as line
// breaks, and every other control character as U+FFFD, so that no escape sequence from a log
// or a service reaches the terminal (it could rewrite the screen or the window title).
std::string ToTerminalText(const std::u16string& strText) {
    std::u16string strClean;
    strClean.reserve(strText.size());
    for (size_t i = 0; i < strText.size(); ++i) {
        const char16_t ch = strText[i];
        // CR is dropped only directly before LF. A lone CR falls through and is replaced, since it
        // would move the cursor back over text already shown: "A\r\nB" becomes two lines, "A\rB"
        // stays one with a U+FFFD in it.
        if (ch == u'\r' && i + 1 < strText.size() && strText[i + 1] == u'\n')
            continue;
        // The second range takes in DEL and the C1 controls as well; U+009B there can open an
        // escape sequence just as ESC [ does.
        const bool bControl =
            (ch < 0x20 && ch != u'\n' && ch != u'\t') || (ch >= 0x7F && ch <= 0x9F);
        strClean += bControl ? u'\uFFFD' : ch;
    }
    return ToUtf8(strClean);
}

const char* const kReplacementPrompt = "Replace, Leave as is, Abort? [r/l/a/R/L/?]: ";

// Shown for "?" and for any answer that is none of the letters.
const char* const kReplacementHelp =
    "  r  replace the logged value with the site's\n"
    "  l  leave the logged value as it is (also Enter)\n"
    "  a  abort the run (asked again to confirm)\n"
    "  R  replace, and replace this field without asking for the rest of this run\n"
    "  L  leave as is, and leave this field without asking for the rest of this run\n"
    "  ?  show what each letter does\n";

// The width of the terminal on standard error, 80 when it says none.
int GetStderrColumns() {
    const int nColumns = platform::GetTerminalColumns(platform::EStandardStream::kError);
    return nColumns > 0 ? nColumns : 80;
}

// The text cut to at most nColumns characters (UTF-8 sequences kept whole).
std::string FitColumns(const std::string& u8Text, int nColumns) {
    int nCount = 0;
    for (size_t i = 0; i < u8Text.size(); ++i) {
        if ((static_cast<unsigned char>(u8Text[i]) & 0xC0) == 0x80)
            continue;
        if (nCount == nColumns)
            return u8Text.substr(0, i);
        ++nCount;
    }
    return u8Text;
}

// "m:ss", or "h:mm:ss" from an hour on.
std::string FormatDuration(int64_t nSeconds) {
    char szText[32];
    if (nSeconds >= 3600) {
        // Minutes are what is left after whole hours: 3725 seconds give 1, 62 % 60 = 2 and 5,
        // shown as "1:02:05".
        std::snprintf(
            szText, sizeof szText, "%lld:%02lld:%02lld", static_cast<long long>(nSeconds / 3600),
            static_cast<long long>(nSeconds / 60 % 60), static_cast<long long>(nSeconds % 60));
    } else {
        std::snprintf(szText, sizeof szText, "%lld:%02lld", static_cast<long long>(nSeconds / 60),
                      static_cast<long long>(nSeconds % 60));
    }
    return szText;
}

}  // namespace

CTerminalUi::CTerminalUi(IProfileStore& profile, const CDXCCTable& dxccTable, bool bOverwrite)
    : m_profile(profile),
      m_dxccTable(dxccTable),
      m_bOverwrite(bOverwrite),
      m_bStdoutTerminal(IsStdoutTerminal()),
      m_bStdinTerminal(IsStdinTerminal()),
      m_bStderrTerminal(IsStderrTerminal()),
      m_start(std::chrono::steady_clock::now()) {}

void CTerminalUi::ClearProgress() {
    if (!m_bProgressShown)
        return;
    // CR goes to the first column and ESC [ K erases from there to the end of the line, so the
    // next output starts on an empty line.
    std::cerr << "\r\033[K" << std::flush;
    m_bProgressShown = false;
}

void CTerminalUi::SetLookupsDone(int64_t nLookups) {
    m_nLookups = nLookups;
}

void CTerminalUi::SetProgress(int64_t nDone, int64_t nTotal) {
    if (!m_bStderrTerminal)
        return;
    const auto now = std::chrono::steady_clock::now();
    // A few redraws a second are enough to read, and cost nothing next to the run.
    if (m_bProgressShown && now - m_lastProgress < std::chrono::milliseconds(250) &&
        nDone != nTotal)
        return;
    m_lastProgress = now;
    const int64_t nElapsed =
        std::chrono::duration_cast<std::chrono::seconds>(now - m_start).count();
    // Counts grouped as everywhere else ("36,498 of 40,000").
    std::string u8Line = "records " + ToUtf8(CountToText(nDone));
    if (nTotal > 0) {
        u8Line += " of " + ToUtf8(CountToText(nTotal)) + " (" +
                  std::to_string(nDone >= nTotal ? 100 : nDone * 100 / nTotal) + "%)";
    }
    u8Line +=
        ", lookups " + ToUtf8(CountToText(m_nLookups)) + ", elapsed " + FormatDuration(nElapsed);
    if (nTotal > nDone && nDone > 0) {
        const double dLeft = std::chrono::duration<double>(now - m_start).count() *
                             static_cast<double>(nTotal - nDone) / static_cast<double>(nDone);
        u8Line += ", about " + FormatDuration(static_cast<int64_t>(dLeft + 0.5)) + " left";
    }
    m_u8ProgressLine = u8Line;
    DrawProgress();
}

void CTerminalUi::DrawProgress() {
    std::string u8Line = m_u8ProgressLine;
    if (!m_u8RecordSummary.empty())
        u8Line += (u8Line.empty() ? "" : " | ") + m_u8RecordSummary;
    // One row, never wrapped: the next redraw clears only the row it is on.
    u8Line = FitColumns(u8Line, GetStderrColumns() - 1);
    std::cerr << "\r\033[K" << u8Line << std::flush;
    m_bProgressShown = true;
}

bool CTerminalUi::IsStopRequested() {
    return CStopOnInterrupt::IsStopRequested();
}

void CTerminalUi::SetStatusLine(const std::u16string& strText) {
    const bool bRecordSummary = !IsFinalOrStartStatus(strText);
    if (bRecordSummary && m_bStdoutTerminal && m_bStderrTerminal) {
        // On a terminal the record being done is part of the one progress line, redrawn in
        // place, rather than a line of its own for every record.
        m_u8RecordSummary = ToTerminalText(strText);
        for (char& ch : m_u8RecordSummary) {
            if (ch == '\n' || ch == '\t')
                ch = ' ';
        }
        DrawProgress();
        return;
    }
    if (!m_bStdoutTerminal && bRecordSummary)
        return;
    ClearProgress();
    std::cout << ToTerminalText(strText) << '\n' << std::flush;
}

bool CTerminalUi::AskOverwrite(const std::u16string& strMessage) {
    if (m_bOverwrite)
        return true;
    ClearProgress();
    std::cerr << "File Exists\n" << ToTerminalText(strMessage) << '\n';
    // Tested after the message is printed, so a redirected error log still shows which question
    // was answered with Cancel.
    if (!m_bStdinTerminal) {
        std::cerr << "Cancel (no terminal to ask on; --overwrite answers Overwrite)\n";
        return false;
    }
    std::string u8Answer;
    if (!Prompt("Overwrite or Cancel? [o/C]: ", u8Answer))
        return false;
    // Only these four spellings overwrite; an empty line, "OVERWRITE" or anything else cancels.
    return u8Answer == "o" || u8Answer == "O" || u8Answer == "overwrite" || u8Answer == "Overwrite";
}

void CTerminalUi::SetMessageLine(const std::u16string& strText) {
    m_strMessageLine = strText;
    ClearProgress();
    if (!strText.empty())
        std::cerr << ToTerminalText(strText) << '\n' << std::flush;
}

bool CTerminalUi::AskCredentials() {
    ClearProgress();
    if (!m_bStdinTerminal) {
        // What happened (the service's refusal, the network's reason) is the message line
        // printed just before; how to store credentials is said only when none are stored.
        std::cerr << "The callbook login failed." << '\n';
        const SCredentials stored = LoadCredentials(m_profile);
        // One of the two being stored is enough to leave the hint out.
        if (stored.m_strCall.empty() && stored.m_strPassword.empty()) {
            std::cerr << "No user ID and password are stored: run 'corvane-cli login' to store "
                         "them.\n";
        }
        return false;
    }
    return PromptCredentials(m_profile);
}

bool CTerminalUi::AskFallbackCredentials(const std::u16string& strSiteLabel) {
    ClearProgress();
    if (!m_bStdinTerminal) {
        std::cerr << "The fallback callbook login (" << ToTerminalText(strSiteLabel)
                  << ") failed; the run goes on with the primary callbook alone.\n";
        const SCredentials stored = LoadCredentials(m_profile, ECallbookRole::kFallback);
        if (stored.m_strCall.empty() && stored.m_strPassword.empty()) {
            std::cerr << "No fallback user ID and password are stored: run 'corvane-cli login "
                         "--fallback' to store them.\n";
        }
        return false;
    }
    return PromptFallbackCredentials(m_profile, strSiteLabel);
}

std::string CTerminalUi::DescribeValue(const std::u16string& strField,
                                       const std::u16string& strValue) const {
    if (strField != u"dxcc")
        return ToTerminalText(strValue);
    // The entity name is joined on before the conversion, so control characters in it are replaced
    // too.
    return ToTerminalText(strValue + u" (" + m_dxccTable.GetEntityName(strValue) + u")");
}

int CTerminalUi::ShowReplacement(const std::u16string& strSummary, const std::u16string& strField,
                                 const std::u16string& strLogged,
                                 const std::u16string& strSiteValue) {
    const auto it = m_mapRemembered.find(strField);
    if (it != m_mapRemembered.end())
        return it->second;
    ClearProgress();
    std::cerr << "Field Replacement\n"
              << ToTerminalText(strSummary) << '\n'
              << "Difference in " << ToUtf8(GetFieldLabel(strField)) << '\n'
              << "Do you want to replace the logged value:\n  "
              << DescribeValue(strField, strLogged) << "\nwith this value from the site?\n  "
              << DescribeValue(strField, strSiteValue) << '\n';
    for (;;) {
        std::string u8Answer;
        if (!Prompt(kReplacementPrompt, u8Answer))
            return kLeaveAsIs;  // the end of input acts as the close box
        // The capitals answer for this field for the rest of the run, as "Do the same for the
        // rest of this run" does in the window; an abort is confirmed each time, never kept.
        if (u8Answer.empty() || u8Answer == "l")
            return kLeaveAsIs;
        if (u8Answer == "r")
            return kReplace;
        if (u8Answer == "R" || u8Answer == "L") {
            const int nAnswer = u8Answer == "R" ? kReplace : kLeaveAsIs;
            m_mapRemembered[strField] = nAnswer;
            return nAnswer;
        }
        if (u8Answer == "a" || u8Answer == "A")
            return kAbort;
        std::cerr << kReplacementHelp;
    }
}

int CTerminalUi::ConfirmAbort() {
    ClearProgress();
    std::cerr << "Confirm Abort\nYour output file has been written to this point.  Confirm you "
                 "really want to stop processing.\n";
    for (;;) {
        std::string u8Answer;
        // Enter and the end of input differ here: Enter confirms the abort, the end of input
        // continues. CompareAndReplace then puts the replacement question again, which at the end
        // of input gives Leave as is, so the run moves on.
        if (!Prompt("Abort or Continue? [A/c]: ", u8Answer))
            return kContinue;
        if (u8Answer.empty() || u8Answer == "a" || u8Answer == "A")
            return kConfirmAbort;
        if (u8Answer == "c" || u8Answer == "C")
            return kContinue;
    }
}

}  // namespace corvane
