#pragma once

// The object names of the window's and the dialog's widgets. They are kept as they have
// always been, for whatever finds a widget by name (the window tests, accessibility tools,
// style sheets); the code calls each widget by its role.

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

// General.
inline constexpr char kOutputFileLabel[] = "OutputFileLabel";
inline constexpr char kOutputFileEdit[] = "Edit1";  // "Passed Probe Output File"
inline constexpr char kOutputFileBrowse[] = "SpeedButton1";
inline constexpr char kProbeTableLabel[] = "Label1";
inline constexpr char kProbeTableEdit[] = "Edit2";  // "Array Designer Output File"
inline constexpr char kProbeTableBrowse[] = "SpeedButton2";
inline constexpr char kFailedFileLabel[] = "Label13";
inline constexpr char kFailedFileEdit[] = "Edit14";  // "Failed Gene Output File"
inline constexpr char kFailedFileBrowse[] = "SpeedButton3";
inline constexpr char kHitSummaryCheck[] = "CheckBox2";

// Specificity.
inline constexpr char kFiveEndMatchesLabel[] = "Label2";
inline constexpr char kFiveEndMatchesEdit[] = "Edit3";
inline constexpr char kSpecificityProbePosLabel[] = "Label5";
inline constexpr char kSpecificityProbePosEdit[] = "Edit4";
inline constexpr char kThreeEndMatchesLabel[] = "Label8";
inline constexpr char kThreeEndMatchesEdit[] = "Edit5";
inline constexpr char kLongestContigLabel[] = "Label9";
inline constexpr char kLongestContigEdit[] = "Edit6";
inline constexpr char kSpecificityStrand[] = "RadioGroup2";

// Efficiency: the sensitivity rule.
inline constexpr char kTotalMismatchesLabel[] = "Label3";
inline constexpr char kTotalMismatchesEdit[] = "Edit7";
inline constexpr char kSensitivityProbePosLabel[] = "Label4";
inline constexpr char kSensitivityProbePosEdit[] = "Edit8";
inline constexpr char kProbePosMismatchesLabel[] = "Label6";
inline constexpr char kProbePosMismatchesEdit[] = "Edit9";
inline constexpr char kSensitivityStrand[] = "RadioGroup1";
inline constexpr char kOrientationNote[] = "OrientationNote";  // which way round probes are read

// BLAST.
inline constexpr char kBlastLocationLabel[] = "Label7";
inline constexpr char kBlastLocationEdit[] = "Edit10";
inline constexpr char kBlastLocationBrowse[] = "SpeedButton4";
inline constexpr char kDatabaseLabel[] = "Label11";
inline constexpr char kDatabaseEdit[] = "Edit12";
inline constexpr char kDatabaseBrowse[] = "SpeedButton5";
inline constexpr char kAllProbesCheck[] = "CheckBox1";  // "Find All Possible Probes"
inline constexpr char kDualProcessorCheck[] = "CheckBox3";
inline constexpr char kFirstHitGeneCheck[] = "CheckBox4";  // "First Hit Must Be The Gene"
inline constexpr char kProbesPerSearchLabel[] = "Label14";
inline constexpr char kProbesPerSearchEdit[] = "Edit15";
inline constexpr char kConcurrentSearchesLabel[] = "Label15";
inline constexpr char kConcurrentSearchesEdit[] = "Edit16";
inline constexpr char kClusterLabel[] = "Label16";
inline constexpr char kClusterCombo[] = "ComboBox1";
inline constexpr char kClusterOptionsLabel[] = "Label17";
inline constexpr char kClusterOptionsEdit[] = "Edit17";

}  // namespace widget_names
