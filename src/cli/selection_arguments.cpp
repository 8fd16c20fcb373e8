/*
 * Declares the record-selection options on the parser and later turns the typed texts into a
 * CRecordSelection. AddOptions only binds members; the parse fills them, and GetSelection then
 * hands each given text to the matching setter of the selection, which judges whether it is
 * understood. GetSelection therefore has to run after the parse.
 */
#include "cli/selection_arguments.h"

#include <CLI/CLI.hpp>

#include <iostream>

#include "adif/text.h"

namespace corvane {

void CSelectionArguments::AddOptions(CLI::App& app) {
    const std::string u8Group =
        "Records to fill (the others are copied unchanged, never looked up)";
    app.add_option("--since", m_since, "QSOs on or after this day (qso_date)")
        ->type_name("YYYY-MM-DD")
        ->group(u8Group);
    app.add_option("--until", m_until, "QSOs on or before this day (qso_date)")
        ->type_name("YYYY-MM-DD")
        ->group(u8Group);
    app.add_option("--band", m_bands, "QSOs on these bands, e.g. 20m,40m")
        ->type_name("BANDS")
        ->group(u8Group);
    app.add_option("--mode", m_modes, "QSOs in these modes or submodes, e.g. FT8,CW")
        ->type_name("MODES")
        ->group(u8Group);
    app.add_option("--only-missing", m_missing,
                   "QSOs lacking at least one of these fields, e.g. gridsquare,name")
        ->type_name("FIELDS")
        ->group(u8Group);
    app.add_flag("--only-unconfirmed", m_bOnlyUnconfirmed,
                 "QSOs not confirmed (no QSL, LoTW, eQSL or DCL confirmation, no award credit)")
        ->group(u8Group);
    app.add_option("--call", m_callPattern, "QSOs whose call matches this pattern, e.g. 'DL*'")
        ->type_name("PATTERN")
        ->group(u8Group);
}

int CSelectionArguments::GetSelection(CRecordSelection& selection) const {
    using FSetter = int (CRecordSelection::*)(std::u16string_view, std::u16string&);
    // m_value is a reference into this object, so the table copies no option text. A further text
    // option needs a row here besides its declaration in AddOptions.
    const struct {
        const char* m_pszFlag;
        const std::optional<std::string>& m_value;
        FSetter m_pSetter;
    } kOptions[] = {
        {"--since", m_since, &CRecordSelection::SetSince},
        {"--until", m_until, &CRecordSelection::SetUntil},
        {"--band", m_bands, &CRecordSelection::SetBands},
        {"--mode", m_modes, &CRecordSelection::SetModes},
        {"--only-missing", m_missing, &CRecordSelection::SetOnlyMissing},
        {"--call", m_callPattern, &CRecordSelection::SetCallPattern},
    };
    for (const auto& option : kOptions) {
        if (!option.m_value)
            continue;
        std::u16string strError;
        // The first value refused ends the loop, while rows before it have already been applied:
        // with a good --since and a bad --band the day is set when -1 comes back, so a caller
        // should not use the selection then.
        if ((selection.*option.m_pSetter)(FromUtf8(*option.m_value), strError) != 0) {
            std::cerr << "corvane-cli: " << option.m_pszFlag << ": " << ToUtf8(strError) << '\n';
            return -1;
        }
    }
    selection.SetOnlyUnconfirmed(m_bOnlyUnconfirmed);
    return 0;
}

}  // namespace corvane
