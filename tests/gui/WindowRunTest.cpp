// Whole runs in the window, with the real blastall layer and BLAST+ against the N315 gene
// database of the test workspace.

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTreeWidget>
#include <csignal>
#include <fstream>
#include <unistd.h>

#include "GuiTestSupport.h"
#include "app/ParametersDialog.h"
#include "app/ProgramStart.h"
#include "app/ResultTreeDelegate.h"
#include "app/ResultTreeItem.h"
#include "app/SignalClose.h"
#include "pipeline/judging/Verdict.h"

namespace {

// N315_0042: every probe fails the specificity rule. N315_0151: the probe tried first (the
// last line) fails the sensitivity rule, the next one passes. N315_0098: passes at once.
const char* kTable =
    "Probe ID\tGene\tPosition\tSequence\r\n"
    "N315_0042_p1\tN315_0042\t31\tTTTTCACAAGCATCTTATTTAATTGGATGTCAACGTACAGGAGAAGCAAT\r\n"
    "N315_0042_p3\tN315_0042\t142\tACAATTACTAAAGCTGCAGAAACACATATTCATGCTGATTTTGCTTCAGG\r\n"
    "N315_0151_p4\tN315_0151\t311\tAGATTCTTGTTTACTCTAATCCACCAATCTTGCCATTAATACCAGACGTT\r\n"
    "N315_0151_p5\tN315_0151\t917\tTGATTAAAGAAGGCGTCGGTTTAGGCGTGCCGAGCAAGAATTATGGCTAT\r\n"
    "N315_0098_p5\tN315_0098\t271\tTGGGACTTATTCAGATCTATCCCTTCATTAGAAATCGATAACGCGTCTGT\r\n";

QTreeWidgetItem* Find(QTreeWidget* tree, const QString& text) {
    const QList<QTreeWidgetItem*> found =
        tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

QString ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("<cannot read %1>").arg(path);
    return QString::fromLatin1(file.readAll());
}

}  // namespace

class WindowRunTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void runShowsTheOutcomeInTreeStatusBarAndFiles();
    void stopAndSpeedDuringARun();
    void closingDuringARunLetsTheJobsFinish();
    void aSignalClosesTheWindowAndItsReportsFolderGoes();
    void skippedLinesAreShownInTheRunPanelAndStopStaysAtHand();
    void aStoppedRunIsContinuedWhenTheUserSaysSo();
    void pathsWithBlanksQuotesDollarsAndNonAsciiLetters();
    void judgeAgainUsesTheKeptReportsWithTheCurrentSettings();
    void judgeAgainWithoutAReportItNeedsChangesNothingUntilItIsSearched();

private:
    // "Run" returns at once; the run goes on beside the window's event loop.
    bool RunToEnd();

    std::unique_ptr<TempStore> temp_;
    std::unique_ptr<MainWindow> form1_;
    QString dir_;
};

void WindowRunTest::init() {
    temp_ = std::make_unique<TempStore>();
    dir_ = temp_->Dir();
    std::ofstream((dir_ + QStringLiteral("/probes.txt")).toStdString(), std::ios::binary) << kTable;
    const QString workspace = QStringLiteral(PEMBRASK_BINARY_DIR "/test-workspace");
    temp_->Put(QStringLiteral("Input Filename"), dir_ + QStringLiteral("/probes.txt"));
    temp_->Put(QStringLiteral("Output Filename"), dir_ + QStringLiteral("/passed.txt"));
    temp_->Put(QStringLiteral("Failed Filename"), dir_ + QStringLiteral("/failed.txt"));
    temp_->Put(QStringLiteral("BLAST/BLAST Location"),
               workspace + QStringLiteral("/BLAST/blastall"));
    temp_->Put(QStringLiteral("BLAST/BLAST Data Lib"), workspace + QStringLiteral("/db/N315"));
    temp_->Put(QStringLiteral("BLAST/Get All Probes"), QStringLiteral("0"));
    form1_ = CreateForms(temp_->settings, temp_->Store());
    form1_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form1_.get()));
}

bool WindowRunTest::RunToEnd() {
    QTest::mouseClick(Widget<QPushButton>(form1_, widget_names::kRunButton), Qt::LeftButton);
    return QTest::qWaitFor([this] { return !form1_->RunBusy(); }, 120000);
}

void WindowRunTest::runShowsTheOutcomeInTreeStatusBarAndFiles() {
    ModalWatcher watcher;
    bool sawRunning = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (Widget<QPushButton>(form1_, widget_names::kStopButton)->isEnabled()) {
            sawRunning = !Widget<QPushButton>(form1_, widget_names::kRunButton)->isEnabled() &&
                         !Widget<QMenu>(form1_, widget_names::kOptionsMenu)->isEnabled() &&
                         Widget<QPushButton>(form1_, widget_names::kSpeedButton)->text() ==
                             QStringLiteral("Slower");
        }
    });
    probe.start(5);
    QVERIFY(RunToEnd());
    probe.stop();
    QVERIFY(watcher.Boxes().isEmpty());
    QVERIFY(sawRunning);

    // Back to idle.
    QVERIFY(Widget<QPushButton>(form1_, widget_names::kRunButton)->isEnabled());
    QVERIFY(!Widget<QPushButton>(form1_, widget_names::kSpeedButton)->isEnabled());
    QCOMPARE(Widget<QPushButton>(form1_, widget_names::kSpeedButton)->text(),
             QStringLiteral("Start"));
    QVERIFY(!Widget<QPushButton>(form1_, widget_names::kStopButton)->isEnabled());
    QVERIFY(Widget<QMenu>(form1_, widget_names::kOptionsMenu)->isEnabled());
    QVERIFY(Widget<QProgressBar>(form1_, widget_names::kProgressBar)->isHidden());
    QVERIFY(Widget<QLabel>(form1_, widget_names::kPassLabel)->isHidden());
    QCOMPARE(Widget<QLabel>(form1_, widget_names::kCountsPanel)->text(),
             QStringLiteral("Passed: 2 Failed: 1"));
    // The window says that the run has ended, and how.
    QVERIFY(Widget<QLabel>(form1_, widget_names::kRunEndLabel)->isVisible());
    QCOMPARE(Widget<QLabel>(form1_, widget_names::kRunEndLabel)->text(),
             QStringLiteral("Run finished: Passed: 2 Failed: 1"));
    // Its report lies beside the passed-probe file.
    const QString report = ReadFile(dir_ + QStringLiteral("/passed.report.html"));
    QVERIFY2(report.contains(QStringLiteral("<span id=\"genes-passed\">2</span> passed, <span "
                                            "id=\"genes-failed\">1</span> failed")),
             qPrintable(report.left(200)));
    QVERIFY(report.contains(QStringLiteral("class=\"ended-Completed\"")));

    QTreeWidget* tree = Widget<QTreeWidget>(form1_, widget_names::kResultTree);
    QCOMPARE(tree->topLevelItemCount(), 3);
    QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("N315_0042 (2)"));
    QCOMPARE(tree->topLevelItem(1)->text(0), QStringLiteral("N315_0098 (1)"));
    QCOMPARE(tree->topLevelItem(2)->text(0), QStringLiteral("N315_0151 (2)"));

    struct Expect {
        const char* text;
        QColor colour;
        bool bold;
        const char* status;
    } expects[] = {
        {"N315_0042 (2)", QColor(255, 0, 0), false, "Failed"},
        {"ACAATTACTAAAGCTGCAGAAACACATATTCATGCTGATTTTGCTTCAGG", QColor(255, 0, 0), false,
         "Failed Specificity: Condition"},
        {"N315_0098 (1)", QColor(0, 128, 0), true, "Passed"},
        {"TGGGACTTATTCAGATCTATCCCTTCATTAGAAATCGATAACGCGTCTGT", QColor(0, 128, 0), true, "Passed"},
        {"N315_0151 (2)", QColor(0, 128, 0), true, "Passed"},
        {"TGATTAAAGAAGGCGTCGGTTTAGGCGTGCCGAGCAAGAATTATGGCTAT", QColor(255, 0, 0), false,
         "Failed Sensitivity: Condition"},
        {"AGATTCTTGTTTACTCTAATCCACCAATCTTGCCATTAATACCAGACGTT", QColor(0, 128, 0), true, "Passed"},
    };
    tree->expandAll();
    for (const Expect& e : expects) {
        QTreeWidgetItem* item = Find(tree, QString::fromLatin1(e.text));
        QVERIFY2(item, e.text);
        tree->setCurrentItem(item);
        QCoreApplication::processEvents();
        QTRY_COMPARE(Widget<QLabel>(form1_, widget_names::kStatusPanel)->text(),
                     QString::fromLatin1(e.status));
        // The caption's look as the tree's delegate draws it.
        QStyleOptionViewItem look;
        look.initFrom(tree);
        look.widget = tree;
        auto* delegate = qobject_cast<ResultTreeDelegate*>(tree->itemDelegate());
        QVERIFY(delegate);
        delegate->initStyleOption(&look, tree->indexFromItem(item));
        QCOMPARE(look.palette.color(QPalette::Text), e.colour);
        QCOMPARE(look.font.bold(), e.bold);
    }
    QCOMPARE(Widget<QLabel>(form1_, widget_names::kCountsPanel)->text(),
             QStringLiteral("Passed: 2 Failed: 1"));

    const QString passed = ReadFile(dir_ + QStringLiteral("/passed.txt"));
    QVERIFY(passed.startsWith(QStringLiteral("Probe ID\tGene\tPosition\tSequence\r\n")));
    QVERIFY(passed.contains(QStringLiteral("N315_0098_p5\tN315_0098\t271\t")));
    QVERIFY(passed.contains(QStringLiteral("N315_0151_p4\tN315_0151\t311\t")));
    QCOMPARE(passed.count(QStringLiteral("\r\n")), 3);
    QCOMPARE(ReadFile(dir_ + QStringLiteral("/failed.txt")), QStringLiteral("N315_0042\r\n"));
}

void WindowRunTest::stopAndSpeedDuringARun() {
    // Searches of one probe, in passes: a Stop lets the searches alive finish.
    temp_->Put(QStringLiteral("BLAST/Probes per Search"), QStringLiteral("1"));
    form1_ = CreateForms(temp_->settings, temp_->Store());
    form1_->show();
    ModalWatcher watcher;
    QStringList captions;
    bool stopped = false;
    QTimer clicker;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        if (!Widget<QPushButton>(form1_, widget_names::kStopButton)->isEnabled() || stopped) return;
        QTest::mouseClick(Widget<QPushButton>(form1_, widget_names::kSpeedButton), Qt::LeftButton);
        captions << Widget<QPushButton>(form1_, widget_names::kSpeedButton)->text();
        QTest::mouseClick(Widget<QPushButton>(form1_, widget_names::kSpeedButton), Qt::LeftButton);
        captions << Widget<QPushButton>(form1_, widget_names::kSpeedButton)->text();
        QTest::mouseClick(Widget<QPushButton>(form1_, widget_names::kStopButton), Qt::LeftButton);
        stopped = true;
    });
    clicker.start(1);
    QVERIFY(RunToEnd());
    clicker.stop();
    QVERIFY(stopped);
    QCOMPARE(captions, (QStringList{QStringLiteral("Faster"), QStringLiteral("Slower")}));
    QVERIFY(watcher.Boxes().isEmpty());
    // The jobs that were alive wrote their lines; the rest waits for another "Run".
    // N315_0151 needed a second pass for its next probe; after "Stop" there was none, and the
    // label says the last pass there was.
    QCOMPARE(Widget<QLabel>(form1_, widget_names::kPassLabel)->text(), QStringLiteral("Loop 1"));
    QCOMPARE(form1_->Run()->LoopsDone(), 1);
    const QString ended = Widget<QLabel>(form1_, widget_names::kRunEndLabel)->text();
    QVERIFY2(QRegularExpression(
                 QStringLiteral("^Run stopped, (1 gene|[02-9][0-9]* genes) not checked to "
                                "(its|their) end: Passed: [0-9]+ Failed: [0-9]+$"))
                 .match(ended)
                 .hasMatch(),
             qPrintable(ended));
    QVERIFY(Widget<QPushButton>(form1_, widget_names::kRunButton)->isEnabled());
    QVERIFY(!Widget<QPushButton>(form1_, widget_names::kStopButton)->isEnabled());
    QVERIFY(!Widget<QPushButton>(form1_, widget_names::kSpeedButton)->isEnabled());
    QVERIFY(form1_->Run()->State().ActiveWorkers == 0);
    QVERIFY(!form1_->Run()->OutputsOpen());
}

void WindowRunTest::closingDuringARunLetsTheJobsFinish() {
    temp_->Put(QStringLiteral("BLAST/Probes per Search"), QStringLiteral("1"));
    form1_ = CreateForms(temp_->settings, temp_->Store());
    form1_->show();
    ModalWatcher watcher;
    bool closeAsked = false;
    bool stillOpenAfterAsking = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (closeAsked || !form1_->Run() || form1_->Run()->State().ActiveWorkers == 0) return;
        closeAsked = true;
        form1_->close();
        stillOpenAfterAsking = form1_->isVisible();
    });
    closer.start(1);
    QVERIFY(RunToEnd());
    closer.stop();
    QVERIFY(closeAsked);
    QVERIFY(stillOpenAfterAsking);  // the close waited for the run
    QVERIFY(!form1_->isVisible());  // and came once it had ended
    QCOMPARE(form1_->Run()->State().ActiveWorkers.load(), 0);
    QVERIFY(!form1_->Run()->OutputsOpen());
    // Whatever the jobs alive found was written: the passed file ends with a whole line.
    const QString passed = ReadFile(dir_ + QStringLiteral("/passed.txt"));
    QVERIFY(passed.endsWith(QStringLiteral("\r\n")));
}

// SIGTERM (a shutdown, a logout) during a run closes the window as its close button does,
// but ends the searches at once, even in passes: the run ends stopped, nothing of it runs on,
// and its reports folder goes with the window. A new window removes the reports folders that
// earlier windows left behind (killed before they could), and only those.
void WindowRunTest::aSignalClosesTheWindowAndItsReportsFolderGoes() {
    const QString tmp = dir_ + QStringLiteral("/tmp");
    QVERIFY(QDir().mkpath(tmp + QStringLiteral("/pembrask-reports-left1")));
    QVERIFY(QDir().mkpath(tmp + QStringLiteral("/pembrask-reports-left2")));
    QVERIFY(QDir().mkpath(tmp + QStringLiteral("/other")));
    qputenv("TMPDIR", tmp.toLocal8Bit());
    const auto reportsFolders = [&tmp] {
        return QDir(tmp).entryList({QStringLiteral("pembrask-reports-*")}, QDir::Dirs);
    };
    temp_->Put(QStringLiteral("BLAST/Probes per Search"), QStringLiteral("1"));
    form1_ = CreateForms(temp_->settings, temp_->Store());
    QVERIFY(reportsFolders().isEmpty());
    QVERIFY(QDir(tmp + QStringLiteral("/other")).exists());
    CloseOnSignals(*form1_);
    form1_->show();
    bool signalled = false;
    QStringList duringTheRun;
    QTimer killer;
    QObject::connect(&killer, &QTimer::timeout, [&] {
        if (signalled || !form1_->Run() || form1_->Run()->State().ActiveWorkers == 0) return;
        signalled = true;
        duringTheRun = reportsFolders();
        ::kill(::getpid(), SIGTERM);
    });
    killer.start(1);
    QVERIFY(RunToEnd());
    killer.stop();
    qunsetenv("TMPDIR");
    QVERIFY(signalled);
    QTRY_VERIFY(!form1_->isVisible());
    QCOMPARE(form1_->Run()->State().ActiveWorkers.load(), 0);
    QVERIFY(!form1_->Run()->OutputsOpen());
    QVERIFY2(Widget<QLabel>(form1_, widget_names::kRunEndLabel)
                 ->text()
                 .startsWith(QStringLiteral("Run stopped, ")),
             qPrintable(Widget<QLabel>(form1_, widget_names::kRunEndLabel)->text()));
    QCOMPARE(duringTheRun.size(), 1);
    form1_.reset();
    QVERIFY(reportsFolders().isEmpty());
}

void WindowRunTest::skippedLinesAreShownInTheRunPanelAndStopStaysAtHand() {
    // The table with its lines ending in LF alone, and three lines without a probe to check.
    std::string table = kTable;
    for (size_t at; (at = table.find("\r\n")) != std::string::npos;) table.erase(at, 1);
    table += "bad1\tN315_0098\t5\t \nbad2\tN315_0098\t6\t61.5\nbad3\tN315_0098\n";
    std::ofstream((dir_ + QStringLiteral("/probes.txt")).toStdString(), std::ios::binary) << table;
    // One probe per search, so that the run lasts while Stop is clicked.
    temp_->Put(QStringLiteral("BLAST/Probes per Search"), QStringLiteral("1"));
    form1_ = CreateForms(temp_->settings, temp_->Store());
    form1_->show();
    ModalWatcher watcher;
    auto* stop = Widget<QPushButton>(form1_, widget_names::kStopButton);
    auto* notices = Widget<QLabel>(form1_, widget_names::kRunNoticeLabel);
    QTest::mouseClick(Widget<QPushButton>(form1_, widget_names::kRunButton), Qt::LeftButton);
    // The remarks come while the run goes on, and Stop can be clicked then: no box is open.
    QTRY_VERIFY_WITH_TIMEOUT(notices->isVisible() && form1_->RunBusy() && stop->isEnabled(), 60000);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QTest::mouseClick(stop, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([this] { return !form1_->RunBusy(); }, 120000));
    QVERIFY2(watcher.Boxes().isEmpty(),
             qPrintable(watcher.Boxes().isEmpty() ? QString() : watcher.Boxes().first().text));
    const QString text = notices->text();
    QVERIFY2(text.contains(QStringLiteral("line 7: skipped: the sequence (field 4) is empty")),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("line 9: skipped: fewer than four fields")));
    QVERIFY(text.contains(QStringLiteral("3 lines skipped, 0 warnings")));
    QVERIFY2(Widget<QLabel>(form1_, widget_names::kRunEndLabel)->text().startsWith(
                 QStringLiteral("Run stopped")),
             qPrintable(Widget<QLabel>(form1_, widget_names::kRunEndLabel)->text()));
}

void WindowRunTest::aStoppedRunIsContinuedWhenTheUserSaysSo() {
    // A run stopped as soon as its first searches went out. In passes of one probe per search
    // the searches alive finish, so the stopped run has verdicts to continue from (searching
    // ahead, a Stop that ends every search before a verdict leaves the last outputs alone).
    temp_->Put(QStringLiteral("BLAST/Probes per Search"), QStringLiteral("1"));
    form1_ = CreateForms(temp_->settings, temp_->Store());
    form1_->show();
    bool stopped = false;
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        if (stopped || !Widget<QPushButton>(form1_, widget_names::kStopButton)->isEnabled()) return;
        QTest::mouseClick(Widget<QPushButton>(form1_, widget_names::kStopButton), Qt::LeftButton);
        stopped = true;
    });
    stopper.start(1);
    QVERIFY(RunToEnd());
    stopper.stop();
    QVERIFY(stopped);
    QVERIFY(QFile::exists(dir_ + QStringLiteral("/passed.results.tsv")));
    // The searches the stop ended left no probe blue: what was not judged shows as not run.
    auto* tree = Widget<QTreeWidget>(form1_, widget_names::kResultTree);
    int notRun = 0;
    for (int g = 0; g < tree->topLevelItemCount(); ++g) {
        QTreeWidgetItem* gene = tree->topLevelItem(g);
        QVERIFY(ResultTreeItem::MarkOf(gene)->state != DisplayState::Running);
        for (int p = 0; p < gene->childCount(); ++p) {
            const NodeMark* mark = ResultTreeItem::MarkOf(gene->child(p));
            QVERIFY(mark->state != DisplayState::Running);
            notRun += mark->state == DisplayState::NotRun ? 1 : 0;
        }
    }
    QVERIFY(notRun > 0);
    // A stopped run leaves its report too, saying so.
    QVERIFY(ReadFile(dir_ + QStringLiteral("/passed.report.html"))
                .contains(QStringLiteral("class=\"ended-Stopped\"")));

    // "Run" again offers to continue it; yes: the output files are added to.
    ModalWatcher watcher;
    watcher.AnswerWith(QMessageBox::Yes);
    QVERIFY(RunToEnd());
    QCOMPARE(watcher.Boxes().size(), 1);
    QVERIFY2(watcher.Boxes().first().text.contains(QStringLiteral("Continue it?")),
             qPrintable(watcher.Boxes().first().text));
    QCOMPARE(Widget<QLabel>(form1_, widget_names::kCountsPanel)->text(),
             QStringLiteral("Passed: 2 Failed: 1"));
    const QString passed = ReadFile(dir_ + QStringLiteral("/passed.txt"));
    QCOMPARE(passed.count(QStringLiteral("\r\n")), 3);
    QVERIFY(passed.contains(QStringLiteral("N315_0098_p5\tN315_0098\t271\t")));
    QVERIFY(passed.contains(QStringLiteral("N315_0151_p4\tN315_0151\t311\t")));
    QCOMPARE(ReadFile(dir_ + QStringLiteral("/failed.txt")), QStringLiteral("N315_0042\r\n"));

    // A complete run offers nothing.
    watcher.ClearBoxes();
    QVERIFY(RunToEnd());
    QVERIFY(watcher.Boxes().isEmpty());
}

void WindowRunTest::pathsWithBlanksQuotesDollarsAndNonAsciiLetters() {
    // The table and the output files in a folder with an awkward name, stored by the window's
    // own settings store (in UTF-8) and found again.
    const QString odd = dir_ + QStringLiteral("/my work $HOME 'q' \u00e9");
    QVERIFY(QDir().mkpath(odd));
    QVERIFY(QFile::copy(dir_ + QStringLiteral("/probes.txt"), odd + QStringLiteral("/probes.txt")));
    temp_->Put(QStringLiteral("Input Filename"), odd + QStringLiteral("/probes.txt"));
    temp_->Put(QStringLiteral("Output Filename"), odd + QStringLiteral("/passed.txt"));
    temp_->Put(QStringLiteral("Failed Filename"), odd + QStringLiteral("/failed.txt"));
    form1_ = CreateForms(temp_->settings, temp_->Store());
    form1_->show();
    ModalWatcher watcher;
    QVERIFY(RunToEnd());
    QVERIFY(watcher.Boxes().isEmpty());
    QCOMPARE(Widget<QLabel>(form1_, widget_names::kCountsPanel)->text(),
             QStringLiteral("Passed: 2 Failed: 1"));
    QCOMPARE(ReadFile(odd + QStringLiteral("/failed.txt")), QStringLiteral("N315_0042\r\n"));
}

void WindowRunTest::judgeAgainUsesTheKeptReportsWithTheCurrentSettings() {
    auto* judgeAgain = form1_->findChild<QAction*>(ObjectName(widget_names::kJudgeAgainAction));
    QVERIFY(judgeAgain);
    QVERIFY(!judgeAgain->isEnabled());  // no run has kept reports yet
    QVERIFY(RunToEnd());
    QVERIFY(judgeAgain->isEnabled());

    // The hit summary on, and a blastall that never gives a report: a search now would fail
    // the run, so what comes is judged from the reports the run kept.
    const QString broken = dir_ + QStringLiteral("/no-report");
    QVERIFY(QFile::copy(QString::fromUtf8(PEMBRASK_SOURCE_DIR "/tests/run/fakes/no-report"), broken));
    ParametersDialog* dialog = form1_->Parameters();
    dialog->show();
    FIND(summary, QCheckBox, dialog, widget_names::SettingField(&RS::Summary));
    FIND(location, QLineEdit, dialog, widget_names::SettingField(&RS::BlastLocation));
    summary->setChecked(true);
    location->setText(broken);
    QTest::mouseClick(dialog->findChild<QPushButton*>(ObjectName(widget_names::kOkButton)),
                      Qt::LeftButton);
    QVERIFY(dialog->isHidden());

    ModalWatcher watcher;
    judgeAgain->trigger();
    QVERIFY(QTest::qWaitFor([this] { return !form1_->RunBusy(); }, 120000));
    QVERIFY2(watcher.Boxes().isEmpty(),
             qPrintable(watcher.Boxes().isEmpty() ? QString() : watcher.Boxes().first().text));
    QCOMPARE(Widget<QLabel>(form1_, widget_names::kCountsPanel)->text(),
             QStringLiteral("Passed: 2 Failed: 1"));
    // As a run with the hit summary on writes them: the failed gene among the passed lines,
    // with an empty summary column, and nothing in the failed file.
    const QString passed = ReadFile(dir_ + QStringLiteral("/passed.txt"));
    QCOMPARE(passed.count(QStringLiteral("\r\n")), 4);
    QVERIFY2(passed.contains(QStringLiteral("N315_0098_p5\tN315_0098\t271\t")), qPrintable(passed));
    QVERIFY(passed.contains(QStringLiteral("\tN315_0042\t")));
    QCOMPARE(ReadFile(dir_ + QStringLiteral("/failed.txt")), QString());
    // And the reports stay for the next time.
    QVERIFY(judgeAgain->isEnabled());
}

// With "Find All Possible Probes" off, N315_0098's first tried probe (its last line) passes
// and the one before it is never searched. With "Percent Longest Contiguous Match" at 0 that probe fails on its
// other alignments, and its gene needs the probe never searched: Judge Again names it, changes
// no output, and searches it when the user says so.
void WindowRunTest::judgeAgainWithoutAReportItNeedsChangesNothingUntilItIsSearched() {
    std::string table = kTable;
    table.insert(table.find("N315_0098_p5"),
                 "N315_0098_p4\tN315_0098\t211\tCCTTTAAAAGGCTATGTTGTCCGCGGTGGTCGTGAAATGGAGAACCACTT\r\n");
    std::ofstream((dir_ + QStringLiteral("/probes.txt")).toStdString(), std::ios::binary) << table;
    QVERIFY(RunToEnd());
    ParametersDialog* dialog = form1_->Parameters();
    dialog->show();
    FIND(contig, QLineEdit, dialog, widget_names::SettingField(&RS::LongestContigMatch));
    contig->setText(QStringLiteral("0"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(ObjectName(widget_names::kOkButton)),
                      Qt::LeftButton);
    QVERIFY(dialog->isHidden());
    const QString passedBefore = ReadFile(dir_ + QStringLiteral("/passed.txt"));
    const QString failedBefore = ReadFile(dir_ + QStringLiteral("/failed.txt"));

    auto* judgeAgain = form1_->findChild<QAction*>(ObjectName(widget_names::kJudgeAgainAction));
    {
        ModalWatcher watcher;
        watcher.AnswerWith(QMessageBox::No);
        judgeAgain->trigger();
        QVERIFY(QTest::qWaitFor([this] { return !form1_->RunBusy(); }, 120000));
        QTRY_VERIFY2_WITH_TIMEOUT(
            watcher.Boxes().size() == 1,
            qPrintable(Widget<QLabel>(form1_, widget_names::kRunEndLabel)->text()), 10000);
        const QString text = watcher.Boxes().first().text;
        QVERIFY2(text.contains(QStringLiteral("No output file was changed")) &&
                     text.contains(QStringLiteral("probe N315_0098_p4 of gene N315_0098")),
                 qPrintable(text));
        QCOMPARE(ReadFile(dir_ + QStringLiteral("/passed.txt")), passedBefore);
        QCOMPARE(ReadFile(dir_ + QStringLiteral("/failed.txt")), failedBefore);
    }
    {
        ModalWatcher watcher;
        watcher.AnswerWith(QMessageBox::Yes);
        judgeAgain->trigger();
        QVERIFY(QTest::qWaitFor([this] { return !form1_->RunBusy(); }, 120000));
        QTRY_COMPARE_WITH_TIMEOUT(watcher.Boxes().size(), 1, 10000);
        // The second judgement searches the probe and judges it, and ends without a box.
        const QString results = dir_ + QStringLiteral("/passed.results.tsv");
        QTRY_VERIFY_WITH_TIMEOUT(
            !form1_->RunBusy() &&
                ReadFile(results).contains(QStringLiteral("\tN315_0098_p4\tN315_0098\t")) &&
                !ReadFile(results).contains(QStringLiteral("\tNot tested\t")),
            120000);
        QCOMPARE(watcher.Boxes().size(), 1);
    }
    // What a run with the new setting writes, searched afresh.
    const QString judged = ReadFile(dir_ + QStringLiteral("/passed.txt"));
    const QString judgedFailed = ReadFile(dir_ + QStringLiteral("/failed.txt"));
    QVERIFY(RunToEnd());
    QStringList a = judged.split(QStringLiteral("\r\n")), b = ReadFile(dir_ + QStringLiteral("/passed.txt")).split(QStringLiteral("\r\n"));
    a.sort();
    b.sort();
    QCOMPARE(a, b);
    QCOMPARE(judgedFailed.split(QStringLiteral("\r\n")).size(),
             ReadFile(dir_ + QStringLiteral("/failed.txt")).split(QStringLiteral("\r\n")).size());
}

QTEST_MAIN(WindowRunTest)
#include "WindowRunTest.moc"
