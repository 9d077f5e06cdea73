#pragma once

// A window started where its settings' files are not found (from the desktop's menu, whose
// working folder is the home folder): it says which are missing and offers to make a
// workspace, as `pembrask-cli init` does, or to set the files in Parameters.

#include <QString>

#include "settings/RunSettings.h"

// What stands in the way of a run with these settings, one problem a line; empty when every
// file the settings name is found.
QString UnresolvedSettingsText(const pembrask::RunSettings& settings);

// The pembrask-cli beside this program: in the same folder once installed, in cli/ beside
// app/ in a build. Empty when there is none.
QString CommandLineProgram();

// Makes folder a workspace with `cli init folder`. On failure returns false with what init
// said in said; on success said holds what it printed.
bool MakeWorkspace(const QString& cli, const QString& folder, QString& said);
