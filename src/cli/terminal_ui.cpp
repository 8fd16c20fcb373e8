#include "cli/terminal_ui.h"

#include <iostream>

#include "adif/text.h"
#include "cli/credentials_prompt.h"
#include "cli/terminal.h"
#include "fill/compare_and_replace.h"
#include "run/autofill_options.h"

namespace corvane {

namespace {

bool IsFinalOrStartStatus(const std::u16string& strText) {
    return strText == kStatusRunning || strText == kStatusCompleted || strText == kStatusFailed ||
           strText == kStatusAborted;
}

// The dialog's CR LF line breaks as terminal line breaks.
std::string ToTerminalText(const std::u16string& strText) {
    std::string strOut = ToUtf8(strText);
    std::string strClean;
    for (size_t i = 0; i < strOut.size(); ++i) {
        if (strOut[i] == '\r' && i + 1 < strOut.size() && strOut[i + 1] == '\n')
            continue;
        strClean += strOut[i];
    }
    return strClean;
}

}  // namespace

CTerminalUi::CTerminalUi(IProfileStore& profile, const CDXCCTable& dxccTable, bool bOverwrite)
    : m_profile(profile),
      m_dxccTable(dxccTable),
      m_bOverwrite(bOverwrite),
      m_bStdoutTerminal(IsStdoutTerminal()),
      m_bStdinTerminal(IsStdinTerminal()) {}

void CTerminalUi::SetStatusLine(const std::u16string& strText) {
    if (!m_bStdoutTerminal && !IsFinalOrStartStatus(strText))
        return;
    std::cout << ToUtf8(strText) << '\n' << std::flush;
}

bool CTerminalUi::AskOverwrite(const std::u16string& strMessage) {
    if (m_bOverwrite)
        return true;
    std::cerr << "File Exists\n" << ToTerminalText(strMessage) << '\n';
    if (!m_bStdinTerminal) {
        std::cerr << "Cancel (no terminal to ask on; --overwrite answers Overwrite)\n";
        return false;
    }
    std::string strAnswer;
    if (!Prompt("Overwrite or Cancel? [o/C]: ", strAnswer))
        return false;
    return strAnswer == "o" || strAnswer == "O" || strAnswer == "overwrite" ||
           strAnswer == "Overwrite";
}

void CTerminalUi::SetMessageLine(const std::u16string& strText) {
    if (!strText.empty())
        std::cerr << ToTerminalText(strText) << '\n' << std::flush;
}

bool CTerminalUi::AskCredentials() {
    if (!m_bStdinTerminal) {
        std::cerr << "The callbook login needs a user ID and password: run 'corvane-cli login' "
                     "to store them.\n";
        return false;
    }
    return PromptCredentials(m_profile);
}

std::string CTerminalUi::DescribeValue(const std::u16string& strField,
                                       const std::u16string& strValue) const {
    if (strField != u"dxcc")
        return ToUtf8(strValue);
    return ToUtf8(strValue + u" (" + m_dxccTable.GetEntityName(strValue) + u")");
}

int CTerminalUi::ShowReplacement(const std::u16string& strSummary, const std::u16string& strField,
                                 const std::u16string& strLogged,
                                 const std::u16string& strSiteValue) {
    std::cerr << "Field Replacement\n"
              << ToUtf8(strSummary) << '\n'
              << "Difference in " << ToUtf8(GetFieldLabel(strField)) << '\n'
              << "Do you want to replace the logged value:\n  "
              << DescribeValue(strField, strLogged) << "\nwith this value from the site?\n  "
              << DescribeValue(strField, strSiteValue) << '\n';
    for (;;) {
        std::string strAnswer;
        if (!Prompt("Replace, Leave as is, Abort? [r/L/a]: ", strAnswer))
            return kLeaveAsIs;  // the end of input acts as the close box
        if (strAnswer.empty() || strAnswer == "l" || strAnswer == "L")
            return kLeaveAsIs;
        if (strAnswer == "r" || strAnswer == "R")
            return kReplace;
        if (strAnswer == "a" || strAnswer == "A")
            return kAbort;
    }
}

int CTerminalUi::ConfirmAbort() {
    std::cerr << "Confirm Abort\nYour output file has been written to this point.  Confirm you "
                 "really want to stop processing.\n";
    for (;;) {
        std::string strAnswer;
        if (!Prompt("Abort or Continue? [A/c]: ", strAnswer))
            return kContinue;
        if (strAnswer.empty() || strAnswer == "a" || strAnswer == "A")
            return kConfirmAbort;
        if (strAnswer == "c" || strAnswer == "C")
            return kContinue;
    }
}

}  // namespace corvane
