#pragma once

#include "core/runreport.h"
#include "run/runobserver.h"

#include <QString>
#include <QStringList>

class Console;

// An unattended start: "Lancer la copie automatiquement à l'ouverture" and "Fermer
// automatiquement à la fin de la copie" ticked when the program starts, as a scheduler runs it.
// Then no dialog waits for an answer: each writes its text to the console and one line to the
// error output, and answers as the choice that stops the run. The error output carries nothing
// else but one line per failed file or folder, the walk's notices (links not followed, entries that
// are no files) and the summary at the end. The window keeps the outcome, which becomes the
// program's exit code; this mode only reports.
namespace Unattended
{

// Starts the unattended mode; console receives the dialogs' texts from then on.
void begin(Console *console);
bool active();
// An unattended run without any display, a scheduler's: nobody sees the window.
bool unseen();

// A dialog's text: console and error output.
void report(const QString &text);
// The reports of the window's jobs (failed files and folders, notices): to the error output while
// the start is unattended, nowhere otherwise. Safe from any thread.
RunObserver &reports();
// The summary line of the rows' results and the program's result, with the time since begin().
void reportSummary(const SelectionRows &rows, const RunResult &result);

} // namespace Unattended
