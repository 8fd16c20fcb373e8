#pragma once

#include <gtest/gtest.h>

#include <string>

#include "adif/text.h"
#include "callbook/callbook_session.h"
#include "callbook/profile_store.h"
#include "run/autofill.h"
#include "run/scripted_run_ui.h"
#include "support/fake_callbook.h"
#include "support/temp_dir.h"

namespace corvane {

// Stored settings that log in as N0USER (password "secret") at the QRZ address given.
inline void StoreLogin(IProfileStore& profile, const std::string& u8QRZAddress) {
    profile.WriteProfileString(settings::kSectionServices, settings::kServiceQRZ.m_pszEntry,
                               FromUtf8(u8QRZAddress));
    profile.WriteProfileString(settings::kSectionCorvane, settings::kCall.m_pszEntry, u"N0USER");
    profile.WriteProfilePassword(u"secret");
}

// Every override policy of a run set to strPolicy ("No", "Yes" or "Ask").
inline void SetEveryPolicy(CRunOptions& options, const std::u16string& strPolicy) {
    options.m_fill.SetEveryPolicy(ParsePolicy(strPolicy));
}

// Whole runs against a fake callbook the stored settings are logged in to (user N0USER), with a
// scripted front end and a temporary folder for the files.
template <class TBase = ::testing::Test>
class TLoggedInRun : public TBase {
protected:
    void SetUp() override {
        ASSERT_EQ(m_fake.Start(), 0);
        m_fake.AddAccount("N0USER", "secret");
        StoreLogin(m_profile, m_fake.GetBaseAddress());
        // Runs of one test do not take each other's answers, unless the test is about that.
        WriteSetting(m_profile, settings::kCacheDays, 0);
        // The fake stations' values are made up: they are not checked against the ADIF tables,
        // unless the test is about that.
        WriteSetting(m_profile, settings::kCheckValues, 0);
    }

    // A run with the default selections, every override policy set to strPolicy.
    ERunOutcome RunFiles(const std::string& u8Input, const std::string& u8Output,
                         const std::u16string& strPolicy = u"No") {
        CRunOptions options;
        SetEveryPolicy(options, strPolicy);
        return RunAutofill(options, u8Input, u8Output, m_ui, m_profile);
    }

    CFakeCallbook m_fake;
    CMemoryProfileStore m_profile;
    CScriptedRunUi m_ui;
    CTempDir m_dir;
};

}  // namespace corvane
