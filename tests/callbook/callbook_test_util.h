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

// The bytes of a callbook answer file; a failure of the test when it cannot be read.
inline std::string ReadAnswerFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot open " << path.string();
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// One of the suite's own callbook answers (tests/data/callbook), written in the services'
// published forms for fictional stations, as UTF-8.
inline std::string ReadCallbookFixture(const std::string& u8Name) {
    return ReadAnswerFile(std::filesystem::path(CORVANE_TEST_DATA_DIR) / "callbook" / u8Name);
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
    bool AskFallbackCredentials(const std::u16string& strSiteLabel) override {
        m_vecFallbackAsks.push_back(strSiteLabel);
        return AskCredentials();
    }
    std::vector<std::u16string> m_vecFallbackAsks;  // the site label each fallback question named

    std::vector<std::u16string> m_messages;
    std::vector<size_t> m_messagesAtAsk;  // how many messages had been shown at each question
    int m_nAsks = 0;
    // Given the question's number (from 1): true for Save, false for Cancel.
    std::function<bool(int)> m_onAsk;
};

}  // namespace corvane
