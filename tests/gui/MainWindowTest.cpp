// The main window at start-up, its menus, the error box, and what it shows of a run.

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <fstream>
#include <functional>
#include <thread>

#include "GuiTestSupport.h"
#include "app/FirstStart.h"
#include "app/ParametersDialog.h"
#include "app/ProgramStart.h"
#include "settings/SettingsStore.h"

// Each slot builds its own TempStore and window. The slots that change the current folder set it
// back before they end.
class MainWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startsIdleWithOnlyRunEnabled();
    void damagedSettingsAreReportedInOneErrorBox();
    void parametersOpensTheDialogModally();
    void disabledOptionsMenuOpensNothing();
    void manualOpensThePdfOfTheCurrentDirectory();
    void reportOpensThePageBesideThePassedProbeFile();
    // QtTest runs labelsShowEachPhase once for each row added here, with that row's values.
    void labelsShowEachPhase_data();
    void labelsShowEachPhase();
    void buttonsFollowTheRun();
    void idleWindowClosesAtOnce();
    void aWorkspaceKeepsItsOwnSettings();
    void aStartWhereNothingResolvesLeadsToAWorkspace();
};

// Started where the settings' files are not found (the home folder, from the desktop's
// menu), the window names them and offers Parameters or a new workspace; the workspace made
// then holds settings whose files are all found. Started in a workspace, it asks nothing.
void MainWindowTest::aStartWhereNothingResolvesLeadsToAWorkspace() {
    // With the temporary folder current, the settings' relative files are looked for there, where
    // they are not, so the window has something to offer a workspace for.
    TempStore temp;
    const QString before = QDir::currentPath();
    QDir::setCurrent(temp.Dir());
    {
        ModalWatcher watcher;
        // This is the button pressed on a box without OK. The queued action then receives the next
        // modal window and records its object name.
        watcher.AnswerWith(QMessageBox::Open);
        QString opened;
        watcher.Then([&](QWidget* modal) {
            opened = modal->objectName();
            modal->close();
        });
        // OfferWorkspaceIfUnresolved is called after show(), as a start from the desktop would do.
        auto form1 = CreateForms(temp.settings, temp.Store());
        form1->show();
        form1->OfferWorkspaceIfUnresolved();
        // QTRY_ also covers an offer shown later from the event loop rather than inside the call.
        QTRY_COMPARE(watcher.Boxes().size(), 1);
        // The text must name the field's label, its relative file and the folder it was looked for
        // in.
        const QString text = watcher.Boxes().first().text;
        QVERIFY2(text.contains(QStringLiteral("Array Designer Output File")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Example/N315_Example.txt")), qPrintable(text));
        QVERIFY(text.contains(temp.Dir()));
        // Yes must be among the offer box's buttons.
        QVERIFY(watcher.Boxes().first().buttons.testFlag(QMessageBox::Yes));
        // The modal window that followed the answer must be the Parameters dialog.
        QTRY_COMPARE(opened, QString::fromLatin1(widget_names::kParametersDialog));
    }

    const QString folder = QDir(temp.Dir()).filePath(QStringLiteral("W"));
    QString said;
    // MakeWorkspace gets the path of the built command-line program and reports in said what
    // happened, which becomes the failure message.
    QVERIFY2(MakeWorkspace(QStringLiteral(PEMBRASK_BINARY_DIR "/cli/pembrask-cli"), folder, said),
             qPrintable(said));
    // The workspace's file is named pembrask.ini, in lower case, unlike the default name of
    // TempStore's own file.
    QVERIFY(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("pembrask.ini"))));
    QDir::setCurrent(folder);
    {
        std::string workspace;
        // Opened from inside the new workspace, the window's store is that workspace's file.
        auto store = OpenWindowSettings(workspace);
        pembrask::RunSettings settings = pembrask::DefaultSettings();
        ModalWatcher watcher;
        auto form1 = CreateForms(settings, *store);
        // Every file named by the workspace's settings is found, so there is nothing to name and
        // no box follows.
        QCOMPARE(UnresolvedSettingsText(settings), QString());
        form1->OfferWorkspaceIfUnresolved();
        // 200 ms gives a box queued through the event loop time to appear before checking that
        // none did.
        QTest::qWait(200);
        QVERIFY(watcher.Boxes().isEmpty());
    }
    QString refused;
    // Without a program path MakeWorkspace refuses, and its message names pembrask-cli.
    QVERIFY(!MakeWorkspace(QString(), folder, refused));
    QVERIFY(refused.contains(QStringLiteral("pembrask-cli")));
    QDir::setCurrent(before);
}

// Started in a workspace, the window reads and saves the workspace's file and names the folder
// in its title; started elsewhere, the user's store.
void MainWindowTest::aWorkspaceKeepsItsOwnSettings() {
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    // The user-scope INI path moves into the temporary folder, so a store opened outside a
    // workspace is created there and not under the real user's configuration.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath(QStringLiteral("config")));
    QDir(dir.path()).mkpath(QStringLiteral("W"));
    QDir::setCurrent(dir.filePath(QStringLiteral("W")));
    // The new-workspace text is followed by a [BLAST] group whose key has no Software/Pembrask
    // prefix, naming a relative data library.
    std::ofstream("pembrask.ini") << pembrask::NewWorkspaceSettingsText() << "[BLAST]\nBLAST Data Lib=db/mine\n";
    std::string workspace;
    {
        auto store = OpenWindowSettings(workspace);
        // Finding pembrask.ini in the current folder makes that folder the workspace, reported
        // through the out parameter.
        QCOMPARE(QString::fromStdString(workspace), QDir::currentPath());
        pembrask::RunSettings settings = pembrask::DefaultSettings();
        auto form1 = CreateForms(settings, *store);
        form1->ShowWorkspace(QString::fromStdString(workspace));
        // The title is "Pembrask - " followed by the workspace folder.
        QCOMPARE(form1->windowTitle(), QStringLiteral("Pembrask - ") + QDir::currentPath());
        // The unprefixed [BLAST] key is what the window loaded as its data library.
        QCOMPARE(QString::fromStdString(settings.BlastDataLib), QStringLiteral("db/mine"));
        settings.BlastDataLib = "db/saved";
        pembrask::SaveSettings(settings, *store);
    }
    QSettings saved(QStringLiteral("pembrask.ini"), QSettings::IniFormat);
    QCOMPARE(saved.value(QStringLiteral("Software/Pembrask/BLAST/BLAST Data Lib")).toString(),
             QStringLiteral("db/saved"));
    // After saving, the value lives under Software/Pembrask and the unprefixed key is gone from
    // the file.
    QVERIFY(!saved.contains(QStringLiteral("BLAST/BLAST Data Lib")));

    QDir::setCurrent(dir.path());
    // The parent folder holds no pembrask.ini, so workspace comes back empty and the store lies
    // under the user-scope path set above.
    auto store = OpenWindowSettings(workspace);
    QVERIFY(workspace.empty());
    QVERIFY(store->fileName().startsWith(dir.filePath(QStringLiteral("config"))));
    QDir::setCurrent(before);
}

void MainWindowTest::startsIdleWithOnlyRunEnabled() {
    TempStore temp;
    ModalWatcher watcher;
    auto form1 = CreateForms(temp.settings, temp.Store());
    form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(form1.get()));

    // Without a workspace the title carries no folder.
    QCOMPARE(form1->windowTitle(), QStringLiteral("Pembrask"));
    FIND(run, QPushButton, form1, widget_names::kRunButton);
    FIND(start, QPushButton, form1, widget_names::kSpeedButton);
    FIND(stop, QPushButton, form1, widget_names::kStopButton);
    QCOMPARE(run->text(), QStringLiteral("Run"));
    QCOMPARE(start->text(), QStringLiteral("Start"));
    QCOMPARE(stop->text(), QStringLiteral("Stop"));
    QVERIFY(run->isEnabled());
    // Start and Stop stay disabled until a run reports its searching phase; buttonsFollowTheRun
    // shows them enabled then.
    QVERIFY(!start->isEnabled());
    QVERIFY(!stop->isEnabled());
    FIND(panel, QWidget, form1, widget_names::kRunPanel);
    QVERIFY(panel->isVisible());
    QVERIFY(panel->isAncestorOf(run) && panel->isAncestorOf(start) && panel->isAncestorOf(stop));

    // The four run labels stay hidden until a run reports a phase.
    for (const char* name : {widget_names::kPassLabel, widget_names::kRateLabel,
                             widget_names::kPhaseLabel, widget_names::kPhaseDetailLabel}) {
        auto* label = form1->findChild<QLabel*>(QString::fromLatin1(name));
        QVERIFY2(label, name);
        QVERIFY2(label->isHidden(), name);
    }
    FIND(bar, QProgressBar, form1, widget_names::kProgressBar);
    QVERIFY(bar->isHidden());
    // At start the bar's maximum is 500; each phase sets its own, as labelsShowEachPhase checks.
    QCOMPARE(bar->maximum(), 500);

    FIND(tree, QTreeWidget, form1, widget_names::kResultTree);
    QCOMPARE(tree->topLevelItemCount(), 0);
    QCOMPARE(tree->indentation(), 19);
    QVERIFY(tree->isVisible());

    FIND(status, QStatusBar, form1, widget_names::kStatusBar);
    FIND(panel0, QLabel, status, widget_names::kCountsPanel);
    FIND(panel1, QLabel, status, widget_names::kStatusPanel);
    // The counts panel has a fixed width of 200, and the status panel begins at or after its right
    // edge.
    QCOMPARE(panel0->width(), 200);
    QVERIFY(panel1->geometry().left() >= panel0->geometry().right());
    QVERIFY(panel0->text().isEmpty());
    QVERIFY(panel1->text().isEmpty());

    FIND(options, QMenu, form1, widget_names::kOptionsMenu);
    FIND(parameters, QAction, form1, widget_names::kParametersAction);
    FIND(help, QMenu, form1, widget_names::kHelpMenu);
    FIND(manual, QAction, form1, widget_names::kManualAction);
    QCOMPARE(options->title(), QStringLiteral("&Options"));
    QCOMPARE(parameters->text(), QStringLiteral("&Parameters"));
    QCOMPARE(help->title(), QStringLiteral("Help"));
    QCOMPARE(manual->text(), QStringLiteral("Manual (pdf)"));
    FIND(results, QMenu, form1, widget_names::kResultsMenu);
    FIND(report, QAction, form1, widget_names::kReportAction);
    QCOMPARE(results->title(), QStringLiteral("&Results"));
    QCOMPARE(report->text(), QStringLiteral("Open &Report"));
    QVERIFY(options->menuAction()->isEnabled());

    // The Parameters dialog exists from the window's creation but stays hidden until opened.
    QVERIFY(form1->Parameters() != nullptr);
    QVERIFY(form1->Parameters()->isHidden());
    QVERIFY(watcher.Boxes().isEmpty());
}

void MainWindowTest::damagedSettingsAreReportedInOneErrorBox() {
    TempStore temp;
    // "abc" cannot be read as Probe Pos and "yes" is refused for Dual Processor, while 70 is a
    // valid Total Mismatches.
    temp.Put(QStringLiteral("Specificity/Probe Pos"), QStringLiteral("abc"));
    temp.Put(QStringLiteral("BLAST/Dual Processor"), QStringLiteral("yes"));
    temp.Put(QStringLiteral("Efficiency/Total Mismatches"), QStringLiteral("70"));
    ModalWatcher watcher;
    auto form1 = CreateForms(temp.settings, temp.Store());

    // The box is shown and answered during CreateForms, so it can be counted without waiting.
    QCOMPARE(watcher.Boxes().size(), 1);
    const SeenBox& box = watcher.Boxes().first();
    QCOMPARE(box.title, QStringLiteral("Pembrask"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // One box holds one line for each damaged key, with Probe Pos before Dual Processor.
    QCOMPARE(box.text, QStringLiteral("Invalid data type for 'Probe Pos'\n"
                                      "Invalid data type for 'Dual Processor'"));
    // The damaged values keep their defaults, the good one loads, and the dialog shows that.
    QCOMPARE(temp.settings.SpecProbePos, 33);
    QCOMPARE(temp.settings.DualProcessor, false);
    QCOMPARE(temp.settings.TotalMismatches, 70);
    // The dialog's field for TotalMismatches shows the 70 that loaded.
    FIND(edit7, QLineEdit, form1->Parameters(), widget_names::SettingField(&RS::TotalMismatches));
    QCOMPARE(edit7->text(), QStringLiteral("70"));
}

void MainWindowTest::parametersOpensTheDialogModally() {
    TempStore temp;
    ModalWatcher watcher;
    auto form1 = CreateForms(temp.settings, temp.Store());
    form1->show();
    QWidget* seen = nullptr;
    // The action runs from the dialog's own modal loop inside trigger(), so seen is set and Cancel
    // pressed by the time trigger() returns.
    watcher.Then([&](QWidget* modal) {
        seen = modal;
        if (auto* cancel =
                modal->findChild<QPushButton*>(ObjectName(widget_names::kCancelButton))) {
            cancel->click();
        }
    });
    FIND(parameters, QAction, form1, widget_names::kParametersAction);
    parameters->trigger();
    // The window shown is the same object that Parameters() returns; Cancel leaves it hidden, not
    // gone.
    QCOMPARE(seen, static_cast<QWidget*>(form1->Parameters()));
    QCOMPARE(seen->windowTitle(), QStringLiteral("Parameters"));
    QVERIFY(seen->isHidden());
}

void MainWindowTest::disabledOptionsMenuOpensNothing() {
    TempStore temp;
    ModalWatcher watcher;
    auto form1 = CreateForms(temp.settings, temp.Store());
    // The menu is disabled directly, and FIND then checks that its menu action follows.
    Widget<QMenu>(form1, widget_names::kOptionsMenu)->setEnabled(false);
    FIND(options, QMenu, form1, widget_names::kOptionsMenu);
    QVERIFY(!options->menuAction()->isEnabled());
    bool opened = false;
    watcher.Then([&](QWidget* modal) {
        opened = true;
        modal->close();
    });
    // With the Options menu disabled, OpenParameters must open no modal window, so the queued
    // action never runs.
    form1->OpenParameters();
    QVERIFY(!opened);
    // Enabling the menu again enables its action, which shows that the disabled state came from
    // the menu alone.
    Widget<QMenu>(form1, widget_names::kOptionsMenu)->setEnabled(true);
    QVERIFY(options->menuAction()->isEnabled());
}

namespace {

// The desktop's opener as a script first on PATH: it notes each file it is asked to open and
// ends with the status given, as xdg-open ends with 3 when it finds no program for a file.
class FakeOpener {
public:
    explicit FakeOpener(int status) : path_(qgetenv("PATH")) {
        // The script appends its first argument to the log and exits with the given status; a
        // nonzero status also writes the stderr line that CheckOpening looks for.
        const QString script = dir_.filePath(QStringLiteral("xdg-open"));
        std::ofstream(script.toStdString())
            << "#!/bin/sh\necho \"$1\" >> '" << Log().toStdString() << "'\n"
            << (status == 0 ? "" : "echo 'no method available for opening it' >&2\n")
            << "exit " << status << "\n";
        // Read and execute for the owner are enough for the system to run the script.
        QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // Its folder goes before the saved PATH, so this script is found before any other
        // xdg-open; the destructor puts the saved PATH back.
        qputenv("PATH", dir_.path().toLocal8Bit() + ':' + path_);
    }
    ~FakeOpener() { qputenv("PATH", path_); }
    QString Log() const { return dir_.filePath(QStringLiteral("opened.log")); }
    QStringList Opened() const {
        QFile file(Log());
        // No log means the script never ran, which counts as nothing opened.
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir dir_;
    QByteArray path_;
};

// What Help > Manual and Results > Open Report do with the file: opened by the desktop's
// program, a box that names it when it is missing or nothing can open it.
void CheckOpening(MainWindow& form1, const char* action, const QString& file, const QString& what) {
    // Widget stops the test program when the window has no action of that name.
    QAction* command = Widget<QAction>(&form1, action);
    {
        // Without the file, a box names where it was looked for, and nothing is opened.
        FakeOpener opener(0);
        ModalWatcher watcher;
        command->trigger();
        QTRY_COMPARE(watcher.Boxes().size(), 1);
        QVERIFY2(watcher.Boxes().first().text.startsWith(
                     QStringLiteral("%1 \"%2\" is not there").arg(what, file)),
                 qPrintable(watcher.Boxes().first().text));
        // When the file is absent the opener is never called.
        QVERIFY(opener.Opened().isEmpty());
    }
    // The parent folders are made first, since the report lies in a subfolder; an empty file is
    // enough to be opened.
    QVERIFY(QDir().mkpath(QFileInfo(file).path()));
    QFile made(file);
    QVERIFY(made.open(QIODevice::WriteOnly));
    made.close();
    {
        FakeOpener opener(0);
        ModalWatcher watcher;
        command->trigger();
        // The opener runs as a process of its own and may finish after trigger() returns, so its
        // log is polled until it holds exactly this path.
        QTRY_COMPARE(opener.Opened(), QStringList{file});
        // A short wait lets a late error box appear before checking that none did.
        QTest::qWait(100);
        QVERIFY(watcher.Boxes().isEmpty());
    }
    {
        // An opener that finds no program for the file: a box says so, with the file's path.
        FakeOpener opener(3);
        ModalWatcher watcher;
        command->trigger();
        QTRY_COMPARE(watcher.Boxes().size(), 1);
        const QString text = watcher.Boxes().first().text;
        // The box names the file and also carries the opener's own stderr text.
        QVERIFY2(text.startsWith(QStringLiteral("%1 \"%2\" could not be opened").arg(what, file)) &&
                     text.contains(QStringLiteral("no method available")),
                 qPrintable(text));
    }
}

}  // namespace

void MainWindowTest::manualOpensThePdfOfTheCurrentDirectory() {
    TempStore temp;
    auto form1 = CreateForms(temp.settings, temp.Store());
    const QString before = QDir::currentPath();
    // The current folder changes after the window is made, so the manual's path is resolved when
    // the action runs, not when the window is created.
    QVERIFY(QDir::setCurrent(temp.Dir()));
    CheckOpening(*form1, widget_names::kManualAction,
                 QDir(temp.Dir()).absoluteFilePath(QStringLiteral("Manual.pdf")),
                 QStringLiteral("The manual"));
    QDir::setCurrent(before);
}

void MainWindowTest::reportOpensThePageBesideThePassedProbeFile() {
    TempStore temp;
    // A relative passed-probe file: the report is looked for beside it, its .txt replaced by
    // .report.html, so Outputs/passed.txt gives Outputs/passed.report.html.
    temp.Put(QStringLiteral("Output Filename"), QStringLiteral("Outputs/passed.txt"));
    auto form1 = CreateForms(temp.settings, temp.Store());
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(temp.Dir()));
    CheckOpening(*form1, widget_names::kReportAction,
                 QDir(temp.Dir()).absoluteFilePath(QStringLiteral("Outputs/passed.report.html")),
                 QStringLiteral("The report"));
    QDir::setCurrent(before);
}

namespace {

// Reports events to the window from a thread of their own, as a run does.
void ReportFromAnotherThread(const std::function<void()>& report) {
    // The thread is joined at once, so the calls are finished on return; the window shows their
    // effect later through the event loop, which the callers wait for with QTRY_.
    std::thread run(report);
    run.join();
}

// The labels shown, with their texts: "phase=Preparing Data detail=[HASHING]".
QString ShownLabels(MainWindow& form1) {
    // Only labels that are not hidden are listed, in the order pass, rate, phase, detail, joined
    // by spaces; an empty string means none is shown.
    QStringList shown;
    const std::pair<const char*, const char*> labels[] = {
        {"pass", widget_names::kPassLabel},
        {"rate", widget_names::kRateLabel},
        {"phase", widget_names::kPhaseLabel},
        {"detail", widget_names::kPhaseDetailLabel}};
    for (const auto& [role, name] : labels) {
        const QLabel* label = Widget<QLabel>(&form1, name);
        if (!label->isHidden())
            shown << QString::fromLatin1(role) + QStringLiteral("=") + label->text();
    }
    return shown.join(QStringLiteral(" "));
}

}  // namespace

void MainWindowTest::labelsShowEachPhase_data() {
    QTest::addColumn<int>("phase");
    QTest::addColumn<QString>("labels");
    // A barMaximum of -1 means the bar must be hidden; barValue is then not checked.
    QTest::addColumn<int>("barMaximum");  // -1: the bar is hidden
    QTest::addColumn<int>("barValue");
    // Reading shows only the phase and [WAIT], with the bar hidden.
    QTest::addRow("reading") << int(pembrask::RunPhase::Reading)
                             << QStringLiteral("phase=Preparing Data detail=[WAIT]") << -1 << 0;
    // Grouping and presenting each show their own detail and a bar at 600 of 1000, the total and
    // progress that labelsShowEachPhase reports for them.
    QTest::addRow("grouping") << int(pembrask::RunPhase::Grouping)
                             << QStringLiteral("phase=Preparing Data detail=[HASHING]") << 1000
                             << 600;
    QTest::addRow("presenting") << int(pembrask::RunPhase::Presenting)
                             << QStringLiteral("phase=Preparing Data detail=[TREEING]") << 1000
                             << 600;
    // Once prepared, every label and the bar are hidden.
    QTest::addRow("prepared") << int(pembrask::RunPhase::Prepared) << QString() << -1 << 0;
    // Loop 2 reports 120 and 103: the bar shows 103 of 120, while the detail shows 17/120, which
    // is 120 - 103. A rate of 4.2 is shown with two decimals as 4.20.
    QTest::addRow("searching")
        << int(pembrask::RunPhase::Searching)
        << QStringLiteral(
               "pass=Loop 2 rate=4.20 blast/s phase=Number of Input to Blast detail=[17/120]")
        << 120 << 103;
}

void MainWindowTest::labelsShowEachPhase() {
    QFETCH(int, phase);
    QFETCH(QString, labels);
    QFETCH(int, barMaximum);
    QFETCH(int, barValue);
    TempStore temp;
    auto form1 = CreateForms(temp.settings, temp.Store());
    form1->show();
    pembrask::RunObserver& presenter = form1->Presenter();
    ReportFromAnotherThread([&] {
        const auto which = static_cast<pembrask::RunPhase>(phase);
        // Searching is given a total of 120; every other phase gets 1000 and then a progress of
        // 600.
        presenter.PhaseChanged(which, which == pembrask::RunPhase::Searching ? 120 : 1000);
        if (which == pembrask::RunPhase::Searching) {
            presenter.LoopProgressed({2, 120, 103});
            presenter.RateMeasured(4.2);
        } else {
            presenter.PhaseProgress(600);
        }
    });
    // QTRY_ waits for the queued updates to reach the labels.
    QTRY_COMPARE(ShownLabels(*form1), labels);
    FIND(bar, QProgressBar, form1, widget_names::kProgressBar);
    // The bar is hidden exactly when the row gives -1.
    QCOMPARE(bar->isHidden(), barMaximum < 0);
    if (barMaximum >= 0) {
        QCOMPARE(bar->maximum(), barMaximum);
        QCOMPARE(bar->value(), barValue);
    }
}

void MainWindowTest::buttonsFollowTheRun() {
    TempStore temp;
    auto form1 = CreateForms(temp.settings, temp.Store());
    pembrask::RunObserver& presenter = form1->Presenter();
    ReportFromAnotherThread([&] {
        // Entering the searching phase is what enables Speed and Stop; the counts 3 and 1 become
        // "Passed: 3 Failed: 1".
        presenter.PhaseChanged(pembrask::RunPhase::Searching, 120);
        presenter.CountsChanged(3, 1);
    });
    QTRY_COMPARE(Widget<QLabel>(form1, widget_names::kCountsPanel)->text(),
                 QStringLiteral("Passed: 3 Failed: 1"));
    QVERIFY(Widget<QPushButton>(form1, widget_names::kSpeedButton)->isEnabled());
    // During a run the speed button reads "Slower".
    QCOMPARE(Widget<QPushButton>(form1, widget_names::kSpeedButton)->text(),
             QStringLiteral("Slower"));
    QVERIFY(Widget<QPushButton>(form1, widget_names::kStopButton)->isEnabled());

    // RunEnded with an empty value ends the run as far as the window is concerned.
    ReportFromAnotherThread([&] { presenter.RunEnded({}); });
    QTRY_COMPARE(Widget<QPushButton>(form1, widget_names::kSpeedButton)->text(),
                 QStringLiteral("Start"));
    // Outside a run "Start" stays disabled: the output files are closed, only "Run" opens them.
    QVERIFY(!Widget<QPushButton>(form1, widget_names::kSpeedButton)->isEnabled());
    QVERIFY(!Widget<QPushButton>(form1, widget_names::kStopButton)->isEnabled());
    QVERIFY(Widget<QPushButton>(form1, widget_names::kRunButton)->isEnabled());
    QVERIFY(Widget<QMenu>(form1, widget_names::kOptionsMenu)->isEnabled());
    // After the run ends every run label is hidden again.
    QCOMPARE(ShownLabels(*form1), QString());
}

void MainWindowTest::idleWindowClosesAtOnce() {
    TempStore temp;
    auto form1 = CreateForms(temp.settings, temp.Store());
    form1->show();
    // With no run in progress, close() is accepted at once.
    QVERIFY(form1->close());
    QVERIFY(!form1->isVisible());
}

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
