#pragma once

// The program's windows, created in their order: the main window, which loads the settings,
// then the parameters dialog, hidden, which shows what was loaded.

#include <memory>

#include "app/MainWindow.h"

std::unique_ptr<MainWindow> CreateForms(pembrask::RunSettings& settings, QSettings& store);
