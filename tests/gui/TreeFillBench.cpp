// How long the window's tree takes to fill and to clear, against the in-memory tree, and
// how long a preparation of a 100,000-probe table takes in the window, with the longest
// time the window went without handling its events. Prints figures; asserts nothing.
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
#include "pipeline/HashInit.h"
#include "pipeline/MemoryTree.h"
#include "pipeline/NodeMark.h"
#include "pipeline/ProbeTable.h"

namespace {

constexpr int kGenes = 30000;
constexpr int kProbes = 100000;

std::string GeneName(int i) {
    return "gene" + std::to_string((i * 7919) % kGenes);
}

// Milliseconds for the whole fill; flushMs gets the part spent closing the update bracket.
double Fill(pembrask::ResultTree& tree, double& flushMs) {
    QElapsedTimer clock;
    clock.start();
    tree.Clear();
    tree.BeginUpdate();
    std::vector<pembrask::TreeNode> roots;
    roots.reserve(kGenes);
    for (int i = 0; i < kGenes; ++i) {
        roots.push_back(tree.AddFirstRoot(GeneName(i)));
        tree.AttachMark(roots.back(), new pembrask::NodeMark);
    }
    tree.SortRoots();
    for (int i = 0; i < kProbes; ++i) {
        pembrask::TreeNode probe = tree.AddFirstChild(roots[i % kGenes], "ACGTACGTACGTACGT");
        tree.AttachMark(probe, new pembrask::NodeMark);
    }
    for (int i = 0; i < kGenes; ++i) tree.SetText(roots[i], GeneName(i) + " (3)");
    const qint64 beforeFlush = clock.nsecsElapsed();
    tree.EndUpdate();
    flushMs = (clock.nsecsElapsed() - beforeFlush) / 1e6;
    return clock.nsecsElapsed() / 1e6;
}

double ClearTime(pembrask::ResultTree& tree) {
    QElapsedTimer clock;
    clock.start();
    tree.Clear();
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

    pembrask::MemoryTree memory;
    double flush = 0;
    const double memoryFill = Fill(memory, flush);
    const double memoryClear = ClearTime(memory);
    const double windowFill = Fill(form1->Tree(), flush);
    QElapsedTimer paint;
    paint.start();
    QApplication::processEvents();
    const double firstPaint = paint.nsecsElapsed() / 1e6;
    const double windowClear = ClearTime(form1->Tree());
    std::printf(
        "tree of %d genes and %d probes: fill %.1f ms (in memory %.1f ms; closing the "
        "bracket %.1f ms), first paint %.1f ms, clear %.1f ms (in memory %.1f ms)\n",
        kGenes, kProbes, windowFill, memoryFill, flush, firstPaint, windowClear, memoryClear);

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
        QElapsedTimer clock;
        clock.start();
        sinceTick.start();
        longestGap = 0;
        ticker.start(10);
        // Prepared on a thread of its own, as a run prepares, while the window's thread
        // handles its events until the tree is filled.
        std::atomic<bool> done{false};
        std::thread preparation([&] {
            pembrask::PrepareRun(settings, genes, form1->Tree(), form1->Presenter(), run);
            done = true;
        });
        while (!done || form1->TreeView1->topLevelItemCount() == 0) {
            // The ticker wakes this wait every 10 ms at the latest.
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        preparation.join();
        const double prepare = clock.nsecsElapsed() / 1e6;
        ticker.stop();
        longestGap = qMax(longestGap, sinceTick.elapsed());
        std::printf(
            "preparation of %d probes in the window: %.1f ms, %d genes, longest time "
            "without handling events %lld ms\n",
            kProbes, prepare, form1->TreeView1->topLevelItemCount(),
            static_cast<long long>(longestGap));
    }
    return 0;
}
