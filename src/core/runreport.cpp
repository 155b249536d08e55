#include "core/runreport.h"

#include "core/copyengine.h"

#include <QRegularExpression>

RunOutcome WorseOutcome(RunOutcome a, RunOutcome b)
{
    return int(a) >= int(b) ? a : b;
}

WordCounts CountWords(const SelectionRows &rows)
{
    WordCounts counts;
    for (int row = 0; row < rows.size(); ++row) {
        const QString word = rows.text(row);
        if (word == CopyWords::Created)
            ++counts.created;
        else if (word == CopyWords::Replaced)
            ++counts.replaced;
        else if (word == CopyWords::Kept)
            ++counts.kept;
        else if (word == CopyWords::Ignored)
            ++counts.ignored;
        else if (word == CopyWords::Failed)
            ++counts.failed;
        else
            ++counts.other;
    }
    return counts;
}

QString OneLine(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n]+"));
    return QString(text).replace(breaks, QStringLiteral(" ")).trimmed();
}

QString FailureLine(const QString &path, const QString &reason)
{
    return QStringLiteral("Echec : %1 : %2").arg(OneLine(path), OneLine(reason));
}

QString SummaryLine(const WordCounts &counts, int failures, double seconds, RunOutcome outcome)
{
    return QStringLiteral("Bilan : %1 %2, %3 %4, %5 %6, %7 %8, %9 %10, %11 non traité ; "
                          "%12 échec(s) ; %13 s ; code %14")
        .arg(counts.created)
        .arg(CopyWords::Created)
        .arg(counts.replaced)
        .arg(CopyWords::Replaced)
        .arg(counts.kept)
        .arg(CopyWords::Kept)
        .arg(counts.ignored)
        .arg(CopyWords::Ignored)
        .arg(counts.failed)
        .arg(CopyWords::Failed)
        .arg(counts.other)
        .arg(failures)
        .arg(QString::number(seconds, 'f', 3))
        .arg(int(outcome));
}
