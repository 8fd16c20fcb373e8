#pragma once

#include <gtest/gtest.h>

#include <string>

#include "callbook/profile_store.h"
#include "run/autofill.h"
#include "run/scripted_run_ui.h"
#include "support/fake_callbook.h"
#include "support/temp_dir.h"

namespace corvane {

// Whole runs against a fake callbook the stored settings are logged in to (user N0USER), with a
// scripted front end and a temporary folder for the files.
template <class TBase = ::testing::Test>
class TLoggedInRun : public TBase {
protected:
    void SetUp() override {
        ASSERT_EQ(m_fake.Start(), 0);
        m_fake.AddAccount("N0USER", "secret");
        m_fake.WriteServiceAddresses(m_profile);
        m_profile.WriteProfileString(kSectionCorvane, kEntryCall, u"N0USER");
        m_profile.WriteProfilePassword(u"secret");
    }

    // A run with the default selections, every override policy set to strPolicy.
    ERunOutcome RunFiles(const std::string& strInput, const std::string& strOutput,
                         const std::u16string& strPolicy = u"No") {
        CAutofillOptions options(m_ui, m_profile);
        CSelectorSettings settings;
        GatherOptions(settings, options);
        for (std::u16string* p :
             {&options.m_strGrid, &options.m_strState, &options.m_strCounty, &options.m_strDXCC,
              &options.m_strCQ, &options.m_strQTH, &options.m_strName, &options.m_strLatLong})
            *p = strPolicy;
        return RunAutofill(options, strInput, strOutput, m_ui);
    }

    CFakeCallbook m_fake;
    CMemoryProfileStore m_profile;
    CScriptedRunUi m_ui;
    CTempDir m_dir;
};

}  // namespace corvane
