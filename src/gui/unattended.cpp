/*
 * Sends an unattended run's dialog texts to the console, while it lives, and to the reporter; the
 * summary adds the seconds since construction.
 */
#include "gui/unattended.h"

#include "gui/console.h"

UnattendedStart::UnattendedStart(Console *console) : m_console(console)
{
    m_clock.start();
}

void UnattendedStart::report(const QString &text)
{
    if (m_console)
        m_console->appendLine(text);
    m_reporter.message(text);
}

void UnattendedStart::reportSummary(const SelectionRows &rows, const RunResult &result)
{
    m_reporter.summary(CountResults(rows), result, double(m_clock.elapsed()) / 1000.0);
}
