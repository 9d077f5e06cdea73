/*
 * Start-up work done before and around the main window. It picks where settings come from: the
 * workspace file when one sits in the current folder, else the user's store. It builds the main
 * window with the parameters dialog as its child. It reads the environment to tell whether a
 * window can be shown, and answers --help and --version without needing one.
 */
#include "app/ProgramStart.h"

#include <cstdlib>
#include <ostream>

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "app/ParametersDialog.h"
#include "settings/SettingsStore.h"

namespace {

// Printed as is by StartWithoutWindow for --help or -h, and the program then ends with status 0.
const char* const kHelp =
    "Usage: pembrask [--help] [--version]\n"
    "\n"
    "Opens the Pembrask window, which checks candidate microarray probes with BLAST: every\n"
    "probe of the probe table is searched against the gene database and kept only when it\n"
    "binds its own gene well and nothing else too well. Started in a workspace (a folder\n"
    "with pembrask.ini, as 'pembrask-cli init DIR' makes), it uses that file's settings;\n"
    "elsewhere the user's (~/.config/Pembrask/Pembrask.ini). Options > Parameters changes\n"
    "them; relative paths in them are taken from the folder pembrask is started in. Where\n"
    "the files they name are not found, the window offers to make a workspace.\n"
    "\n"
    "Without a display (neither DISPLAY nor WAYLAND_DISPLAY set) pembrask says so and ends\n"
    "with exit status 2. pembrask-cli does all the window does from a terminal:\n"
    "'pembrask-cli run' checks the table, 'pembrask-cli --help' lists every command.\n"
    "\n"
    "  -h, --help     show this help\n"
    "      --version  show the version\n";

// Counts a variable only when it is present and not empty, so "DISPLAY=" with nothing after it is
// treated as unset.
bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

}  // namespace

std::unique_ptr<MainWindow> CreateForms(pembrask::RunSettings& settings, QSettings& store) {
    auto form1 = std::make_unique<MainWindow>(settings, store);
    // Owned by the main window, so it is modal over it and goes with it.
    auto* form2 = new ParametersDialog(settings, store, form1.get());
    form1->SetParametersDialog(form2);
    return form1;
}

std::unique_ptr<QSettings> OpenWindowSettings(std::string& workspace) {
    // Cleared first so that the user-store branch leaves it empty, whatever the caller passed in.
    workspace.clear();
    // The settings file name is relative, so it is looked for in the current folder; its presence
    // alone marks that folder as the workspace.
    if (QFileInfo::exists(QString::fromLatin1(pembrask::kWorkspaceSettingsFile))) {
        workspace = QDir::currentPath().toLocal8Bit().toStdString();
        return pembrask::OpenSettingsFile(pembrask::kWorkspaceSettingsFile);
    }
    return pembrask::OpenUserSettingsStore();
}

bool HasDisplay() {
    return Set("QT_QPA_PLATFORM") || Set("DISPLAY") || Set("WAYLAND_DISPLAY");
}

// Scans the arguments in order, and the first --help, -h or --version decides. For example,
// "--version --help" prints only the version. Other arguments are ignored here.
int StartWithoutWindow(const std::vector<std::string>& args, bool hasDisplay, std::ostream& out,
                       std::ostream& err) {
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            out << kHelp;
            return 0;
        }
        if (arg == "--version") {
            out << "pembrask " << PEMBRASK_VERSION << "\n";
            return 0;
        }
    }
    // -1 tells the caller to go on and open the window. No message is printed in that case.
    if (hasDisplay) return -1;
    err << "pembrask: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not "
           "set); without one, use the command line: pembrask-cli run (pembrask-cli --help "
           "lists every command)\n";
    return kExitNoDisplay;
}
