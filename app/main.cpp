#include <QApplication>
#include <QSettings>

#include "app/ProgramStart.h"
#include "settings/SettingsStore.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pembrask"));

    pembrask::RunSettings settings = pembrask::DefaultSettings();
    std::unique_ptr<QSettings> store = pembrask::OpenUserSettingsStore();
    std::unique_ptr<MainWindow> form1 = CreateForms(settings, *store);
    form1->show();
    return application.exec();
}
