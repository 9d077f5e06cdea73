/*
 * Starts the program: it handles a windowless start first, otherwise it builds the main window
 * from default settings and the saved window settings, makes signals close it, shows it, and runs
 * the event loop.
 */
#include <QApplication>
#include <QSettings>
#include <QTimer>
#include <iostream>
#include <string>
#include <vector>

#include "app/ProgramStart.h"
#include "app/SignalClose.h"
#include "process/Signals.h"
#include "settings/SettingsStore.h"

int main(int argc, char** argv) {
    // Before Qt: without a display, QApplication would abort the program.
    const std::vector<std::string> args(argv + 1, argv + argc);
    // A negative status means the window is needed; any other value is the program's exit code.
    if (const int status = StartWithoutWindow(args, HasDisplay(), std::cout, std::cerr);
        status >= 0) {
        return status;
    }
    pembrask::IgnoreWriteSignals();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pembrask"));

    pembrask::RunSettings settings = pembrask::DefaultSettings();
    std::string workspace;
    std::unique_ptr<QSettings> store = OpenWindowSettings(workspace);
    std::unique_ptr<MainWindow> form1 = CreateForms(settings, *store);
    if (!workspace.empty()) form1->ShowWorkspace(QString::fromLocal8Bit(workspace.c_str()));
    CloseOnSignals(*form1);
    form1->show();
    // The zero-delay timer fires once the event loop runs, after the window is shown; it is bound
    // to form1, so it is dropped if the window is gone.
    QTimer::singleShot(0, form1.get(), &MainWindow::OfferWorkspaceIfUnresolved);
    return application.exec();
}
