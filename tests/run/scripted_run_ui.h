#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "run/run_ui.h"

namespace corvane {

// A front end for tests: records every call and answers from scripted queues. An empty queue
// answers as the dialog's Esc would (Cancel, Leave as is, Continue).
class CScriptedRunUi : public IRunUi {
public:
    std::vector<std::u16string> m_vecStatus;
    std::vector<std::u16string> m_vecMessages;
    std::vector<std::u16string> m_vecOverwriteQuestions;
    std::vector<std::u16string> m_vecReplacementFields;
    std::vector<std::u16string> m_vecReplacementSiteValues;  // as each question showed it
    std::deque<bool> m_queOverwrite;
    std::deque<int> m_queReplacement;
    std::deque<int> m_queAbort;
    std::function<bool()> m_fnCredentials;
    // Answers the fallback's credentials question (none: Cancel); the labels it named.
    std::function<bool()> m_fnFallbackCredentials;
    std::vector<std::u16string> m_vecFallbackQuestions;
    std::function<void()> m_fnOnReplacement;  // called as each replacement question shows
    int m_nCredentialQuestions = 0;
    int m_nAbortQuestions = 0;
    int64_t m_nLastProgress = -1;
    int64_t m_nLastTotal = -1;
    int m_nStopAfter = -1;  // IsStopRequested becomes true after this many records

    void SetStatusLine(const std::u16string& strText) override { m_vecStatus.push_back(strText); }
    bool AskOverwrite(const std::u16string& strMessage) override {
        m_vecOverwriteQuestions.push_back(strMessage);
        return Pop(m_queOverwrite, false);
    }
    void SetMessageLine(const std::u16string& strText) override {
        m_vecMessages.push_back(strText);
    }
    bool AskCredentials() override {
        ++m_nCredentialQuestions;
        return m_fnCredentials ? m_fnCredentials() : false;
    }
    bool AskFallbackCredentials(const std::u16string& strSiteLabel) override {
        m_vecFallbackQuestions.push_back(strSiteLabel);
        return m_fnFallbackCredentials ? m_fnFallbackCredentials() : false;
    }
    int ShowReplacement(const std::u16string&, const std::u16string& strField,
                        const std::u16string&, const std::u16string& strSiteValue) override {
        m_vecReplacementFields.push_back(strField);
        m_vecReplacementSiteValues.push_back(strSiteValue);
        if (m_fnOnReplacement)
            m_fnOnReplacement();
        return Pop(m_queReplacement, static_cast<int>(kLeaveAsIs));
    }
    int ConfirmAbort() override {
        ++m_nAbortQuestions;
        return Pop(m_queAbort, static_cast<int>(kContinue));
    }
    void SetProgress(int64_t nDone, int64_t nTotal) override {
        m_nLastProgress = nDone;
        m_nLastTotal = nTotal;
    }
    bool IsStopRequested() override { return m_nStopAfter >= 0 && m_nLastProgress >= m_nStopAfter; }

private:
    template <typename T>
    static T Pop(std::deque<T>& que, T fallback) {
        if (que.empty())
            return fallback;
        T value = que.front();
        que.pop_front();
        return value;
    }
};

}  // namespace corvane
