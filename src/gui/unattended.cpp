#include "gui/unattended.h"

#include "core/nativepath.h"
#include "gui/console.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMutex>
#include <QPointer>

#include <cstdio>

namespace
{

bool unattended = false;
QPointer<Console> reportConsole;
RunOutcome runOutcome = RunOutcome::Done;
QElapsedTimer runClock;
QMutex errorOutput;

void writeLine(const QString &line)
{
    const QMutexLocker lock(&errorOutput);
    std::fprintf(stderr, "%s\n", OneLine(line).toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace

namespace Unattended
{

void begin(Console *console)
{
    unattended = true;
    reportConsole = console;
    runOutcome = RunOutcome::Done;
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
    writeLine(text);
}

void reportFailure(const QString &path, const QString &reason)
{
    if (unattended)
        writeLine(FailureLine(DisplayPath(path), reason));
}

void reportNotice(const QString &line)
{
    if (unattended)
        writeLine(line);
}

void setOutcome(RunOutcome outcome)
{
    runOutcome = WorseOutcome(runOutcome, outcome);
}

RunOutcome outcome()
{
    return runOutcome;
}

void reportSummary(const SelectionRows &rows, int failures)
{
    writeLine(
        SummaryLine(CountWords(rows), failures, double(runClock.elapsed()) / 1000.0, runOutcome));
}

} // namespace Unattended
