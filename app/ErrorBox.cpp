/*
 * Shows the message, reworded by DisplayMessage, in a modal critical box titled Pembrask with one
 * OK button.
 */
#include "app/ErrorBox.h"

#include <QMessageBox>

#include "base/Errors.h"

void ShowErrorBox(QWidget* parent, const std::string& message) {
    QMessageBox::critical(parent, QStringLiteral("Pembrask"),
                          QString::fromLocal8Bit(pembrask::DisplayMessage(message)),
                          QMessageBox::Ok);
}

