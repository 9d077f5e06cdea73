// The main window at start-up, its menus, the error box, and what it shows of a run.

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
#include <functional>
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
    void labelsShowEachPhase_data();
    void labelsShowEachPhase();
    void buttonsFollowTheRun();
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
    form1->Option1->setEnabled(false);
    FIND(options, QMenu, form1, "Option1");
    QVERIFY(!options->menuAction()->isEnabled());
    bool opened = false;
    watcher.Then([&](QWidget* modal) {
        opened = true;
        modal->close();
    });
    form1->Parameters1Click();
    QVERIFY(!opened);
    form1->Option1->setEnabled(true);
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

namespace {

// Reports events to the window from a thread of their own, as a run does.
void ReportFromAnotherThread(const std::function<void()>& report) {
    std::thread run(report);
    run.join();
}

// The labels shown, with their texts: "Label3=Preparing Data Label4=[HASHING]".
QString ShownLabels(TForm1& form1) {
    QStringList shown;
    for (QLabel* label : {form1.Label1, form1.Label2, form1.Label3, form1.Label4}) {
        if (!label->isHidden()) shown << label->objectName() + QStringLiteral("=") + label->text();
    }
    return shown.join(QStringLiteral(" "));
}

}  // namespace

void MainWindowTest::labelsShowEachPhase_data() {
    QTest::addColumn<int>("phase");
    QTest::addColumn<QString>("labels");
    QTest::addColumn<int>("barMaximum");  // -1: the bar is hidden
    QTest::addColumn<int>("barValue");
    QTest::addRow("reading") << int(pembrask::RunPhase::Reading)
                             << QStringLiteral("Label3=Preparing Data Label4=[WAIT]") << -1 << 0;
    QTest::addRow("hashing") << int(pembrask::RunPhase::Hashing)
                             << QStringLiteral("Label3=Preparing Data Label4=[HASHING]") << 1000
                             << 600;
    QTest::addRow("treeing") << int(pembrask::RunPhase::Treeing)
                             << QStringLiteral("Label3=Preparing Data Label4=[TREEING]") << 1000
                             << 600;
    QTest::addRow("prepared") << int(pembrask::RunPhase::Prepared) << QString() << -1 << 0;
    QTest::addRow("searching")
        << int(pembrask::RunPhase::Searching)
        << QStringLiteral(
               "Label1=Loop 2 Label2=4.20 blast/s Label3=Number of Input to Blast Label4=[17/120]")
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
        presenter.PhaseChanged(which, which == pembrask::RunPhase::Searching ? 120 : 1000);
        if (which == pembrask::RunPhase::Searching) {
            presenter.PassProgressed({2, 120, 103});
            presenter.RateMeasured(4.2);
        } else {
            presenter.PhaseProgress(600);
        }
    });
    QTRY_COMPARE(ShownLabels(*form1), labels);
    FIND(bar, QProgressBar, form1, "ProgressBar1");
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
        presenter.PhaseChanged(pembrask::RunPhase::Searching, 120);
        presenter.CountsChanged(3, 1);
    });
    QTRY_COMPARE(form1->StatusPanel0->text(), QStringLiteral("Passed: 3 Failed: 1"));
    QVERIFY(form1->Button3->isEnabled());
    QCOMPARE(form1->Button3->text(), QStringLiteral("Slower"));
    QVERIFY(form1->Button2->isEnabled());

    ReportFromAnotherThread([&] { presenter.RunEnded({}); });
    QTRY_COMPARE(form1->Button3->text(), QStringLiteral("Start"));
    // Outside a run "Start" stays disabled: the output files are closed, only "Run" opens them.
    QVERIFY(!form1->Button3->isEnabled());
    QVERIFY(!form1->Button2->isEnabled());
    QVERIFY(form1->Button4->isEnabled());
    QVERIFY(form1->Option1->isEnabled());
    QCOMPARE(ShownLabels(*form1), QString());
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
