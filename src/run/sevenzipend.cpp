/*
 * Turns the end of a 7-Zip run into text. It keeps the lines of 7-Zip's output from the first
 * error or warning on, and builds one failure sentence from the exit code or the ending signal
 * followed by those lines. It also warns, before writing, when the staged bytes exceed the largest
 * file the target can hold.
 */
#include "run/sevenzipend.h"

#include "core/archive.h"
#include "core/criterion.h"
#include "core/nativepath.h"
#include "core/staging.h"
#include "run/runtexts.h"

QStringList SevenZipErrorLines(const QStringList &output)
{
    QStringList errors;
    for (const QString &line : output) {
        const QString text = line.trimmed();
        // Until a line with ERROR or WARNING has been kept, lines are skipped. After that, every
        // later non-blank line is kept whatever it says.
        if (errors.isEmpty() && !text.contains(QLatin1String("ERROR")) &&
            !text.contains(QLatin1String("WARNING")))
            continue;
        if (!text.isEmpty())
            errors << text;
    }
    return errors;
}

QString SevenZipFailureText(int exitCode, bool signalled, const QStringList &errors)
{
    QString text;
    if (signalled)
        text = RunTexts::ArchiveSignalled.arg(exitCode);
    else if (exitCode != 0)
        text = RunTexts::ArchiveFailed.arg(exitCode).arg(SevenZipExitText(exitCode));
    // Error lines are only appended to a failure. An exit code of 0 with no signal gives an empty
    // text even when error lines were found.
    if (!text.isEmpty() && !errors.isEmpty())
        text += QStringLiteral(" : ") + errors.join(QStringLiteral(" | "));
    return text;
}

QString ArchiveSizeWarning(qint64 bytes, const QString &target)
{
    const qint64 largest = LargestFile(target);
    // A negative largest means the target holds any size. An archive exactly at the limit gets no
    // warning.
    if (largest < 0 || bytes <= largest)
        return {};
    // The byte count is shown in millions of bytes: 4500000000 bytes gives 4500.
    return RunTexts::TooLargeForTarget.arg(DecimalText(double(bytes) / 1000000.0, 1),
                                           DisplayPath(target));
}
