#pragma once

// Opens a file with the desktop's program for it (a PDF viewer, a web browser), and says so
// when that cannot be done: the desktop's opener (xdg-open) is started and its exit status
// read, since it starts whatever it finds without telling the caller that it found nothing.

#include <QObject>
#include <QString>

class QWidget;

// Opens path; what names the file for a message ("The manual"), and viewer the kind of
// program it needs ("a PDF viewer"). When it cannot be opened, an error box says so with the
// file's full path, so that the user can open it by hand. Returns at once.
void OpenOnDesktop(QWidget* parent, const QString& path, const QString& what,
                   const QString& viewer);
