#include "app/ProgramStart.h"

#include "app/Parameter.h"

std::unique_ptr<TForm1> CreateForms(pembrask::RunSettings& settings, QSettings& store) {
    auto form1 = std::make_unique<TForm1>(settings, store);
    // Owned by the main window, so it is modal over it and goes with it.
    auto* form2 = new TForm2(settings, store, form1.get());
    form1->SetParametersDialog(form2);
    return form1;
}
