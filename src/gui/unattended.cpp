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
RunOutcome programOutcome = RunOutcome::Done;
RunOutcome currentRunOutcome = RunOutcome::Done;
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
    programOutcome = RunOutcome::Done;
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
    programOutcome = WorseOutcome(programOutcome, outcome);
    currentRunOutcome = WorseOutcome(currentRunOutcome, outcome);
}

RunOutcome outcome()
{
    return programOutcome;
}

void beginRun()
{
    currentRunOutcome = RunOutcome::Done;
}

RunOutcome runOutcome()
{
    return currentRunOutcome;
}

void reportSummary(const SelectionRows &rows, int failures)
{
    writeLine(SummaryLine(CountWords(rows), failures, double(runClock.elapsed()) / 1000.0,
                          programOutcome));
}

} // namespace Unattended
