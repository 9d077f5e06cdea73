// How long the window's tree takes to build, to show and to clear, and how long a preparation
// of a 100,000-probe table takes in the window, with the longest time the window went without
// handling its events. Prints figures; asserts nothing.
//
//   QT_QPA_PLATFORM=offscreen gui_tree_bench

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <thread>

#include "app/ProgramStart.h"
#include "app/ResultTreeView.h"
#include "app/WidgetNames.h"
#include "pipeline/run/RunObserver.h"
#include "pipeline/table/GeneTable.h"
#include "pipeline/table/ProbeTable.h"

namespace {

constexpr int kGenes = 30000;
constexpr int kProbes = 100000;

std::string GeneName(int i) {
    return "gene" + std::to_string((i * 7919) % kGenes);
}

double Milliseconds(const QElapsedTimer& clock) {
    return clock.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QTemporaryDir dir;
    QSettings store(dir.filePath(QStringLiteral("Pembrask.ini")), QSettings::IniFormat);
    pembrask::RunSettings settings = pembrask::DefaultSettings();
    auto form1 = CreateForms(settings, store);
    form1->show();
    QApplication::processEvents();
    auto* treeWidget =
        form1->findChild<QTreeWidget*>(QString::fromLatin1(widget_names::kResultTree));

    // The records of kProbes probes over kGenes genes.
    std::vector<pembrask::ProbeRecord> records(kProbes);
    for (int i = 0; i < kProbes; ++i) {
        records[i].line = i + 2;
        records[i].gene = GeneName(i % kGenes);
        records[i].sequence = "ACGTACGTACGTACGT";
    }
    ResultTreeView view(treeWidget);
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<BuiltTree> built = ResultTreeView::Build(records);
    const double build = Milliseconds(clock);
    clock.restart();
    view.Show(*built);
    const double show = Milliseconds(clock);
    clock.restart();
    QApplication::processEvents();
    const double firstPaint = Milliseconds(clock);
    clock.restart();
    view.Clear();
    const double clear = Milliseconds(clock);
    std::printf(
        "tree of %d genes and %d probes: built %.1f ms (away from the window's thread), shown "
        "%.1f ms, first paint %.1f ms, cleared %.1f ms\n",
        kGenes, kProbes, build, show, firstPaint, clear);

    // A probe table of 100,000 probes over 30,000 genes.
    const std::string table = dir.filePath(QStringLiteral("probes.txt")).toStdString();
    {
        std::ofstream out(table, std::ios::binary);
        out << "Id\tGene\tStart\tSequence\tTm\r\n";
        for (int i = 0; i < kProbes; ++i) {
            std::string sequence;
            for (int b = 0, v = i; b < 25; ++b, v = v * 3 + b) sequence += "ACGT"[v & 3];
            out << i << '\t' << GeneName(i % kGenes) << '\t' << i * 10 << '\t' << sequence
                << "\t60.5\r\n";
        }
    }
    settings.InputFilename = table;
    settings.OutputFilename = dir.filePath(QStringLiteral("passed.txt")).toStdString();
    settings.FailedFilename = dir.filePath(QStringLiteral("failed.txt")).toStdString();

    // A timer that should tick every 10 ms while the window answers.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { longestGap = qMax(longestGap, sinceTick.restart()); });
    for (int round = 0; round < 3; ++round) {
        pembrask::GeneTable genes;
        pembrask::PreparedRun run;
        treeWidget->clear();
        clock.restart();
        sinceTick.start();
        longestGap = 0;
        ticker.start(10);
        // Prepared on a thread of its own, as a run prepares, while the window's thread
        // handles its events until the tree is shown.
        std::atomic<bool> done{false};
        std::thread preparation([&] {
            pembrask::PrepareTable(settings, form1->Presenter(), run, genes);
            form1->Presenter().TablePrepared(run.Records, run.Table);
            done = true;
        });
        while (!done || treeWidget->topLevelItemCount() == 0) {
            // The ticker wakes this wait every 10 ms at the latest.
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        preparation.join();
        const double prepare = Milliseconds(clock);
        ticker.stop();
        longestGap = qMax(longestGap, sinceTick.elapsed());
        std::printf(
            "preparation of %d probes in the window: %.1f ms, %d genes, longest time "
            "without handling events %lld ms\n",
            kProbes, prepare, treeWidget->topLevelItemCount(), static_cast<long long>(longestGap));
        treeWidget->clear();
    }
    return 0;
}
