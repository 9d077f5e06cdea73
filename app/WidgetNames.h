#pragma once

// The object names of the window's and the dialog's widgets. They are kept as they have
// always been, for whatever finds a widget by name (the window tests, accessibility tools,
// style sheets, users' scripts); the code calls each widget by its role. The names of the
// settings' fields in the parameters dialog are kept in the settings table with the rest of
// each setting.

#include "settings/RunSettings.h"

namespace widget_names {

// The main window.
inline constexpr char kMainWindow[] = "Form1";
inline constexpr char kRunPanel[] = "Panel1";
inline constexpr char kRunButton[] = "Button4";        // "Run"
inline constexpr char kSpeedButton[] = "Button3";      // "Start", "Slower"/"Faster" in a run
inline constexpr char kStopButton[] = "Button2";       // "Stop"
inline constexpr char kPassLabel[] = "Label1";         // "Loop 2"
inline constexpr char kRateLabel[] = "Label2";         // "3.50 blast/s"
inline constexpr char kPhaseLabel[] = "Label3";        // "Reading Input File", ...
inline constexpr char kPhaseDetailLabel[] = "Label4";  // "[17/120]", ...
inline constexpr char kRunEndLabel[] = "RunEndLabel";  // how the last run ended
inline constexpr char kRunNoticeLabel[] = "RunNoticeLabel";  // what a run says once of itself
inline constexpr char kProgressBar[] = "ProgressBar1";
inline constexpr char kResultTree[] = "TreeView1";
inline constexpr char kTreeSplitter[] = "TreeSplitter";        // the tree and the pane beside it
inline constexpr char kExplanationPane[] = "ExplanationPane";  // why the selected line came out so
inline constexpr char kExplanationText[] = "ExplanationText";
inline constexpr char kExplanationDetailToggle[] = "ExplanationDetailToggle";  // the fold
inline constexpr char kExplanationDetail[] = "ExplanationDetail";  // the rules' arithmetic
inline constexpr char kSearchAgainButton[] = "SearchAgainButton";  // "Search again"
inline constexpr char kStatusBar[] = "StatusBar1";
inline constexpr char kCountsPanel[] = "StatusPanel0";  // genes passed and failed
inline constexpr char kStatusPanel[] = "StatusPanel1";  // the selected node's status
inline constexpr char kMainMenu[] = "MainMenu1";
inline constexpr char kOptionsMenu[] = "Option1";
inline constexpr char kParametersAction[] = "Parameters1";
inline constexpr char kJudgeAgainAction[] = "JudgeAgainAction";  // "Judge Again"
inline constexpr char kHelpMenu[] = "H1";
inline constexpr char kManualAction[] = "Manualdoc1";
inline constexpr char kResultsMenu[] = "ResultsMenu";
inline constexpr char kReportAction[] = "ReportAction";  // "Open Report"

// The parameters dialog and its pages.
inline constexpr char kParametersDialog[] = "Form2";
inline constexpr char kPages[] = "PageControl1";
inline constexpr char kGeneralPage[] = "TabGeneral";
inline constexpr char kSpecificityPage[] = "TabSpecificity";
inline constexpr char kSensitivityPage[] = "TabEfficiency";
inline constexpr char kBlastPage[] = "TabBlast";
inline constexpr char kOkButton[] = "Button1";
inline constexpr char kCancelButton[] = "Button2";
inline constexpr char kSaveFileDialog[] = "SaveDialog1";
inline constexpr char kOpenFileDialog[] = "OpenDialog1";
inline constexpr char kOrientationNote[] = "OrientationNote";  // Efficiency: how probes are read

// A setting's widgets in the parameters dialog: their object names are in its row of the
// settings table (settings/RunSettings.h), named here by the setting's field.
template <typename Value>
const char* SettingField(Value pembrask::RunSettings::*field) {
    return pembrask::SettingOf(field).dialog.name;
}
template <typename Value>
const char* SettingLabel(Value pembrask::RunSettings::*field) {
    return pembrask::SettingOf(field).dialog.label;
}
template <typename Value>
const char* SettingBrowse(Value pembrask::RunSettings::*field) {
    return pembrask::SettingOf(field).dialog.browse;
}

}  // namespace widget_names
