#include "core/runreport.h"

#include <QRegularExpression>

RunOutcome WorseOutcome(RunOutcome a, RunOutcome b)
{
    return int(a) >= int(b) ? a : b;
}

ResultCounts CountResults(const SelectionRows &rows)
{
    ResultCounts counts;
    for (int row = 0; row < rows.size(); ++row) {
        switch (rows.result(row)) {
        case RowResult::Created:
            ++counts.created;
            break;
        case RowResult::Replaced:
            ++counts.replaced;
            break;
        case RowResult::Kept:
            ++counts.kept;
            break;
        case RowResult::Ignored:
            ++counts.ignored;
            break;
        case RowResult::Failed:
            ++counts.failed;
            break;
        case RowResult::NotTransferred:
            ++counts.notTransferred;
            break;
        }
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

QString SummaryLine(const ResultCounts &counts, const RunResult &result, double seconds)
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
        .arg(counts.notTransferred)
        .arg(result.failures)
        .arg(QString::number(seconds, 'f', 3))
        .arg(int(result.outcome));
}
