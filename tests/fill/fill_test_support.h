/*
 * Gives the fill tests two helpers: a scripted replacement UI and a flat view of a record's
 * fields. A test fills the two answer queues, passes the UI to the code under test, then compares
 * m_calls with calls built by Replacement and Abort. PrintTo and FieldsOf turn the UTF-16 data
 * into UTF-8 so that a failed comparison can be read.
 */
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "adif/adif_record.h"
#include "adif/text.h"
#include "fill/replacement_ui.h"

namespace corvane {

// A replacement UI that records every question and answers from two queues. A question with
// no scripted answer fails the test and is answered "Leave as is" / "Continue".
class CScriptedReplacementUi : public IReplacementUi {
public:
    struct SCall {
        bool m_bConfirmAbort = false;  // true for ConfirmAbort, false for ShowReplacement
        std::u16string m_strSummary;
        std::u16string m_strField;
        std::u16string m_strLogged;
        std::u16string m_strSiteValue;

        // Compares all five members, so the summary text and both values count as well as the
        // field.
        bool operator==(const SCall&) const = default;
    };

    static SCall Replacement(std::u16string strSummary, std::u16string strField,
                             std::u16string strLogged, std::u16string strSiteValue) {
        return SCall{false, std::move(strSummary), std::move(strField), std::move(strLogged),
                     std::move(strSiteValue)};
    }
    static SCall Abort() { return SCall{true, {}, {}, {}, {}}; }

    std::deque<int> m_replaceAnswers;
    std::deque<int> m_abortAnswers;
    std::vector<SCall> m_calls;

    int ShowReplacement(const std::u16string& strSummary, const std::u16string& strField,
                        const std::u16string& strLogged,
                        const std::u16string& strSiteValue) override {
        // Recorded before the queue is looked at, so an unscripted question shows up in m_calls
        // too.
        m_calls.push_back(Replacement(strSummary, strField, strLogged, strSiteValue));
        if (m_replaceAnswers.empty()) {
            ADD_FAILURE() << "unexpected replacement question";
            return kLeaveAsIs;
        }
        const int nAnswer = m_replaceAnswers.front();
        m_replaceAnswers.pop_front();
        return nAnswer;
    }

    int ConfirmAbort() override {
        m_calls.push_back(Abort());
        if (m_abortAnswers.empty()) {
            ADD_FAILURE() << "unexpected abort confirmation";
            return kContinue;
        }
        const int nAnswer = m_abortAnswers.front();
        m_abortAnswers.pop_front();
        return nAnswer;
    }
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of SCall.
inline void PrintTo(const CScriptedReplacementUi::SCall& call, std::ostream* os) {
    if (call.m_bConfirmAbort) {
        *os << "ConfirmAbort()";
        return;
    }
    *os << "ShowReplacement(\"" << ToUtf8(call.m_strSummary) << "\", \"" << ToUtf8(call.m_strField)
        << "\", \"" << ToUtf8(call.m_strLogged) << "\", \"" << ToUtf8(call.m_strSiteValue) << "\")";
}

// A record's fields as name -> (type indicator, value), in UTF-8 for readable failures.
using CFieldMap = std::map<std::string, std::pair<std::string, std::string>>;

// The map sorts by name, so the order of fields in the record plays no part in a comparison.
// Should a name occur twice, the field walked last wins.
inline CFieldMap FieldsOf(const CADIFRecord& record) {
    CFieldMap fields;
    record.Walk([&fields](const CADIFField& field) {
        fields[ToUtf8(field.m_strName)] = {ToUtf8(field.m_strType), ToUtf8(field.m_strValue)};
    });
    return fields;
}

}  // namespace corvane
