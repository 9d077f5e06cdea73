#pragma once

// The program's one error box: every command that fails ends here, with the message in the
// program's wording and a full stop added where the message calls for one.

#include <exception>
#include <string>

class QWidget;

void ShowErrorBox(QWidget* parent, const std::string& message);

// Runs one window command and shows whatever it throws in the error box, so that no failure
// crosses Qt's event loop.
template <typename Command>
void RunCommand(QWidget* parent, Command&& command) {
    try {
        command();
    } catch (const std::exception& error) {
        ShowErrorBox(parent, error.what());
    }
}
