/*
 * Opens a file with the desktop's program for it and reports any failure in the error box. When
 * xdg-open is found on the path, it runs as a child process owned by the parent widget, and its
 * exit status and first line of output decide the message. Without xdg-open, Qt's own opener is
 * tried, and only its true or false result can be told.
 */
#include "app/DesktopOpener.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

#include "app/ErrorBox.h"

namespace {

// Builds one sentence, such as: The manual "<path>" could not be opened (<why>). Open it with a
// PDF viewer of your choice.
void SayNotOpened(QWidget* parent, const QString& path, const QString& what,
                  const QString& viewer, const QString& why) {
    ShowErrorBox(parent, (what + QStringLiteral(" \"") + path +
                          QStringLiteral("\" could not be opened (") + why +
                          QStringLiteral("). Open it with ") + viewer +
                          QStringLiteral(" of your choice"))
                             .toLocal8Bit()
                             .toStdString());
}

}  // namespace

void OpenOnDesktop(QWidget* parent, const QString& path, const QString& what,
                   const QString& viewer) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
            SayNotOpened(parent, path, what, viewer, QStringLiteral("no program for it is set up"));
        }
        return;
    }
    // Parented to the window so that it goes with it; each way the process can end calls
    // deleteLater.
    auto* process = new QProcess(static_cast<QObject*>(parent));
    process->setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(process, &QProcess::finished, parent,
                     [=](int exitCode, QProcess::ExitStatus status) {
                         // Output and errors are merged, so this holds whatever xdg-open printed;
                         // only its first line reaches the message.
                         const QString said = QString::fromLocal8Bit(process->readAll()).trimmed();
                         process->deleteLater();
                         if (status == QProcess::NormalExit && exitCode == 0) return;
                         SayNotOpened(parent, path, what, viewer,
                                      said.isEmpty() ? QStringLiteral("xdg-open found no program "
                                                                      "for it")
                                                     : QStringLiteral("xdg-open: ") +
                                                           said.section(QLatin1Char('\n'), 0, 0));
                     });
    QObject::connect(process, &QProcess::errorOccurred, parent, [=](QProcess::ProcessError error) {
        // Other errors, such as a crash, are followed by finished, which reports them. A process
        // that never starts emits no finished, so this is its only cleanup.
        if (error != QProcess::FailedToStart) return;
        process->deleteLater();
        SayNotOpened(parent, path, what, viewer, QStringLiteral("xdg-open could not be started"));
    });
    process->start(opener, {path});
}
