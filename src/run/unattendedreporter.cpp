/*
 * Writes each report of an unattended run as one line on the error output. Failures, messages,
 * missing folders, the root question and stop requests all pass through problem, which records the
 * first of them on one line before writing it. Notices and summaries are only written. A mutex for
 * the whole process keeps lines written from different threads whole, and a mutex of each reporter
 * guards the first problem it recorded.
 */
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

void UnattendedReporter::problem(const QString &line)
{
    {
        // The inner scope releases m_mutex before WriteLine takes the output mutex, so the two
        // locks are never held together.
        const QMutexLocker lock(&m_mutex);
        // Only the first problem is stored; later ones are written but not kept.
        if (m_firstProblem.isEmpty())
            m_firstProblem = OneLine(line);
    }
    WriteLine(line);
}

QString UnattendedReporter::firstProblem() const
{
    const QMutexLocker lock(&m_mutex);
    return m_firstProblem;
}

void UnattendedReporter::failure(const QString &path, const QString &reason)
{
    problem(FailureLine(DisplayPath(path), reason));
}

void UnattendedReporter::notice(const QString &line)
{
    WriteLine(line);
}

void UnattendedReporter::message(const QString &text)
{
    problem(text);
}

void UnattendedReporter::folderMissing(RunFolder folder, const QString &path)
{
    const bool source = folder == RunFolder::Source;
    problem((source ? Texts::SourceMissingTitle : Texts::TargetMissingTitle) + u' ' + path +
            QStringLiteral("\r\n\r\n") +
            (source ? Texts::SourceMissingText : Texts::TargetMissingText));
}

bool UnattendedReporter::confirmRoot(QString &)
{
    // Nobody can answer the question, so it is reported and refused.
    problem(Texts::RootQuestion);
    return false;
}

void UnattendedReporter::stopRequested(const QString &signal)
{
    problem(Texts::StoppedOnRequest.arg(signal));
}

void UnattendedReporter::summary(const BackupResult &result)
{
    // The failure count passed on is the number of entries in result.failures.
    summary(result.counts, RunResult{result.outcome, int(result.failures.size())}, result.seconds);
}

void UnattendedReporter::summary(const ResultCounts &counts, const RunResult &result,
                                 double seconds)
{
    WriteLine(SummaryLine(counts, result, seconds));
}
