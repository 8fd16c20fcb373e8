#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adif/adif_record.h"
#include "adif/text.h"
#include "callbook/session_ui.h"

namespace corvane {

// A published callbook answer from the shared fixture folder, as UTF-8.
inline std::string ReadCallbookFixture(const std::string& strName) {
    std::ifstream in(std::filesystem::path(CORVANE_FIXTURES_DIR) / "callbook" / strName,
                     std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Every entry of lookup data as name -> value.
inline std::map<std::u16string, std::u16string> GetEntries(const CLookupData& data) {
    std::map<std::u16string, std::u16string> entries;
    data.Walk([&](const CADIFField& field) { entries[field.m_strName] = field.m_strValue; });
    return entries;
}

// Records the message line and answers the credentials question by script.
class CScriptedSessionUi : public ISessionUi {
public:
    static constexpr int kMaxAsks = 20;

    void SetMessageLine(const std::u16string& strText) override { m_messages.push_back(strText); }
    bool AskCredentials() override {
        m_messagesAtAsk.push_back(m_messages.size());
        ++m_nAsks;
        if (m_nAsks > kMaxAsks) {
            // A login that never gets a key would otherwise ask for ever.
            ADD_FAILURE() << "credentials asked more than " << kMaxAsks << " times";
            return false;
        }
        return m_onAsk ? m_onAsk(m_nAsks) : false;
    }

    std::vector<std::u16string> m_messages;
    std::vector<size_t> m_messagesAtAsk;  // how many messages had been shown at each question
    int m_nAsks = 0;
    // Given the question's number (from 1): true for Save, false for Cancel.
    std::function<bool(int)> m_onAsk;
};

}  // namespace corvane
