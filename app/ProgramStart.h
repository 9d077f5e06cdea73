#pragma once

// The program's windows, created in their order: the main window, which loads the settings,
// then the parameters dialog, hidden, which shows what was loaded.

#include <memory>

#include "app/sockProj.h"

std::unique_ptr<TForm1> CreateForms(pembrask::RunSettings& settings, QSettings& store);
