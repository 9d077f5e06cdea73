// The result tree in the window: built from a run's records, drawn by display state, changed
// by the run's reports from its threads, the status texts, in-place edits, and a real
// preparation filling it.

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QTreeWidget>
#include <thread>

#include "GuiTestSupport.h"
#include "app/ProgramStart.h"
#include "app/ResultTreeDelegate.h"
#include "app/ResultTreeItem.h"
#include "app/ResultTreeView.h"
#include "pipeline/table/GeneTable.h"
#include "pipeline/table/ProbeTable.h"

using State = DisplayState;
using pembrask::ProbeOutcome;
using pembrask::ProbeRecord;
using Verdict = pembrask::Verdict;
using Reason = pembrask::Reason;

namespace {

ProbeRecord Record(int line, const char* gene, const char* sequence,
                   ProbeOutcome outcome = ProbeOutcome::NotTested) {
    ProbeRecord record;
    record.line = line;
    record.gene = gene;
    record.sequence = sequence;
    record.outcome = outcome;
    return record;
}

// A window showing one gene "GENE (2)" with the probes "PROBE1" and "PROBE2", built from
// their records as a run hands them over, and below it "BARE", an item that is not a gene.
struct SmallTree {
    TempStore temp;
    std::unique_ptr<MainWindow> form1 = CreateForms(temp.settings, temp.Store());
    std::vector<ProbeRecord> records = {Record(2, "GENE", "PROBE1"), Record(3, "GENE", "PROBE2")};
    QTreeWidget* tree = Widget<QTreeWidget>(form1.get(), widget_names::kResultTree);
    QTreeWidgetItem *gene = nullptr, *probe1 = nullptr, *probe2 = nullptr, *bare = nullptr;

    SmallTree() {
        form1->Presenter().TablePrepared(records, pembrask::TableSummary());
        QCoreApplication::processEvents();
        gene = tree->topLevelItem(0);
        probe1 = gene->child(0);
        probe2 = gene->child(1);
        bare = new QTreeWidgetItem(QStringList(QStringLiteral("BARE")));
        tree->addTopLevelItem(bare);
        tree->expandAll();
        form1->show();
    }
    NodeMark& Mark(QTreeWidgetItem* item) { return static_cast<ResultTreeItem*>(item)->Mark(); }
    // The caption's look as the tree's delegate makes it.
    QStyleOptionViewItem Look(QTreeWidgetItem* item) const {
        QStyleOptionViewItem option;
        option.initFrom(tree);
        option.widget = tree;
        auto* delegate = qobject_cast<ResultTreeDelegate*>(tree->itemDelegate());
        if (delegate) delegate->initStyleOption(&option, tree->indexFromItem(item));
        return option;
    }
    // Draws the tree as the screen would and counts the pixels of one row that are close
    // to a colour.
    int PixelsNear(QTreeWidgetItem* item, QColor colour) const {
        const QImage image = tree->viewport()->grab().toImage();
        const QRect row = tree->visualItemRect(item);
        int count = 0;
        for (int y = row.top(); y <= row.bottom(); ++y) {
            for (int x = row.left(); x <= row.right(); ++x) {
                const QColor pixel =
                    image.pixelColor(x * image.devicePixelRatio(), y * image.devicePixelRatio());
                if (qAbs(pixel.red() - colour.red()) < 40 &&
                    qAbs(pixel.green() - colour.green()) < 40 &&
                    qAbs(pixel.blue() - colour.blue()) < 40) {
                    ++count;
                }
            }
        }
        return count;
    }
    QString StatusPanel() const {
        return Widget<QLabel>(form1.get(), widget_names::kStatusPanel)->text();
    }
    QString CountsPanel() const {
        return Widget<QLabel>(form1.get(), widget_names::kCountsPanel)->text();
    }
    // A job judges a probe on a thread of its own, as a run's jobs do.
    void Judge(ProbeRecord& record, ProbeOutcome outcome, Verdict verdict, Reason reason) {
        std::thread job([&] {
            record.outcome = outcome;
            record.verdict = verdict;
            record.reason = reason;
            form1->Presenter().ProbeJudged(record);
        });
        job.join();
    }
};

}  // namespace

class ResultTreeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void genesSortedWithTheirProbesInTableOrder();
    void captionStyleFollowsTheDisplayState_data();
    void captionStyleFollowsTheDisplayState();
    void reportsOfARunColourTheTreeAndTheStatus();
    void selectedProbeShowsItsStatus_data();
    void selectedProbeShowsItsStatus();
    void itemWithoutMarkLeavesEverythingAlone();
    void editingACaptionChangesNothingElse();
    void preparationFillsTheTree();
};

void ResultTreeTest::genesSortedWithTheirProbesInTableOrder() {
    // Word-sort order of the gene names; the probes of a gene in table order; skipped lines
    // left out; probes a resumed run judged already show their outcome, and so their genes.
    std::vector<ProbeRecord> records;
    int line = 2;
    for (const char* name : {"beta", "Alpha", "alpha", "al-pha", "_x", "9z", "gamma10", "gamma2"}) {
        records.push_back(Record(line++, name, "P1"));
        records.push_back(Record(line++, name, "P2"));
    }
    records.push_back(Record(line++, "beta", "SKIPPED", ProbeOutcome::Skipped));
    records[0].outcome = ProbeOutcome::Failed;   // beta P1
    records[1].outcome = ProbeOutcome::Failed;   // beta P2: beta failed
    records[14].outcome = ProbeOutcome::Passed;  // gamma2 P1: gamma2 passed
    records[14].verdict = Verdict::Passed;

    TempStore temp;
    auto form1 = CreateForms(temp.settings, temp.Store());
    auto* tree = Widget<QTreeWidget>(form1.get(), widget_names::kResultTree);
    std::unique_ptr<BuiltTree> built = ResultTreeView::Build(records);
    ResultTreeView view(tree);
    view.Show(*built);

    QStringList shown;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* root = tree->topLevelItem(i);
        shown << root->text(0);
        for (int j = 0; j < root->childCount(); ++j) shown << root->child(j)->text(0);
    }
    QStringList expected;
    for (const char* name : {"_x", "9z", "alpha", "al-pha", "Alpha", "beta", "gamma10", "gamma2"}) {
        expected << QStringLiteral("%1 (2)").arg(QString::fromLatin1(name)) << QStringLiteral("P1")
                 << QStringLiteral("P2");
    }
    QCOMPARE(shown, expected);
    const auto state = [&](int root, int child = -1) {
        QTreeWidgetItem* item = tree->topLevelItem(root);
        if (child >= 0) item = item->child(child);
        return int(ResultTreeItem::MarkOf(item)->state);
    };
    QCOMPARE(state(5), int(State::Failed));
    QCOMPARE(state(5, 1), int(State::Failed));
    QCOMPARE(state(7), int(State::Passed));
    QCOMPARE(state(7, 0), int(State::Passed));
    QCOMPARE(state(7, 1), int(State::NotRun));
    QCOMPARE(state(0), int(State::NotRun));
}

void ResultTreeTest::captionStyleFollowsTheDisplayState_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<QColor>("colour");  // invalid: the tree's own colours
    QTest::addColumn<bool>("bold");
    QTest::addRow("not run") << int(State::NotRun) << QColor() << false;
    QTest::addRow("running") << int(State::Running) << QColor(0, 0, 255) << false;
    QTest::addRow("failed") << int(State::Failed) << QColor(255, 0, 0) << false;
    QTest::addRow("passed") << int(State::Passed) << QColor(0, 128, 0) << true;
    QTest::addRow("unknown") << 9 << QColor() << false;
}

void ResultTreeTest::captionStyleFollowsTheDisplayState() {
    QFETCH(int, state);
    QFETCH(QColor, colour);
    QFETCH(bool, bold);
    SmallTree small;
    small.Mark(small.probe1).state = static_cast<State>(state);
    for (bool selected : {false, true}) {
        small.tree->setCurrentItem(selected ? small.probe1 : small.bare);
        const QStyleOptionViewItem look = small.Look(small.probe1);
        const QPalette& own = small.tree->palette();
        QCOMPARE(look.font.bold(), bold);
        QCOMPARE(look.palette.color(QPalette::Text),
                 colour.isValid() ? colour : own.color(QPalette::Text));
        // Selected, a node that has run keeps its colour; one that has not takes the
        // selection's.
        QCOMPARE(look.palette.color(QPalette::HighlightedText),
                 colour.isValid() ? colour : own.color(QPalette::HighlightedText));
        // Under the selection the colour stays readable: a pale background behind it.
        if (colour.isValid()) QVERIFY(look.palette.color(QPalette::Highlight).lightness() > 200);
    }
    // And the screen shows it: the coloured row has pixels of its colour, its neighbour none.
    small.tree->setCurrentItem(small.bare);
    if (colour.isValid()) {
        QVERIFY(small.PixelsNear(small.probe1, colour) > 0);
        QCOMPARE(small.PixelsNear(small.probe2, colour), 0);
    }
}

void ResultTreeTest::reportsOfARunColourTheTreeAndTheStatus() {
    SmallTree small;
    QVERIFY(QTest::qWaitForWindowExposed(small.form1.get()));
    small.tree->setCurrentItem(small.gene);
    QCOMPARE(small.StatusPanel(), QString());
    const auto state = [&](QTreeWidgetItem* item) { return int(small.Mark(item).state); };

    // A search starts on a job's thread: the probe and its gene turn blue.
    std::thread search([&] { small.form1->Presenter().SearchStarted({&small.records[0]}); });
    search.join();
    QTRY_COMPARE(state(small.probe1), int(State::Running));
    QCOMPARE(state(small.gene), int(State::Running));
    QVERIFY(small.PixelsNear(small.gene, QColor(0, 0, 255)) > 0);

    // The first probe fails: red, and its gene black again while a probe is left to judge.
    small.Judge(small.records[0], ProbeOutcome::Failed, Verdict::FailedSpecificity, Reason::Length);
    QTRY_COMPARE(state(small.probe1), int(State::Failed));
    QCOMPARE(state(small.gene), int(State::NotRun));
    QCOMPARE(small.StatusPanel(), QString());
    small.tree->setCurrentItem(small.probe1);
    QCOMPARE(small.StatusPanel(), QStringLiteral("Failed Specificity: Length"));

    // The last probe fails too: the gene fails, and the panel follows the selected gene
    // without the selection changing.
    small.tree->setCurrentItem(small.gene);
    small.Judge(small.records[1], ProbeOutcome::Failed, Verdict::FailedSensitivity, Reason::Score);
    QTRY_COMPARE(small.StatusPanel(), QStringLiteral("Failed"));
    QCOMPARE(state(small.gene), int(State::Failed));
    QVERIFY(small.PixelsNear(small.gene, QColor(255, 0, 0)) > 0);
}

void ResultTreeTest::selectedProbeShowsItsStatus_data() {
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("verdict");
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("probeText");
    QTest::addColumn<QString>("geneText");
    const QString specificity = QStringLiteral("Failed Specificity: ");
    const QString sens = QStringLiteral("Failed Sensitivity: ");
    const int failed = int(ProbeOutcome::Failed), passed = int(ProbeOutcome::Passed);
    QTest::addRow("specificity condition")
        << failed << 0 << 0 << specificity + QStringLiteral("Condition") << QString();
    QTest::addRow("specificity score")
        << failed << 0 << 1 << specificity + QStringLiteral("Score") << QString();
    QTest::addRow("specificity length")
        << failed << 0 << 2 << specificity + QStringLiteral("Length") << QString();
    QTest::addRow("sensitivity condition")
        << failed << 1 << 0 << sens + QStringLiteral("Condition") << QString();
    QTest::addRow("sensitivity score")
        << failed << 1 << 1 << sens + QStringLiteral("Score") << QString();
    QTest::addRow("unreadable report") << failed << 3 << 3 << QStringLiteral("Failed") << QString();
    QTest::addRow("no alignment") << failed << 4 << 3 << QString() << QString();
    QTest::addRow("passed") << passed << 2 << 3 << QStringLiteral("Passed")
                            << QStringLiteral("Passed");
}

void ResultTreeTest::selectedProbeShowsItsStatus() {
    QFETCH(int, outcome);
    QFETCH(int, verdict);
    QFETCH(int, reason);
    QFETCH(QString, probeText);
    QFETCH(QString, geneText);
    SmallTree small;
    Widget<QLabel>(small.form1.get(), widget_names::kCountsPanel)
        ->setText(QStringLiteral("Passed: 4 Failed: 2"));
    small.Judge(small.records[1], static_cast<ProbeOutcome>(outcome), static_cast<Verdict>(verdict),
                static_cast<Reason>(reason));
    QTRY_VERIFY(small.Mark(small.probe2).state != State::NotRun);
    small.tree->setCurrentItem(small.probe2);
    QCOMPARE(small.StatusPanel(), probeText);
    small.tree->setCurrentItem(small.gene);
    QCOMPARE(small.StatusPanel(), geneText);
    QCOMPARE(small.CountsPanel(), QStringLiteral("Passed: 4 Failed: 2"));
}

void ResultTreeTest::itemWithoutMarkLeavesEverythingAlone() {
    SmallTree small;
    small.tree->setCurrentItem(small.probe1);
    Widget<QLabel>(small.form1.get(), widget_names::kStatusPanel)
        ->setText(QStringLiteral("Failed"));
    small.tree->setCurrentItem(small.bare);
    small.tree->viewport()->grab();
    QCOMPARE(small.StatusPanel(), QString());
    const QStyleOptionViewItem look = small.Look(small.bare);
    QVERIFY(!look.font.bold());
    QCOMPARE(look.palette.color(QPalette::Text), small.tree->palette().color(QPalette::Text));
}

void ResultTreeTest::editingACaptionChangesNothingElse() {
    SmallTree small;
    QVERIFY(QTest::qWaitForWindowExposed(small.form1.get()));
    small.Judge(small.records[0], ProbeOutcome::Failed, Verdict::FailedSpecificity, Reason::Length);
    QTRY_COMPARE(int(small.Mark(small.probe1).state), int(State::Failed));
    Widget<QLabel>(small.form1.get(), widget_names::kCountsPanel)
        ->setText(QStringLiteral("Passed: 0 Failed: 1"));
    small.tree->setCurrentItem(small.probe1);
    QCOMPARE(small.StatusPanel(), QStringLiteral("Failed Specificity: Length"));

    small.tree->editItem(small.probe1);
    auto* editor = small.tree->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    editor->setText(QStringLiteral("my note"));
    QTest::keyClick(editor, Qt::Key_Return);

    QTRY_COMPARE(small.probe1->text(0), QStringLiteral("my note"));
    QCOMPARE(int(small.Mark(small.probe1).state), int(State::Failed));
    QCOMPARE(small.Mark(small.probe1).record, &small.records[0]);
    QCOMPARE(small.probe2->text(0), QStringLiteral("PROBE2"));
    QCOMPARE(small.gene->text(0), QStringLiteral("GENE (2)"));
    QCOMPARE(small.StatusPanel(), QStringLiteral("Failed Specificity: Length"));
    QCOMPARE(small.CountsPanel(), QStringLiteral("Passed: 0 Failed: 1"));
}

void ResultTreeTest::preparationFillsTheTree() {
    TempStore temp;
    const QDir dir(temp.Dir());
    QFile table(dir.filePath(QStringLiteral("probes.txt")));
    QVERIFY(table.open(QIODevice::WriteOnly));
    // Header; then gene in field 2 and sequence in field 4, in mixed case, with a repeated
    // probe, a skipped "***" probe and a short line.
    table.write(
        "Id\tGene\tStart\tSequence\tTm\r\n"
        "1\tbeta\t10\tacgtacgt\t60\r\n"
        "2\tAlpha\t20\tGGGGCCCC\t61\r\n"
        "3\talpha-1\t30\tTTTTAAAA\t62\r\n"
        "4\talpha\t40\tccccgggg\t63\r\n"
        "5\tgamma10\t50\tAC***GT\t64\r\n"
        "6\tgamma2\t60\tACGTTGCA\t65\r\n"
        "7\tbeta\t70\tACGTACGT\t66\r\n"
        "8\tshort\r\n"
        "9\tALPHA\t80\tAAAACCCC\t67\r\n");
    table.close();
    temp.settings.InputFilename = dir.filePath(QStringLiteral("probes.txt")).toStdString();
    temp.settings.OutputFilename = dir.filePath(QStringLiteral("passed.txt")).toStdString();
    temp.settings.FailedFilename = dir.filePath(QStringLiteral("failed.txt")).toStdString();
    // A blastall and a database for the checks before a run; nothing is searched here.
    QVERIFY(dir.mkpath(QStringLiteral("db")));
    QFile program(dir.filePath(QStringLiteral("blastall")));
    QVERIFY(program.open(QIODevice::WriteOnly));
    program.write("#!/bin/sh\n");
    program.close();
    program.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    QFile database(dir.filePath(QStringLiteral("db/N315.nin")));
    QVERIFY(database.open(QIODevice::WriteOnly));
    database.close();
    temp.settings.BlastLocation = dir.filePath(QStringLiteral("blastall")).toStdString();
    temp.settings.BlastDataLib = dir.filePath(QStringLiteral("db/N315")).toStdString();
    const pembrask::RunSettings settings = temp.settings;
    auto form1 = CreateForms(temp.settings, temp.Store());
    temp.settings = settings;
    form1->show();

    // Prepared away from the window's thread, as a run prepares. The short line is named in the
    // run panel, never in a box that would stand in front of Stop.
    ModalWatcher watcher;
    pembrask::GeneTable genes;
    pembrask::PreparedRun run;
    std::thread preparation([&] {
        QVERIFY(pembrask::PrepareTable(temp.settings, form1->Presenter(), run, genes).Empty());
        form1->Presenter().PhaseChanged(pembrask::RunPhase::Presenting, run.Table.genes);
        form1->Presenter().TablePrepared(run.Records, run.Table);
        form1->Presenter().PhaseChanged(pembrask::RunPhase::Prepared, 0);
    });
    preparation.join();

    QTRY_COMPARE(Widget<QTreeWidget>(form1.get(), widget_names::kResultTree)->topLevelItemCount(),
                 4);
    QStringList roots;
    for (int i = 0;
         i < Widget<QTreeWidget>(form1.get(), widget_names::kResultTree)->topLevelItemCount();
         ++i) {
        roots << Widget<QTreeWidget>(form1.get(), widget_names::kResultTree)
                     ->topLevelItem(i)
                     ->text(0);
    }
    QCOMPARE(roots, QStringList({QStringLiteral("ALPHA (3)"), QStringLiteral("ALPHA-1 (1)"),
                                 QStringLiteral("BETA (1)"), QStringLiteral("GAMMA2 (1)")}));
    QTreeWidgetItem* alpha =
        Widget<QTreeWidget>(form1.get(), widget_names::kResultTree)->topLevelItem(0);
    QStringList probes;
    for (int j = 0; j < alpha->childCount(); ++j) probes << alpha->child(j)->text(0);
    QCOMPARE(probes, QStringList({QStringLiteral("GGGGCCCC"), QStringLiteral("CCCCGGGG"),
                                  QStringLiteral("AAAACCCC")}));
    // Every node carries its own mark, not yet run; a probe's names its record.
    QCOMPARE(ResultTreeItem::MarkOf(alpha)->probes, 3);
    QCOMPARE(ResultTreeItem::MarkOf(alpha->child(2))->record->line, 10);
    QCOMPARE(alpha->child(2)->data(0, Qt::ToolTipRole).toString(),
             QStringLiteral("Probe 9, line 10"));
    QVERIFY(alpha->data(0, Qt::ToolTipRole).isNull());
    QCOMPARE(int(ResultTreeItem::MarkOf(alpha->child(1))->state), int(State::NotRun));
    // The labels and the bar are gone.
    QVERIFY(Widget<QLabel>(form1.get(), widget_names::kPhaseLabel)->isHidden());
    QVERIFY(Widget<QLabel>(form1.get(), widget_names::kPhaseDetailLabel)->isHidden());
    QVERIFY(Widget<QProgressBar>(form1.get(), widget_names::kProgressBar)->isHidden());
    QCOMPARE(genes.QueueCount(), 4);
    auto* notices = Widget<QLabel>(form1.get(), widget_names::kRunNoticeLabel);
    QTRY_VERIFY(notices->text().contains(QStringLiteral("line 9: skipped: fewer than four fields")));
    QVERIFY(notices->isVisible());
    QVERIFY(watcher.Boxes().isEmpty());
}

QTEST_MAIN(ResultTreeTest)
#include "ResultTreeTest.moc"
