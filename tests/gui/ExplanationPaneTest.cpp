// The pane beside the result tree, after whole runs in the window with the real blastall layer
// and BLAST+ against the N315 gene database of the test workspace. What it explains is held
// against what `pembrask-cli explain` prints for the same report or line.

#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <fstream>
#include <sstream>

#include "GuiTestSupport.h"
#include "app/ExplanationPane.h"
#include "app/ProgramStart.h"
#include "cli/Cli.h"

namespace {

// N315_0042: both probes fail the specificity rule, p3 on its paralog N315_0081. N315_0151:
// its last line, tried first, fails the sensitivity rule, the one before passes. N315_0098:
// its last line passes at once, so with "Find All Possible Probes" off p4 is never searched.
const char* kTable =
    "Probe ID\tGene\tPosition\tSequence\r\n"
    "N315_0042_p1\tN315_0042\t31\tTTTTCACAAGCATCTTATTTAATTGGATGTCAACGTACAGGAGAAGCAAT\r\n"
    "N315_0042_p3\tN315_0042\t142\tACAATTACTAAAGCTGCAGAAACACATATTCATGCTGATTTTGCTTCAGG\r\n"
    "N315_0151_p4\tN315_0151\t311\tAGATTCTTGTTTACTCTAATCCACCAATCTTGCCATTAATACCAGACGTT\r\n"
    "N315_0151_p5\tN315_0151\t917\tTGATTAAAGAAGGCGTCGGTTTAGGCGTGCCGAGCAAGAATTATGGCTAT\r\n"
    "N315_0098_p4\tN315_0098\t211\tCCTTTAAAAGGCTATGTTGTCCGCGGTGGTCGTGAAATGGAGAACCACTT\r\n"
    "N315_0098_p5\tN315_0098\t271\tTGGGACTTATTCAGATCTATCCCTTCATTAGAAATCGATAACGCGTCTGT\r\n";

const char* kKeptHeading = "Why, from the report the run kept:\n";
const char* kSearchedHeading = "Searched again with the parameters of that moment:\n";

}  // namespace

class ExplanationPaneTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void aJudgedProbeIsExplainedFromTheReportTheRunKept();
    void aGeneShowsItsProbesOutcomesInOneLine();
    void aProbeWithoutAKeptReportIsSearchedAgainBesideTheWindow();
    void theKeptReportsGoWithTheNextRunAndWithTheWindow();

private:
    bool RunToEnd();
    // Selects the tree's line of that caption; the pane's text then.
    QString Select(const QString& caption);
    // `pembrask-cli explain ARGS --config <the test's store>`: its standard output.
    QString Explain(std::vector<std::string> args);
    QString PaneText() {
        return Widget<QPlainTextEdit>(form1_, widget_names::kExplanationText)->toPlainText();
    }

    std::unique_ptr<TempStore> temp_;
    std::unique_ptr<MainWindow> form1_;
    QString dir_;
};

void ExplanationPaneTest::init() {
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

bool ExplanationPaneTest::RunToEnd() {
    QTest::mouseClick(Widget<QPushButton>(form1_, widget_names::kRunButton), Qt::LeftButton);
    return QTest::qWaitFor([this] { return !form1_->RunBusy(); }, 120000);
}

QString ExplanationPaneTest::Select(const QString& caption) {
    QTreeWidget* tree = Widget<QTreeWidget>(form1_, widget_names::kResultTree);
    const QList<QTreeWidgetItem*> found =
        tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    if (found.isEmpty()) return QStringLiteral("<no line %1 in the tree>").arg(caption);
    tree->setCurrentItem(found.first());
    return PaneText();
}

QString ExplanationPaneTest::Explain(std::vector<std::string> args) {
    args.insert(args.begin(), "explain");
    args.insert(args.end(), {"--config", temp_->Path().toStdString()});
    std::ostringstream out, err;
    if (pembrask::cli::RunCli(args, out, err) != 0) {
        return QStringLiteral("<explain failed: %1>").arg(QString::fromStdString(err.str()));
    }
    return QString::fromLatin1(out.str());
}

// Words as they read, wherever the lines break: the pane wraps at its edge, `explain` at 78.
QString Unwrapped(const QString& text) {
    return text.simplified();
}

void ExplanationPaneTest::aJudgedProbeIsExplainedFromTheReportTheRunKept() {
    ModalWatcher watcher;
    QVERIFY(RunToEnd());
    QVERIFY(watcher.Boxes().isEmpty());

    struct Case {
        const char* sequence;
        QStringList pieces;  // of the text
        QStringList detail;  // of the rules' arithmetic, folded away beneath
    } cases[] = {
        // The paralog it cross-hits, where on the probe, and the setting behind the test.
        {"ACAATTACTAAAGCTGCAGAAACACATATTCATGCTGATTTTGCTTCAGG",
         {QStringLiteral("Probe \"N315_0042_p3\" of gene \"N315_0042\", line 3 of the probe "
                         "table:\nN315_0042_p3\tN315_0042\t142\tACAATT"),
          QStringLiteral("Outcome: Failed\nStatus: Failed Specificity: Condition\nLoop: 1\n"
                         "First hit: N315_0042\n"),
          QStringLiteral("Failed: bases 1-50 of the probe match gene N315_0081 with 3 mismatches. "
                         "The 3' end (after base 35) may match at most 7 bases elsewhere "
                         "(\"Percent Matches Allowed 3' Region\" (53))"),
          QStringLiteral("  2. gene N315_0081, bases 1-50, Plus / Plus, with 3 mismatches: "
                         "rejected: it matches too much of the 3' end")},
         {QStringLiteral("Alignment 2, hit \"N315_0081\", judged by the specificity rule\n"
                         "  measured: L 50, qs 1, qe 50,"),
          QStringLiteral("  rejected (Condition): at least g positions beyond t match\n"),
          QStringLiteral("The specificity rule (every later alignment: the probe elsewhere):")}},
        // Tried first, in loop 1, it fails on its own target; the line before it is tried in
        // loop 2 and passes.
        {"TGATTAAAGAAGGCGTCGGTTTAGGCGTGCCGAGCAAGAATTATGGCTAT",
         {QStringLiteral("Status: Failed Sensitivity: Condition\nLoop: 1\n"),
          QStringLiteral("Failed: its own target, its gene N315_0151, is matched by bases ")},
         {QStringLiteral("judged by the sensitivity rule\n"),
          QStringLiteral("  rejected (Condition): the tail condition d < M3 + L - qe holds\n")}},
        {"AGATTCTTGTTTACTCTAATCCACCAATCTTGCCATTAATACCAGACGTT",
         {QStringLiteral("Outcome: Passed\nStatus: Passed\nLoop: 2\nFirst hit: N315_0151\n"),
          QStringLiteral("Passed: bases 1-50 of the probe match its gene N315_0151 without a "
                         "mismatch")},
         {QStringLiteral("  accepted\n")}},
    };
    auto* detail = Widget<QPlainTextEdit>(form1_, widget_names::kExplanationDetail);
    auto* fold = Widget<QToolButton>(form1_, widget_names::kExplanationDetailToggle);
    for (const Case& c : cases) {
        const QString text = Select(QString::fromLatin1(c.sequence));
        for (const QString& piece : c.pieces) {
            QVERIFY2(text.contains(piece), qPrintable(piece + QStringLiteral("\n---\n") + text));
        }
        // The arithmetic stays folded until asked for.
        QVERIFY(fold->isVisible());
        QVERIFY(!detail->isVisible());
        fold->click();
        QVERIFY(detail->isVisible());
        for (const QString& piece : c.detail) {
            QVERIFY2(detail->toPlainText().contains(piece),
                     qPrintable(piece + QStringLiteral("\n---\n") + detail->toPlainText()));
        }
        fold->click();
        QVERIFY(!detail->isVisible());
        // The explanation is explain's own text for the report the run kept, and the run's
        // database.
        const qsizetype kept = text.indexOf(QString::fromLatin1(kKeptHeading));
        QVERIFY2(kept >= 0, qPrintable(text));
        const QString explanation = text.mid(kept + qsizetype(strlen(kKeptHeading)));
        const QRegularExpressionMatch report =
            QRegularExpression(QStringLiteral("\nReport: (.*_(N315_0[0-9]+)\\.txt)\n"))
                .match(explanation);
        QVERIFY2(report.hasMatch(), qPrintable(explanation.left(300)));
        QVERIFY2(explanation.contains(QStringLiteral(" (the run's)\n")), qPrintable(explanation));
        QCOMPARE(Unwrapped(explanation), Unwrapped(Explain({report.captured(1).toStdString(),
                                                            "--gene",
                                                            report.captured(2).toStdString()})));
        QVERIFY(Widget<QPushButton>(form1_, widget_names::kSearchAgainButton)->isVisible());
    }
    // Long lines wrap at the pane's edge, in a font whose letters are all as wide, so that the
    // alignments' numbers line up.
    auto* pane = Widget<QPlainTextEdit>(form1_, widget_names::kExplanationText);
    QCOMPARE(pane->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    const QFontMetrics metrics(pane->font());
    QCOMPARE(metrics.horizontalAdvance(QLatin1Char('i')), metrics.horizontalAdvance(QLatin1Char('M')));
}

void ExplanationPaneTest::aGeneShowsItsProbesOutcomesInOneLine() {
    QVERIFY(RunToEnd());
    const struct {
        const char* caption;
        const char* line;
    } genes[] = {
        {"N315_0042 (2)",
         "2 probes: Failed Specificity: Condition, Failed Specificity: Condition\n"},
        {"N315_0151 (2)", "2 probes: Passed, Failed Sensitivity: Condition\n"},
        {"N315_0098 (2)", "2 probes: not tested, Passed\n"},
    };
    for (const auto& gene : genes) {
        QCOMPARE(Select(QString::fromLatin1(gene.caption)),
                 QStringLiteral("Gene \"%1\"\n")
                         .arg(QString::fromLatin1(gene.caption).section(QLatin1Char(' '), 0, 0)) +
                     QString::fromLatin1(gene.line));
        QVERIFY(!Widget<QPushButton>(form1_, widget_names::kSearchAgainButton)->isVisible());
    }
}

void ExplanationPaneTest::aProbeWithoutAKeptReportIsSearchedAgainBesideTheWindow() {
    QVERIFY(RunToEnd());
    const QString before = Select(
        QStringLiteral("CCTTTAAAAGGCTATGTTGTCCGCGGTGGTCGTGAAATGGAGAACCACTT"));  // N315_0098_p4
    QVERIFY2(before.contains(QStringLiteral("Outcome: not tested\n\nNo report of it was kept")),
             qPrintable(before));
    auto* searchAgain = Widget<QPushButton>(form1_, widget_names::kSearchAgainButton);
    QVERIFY(searchAgain->isVisible() && searchAgain->isEnabled());

    QTest::mouseClick(searchAgain, Qt::LeftButton);
    // The click came back before the search did: it goes on beside the window.
    auto* pane = Widget<ExplanationPane>(form1_, widget_names::kExplanationPane);
    QVERIFY(pane->Searching());
    QVERIFY(!searchAgain->isEnabled());
    QVERIFY(PaneText().contains(QStringLiteral("Searching it again")));
    QTRY_VERIFY_WITH_TIMEOUT(!pane->Searching(), 60000);

    const QString text = PaneText();
    const qsizetype searched = text.indexOf(QString::fromLatin1(kSearchedHeading));
    QVERIFY2(searched >= 0, qPrintable(text));
    const QString explanation = text.mid(searched + qsizetype(strlen(kSearchedHeading)));
    QVERIFY2(explanation.contains(QStringLiteral("\nReport: line 6 of \"")) &&
                 explanation.contains(QStringLiteral(
                     "probe \"N315_0098_p4\" of gene \"N315_0098\", searched again now\n")),
             qPrintable(explanation.left(300)));
    // It fails on the DNA between genes that holds an rRNA operon, which the run never
    // searched: its gene had passed on the probe after it.
    QVERIFY2(explanation.contains(QStringLiteral("\nStatus: Failed Specificity: Condition\n")) &&
                 explanation.contains(QStringLiteral("match intergenic:1916126-1924623")),
             qPrintable(explanation));
    // All but the report's name is what `explain --line 6` prints.
    const auto withoutReport = [](const QString& text) {
        const QRegularExpression report(QStringLiteral("\nReport: [^\n]*(\n [^\n]*)*\n"));
        return Unwrapped(QString(text).replace(report, QStringLiteral("\n")));
    };
    QCOMPARE(withoutReport(explanation), withoutReport(Explain({"--line", "6"})));
    QVERIFY(searchAgain->isEnabled());

    // What was found stays with the probe while another line is looked at.
    Select(QStringLiteral("N315_0098 (2)"));
    QVERIFY(Select(QStringLiteral("CCTTTAAAAGGCTATGTTGTCCGCGGTGGTCGTGAAATGGAGAACCACTT"))
                .contains(QString::fromLatin1(kSearchedHeading)));
}

void ExplanationPaneTest::theKeptReportsGoWithTheNextRunAndWithTheWindow() {
    const QString probe = QStringLiteral("TGGGACTTATTCAGATCTATCCCTTCATTAGAAATCGATAACGCGTCTGT");
    const QRegularExpression reportLine(QStringLiteral("\nReport: (.*)/[^/]*\\.txt\n"));
    QVERIFY(RunToEnd());
    const QString first = reportLine.match(Select(probe)).captured(1);
    QVERIFY2(!first.isEmpty() && QDir(first).exists(), qPrintable(PaneText()));

    // A new run starts from an empty pane and keeps its reports elsewhere.
    QVERIFY(RunToEnd());
    QVERIFY(!QDir(first).exists());
    QCOMPARE(PaneText(), QString());
    const QString second = reportLine.match(Select(probe)).captured(1);
    QVERIFY2(!second.isEmpty() && QDir(second).exists(), qPrintable(PaneText()));

    form1_.reset();
    QVERIFY(!QDir(second).exists());
}

QTEST_MAIN(ExplanationPaneTest)
#include "ExplanationPaneTest.moc"
