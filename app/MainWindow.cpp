#include "app/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QProgressBar>
#include <QProcess>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStorageInfo>
#include <QThread>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "app/DesktopOpener.h"
#include "app/ErrorBox.h"
#include "app/ExplanationPane.h"
#include "app/FirstStart.h"
#include "app/ParametersDialog.h"
#include "app/ResultTreeDelegate.h"
#include "app/ResultTreeItem.h"
#include "app/ResultTreeView.h"
#include "app/WidgetNames.h"
#include "base/Errors.h"
#include "base/FileBytes.h"
#include "pipeline/run/RunJournal.h"
#include "pipeline/run/RunTexts.h"
#include "report/RunFigures.h"
#include "report/RunReport.h"
#include "settings/SettingsStore.h"

namespace {

QString Latin1(const std::string& text) {
    return QString::fromLatin1(text);
}

QLabel* NewLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(QString::fromLatin1(name), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setVisible(false);
    // A label that comes and goes must not make its neighbours move.
    QSizePolicy policy = label->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    label->setSizePolicy(policy);
    return label;
}

QPushButton* NewButton(const char* name, const char* caption, QWidget* parent) {
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

}  // namespace

MainWindow::MainWindow(pembrask::RunSettings& settings, QSettings& store, QWidget* parent)
    : QMainWindow(parent), settings_(settings), store_(store) {
    setObjectName(QString::fromLatin1(widget_names::kMainWindow));
    setWindowTitle(QStringLiteral("Pembrask"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(central);

    BuildPanel();
    BuildTree();
    layout->addWidget(runPanel_);
    layout->addWidget(treeSplitter_, 1);
    BuildStatusBar();
    BuildMenus();
    // The tree wide enough for a probe of 50 bases under its gene, the pane beside it wider:
    // the lines that explain an alignment run to about a hundred letters.
    resize(490 + 590, 464);
    treeSplitter_->setSizes({490, 590});

    ConnectAndLoadSettings();
    // The reports folders that earlier windows could not remove (killed, crashed).
    pembrask::RemoveAbandonedReportsFolders(pembrask::TemporaryFolder());
}

MainWindow::~MainWindow() = default;

void MainWindow::CloseBySignal() {
    if (running_ && run_) run_->Stop(pembrask::RunningSearches::End);
    // A dialog's own event loop would hold the program open behind the closed window.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget != this && widget->isVisible()) widget->close();
    }
    close();
}

void MainWindow::BuildPanel() {
    runPanel_ = new QFrame(centralWidget());
    runPanel_->setObjectName(QString::fromLatin1(widget_names::kRunPanel));
    runPanel_->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    // The panel was drawn 73 pixels high for a 13-pixel font.
    runPanel_->setFixedHeight(qMax(73, 73 * fontMetrics().height() / 13));

    runButton_ = NewButton(widget_names::kRunButton, "Run", runPanel_);
    speedButton_ = NewButton(widget_names::kSpeedButton, "Start", runPanel_);
    stopButton_ = NewButton(widget_names::kStopButton, "Stop", runPanel_);
    speedButton_->setEnabled(false);
    stopButton_->setEnabled(false);
    passLabel_ = NewLabel(widget_names::kPassLabel, runPanel_);
    rateLabel_ = NewLabel(widget_names::kRateLabel, runPanel_);
    phaseLabel_ = NewLabel(widget_names::kPhaseLabel, runPanel_);
    phaseDetailLabel_ = NewLabel(widget_names::kPhaseDetailLabel, runPanel_);

    progressBar_ = new QProgressBar(runPanel_);
    progressBar_->setObjectName(QString::fromLatin1(widget_names::kProgressBar));
    progressBar_->setRange(0, 500);
    progressBar_->setValue(0);
    progressBar_->setTextVisible(false);
    progressBar_->setFixedSize(150, 16);
    QSizePolicy barPolicy = progressBar_->sizePolicy();
    barPolicy.setRetainSizeWhenHidden(true);
    progressBar_->setSizePolicy(barPolicy);
    progressBar_->setVisible(false);

    const int unit = qMax(1, fontMetrics().averageCharWidth());
    auto* grid = new QGridLayout(runPanel_);
    grid->setContentsMargins(8, 6, 8, 4);
    grid->setVerticalSpacing(2);
    grid->addWidget(runButton_, 0, 0);
    grid->setColumnMinimumWidth(1, 16 * unit);
    grid->addWidget(speedButton_, 0, 2);
    grid->addWidget(stopButton_, 0, 3);
    grid->setColumnStretch(4, 1);
    grid->addWidget(rateLabel_, 0, 5);
    grid->addWidget(passLabel_, 1, 5);
    runEndLabel_ = NewLabel(widget_names::kRunEndLabel, runPanel_);
    runEndLabel_->setText(QString());
    grid->addWidget(runEndLabel_, 1, 0, 1, 5);

    auto* progressRow = new QHBoxLayout;
    progressRow->setContentsMargins(3 * unit, 0, 0, 0);
    progressRow->setSpacing(2 * unit);
    // Wide enough for the longest phase and detail texts, so the bar does not jump.
    phaseLabel_->setMinimumWidth(
        fontMetrics().horizontalAdvance(QStringLiteral("Number of Input to Blast")));
    phaseDetailLabel_->setMinimumWidth(
        fontMetrics().horizontalAdvance(QStringLiteral("[99999/99999]")));
    progressRow->addWidget(phaseLabel_);
    progressRow->addWidget(phaseDetailLabel_);
    progressRow->addWidget(progressBar_);
    progressRow->addStretch(1);
    grid->addLayout(progressRow, 2, 0, 1, 6);
    // What a run says once of itself (the own gene that cannot be checked) and, at its end,
    // what its rejections suggest: in the panel, never in a box that would hide Stop.
    noticeLabel_ = NewLabel(widget_names::kRunNoticeLabel, runPanel_);
    noticeLabel_->setWordWrap(true);
    noticeLabel_->setVisible(false);
    grid->addWidget(noticeLabel_, 3, 0, 1, 6);

    setTabOrder(stopButton_, speedButton_);
    setTabOrder(speedButton_, runButton_);
}

void MainWindow::BuildTree() {
    treeSplitter_ = new QSplitter(Qt::Horizontal, centralWidget());
    treeSplitter_->setObjectName(QString::fromLatin1(widget_names::kTreeSplitter));
    treeSplitter_->setChildrenCollapsible(false);
    tree_ = new QTreeWidget(treeSplitter_);
    tree_->setObjectName(QString::fromLatin1(widget_names::kResultTree));
    tree_->setColumnCount(1);
    tree_->setHeaderHidden(true);
    tree_->setIndentation(19);
    // Every row is one line of text; telling the view so spares it measuring 100,000 rows.
    tree_->setUniformRowHeights(true);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    explanationPane_ = new ExplanationPane(settings_, treeSplitter_);
    treeSplitter_->addWidget(tree_);
    treeSplitter_->addWidget(explanationPane_);
    treeSplitter_->setStretchFactor(0, 1);
    setTabOrder(runButton_, tree_);
    setTabOrder(tree_, explanationPane_);
}

void MainWindow::BuildStatusBar() {
    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName(QString::fromLatin1(widget_names::kStatusBar));
    statusBar_->setSizeGripEnabled(true);
    countsPanel_ = new QLabel(statusBar_);
    countsPanel_->setObjectName(QString::fromLatin1(widget_names::kCountsPanel));
    countsPanel_->setFixedWidth(200);
    statusPanel_ = new QLabel(statusBar_);
    statusPanel_->setObjectName(QString::fromLatin1(widget_names::kStatusPanel));
    // A long text is cut off at the window's edge instead of widening the window.
    statusPanel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    for (QLabel* panel : {countsPanel_, statusPanel_}) {
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setIndent(2);
    }
    statusBar_->addWidget(countsPanel_);
    statusBar_->addWidget(statusPanel_, 1);
    setStatusBar(statusBar_);
}

void MainWindow::BuildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QString::fromLatin1(widget_names::kMainMenu));
    optionsMenu_ = bar->addMenu(QStringLiteral("&Options"));
    optionsMenu_->setObjectName(QString::fromLatin1(widget_names::kOptionsMenu));
    parametersAction_ = optionsMenu_->addAction(QStringLiteral("&Parameters"));
    parametersAction_->setObjectName(QString::fromLatin1(widget_names::kParametersAction));
    connect(parametersAction_, &QAction::triggered, this, &MainWindow::OpenParameters);
    judgeAgainAction_ = optionsMenu_->addAction(QStringLiteral("&Judge Again"));
    judgeAgainAction_->setObjectName(QString::fromLatin1(widget_names::kJudgeAgainAction));
    judgeAgainAction_->setEnabled(false);  // until a run has kept its reports
    connect(judgeAgainAction_, &QAction::triggered, this, &MainWindow::JudgeAgain);
    resultsMenu_ = bar->addMenu(QStringLiteral("&Results"));
    resultsMenu_->setObjectName(QString::fromLatin1(widget_names::kResultsMenu));
    reportAction_ = resultsMenu_->addAction(QStringLiteral("Open &Report"));
    reportAction_->setObjectName(QString::fromLatin1(widget_names::kReportAction));
    connect(reportAction_, &QAction::triggered, this, &MainWindow::OpenReport);
    helpMenu_ = bar->addMenu(QStringLiteral("Help"));
    helpMenu_->setObjectName(QString::fromLatin1(widget_names::kHelpMenu));
    manualAction_ = helpMenu_->addAction(QStringLiteral("Manual (pdf)"));
    manualAction_->setObjectName(QString::fromLatin1(widget_names::kManualAction));
    connect(manualAction_, &QAction::triggered, this, &MainWindow::OpenManual);
}

void MainWindow::ConnectAndLoadSettings() {
    // The output lock is a member and exists from here on; Qt's widgets are double-buffered
    // already. What is left: the tree's handlers, then the settings.
    treeDelegate_ = new ResultTreeDelegate(tree_);
    tree_->setItemDelegate(treeDelegate_);
    connect(tree_, &QTreeWidget::itemSelectionChanged, this, &MainWindow::ShowSelectedStatus);
    connect(explanationPane_, &ExplanationPane::Changed, this, &MainWindow::ShowSelectedStatus);
    treeView_ = std::make_unique<ResultTreeView>(tree_);
    presenter_ = new RunPresenter(this, [this](const RunSnapshot& shown) { ShowRun(shown); });
    connect(runButton_, &QPushButton::clicked, this, &MainWindow::StartRun);
    connect(speedButton_, &QPushButton::clicked, this, &MainWindow::ToggleSearchPriority);
    connect(stopButton_, &QPushButton::clicked, this, &MainWindow::StopRun);

    const std::vector<std::string> problems = pembrask::LoadSettings(settings_, store_);
    if (!problems.empty()) {
        // Every damaged value is named at once; each kept its default and the rest loaded.
        std::string message;
        for (const std::string& problem : problems) {
            if (!message.empty()) message += "\n";
            message += pembrask::DisplayMessage(problem);
        }
        ShowErrorBox(this, message);
    }
}

void MainWindow::OfferWorkspaceIfUnresolved() {
    const QString problems = UnresolvedSettingsText(settings_);
    if (problems.isEmpty()) return;
    QMessageBox box(QMessageBox::Information, QStringLiteral("Pembrask"),
                    QStringLiteral("Pembrask was started in \"%1\", where the files its settings "
                                   "name are not all found:\n\n%2\n\nMake a workspace (a folder "
                                   "with the example, its database and settings of its own) and "
                                   "open Pembrask in it, or set the files in Parameters.")
                        .arg(QDir::currentPath(), problems),
                    QMessageBox::Yes | QMessageBox::Open | QMessageBox::Close, this);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Make a Workspace..."));
    box.button(QMessageBox::Open)->setText(QStringLiteral("Parameters..."));
    box.setDefaultButton(QMessageBox::Yes);
    const int answer = box.exec();
    if (answer == QMessageBox::Open) {
        OpenParameters();
        return;
    }
    if (answer != QMessageBox::Yes) return;
    const QString folder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Folder for the New Workspace"), QDir::homePath());
    if (folder.isEmpty()) return;
    QString said;
    if (!MakeWorkspace(CommandLineProgram(), folder, said)) {
        ShowErrorBox(this, "No workspace was made in \"" + folder.toLocal8Bit().toStdString() +
                               "\": " + said.toLocal8Bit().toStdString());
        return;
    }
    // The new window reads the workspace's own settings; this one, with nothing it could
    // run, gives way to it.
    if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), {}, folder)) {
        ShowErrorBox(this, "The workspace \"" + folder.toLocal8Bit().toStdString() +
                               "\" is ready, but Pembrask could not be started in it: start it "
                               "from a terminal there (cd to the folder, then pembrask)");
        return;
    }
    close();
}

void MainWindow::OpenParameters() {
    if (!parametersDialog_ || !optionsMenu_->isEnabled()) return;
    parametersDialog_->exec();
}

void MainWindow::OpenReport() {
    // The last run's report, or where the next run puts it.
    const QString path =
        !reportPath_.isEmpty()
            ? reportPath_
            : QDir::current().absoluteFilePath(QString::fromLocal8Bit(
                  pembrask::report::ReportBeside(settings_.OutputFilename).c_str()));
    const std::string shown = "\"" + path.toLocal8Bit().toStdString() + "\"";
    if (!QFileInfo::exists(path)) {
        ShowErrorBox(this, "The report " + shown +
                               " is not there: a run writes its report beside the passed "
                               "probe file when it ends");
        return;
    }
    OpenOnDesktop(this, path, QStringLiteral("The report"), QStringLiteral("a web browser"));
}

void MainWindow::OpenManual() {
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("Manual.pdf"));
    const std::string shown = "\"" + path.toLocal8Bit().toStdString() + "\"";
    if (!QFileInfo::exists(path)) {
        ShowErrorBox(this, "The manual " + shown +
                               " is not there: Help opens Manual.pdf in the folder Pembrask was "
                               "started in, and pembrask-cli init puts one into a workspace");
        return;
    }
    // Without a program for PDF files nothing would open, and nothing would say why.
    OpenOnDesktop(this, path, QStringLiteral("The manual"), QStringLiteral("a PDF viewer"));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!MayClose()) {
        event->ignore();
        return;
    }
    event->accept();
}

bool MainWindow::MayClose() {
    if (!running_) return true;
    // During a run the close waits: no further search starts, the ones alive finish and
    // write their lines into files that are still open, and the window closes once the run
    // has ended. Searches sent to a cluster are cancelled instead, so that no job of the run
    // is left queued there; their probes stay unchecked for a later --resume or run.
    run_->Stop(pembrask::SearchesOnStop(run_->Settings()));
    run_->CancelSearches();
    closePending_ = true;
    return false;
}

bool MainWindow::RunBusy() const {
    return running_;
}

void MainWindow::PrepareForRun() {
    // The last run's thread has ended: its end was shown. Its tree goes before its records.
    runEndLabel_->setVisible(false);
    noticeLabel_->clear();
    noticeLabel_->setVisible(false);
    explanationPane_->SetRun(nullptr, QString(), QString());
    treeView_->Clear();
    statusPanel_->clear();
    run_.reset();
    running_ = true;
    searchingShown_ = false;
    searchesSlowed_ = false;
    // "Run" stays disabled to the end of the run, so that no second preparation rebuilds the
    // table under the jobs alive; the dialog that changes the settings likewise.
    runButton_->setEnabled(false);
    optionsMenu_->setEnabled(false);
    presenter_->Reset();
}

void MainWindow::StartRunWith(const pembrask::RunOptions& given, const QString& notKept) {
    pembrask::RunOptions options = given;
    // Checked with the outputs before the run touches any; written at its end (WriteReport).
    options.report = pembrask::report::ReportBeside(settings_.OutputFilename);
    options.settingsSource = store_.fileName().toLocal8Bit().toStdString() +
                             (workspace_.isEmpty() ? " (your settings store)"
                                                   : " (this workspace's)");
    run_ = std::make_unique<pembrask::ProbeRun>(settings_, *presenter_, options);
    const std::string& reports = options.judgeFrom.empty() ? options.keepReports
                                                           : options.judgeFrom;
    explanationPane_->SetRun(run_.get(), QString::fromLocal8Bit(reports.c_str()), notKept);
    run_->Start();
}

void MainWindow::StartRun() {
    if (running_) return;
    PrepareForRun();
    keptReports_.reset();
    // The results table beside the output files is the run's journal: a run that was stopped
    // or killed can be continued from it, with the same table and settings.
    pembrask::RunOptions options;
    options.results = pembrask::JournalBeside(settings_.OutputFilename);
    const int32_t judged = pembrask::InterruptedRunJudged(options.results, settings_);
    if (judged >= 0) {
        const QString text =
            QStringLiteral(
                "The last run of this probe table with these parameters ended before "
                "its end, after %1 probes had been checked.\n\nContinue it? (No starts "
                "afresh and empties the output files.)")
                .arg(judged);
        options.resume = QMessageBox::question(this, QStringLiteral("Pembrask"), text,
                                               QMessageBox::Yes | QMessageBox::No,
                                               QMessageBox::Yes) == QMessageBox::Yes;
    }
    const QString notKept = KeepReports(options);
    StartRunWith(options, notKept);
}

void MainWindow::JudgeAgain() {
    JudgeAgainFrom(false);
}

void MainWindow::JudgeAgainFrom(bool searchMissing) {
    if (running_ || !keptReports_) return;
    PrepareForRun();
    // The outputs and the results table are made afresh, as a run with these settings makes
    // them; the reports stay where the last run kept them, for the next Judge Again too. A
    // judgement that needs probes without a kept report changes no output (EndRun asks).
    pembrask::RunOptions options;
    options.results = pembrask::JournalBeside(settings_.OutputFilename);
    options.judgeFrom = keptReports_->Path();
    options.searchMissing = searchMissing;
    StartRunWith(options, QString());
}

bool MainWindow::OfferToSearchMissing() {
    if (!run_ || run_->Options().judgeFrom.empty()) return false;
    const auto missing = run_->ProbesWithoutKeptReport();
    if (missing.empty()) return false;
    QString text = QStringLiteral(
                       "%1 of the probes that judging again needs have no kept report: the last "
                       "run never searched them. No output file was changed.\n\n")
                       .arg(missing.size());
    constexpr size_t kShown = 8;
    for (size_t i = 0; i < missing.size() && i < kShown; ++i) {
        text += QStringLiteral("Line %1, probe %2 of gene %3\n")
                    .arg(missing[i].first->line)
                    .arg(Latin1(missing[i].first->id), Latin1(missing[i].first->gene));
    }
    if (missing.size() > kShown) text += QStringLiteral("...\n");
    text += QStringLiteral("\nSearch them now with BLAST, then judge again?");
    // Asked after the run's end: no run is alive behind the box.
    if (QMessageBox::question(this, QStringLiteral("Pembrask"), text,
                              QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::Yes) == QMessageBox::Yes) {
        QMetaObject::invokeMethod(
            this, [this] { JudgeAgainFrom(true); }, Qt::QueuedConnection);
    }
    return true;
}

QString MainWindow::KeepReports(pembrask::RunOptions& options) {
    // On the example the reports take about 50 times the table's size; a room of four times
    // that keeps a run from failing for want of it.
    constexpr qint64 kRoomPerTableByte = 200;
    const qint64 tableSize =
        QFileInfo(QString::fromLocal8Bit(settings_.InputFilename.c_str())).size();
    const std::string temporary = pembrask::TemporaryFolder();
    const QString shown = QString::fromLocal8Bit(temporary.c_str());
    const QStorageInfo storage(shown);
    if (storage.isValid() && storage.bytesAvailable() / kRoomPerTableByte < tableSize) {
        return QStringLiteral(
                   "the temporary folder %1 has less room than 200 times the probe "
                   "table's size, which the reports could need")
            .arg(shown);
    }
    auto folder = std::make_unique<pembrask::ReportsFolder>(temporary);
    if (!folder->Valid()) {
        return QStringLiteral("no folder for them could be made in the temporary folder %1: %2")
            .arg(shown, QString::fromLocal8Bit(folder->Error().c_str()));
    }
    options.keepReports = folder->Path();
    keptReports_ = std::move(folder);
    return QString();
}

void MainWindow::ToggleSearchPriority() {
    if (!running_ || !searchingShown_) return;
    searchesSlowed_ = !searchesSlowed_;
    run_->SetChildPriority(searchesSlowed_ ? pembrask::ChildPriority::NicePlus10
                                           : pembrask::ChildPriority::SameNice);
    speedButton_->setText(searchesSlowed_ ? QStringLiteral("Faster") : QStringLiteral("Slower"));
}

void MainWindow::StopRun() {
    if (running_) run_->Stop(pembrask::SearchesOnStop(run_->Settings()));
}

void MainWindow::ShowProgress(int64_t maximum, int64_t position) {
    const int64_t max = std::clamp<int64_t>(maximum, 0, INT32_MAX);
    progressBar_->setMaximum(static_cast<int>(max));
    progressBar_->setValue(static_cast<int>(std::clamp<int64_t>(position, 0, max)));
    progressBar_->setVisible(true);
}

void MainWindow::ShowRun(const RunSnapshot& shown) {
    using pembrask::RunPhase;
    if (shown.hasCounts) {
        countsPanel_->setText(Latin1(pembrask::CountsText(shown.passedGenes, shown.failedGenes)));
    }
    switch (shown.phase) {
        case RunPhase::Reading:
        case RunPhase::Grouping:
        case RunPhase::Presenting:
            phaseLabel_->setText(Latin1(pembrask::PhaseTitle(shown.phase)));
            phaseDetailLabel_->setText(Latin1(pembrask::PhaseDetail(shown.phase)));
            phaseLabel_->setVisible(true);
            phaseDetailLabel_->setVisible(true);
            if (shown.phase == RunPhase::Reading) {
                progressBar_->setVisible(false);
            } else {
                ShowProgress(shown.phaseTotal, shown.phaseDone);
            }
            break;
        case RunPhase::Prepared:
            phaseLabel_->setVisible(false);
            phaseDetailLabel_->setVisible(false);
            progressBar_->setVisible(false);
            break;
        case RunPhase::Searching:
            // The texts first, then the labels shown: no label appears with a text of before.
            passLabel_->setText(Latin1(pembrask::LoopLabelText(shown.loop.loop)));
            rateLabel_->setText(Latin1(shown.rate));
            phaseLabel_->setText(Latin1(pembrask::PhaseTitle(shown.phase)));
            phaseDetailLabel_->setText(Latin1(pembrask::LoopProgressText(shown.loop)));
            ShowProgress(shown.loop.probes, shown.loop.searched);
            if (!searchingShown_ && !shown.ended) {
                searchingShown_ = true;
                for (QLabel* label : {passLabel_, rateLabel_, phaseLabel_, phaseDetailLabel_})
                    label->setVisible(true);
                speedButton_->setText(QStringLiteral("Slower"));
                speedButton_->setEnabled(true);
                stopButton_->setEnabled(true);
            }
            break;
    }
    if (!shown.ended) {
        // Until the run's end takes the place, a search that makes no progress is said there.
        runEndLabel_->setText(Latin1(shown.stall));
        runEndLabel_->setVisible(!shown.stall.empty());
    }
    if (!shown.notices.empty()) ShowNotices(shown.notices);
    if (shown.tree) treeView_->Show(*shown.tree);
    for (const RunSnapshot::TreeEvent& event : shown.treeEvents) {
        if (event.judged) {
            treeView_->ProbeJudged(*event.probes.front());
        } else {
            treeView_->SearchStarted(event.probes);
        }
    }
    if (shown.tree || !shown.treeEvents.empty()) {
        treeView_->Repaint();
        ShowSelectedStatus();
    }
    if (!shown.tableRemarks.empty()) {
        // In the run panel, never in a box: a modal box would stand between the user and
        // Stop while the run goes on.
        std::vector<std::string> lines = {
            "Lines of the probe table that hold no probe to check, and probes that look "
            "doubtful (the results table lists them all):"};
        lines.insert(lines.end(), shown.tableRemarks.begin(), shown.tableRemarks.end());
        ShowNotices(lines);
    }
    if (shown.ended) {
        treeView_->RunEnded();
        treeView_->Repaint();
        EndRun(shown.end);
    }
}

void MainWindow::ShowWorkspace(const QString& folder) {
    workspace_ = folder;
    setWindowTitle(QStringLiteral("Pembrask - ") + folder);
}

void MainWindow::ShowNotices(const std::vector<std::string>& notices) {
    QString text = noticeLabel_->text();
    for (const std::string& notice : notices) {
        if (!text.isEmpty()) text += QLatin1Char('\n');
        text += Latin1(notice);
    }
    noticeLabel_->setText(text);
    noticeLabel_->setVisible(!text.isEmpty());
}

void MainWindow::EndRun(const pembrask::RunEnd& end) {
    progressBar_->setVisible(false);
    for (QLabel* label : {phaseLabel_, phaseDetailLabel_, passLabel_, rateLabel_})
        label->setVisible(false);
    stopButton_->setEnabled(false);
    speedButton_->setText(QStringLiteral("Start"));
    speedButton_->setEnabled(false);
    optionsMenu_->setEnabled(true);
    judgeAgainAction_->setEnabled(keptReports_ != nullptr);
    runButton_->setEnabled(true);
    searchingShown_ = false;
    running_ = false;
    if (run_) run_->Join();
    if (run_ && end.prepared && run_->OutputsWritten()) WriteReport(end);
    // Said where it stays in sight until the next run: how the run ended, with its counts.
    std::string ended;
    switch (end.kind) {
        case pembrask::RunEndKind::Completed:
            ended = "Run finished: ";
            break;
        case pembrask::RunEndKind::Stopped: {
            const int32_t passedLeft = run_ ? run_->QueuedPassedGenes() : 0;
            const int32_t left = run_ ? run_->QueuedGenes() - passedLeft : 0;
            ended = "Run stopped, " + pembrask::UncheckedText(left, passedLeft) + ": ";
            break;
        }
        case pembrask::RunEndKind::Failed:
            ended = "Run failed: ";
            break;
    }
    if (run_) ended += pembrask::CountsText(run_->PassedGenes(), run_->FailedGenes());
    runEndLabel_->setText(Latin1(ended));
    runEndLabel_->setVisible(true);
    if (run_ && end.prepared) {
        const std::string hint =
            pembrask::report::ShortAlignmentHint(pembrask::report::FiguresOf(run_->Records()));
        if (!hint.empty()) ShowNotices({hint});
    }
    if (end.kind == pembrask::RunEndKind::Failed && !OfferToSearchMissing()) {
        ShowErrorBox(this, end.error);
    }
    if (closePending_) close();
}

void MainWindow::WriteReport(const pembrask::RunEnd& end) {
    const std::string path = pembrask::report::ReportBeside(run_->Settings().OutputFilename);
    try {
        pembrask::report::WriteReport(*run_, end, path);
        reportPath_ = QDir::current().absoluteFilePath(QString::fromLocal8Bit(path.c_str()));
    } catch (const pembrask::Error& error) {
        ShowErrorBox(this, error.what());
    }
}

void MainWindow::ShowSelectedStatus() {
    const QList<QTreeWidgetItem*> selected = tree_->selectedItems();
    const NodeMark* mark = selected.isEmpty() ? nullptr : ResultTreeItem::MarkOf(selected.first());
    const QString text = mark ? QString::fromLatin1(mark->StatusText()) : QString();
    if (statusPanel_->text() != text) statusPanel_->setText(text);
    explanationPane_->ShowNode(selected.isEmpty() ? nullptr : selected.first());
}
