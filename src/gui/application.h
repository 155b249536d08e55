#pragma once

#include <QString>

class QApplication;

// The application's name, which names its configuration folder.
inline const QString ApplicationName = QStringLiteral("Tarsel");

// Sets the application up as every start does, before any window: its name and version, Qt's own
// French texts (standard buttons, folder picker, text-field menus) and the Auric look.
void SetUpApplication(QApplication &app);
