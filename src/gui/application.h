#pragma once

#include "core/environment.h"

#include <QString>

class QApplication;

// The name of its desktop entry, which is also its AppStream id.
inline const QString DesktopFileName = QStringLiteral("fr.norvane.tarsel");

// Sets the application up as every start does, before any window: its name and version, Qt's own
// French locale and texts (dates, numbers, calendar, standard buttons, pickers, text-field
// menus) and the Auric look.
void SetUpApplication(QApplication &app);
