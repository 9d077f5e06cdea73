/*
 * Helps a window whose settings name files that are not there. It lists what is missing, finds the
 * command-line program beside this one, and runs that program's init into a chosen folder, waiting
 * for it to end.
 */
#include "app/FirstStart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "pipeline/run/RunChecks.h"

QString UnresolvedSettingsText(const pembrask::RunSettings& settings) {
    QStringList lines;
    // The table is read only when a run prepares; it is the first file a user misses.
    const QFileInfo table(QString::fromLocal8Bit(settings.InputFilename.c_str()));
    // isFile is false both for a missing path and for a folder, so either one is reported.
    if (!table.isFile()) {
        lines << QStringLiteral("%1: \"%2\" cannot be found")
                     .arg(QString::fromLatin1(
                              pembrask::SettingOf(&pembrask::RunSettings::InputFilename).caption),
                          table.absoluteFilePath());
    }
    for (const std::string& problem : pembrask::CheckRunPaths(settings)) {
        lines << QString::fromLocal8Bit(problem.c_str());
    }
    return lines.join(QLatin1Char('\n'));
}

QString CommandLineProgram() {
    const QDir here(QCoreApplication::applicationDirPath());
    for (const QString& candidate :
         {here.filePath(QStringLiteral("pembrask-cli")),
          here.filePath(QStringLiteral("../cli/pembrask-cli"))}) {
        const QFileInfo program(candidate);
        // The installed place is tried before the build's; the first executable file wins,
        // returned with its links resolved.
        if (program.isFile() && program.isExecutable()) return program.canonicalFilePath();
    }
    return QString();
}

bool MakeWorkspace(const QString& cli, const QString& folder, QString& said) {
    if (cli.isEmpty()) {
        said = QStringLiteral("pembrask-cli, which makes workspaces, is not installed beside "
                              "this program");
        return false;
    }
    QProcess init;
    init.setProcessChannelMode(QProcess::MergedChannels);
    init.start(cli, {QStringLiteral("init"), folder});
    // init copies the example and its database: seconds at most.
    const bool ended = init.waitForStarted(10000) && init.waitForFinished(120000);
    said = QString::fromLocal8Bit(init.readAll()).trimmed();
    // A process that did not end is killed and given 5 s to go, and what it printed stays the
    // message.
    if (!ended) {
        init.kill();
        init.waitForFinished(5000);
        if (said.isEmpty()) said = QStringLiteral("pembrask-cli init did not end");
        return false;
    }
    return init.exitStatus() == QProcess::NormalExit && init.exitCode() == 0;
}
