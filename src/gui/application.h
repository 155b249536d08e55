#pragma once

class QApplication;

// Sets the application up as every start does, before any window: its name and version, Qt's own
// French texts (standard buttons, folder picker, text-field menus) and the Auric look.
void SetUpApplication(QApplication &app);
