#pragma once

#include <array>

// The numbers of the forms (resources/forms/dialog_<form>.json) and of the controls the code
// addresses in them. The forms keep the numbers; this header names them. Control numbers are
// per form: the same number may stand for different controls in different forms.
//
// The lists of controls are constexpr without inline: a copy in each file that uses one. As
// inline variables, mingw-w64's GCC 12 puts them in a writable section in some files and a
// read-only one in others, and the linker then takes the equal copies for two definitions.
namespace corvane::ids {

// "About Corvane" (dialog_100.json).
namespace about {
inline constexpr int kForm = 100;
inline constexpr int kOk = 1;
[[maybe_unused]] constexpr std::array kControls = {kOk};
}  // namespace about

// The main window (dialog_102.json).
namespace main_window {
inline constexpr int kForm = 102;
inline constexpr int kAutofill = 1;
inline constexpr int kExit = 2;
inline constexpr int kInputPath = 1000;
inline constexpr int kOutputPath = 1001;
inline constexpr int kStatusLine = 1003;
inline constexpr int kInputIndicator = 1006;
inline constexpr int kOutputIndicator = 1008;
inline constexpr int kMultiline = 1011;
inline constexpr int kGrid = 1012;
inline constexpr int kState = 1013;
inline constexpr int kDXCC = 1014;
inline constexpr int kCQ = 1015;
inline constexpr int kQTH = 1016;
inline constexpr int kName = 1017;
inline constexpr int kCounty = 1018;
inline constexpr int kResetLoginInfo = 1020;
inline constexpr int kLatLong = 1021;
inline constexpr int kMessageLine = 1025;
inline constexpr int kProgress = 1030;
inline constexpr int kStop = 1031;
inline constexpr int kReviewChanges = 1042;
inline constexpr int kShowChanges = 1043;
// The QSOs the window's runs fill ("Select QSOs...").
inline constexpr int kSelectionLine = 1044;
// The nine selectors in the order of their settings (settings::kSelectors).
[[maybe_unused]] constexpr std::array kSelectors = {kMultiline, kGrid, kState, kCounty, kDXCC,
                                                    kCQ,        kQTH,  kName,  kLatLong};
[[maybe_unused]] constexpr std::array kControls = {kAutofill,
                                                   kExit,
                                                   kInputPath,
                                                   kOutputPath,
                                                   kStatusLine,
                                                   kInputIndicator,
                                                   kOutputIndicator,
                                                   kMultiline,
                                                   kGrid,
                                                   kState,
                                                   kDXCC,
                                                   kCQ,
                                                   kQTH,
                                                   kName,
                                                   kCounty,
                                                   kResetLoginInfo,
                                                   kLatLong,
                                                   kMessageLine,
                                                   kProgress,
                                                   kStop,
                                                   kReviewChanges,
                                                   kShowChanges,
                                                   kSelectionLine};
}  // namespace main_window

// "Settings" (dialog_150.json): the settings a user changes rarely.
namespace settings_dlg {
inline constexpr int kForm = 150;
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
// "None" or the site label of the service that is not the primary (settings::kFallback).
inline constexpr int kFallback = 1101;
inline constexpr int kPortableHomeCall = 1102;
inline constexpr int kMaxLookups = 1103;
inline constexpr int kConcurrency = 1104;
inline constexpr int kCacheDays = 1105;
inline constexpr int kCacheNotFoundDays = 1106;
inline constexpr int kProtectConfirmed = 1107;
inline constexpr int kCentroidLocations = 1108;
inline constexpr int kReplaceWithinYears = 1109;
inline constexpr int kMarkModified = 1110;
inline constexpr int kCodePage = 1111;
inline constexpr int kNameFormat = 1112;
inline constexpr int kRestoreDefaults = 1113;
// Why the choices cannot be kept, shown in the dialog.
inline constexpr int kError = 1114;
// Callbook values checked against the ADIF rules and the record's entity (settings::kCheckValues).
inline constexpr int kCheckValues = 1115;
// The heading of the callbook settings, naming the site the runs log in to.
inline constexpr int kSiteInUse = 1116;
// The LoTW QSL reports (settings::kLotwReport), comma-separated, and the button that chooses them.
inline constexpr int kLotwReport = 1117;
inline constexpr int kBrowseLotwReport = 1118;
[[maybe_unused]] constexpr std::array kControls = {kOk,
                                                   kCancel,
                                                   kFallback,
                                                   kPortableHomeCall,
                                                   kMaxLookups,
                                                   kConcurrency,
                                                   kCacheDays,
                                                   kCacheNotFoundDays,
                                                   kProtectConfirmed,
                                                   kCentroidLocations,
                                                   kReplaceWithinYears,
                                                   kMarkModified,
                                                   kCheckValues,
                                                   kCodePage,
                                                   kNameFormat,
                                                   kRestoreDefaults,
                                                   kError,
                                                   kSiteInUse,
                                                   kLotwReport,
                                                   kBrowseLotwReport};
}  // namespace settings_dlg

// "Select QSOs" (dialog_152.json): the QSOs the window's next runs fill.
namespace select_qsos {
inline constexpr int kForm = 152;
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
inline constexpr int kSince = 1201;
inline constexpr int kUntil = 1202;
inline constexpr int kBands = 1203;
inline constexpr int kModes = 1204;
inline constexpr int kOnlyMissing = 1205;
inline constexpr int kCallPattern = 1206;
inline constexpr int kOnlyUnconfirmed = 1207;
// Why a value cannot be used, shown in the dialog.
inline constexpr int kError = 1208;
inline constexpr int kSelectAll = 1209;
[[maybe_unused]] constexpr std::array kControls = {
    kOk,          kCancel,      kSince,           kUntil, kBands,    kModes,
    kOnlyMissing, kCallPattern, kOnlyUnconfirmed, kError, kSelectAll};
}  // namespace select_qsos

// "Site credentials" (dialog_132.json).
namespace credentials {
inline constexpr int kForm = 132;
inline constexpr int kSave = 1;
inline constexpr int kCancel = 2;
inline constexpr int kPassword = 1004;
inline constexpr int kCall = 1005;
inline constexpr int kSite = 1019;
[[maybe_unused]] constexpr std::array kControls = {kSave, kCancel, kPassword, kCall, kSite};
}  // namespace credentials

// "File Exists" (dialog_136.json).
namespace overwrite {
inline constexpr int kForm = 136;
inline constexpr int kOverwrite = 1;
inline constexpr int kCancel = 2;
inline constexpr int kMessage = 1007;
[[maybe_unused]] constexpr std::array kControls = {kOverwrite, kCancel, kMessage};
}  // namespace overwrite

// "Field Replacement" (dialog_138.json).
namespace field_replace {
inline constexpr int kForm = 138;
inline constexpr int kReplace = 1;
inline constexpr int kLeaveAsIs = 2;
inline constexpr int kAbort = 3;
inline constexpr int kLogged = 1013;
inline constexpr int kSiteValue = 1014;
inline constexpr int kFieldLabel = 1015;
inline constexpr int kSummary = 1016;
inline constexpr int kDoSame = 1032;
inline constexpr int kRecordPlace = 1033;
[[maybe_unused]] constexpr std::array kControls = {kReplace, kLeaveAsIs, kAbort,
                                                   kLogged,  kSiteValue, kFieldLabel,
                                                   kSummary, kDoSame,    kRecordPlace};
}  // namespace field_replace

// "Warning" before Reset Login Info (dialog_141.json).
namespace erase_warning {
inline constexpr int kForm = 141;
inline constexpr int kEraseInfo = 1;
inline constexpr int kCancel = 2;
[[maybe_unused]] constexpr std::array kControls = {kEraseInfo, kCancel};
}  // namespace erase_warning

// "Confirm Abort" (dialog_143.json).
namespace confirm_abort {
inline constexpr int kForm = 143;
inline constexpr int kAbort = 1;
inline constexpr int kContinue = 2;
[[maybe_unused]] constexpr std::array kControls = {kAbort, kContinue};
}  // namespace confirm_abort

}  // namespace corvane::ids
