#include "gui/unattended.h"

#include "gui/console.h"
#include "run/unattendedreporter.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>

namespace
{

bool unattended = false;
QPointer<Console> reportConsole;
QElapsedTimer runClock;
UnattendedReporter reporter;

// Passes the jobs' reports on to the error output while the start is unattended.
class JobReports : public RunObserver
{
public:
    void failure(const QString &path, const QString &reason) override
    {
        if (unattended)
            reporter.failure(path, reason);
    }
    void notice(const QString &line) override
    {
        if (unattended)
            reporter.notice(line);
    }
};
JobReports jobReports;

} // namespace

namespace Unattended
{

void begin(Console *console)
{
    unattended = true;
    reportConsole = console;
    runClock.start();
}

bool active()
{
    return unattended;
}

bool unseen()
{
    return unattended && QGuiApplication::platformName() == QLatin1String("offscreen");
}

void report(const QString &text)
{
    if (reportConsole)
        reportConsole->appendLine(text);
    reporter.message(text);
}

RunObserver &reports()
{
    return jobReports;
}

void reportSummary(const SelectionRows &rows, const RunResult &result)
{
    reporter.summary(CountResults(rows), result, double(runClock.elapsed()) / 1000.0);
}

} // namespace Unattended
