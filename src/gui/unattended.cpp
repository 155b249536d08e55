#include "gui/unattended.h"

#include "core/nativepath.h"
#include "core/platform/platform.h"
#include "gui/console.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMutex>
#include <QPointer>

namespace
{

bool unattended = false;
QPointer<Console> reportConsole;
QElapsedTimer runClock;
QMutex errorOutput;

void writeLine(const QString &line)
{
    const QMutexLocker lock(&errorOutput);
    platform::WriteErrorLine(PathToNative(OneLine(line)));
}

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

void reportSummary(const SelectionRows &rows, const RunResult &result)
{
    writeLine(SummaryLine(CountResults(rows), result, double(runClock.elapsed()) / 1000.0));
}

} // namespace Unattended
