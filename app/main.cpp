#include <QApplication>
#include <QSettings>

#include "app/ProgramStart.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pembrask"));

    pembrask::RunSettings settings = pembrask::DefaultSettings();
    std::unique_ptr<QSettings> store = pembrask::OpenUserSettingsStore();
    std::unique_ptr<TForm1> form1 = CreateForms(settings, *store);
    form1->show();
    return application.exec();
}
