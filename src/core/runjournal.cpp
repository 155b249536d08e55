/*
 * Writes and reads back the journal of runs as UTF-8 text, one line for each entry, with its
 * fields joined by Separator. JournalLine and ParseJournalLine mirror each other, and the numeric
 * fields are read back through patterns built from the same CoreTexts templates. AddToJournal and
 * TakeUntoldFailure read the whole file, change the list and write it back whole through
 * WriteJournal.
 */
#include "core/runjournal.h"

#include "core/coretexts.h"
#include "core/environment.h"
#include "core/error.h"
#include "core/textfile.h"

#include <QLocale>
#include <QRegularExpression>

namespace
{

const QString Separator = QStringLiteral(" | ");
const QString TimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QString CountsText(const ResultCounts &counts)
{
    return CoreTexts::JournalCounts.arg(counts.created)
        .arg(counts.replaced)
        .arg(counts.kept)
        .arg(counts.ignored)
        .arg(counts.failed)
        .arg(counts.notTransferred);
}

// A text of the journal with each of its numbers (%1 ...) to be read back.
QRegularExpression PatternOf(const QString &text)
{
    // Splits on each % followed by one digit and escapes the text between, so each number of the
    // template becomes a capture in the order it appears in the text, not by its number.
    static const QRegularExpression number(QStringLiteral("%\\d"));
    QStringList parts = text.split(number);
    for (QString &part : parts)
        part = QRegularExpression::escape(part);
    return QRegularExpression(QLatin1Char('^') + parts.join(QStringLiteral("(\\d+)")) +
                              QLatin1Char('$'));
}

void WriteJournal(const QString &file, const QList<JournalEntry> &entries)
{
    QString text;
    for (const JournalEntry &entry : entries)
        text += JournalLine(entry) + QLatin1Char('\n');
    FileReplacement out(file);
    // The text is built whole first; a failure to open, write or commit throws with the file and
    // the system's message.
    if (!out.open() || !out.write(text.toUtf8()) || !out.commit())
        throw TarselError(CoreTexts::CannotCreateFile.arg(file, out.errorString()));
}

} // namespace

QString JournalFileName()
{
    QString name = UserIniFileName();
    name.chop(4); // ".INI"
    return name + QStringLiteral(".journal.txt");
}

QString JournalLine(const JournalEntry &entry)
{
    // The field order here is the one ParseJournalLine reads by index; the first failure is put on
    // one line and goes last, so neither a line break nor a separator inside it splits the entry.
    return QStringList{entry.at.toString(TimeFormat),
                       entry.unattended ? CoreTexts::JournalUnattended : CoreTexts::JournalAttended,
                       CoreTexts::JournalCode.arg(int(entry.outcome)),
                       CountsText(entry.counts),
                       CoreTexts::JournalFailures.arg(entry.failures),
                       entry.told ? CoreTexts::JournalTold : CoreTexts::JournalNotTold,
                       OneLine(entry.firstFailure)}
        .join(Separator);
}

std::optional<JournalEntry> ParseJournalLine(const QString &line)
{
    // The first failure comes last: its own text may hold the separator.
    QStringList fields;
    qsizetype from = 0;
    // Takes exactly six fields, each ended by a separator; fewer than six separators rejects the
    // line, and any further ones stay in the seventh field.
    for (int i = 0; i < 6; ++i) {
        const qsizetype at = line.indexOf(Separator, from);
        if (at < 0)
            return std::nullopt;
        fields << line.mid(from, at - from);
        from = at + Separator.size();
    }
    fields << line.mid(from);
    JournalEntry entry;
    entry.at = QDateTime::fromString(fields[0], TimeFormat);
    if (!entry.at.isValid())
        return std::nullopt;
    if (fields[1] != CoreTexts::JournalUnattended && fields[1] != CoreTexts::JournalAttended)
        return std::nullopt;
    entry.unattended = fields[1] == CoreTexts::JournalUnattended;
    static const QRegularExpression code = PatternOf(CoreTexts::JournalCode);
    const QRegularExpressionMatch codeMatch = code.match(fields[2]);
    // With no match the capture is empty and reads as 0, so hasMatch is checked as well; the
    // capture holds digits only, so it is never negative.
    const int outcome = codeMatch.captured(1).toInt();
    if (!codeMatch.hasMatch() || outcome > int(RunOutcome::NotStarted))
        return std::nullopt;
    entry.outcome = RunOutcome(outcome);
    static const QRegularExpression counts = PatternOf(CoreTexts::JournalCounts);
    const QRegularExpressionMatch countsMatch = counts.match(fields[3]);
    if (!countsMatch.hasMatch())
        return std::nullopt;
    entry.counts = {countsMatch.captured(1).toInt(), countsMatch.captured(2).toInt(),
                    countsMatch.captured(3).toInt(), countsMatch.captured(4).toInt(),
                    countsMatch.captured(5).toInt(), countsMatch.captured(6).toInt()};
    static const QRegularExpression failures = PatternOf(CoreTexts::JournalFailures);
    const QRegularExpressionMatch failuresMatch = failures.match(fields[4]);
    if (!failuresMatch.hasMatch())
        return std::nullopt;
    entry.failures = failuresMatch.captured(1).toInt();
    if (fields[5] != CoreTexts::JournalTold && fields[5] != CoreTexts::JournalNotTold)
        return std::nullopt;
    entry.told = fields[5] == CoreTexts::JournalTold;
    entry.firstFailure = fields[6];
    return entry;
}

QList<JournalEntry> ReadJournal(const QString &file)
{
    QList<JournalEntry> entries;
    const std::optional<QByteArray> data = ReadTextFile(file);
    // When ReadTextFile gives no data the journal reads as empty, so the first run starts a new
    // file.
    if (!data)
        return entries;
    for (const TextLine &line : SplitTextLines(*data, TextEncoding::Utf8))
        if (const std::optional<JournalEntry> entry = ParseJournalLine(line.text))
            entries.append(*entry);
    return entries;
}

void AddToJournal(const QString &file, const JournalEntry &entry)
{
    QList<JournalEntry> entries = ReadJournal(file);
    entries.append(entry);
    // Example: 50 runs read plus this one make 51, so the oldest one goes.
    if (entries.size() > JournalRuns)
        entries.remove(0, entries.size() - JournalRuns);
    WriteJournal(file, entries);
}

QString FailedRunText(const JournalEntry &entry)
{
    // The date in the locale's short format, the time as hours and minutes, and the outcome as its
    // number.
    return CoreTexts::AutomaticBackupFailed.arg(
        QLocale().toString(entry.at.date(), QLocale::ShortFormat),
        entry.at.time().toString(QStringLiteral("HH:mm")), QString::number(int(entry.outcome)),
        entry.firstFailure);
}

std::optional<JournalEntry> TakeUntoldFailure(const QString &file)
{
    QList<JournalEntry> entries = ReadJournal(file);
    std::optional<JournalEntry> latest;
    for (JournalEntry &entry : entries) {
        // Entries run oldest first, so latest ends as the newest untold failure, copied after told
        // is set.
        if (!entry.unattended || entry.told || entry.outcome == RunOutcome::Done)
            continue;
        entry.told = true;
        latest = entry;
    }
    // The file is rewritten only when some entry changed.
    if (latest)
        WriteJournal(file, entries);
    return latest;
}
