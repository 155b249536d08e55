#pragma once

#include "core/runreport.h"
#include "run/unattendedreporter.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

class Console;

// An unattended start: "Lancer la copie automatiquement à l'ouverture" and "Fermer
// automatiquement à la fin de la copie" ticked when the program starts, as a scheduler runs it.
// The window that starts so owns one. Then no dialog waits for an answer: each writes its text
// to the console and one line to the error output, and answers as the choice that stops the run.
// The error output carries nothing else but one line per failed file or folder, the walk's
// notices (how many links it did not follow, entries that are no files) and the summary at the
// end. The window
// keeps the outcome, which becomes the program's exit code; this only reports.
class UnattendedStart
{
public:
    // console receives the dialogs' texts; the run's clock starts.
    explicit UnattendedStart(Console *console);

    // A dialog's text: console and error output.
    void report(const QString &text);
    // The reports of the window's run (failed files and folders, notices) to the error output.
    // Safe from any thread.
    RunObserver &reports() { return m_reporter; }
    // The first failure, question or message reported, for the journal.
    QString firstProblem() const { return m_reporter.firstProblem(); }
    // The summary line of the rows' results and the program's result, with the time since the
    // start.
    void reportSummary(const SelectionRows &rows, const RunResult &result);

private:
    QPointer<Console> m_console;
    QElapsedTimer m_clock;
    UnattendedReporter m_reporter;
};
