#pragma once

// The program's windows, created in their order: the main window, which loads the settings,
// then the parameters dialog, hidden, which shows what was loaded.

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "app/MainWindow.h"

std::unique_ptr<MainWindow> CreateForms(pembrask::RunSettings& settings, QSettings& store);

// Where the window keeps its settings: the workspace's file (pembrask.ini) when it is started
// in a workspace, with workspace set to the folder's full path; else the user's store, with
// workspace left empty.
std::unique_ptr<QSettings> OpenWindowSettings(std::string& workspace);

// Whether a window can be shown: a Qt platform is named (QT_QPA_PLATFORM), or a display is
// (DISPLAY, WAYLAND_DISPLAY).
bool HasDisplay();

// The exit status of a start without a display.
constexpr int kExitNoDisplay = 2;

// What the program does before it opens any window, so that it works without a display:
// --help and --version, and one line that says there is no display and what to use instead.
// Returns the exit status when that was all there was to do, or -1 to open the window.
int StartWithoutWindow(const std::vector<std::string>& args, bool hasDisplay, std::ostream& out,
                       std::ostream& err);
