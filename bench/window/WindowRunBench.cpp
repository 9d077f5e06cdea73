// Times a whole "Run" in the window, in the current folder's workspace, from the click to the
// end of the run; optionally saves a picture of the window afterwards.
// Usage: bench_window_run [--config FILE] [--screenshot PNG]

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSettings>
#include <QTreeWidget>
#include <cstdio>
#include <memory>

#include "app/MainWindow.h"
#include "app/ProgramStart.h"
#include "app/WidgetNames.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QString config, screenshot;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QString option = QString::fromLocal8Bit(argv[i]);
        const QString value = QString::fromLocal8Bit(argv[i + 1]);
        if (option == QStringLiteral("--config")) config = value;
        if (option == QStringLiteral("--screenshot")) screenshot = value;
    }
    // Never the user's own settings: an empty file gives the defaults.
    QSettings store(config.isEmpty() ? QStringLiteral("/dev/null") : config, QSettings::IniFormat);
    pembrask::RunSettings settings = pembrask::DefaultSettings();
    std::unique_ptr<MainWindow> form1 = CreateForms(settings, store);
    form1->resize(760, 560);
    form1->show();
    QApplication::processEvents();

    QElapsedTimer clock;
    clock.start();
    form1->findChild<QPushButton*>(QString::fromLatin1(widget_names::kRunButton))
        ->click();  // starts the run beside the event loop
    while (form1->RunBusy()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double seconds = clock.elapsed() / 1000.0;
    std::printf("window run: %.2f s\n", seconds);

    if (!screenshot.isEmpty()) {
        auto* tree = form1->findChild<QTreeWidget*>(QString::fromLatin1(widget_names::kResultTree));
        // Open a few genes and select a passed probe, as a user looking at the result would.
        for (int i = 0; i < tree->topLevelItemCount() && i < 6; ++i)
            tree->topLevelItem(i)->setExpanded(true);
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* gene = tree->topLevelItem(i);
            if (gene->isExpanded() && gene->childCount() > 1) {
                tree->setCurrentItem(gene->child(1));
                break;
            }
        }
        for (int i = 0; i < 20; ++i) QApplication::processEvents();
        form1->grab().save(screenshot);
    }
    return 0;
}
