#include "app/ProgramStart.h"

#include "app/ParametersDialog.h"

std::unique_ptr<MainWindow> CreateForms(pembrask::RunSettings& settings, QSettings& store) {
    auto form1 = std::make_unique<MainWindow>(settings, store);
    // Owned by the main window, so it is modal over it and goes with it.
    auto* form2 = new ParametersDialog(settings, store, form1.get());
    form1->SetParametersDialog(form2);
    return form1;
}
