#include "run/unattendedreporter.h"

#include "core/nativepath.h"
#include "core/platform/platform.h"
#include "run/runtexts.h"

#include <QMutex>

namespace Texts = RunTexts;

namespace
{

// The copy reports from its own thread.
QMutex errorOutput;

void WriteLine(const QString &line)
{
    const QMutexLocker lock(&errorOutput);
    platform::WriteErrorLine(PathToNative(OneLine(line)));
}

} // namespace

void UnattendedReporter::failure(const QString &path, const QString &reason)
{
    WriteLine(FailureLine(DisplayPath(path), reason));
}

void UnattendedReporter::notice(const QString &line)
{
    WriteLine(line);
}

void UnattendedReporter::message(const QString &text)
{
    WriteLine(text);
}

void UnattendedReporter::folderMissing(RunFolder folder, const QString &path)
{
    const bool source = folder == RunFolder::Source;
    WriteLine((source ? Texts::SourceMissingTitle : Texts::TargetMissingTitle) + u' ' + path +
              QStringLiteral("\r\n\r\n") +
              (source ? Texts::SourceMissingText : Texts::TargetMissingText));
}

bool UnattendedReporter::confirmRoot(QString &)
{
    WriteLine(Texts::RootQuestion);
    return false;
}

void UnattendedReporter::stopRequested(const QString &signal)
{
    WriteLine(Texts::StoppedOnRequest.arg(signal));
}

void UnattendedReporter::summary(const BackupResult &result)
{
    summary(result.counts, RunResult{result.outcome, int(result.failures.size())}, result.seconds);
}

void UnattendedReporter::summary(const ResultCounts &counts, const RunResult &result,
                                 double seconds)
{
    WriteLine(SummaryLine(counts, result, seconds));
}
