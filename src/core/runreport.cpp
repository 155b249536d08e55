/*
 * Combines run outcomes, counts row results and builds the one-line failure and summary texts of
 * an unattended run.
 */
#include "core/runreport.h"

#include "core/coretexts.h"

#include <QRegularExpression>

RunOutcome WorseOutcome(RunOutcome a, RunOutcome b)
{
    // The larger code wins and a tie keeps a: Failed (1) and NotStarted (2) give NotStarted.
    return int(a) >= int(b) ? a : b;
}

ResultCounts CountResults(const SelectionRows &rows)
{
    ResultCounts counts;
    for (int row = 0; row < rows.size(); ++row) {
        // Each of the six results adds to its own count, so the counts add up to rows.size().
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
    // Example: "a", then CR LF CR LF, then "b " becomes "a b".
    return QString(text).replace(breaks, QStringLiteral(" ")).trimmed();
}

QString FailureLine(const QString &path, const QString &reason)
{
    return CoreTexts::FailureLine.arg(OneLine(path), OneLine(reason));
}

QString SummaryLine(const ResultCounts &counts, const RunResult &result, double seconds)
{
    // Each arg fills the lowest-numbered placeholder left, so the order of the calls follows the
    // template's numbering; seconds show three decimals, 1.25 giving 1.250.
    return CoreTexts::SummaryLine.arg(counts.created)
        .arg(CoreTexts::RowCreated)
        .arg(counts.replaced)
        .arg(CoreTexts::RowReplaced)
        .arg(counts.kept)
        .arg(CoreTexts::RowKept)
        .arg(counts.ignored)
        .arg(CoreTexts::RowIgnored)
        .arg(counts.failed)
        .arg(CoreTexts::RowFailed)
        .arg(counts.notTransferred)
        .arg(result.failures)
        .arg(QString::number(seconds, 'f', 3))
        .arg(int(result.outcome));
}
