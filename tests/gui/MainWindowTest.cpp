// The main window at start-up, its menus, the error box, and RunView on its controls.

#include <QAction>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <thread>

#include "GuiTestSupport.h"
#include "app/Parameter.h"
#include "app/ProgramStart.h"

namespace {

// Takes the place of the desktop's document opener.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public Q_SLOTS:
    void Open(const QUrl& url) { urls.append(url); }
};

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startsIdleWithOnlyRunEnabled();
    void damagedSettingsAreReportedInOneErrorBox();
    void parametersOpensTheDialogModally();
    void disabledOptionsMenuOpensNothing();
    void manualOpensThePdfOfTheCurrentDirectory();
    void labelsGoToTheirPlaces_data();
    void labelsGoToTheirPlaces();
    void progressBarCountsWithinItsRange();
    void buttonsFollowTheRun();
    void waitForEventsSleepsUntilWokenFromAnotherThread();
    void idleWindowClosesAtOnce();
};

void MainWindowTest::startsIdleWithOnlyRunEnabled() {
    TempStore temp;
    ModalWatcher watcher;
    auto form1 = CreateForms(temp.settings, temp.Store());
    form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(form1.get()));

    QCOMPARE(form1->windowTitle(), QStringLiteral("Pembrask"));
    FIND(run, QPushButton, form1, "Button4");
    FIND(start, QPushButton, form1, "Button3");
    FIND(stop, QPushButton, form1, "Button2");
    QCOMPARE(run->text(), QStringLiteral("Run"));
    QCOMPARE(start->text(), QStringLiteral("Start"));
    QCOMPARE(stop->text(), QStringLiteral("Stop"));
    QVERIFY(run->isEnabled());
    QVERIFY(!start->isEnabled());
    QVERIFY(!stop->isEnabled());
    FIND(panel, QWidget, form1, "Panel1");
    QVERIFY(panel->isVisible());
    QVERIFY(panel->isAncestorOf(run) && panel->isAncestorOf(start) && panel->isAncestorOf(stop));

    for (const char* name : {"Label1", "Label2", "Label3", "Label4"}) {
        auto* label = form1->findChild<QLabel*>(QString::fromLatin1(name));
        QVERIFY2(label, name);
        QVERIFY2(label->isHidden(), name);
    }
    FIND(bar, QProgressBar, form1, "ProgressBar1");
    QVERIFY(bar->isHidden());
    QCOMPARE(bar->maximum(), 500);

    FIND(tree, QTreeWidget, form1, "TreeView1");
    QCOMPARE(tree->topLevelItemCount(), 0);
    QCOMPARE(tree->indentation(), 19);
    QVERIFY(tree->isVisible());

    FIND(status, QStatusBar, form1, "StatusBar1");
    FIND(panel0, QLabel, status, "StatusPanel0");
    FIND(panel1, QLabel, status, "StatusPanel1");
    QCOMPARE(panel0->width(), 200);
    QVERIFY(panel1->geometry().left() >= panel0->geometry().right());
    QVERIFY(panel0->text().isEmpty());
    QVERIFY(panel1->text().isEmpty());

    FIND(options, QMenu, form1, "Option1");
    FIND(parameters, QAction, form1, "Parameters1");
    FIND(help, QMenu, form1, "H1");
    FIND(manual, QAction, form1, "Manualdoc1");
    QCOMPARE(options->title(), QStringLiteral("&Options"));
    QCOMPARE(parameters->text(), QStringLiteral("&Parameters"));
    QCOMPARE(help->title(), QStringLiteral("Help"));
    QCOMPARE(manual->text(), QStringLiteral("Manual (pdf)"));
    QVERIFY(options->menuAction()->isEnabled());

    QVERIFY(form1->ParametersDialog() != nullptr);
    QVERIFY(form1->ParametersDialog()->isHidden());
    QVERIFY(watcher.Boxes().isEmpty());
}

void MainWindowTest::damagedSettingsAreReportedInOneErrorBox() {
    TempStore temp;
    temp.Put(QStringLiteral("Specificity/Probe Pos"), QStringLiteral("abc"));
    temp.Put(QStringLiteral("BLAST/Dual Processor"), QStringLiteral("yes"));
    temp.Put(QStringLiteral("Efficiency/Total Mismatches"), QStringLiteral("70"));
    ModalWatcher watcher;
    auto form1 = CreateForms(temp.settings, temp.Store());

    QCOMPARE(watcher.Boxes().size(), 1);
    const SeenBox& box = watcher.Boxes().first();
    QCOMPARE(box.title, QStringLiteral("Pembrask"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.text, QStringLiteral("Invalid data type for 'Probe Pos'\n"
                                      "Invalid data type for 'Dual Processor'"));
    // The damaged values keep their defaults, the good one loads, and the dialog shows that.
    QCOMPARE(temp.settings.SpecProbePos, 33);
    QCOMPARE(temp.settings.DualProcessor, false);
    QCOMPARE(temp.settings.TotalMismatches, 70);
    FIND(edit7, QLineEdit, form1->ParametersDialog(), "Edit7");
    QCOMPARE(edit7->text(), QStringLiteral("70"));
}

void MainWindowTest::parametersOpensTheDialogModally() {
    TempStore temp;
    ModalWatcher watcher;
    auto form1 = CreateForms(temp.settings, temp.Store());
    form1->show();
    QWidget* seen = nullptr;
    watcher.Then([&](QWidget* modal) {
        seen = modal;
        if (auto* cancel = modal->findChild<QPushButton*>(QStringLiteral("Button2"))) {
            cancel->click();
        }
    });
    FIND(parameters, QAction, form1, "Parameters1");
    parameters->trigger();
    QCOMPARE(seen, static_cast<QWidget*>(form1->ParametersDialog()));
    QCOMPARE(seen->windowTitle(), QStringLiteral("Parameters"));
    QVERIFY(seen->isHidden());
}

void MainWindowTest::disabledOptionsMenuOpensNothing() {
    TempStore temp;
    ModalWatcher watcher;
    auto form1 = CreateForms(temp.settings, temp.Store());
    form1->View().SetOptionsEnabled(false);
    FIND(options, QMenu, form1, "Option1");
    QVERIFY(!options->menuAction()->isEnabled());
    bool opened = false;
    watcher.Then([&](QWidget* modal) {
        opened = true;
        modal->close();
    });
    form1->Parameters1Click();
    QVERIFY(!opened);
    form1->View().SetOptionsEnabled(true);
    QVERIFY(options->menuAction()->isEnabled());
}

void MainWindowTest::manualOpensThePdfOfTheCurrentDirectory() {
    TempStore temp;
    auto form1 = CreateForms(temp.settings, temp.Store());
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(temp.Dir()));
    FIND(manual, QAction, form1, "Manualdoc1");
    manual->trigger();
    QDir::setCurrent(before);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(catcher.urls.size(), 1);
    QCOMPARE(catcher.urls.first(),
             QUrl::fromLocalFile(QDir(temp.Dir()).absoluteFilePath(QStringLiteral("Manual.pdf"))));
}

void MainWindowTest::labelsGoToTheirPlaces_data() {
    QTest::addColumn<int>("label");
    QTest::addColumn<QString>("name");
    QTest::addRow("loop") << int(pembrask::ViewLabel::Loop) << QStringLiteral("Label1");
    QTest::addRow("rate") << int(pembrask::ViewLabel::Rate) << QStringLiteral("Label2");
    QTest::addRow("phase") << int(pembrask::ViewLabel::Phase) << QStringLiteral("Label3");
    QTest::addRow("detail") << int(pembrask::ViewLabel::Detail) << QStringLiteral("Label4");
}

void MainWindowTest::labelsGoToTheirPlaces() {
    QFETCH(int, label);
    QFETCH(QString, name);
    TempStore temp;
    auto form1 = CreateForms(temp.settings, temp.Store());
    form1->show();
    pembrask::RunView& view = form1->View();
    const auto which = static_cast<pembrask::ViewLabel>(label);
    view.SetLabel(which, "[17/120]");
    view.ShowLabel(which, true);
    for (QLabel* other : form1->Panel1->findChildren<QLabel*>()) {
        if (other->objectName() == name) {
            QCOMPARE(other->text(), QStringLiteral("[17/120]"));
            QVERIFY(other->isVisible());
        } else {
            QVERIFY2(other->isHidden(), qPrintable(other->objectName()));
        }
    }
    view.ShowLabel(which, false);
    QVERIFY(form1->findChild<QLabel*>(name)->isHidden());
}

void MainWindowTest::progressBarCountsWithinItsRange() {
    TempStore temp;
    auto form1 = CreateForms(temp.settings, temp.Store());
    pembrask::RunView& view = form1->View();
    FIND(bar, QProgressBar, form1, "ProgressBar1");
    view.SetProgressPosition(0);
    view.SetProgressMaximum(1000);
    view.ShowProgress(true);
    QVERIFY(!bar->isHidden());
    view.StepProgress(300);
    view.StepProgress(300);
    QCOMPARE(bar->value(), 600);
    // Steps past the end stop at the end instead of being lost.
    view.StepProgress(700);
    QCOMPARE(bar->value(), 1000);
    view.SetProgressPosition(0);
    QCOMPARE(bar->value(), 0);
    view.ShowProgress(false);
    QVERIFY(bar->isHidden());
}

void MainWindowTest::buttonsFollowTheRun() {
    TempStore temp;
    auto form1 = CreateForms(temp.settings, temp.Store());
    pembrask::RunView& view = form1->View();
    view.SetCounts("Passed: 3 Failed: 1");
    QCOMPARE(form1->StatusPanel0->text(), QStringLiteral("Passed: 3 Failed: 1"));

    view.SetRunEnabled(false);
    view.SetRunButtons(true);
    view.SetSpeedCaption("Slower");
    QVERIFY(!form1->Button4->isEnabled());
    QVERIFY(form1->Button3->isEnabled());
    QCOMPARE(form1->Button3->text(), QStringLiteral("Slower"));
    QVERIFY(form1->Button2->isEnabled());
    view.SetSpeedCaption("Faster");
    QCOMPARE(form1->Button3->text(), QStringLiteral("Faster"));

    view.SetRunButtons(false);
    view.SetRunEnabled(true);
    QCOMPARE(form1->Button3->text(), QStringLiteral("Start"));
    // Outside a run "Start" stays disabled: the output files are closed, only "Run" opens them.
    QVERIFY(!form1->Button3->isEnabled());
    QVERIFY(!form1->Button2->isEnabled());
    QVERIFY(form1->Button4->isEnabled());
}

void MainWindowTest::waitForEventsSleepsUntilWokenFromAnotherThread() {
    // No watcher here: its timer would end every wait by itself.
    TempStore temp;
    auto form1 = CreateForms(temp.settings, temp.Store());
    pembrask::RunView& view = form1->View();
    QCoreApplication::processEvents();

    // A wake that comes first ends the next wait; a wait that never ends would be caught by
    // the watchdog below.
    bool timedOut = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, [&] { timedOut = true; });
    watchdog.start(10000);
    view.Wake();
    view.WaitForEvents();
    QVERIFY(!timedOut);

    std::atomic<bool> jobEnded{false};
    std::thread job([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        jobEnded = true;
        view.Wake();
    });
    int waits = 0;
    while (!jobEnded && !timedOut) {
        view.WaitForEvents();
        ++waits;
    }
    job.join();
    QVERIFY(!timedOut);
    QVERIFY(jobEnded);
    // Sleeping, not spinning: a handful of wake-ups at most in 50 ms.
    QVERIFY2(waits < 20, qPrintable(QString::number(waits)));
}

void MainWindowTest::idleWindowClosesAtOnce() {
    TempStore temp;
    auto form1 = CreateForms(temp.settings, temp.Store());
    form1->show();
    QVERIFY(form1->close());
    QVERIFY(!form1->isVisible());
}

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
