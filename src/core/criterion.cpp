/*
 * Converts file times to local wall-clock milliseconds, compares their calendar day with a chosen
 * day, derives the criterion of a start since the last successful run, and builds the date, time,
 * size and count texts shown for a selection and a run. Day arithmetic works on Julian day
 * numbers: local milliseconds split into a day count from 1970 and a millisecond of the day, and
 * adding EpochJulianDay turns that count into the number QDate uses. Separators and formats come
 * from the default QLocale at each call, so a change of locale shows in the next text built.
 */
#include "core/criterion.h"

#include "core/coretexts.h"
#include "core/settingskeys.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

namespace
{

constexpr qint64 MsecsPerDay = 86400000;
// Adding this to a day count from 1970 gives a QDate Julian day; LocalMsecs and CompareDay both
// convert with it.
constexpr qint64 EpochJulianDay = 2440588; // 1970-01-01

// Day count and millisecond of the day, rounding towards the past so that
// times before 1970 fall on their own day.
qint64 DayOf(qint64 localMsecs)
{
    // Integer division truncates towards zero, so -1 ms, the last millisecond of the day before
    // 1970, gives day 0 with remainder -1; the decrement makes it day -1.
    qint64 day = localMsecs / MsecsPerDay;
    if (localMsecs % MsecsPerDay < 0)
        --day;
    return day;
}

qint64 MsecOfDay(qint64 localMsecs)
{
    // Always 0 to 86399999 because DayOf rounds down: for -1 it gives -1 - (-1 × 86400000) =
    // 86399999.
    return localMsecs - DayOf(localMsecs) * MsecsPerDay;
}

// The first character of a locale format that is neither a letter, a blank nor quoted text:
// the separator the user's regional settings put between the parts of a date or a time.
QChar SeparatorOf(const QString &format, QChar fallback)
{
    bool quoted = false;
    for (const QChar c : format) {
        // A quote opens or closes literal text, so a separator inside quotes is skipped; a doubled
        // quote toggles twice and leaves the state as it was.
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && !c.isLetter() && !c.isSpace())
            return c;
    }
    return fallback;
}

// A time format without its time-zone fields and the blanks before them.
QString WithoutTimeZone(const QString &format)
{
    QString result;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        // Every unquoted 't' is dropped together with the blanks already appended before it, so
        // "HH:mm:ss t" becomes "HH:mm:ss"; the quotes themselves are kept so the format still
        // parses.
        if (!quoted && c == u't') {
            while (!result.isEmpty() && result.back().isSpace())
                result.chop(1);
            continue;
        }
        result += c;
    }
    return result.trimmed();
}

QString TwoDigits(qint64 value)
{
    // Pads with zeros to two digits at least; a value of 100 or more keeps all its digits.
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

qint64 UtcToLocalMsecs(qint64 utcMsecs)
{
    // Reading the offset costs a time-zone lookup and the walk converts the
    // time of every entry, so the offset is kept for the current UTC second.
    // Offsets change only on whole seconds, so the kept value is exact; a new
    // system time zone applies from the next second.
    thread_local qint64 keptSecond = -1;
    thread_local qint64 keptOffsetMsecs = 0;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 second = now / 1000;
    // -1 forces a read on a thread's first call for any clock after 1970, and a read thereafter
    // only when the UTC second changes.
    if (second != keptSecond) {
        keptOffsetMsecs =
            qint64(QDateTime::fromMSecsSinceEpoch(now, Qt::LocalTime).offsetFromUtc()) * 1000;
        keptSecond = second;
    }
    return utcMsecs + keptOffsetMsecs;
}

qint64 LocalMsecs(const QDate &date, const QTime &time)
{
    // No time zone enters: 00:00:01 on the day after 1970-01-01 gives (2440589 - 2440588) ×
    // 86400000 + 1000 = 86401000.
    return (date.toJulianDay() - EpochJulianDay) * MsecsPerDay + time.msecsSinceStartOfDay();
}

DayCriterion SinceLastSuccessCriterion(const QDate &lastSuccess, const QDate &today)
{
    // After the day before lastSuccess selects files written on lastSuccess or later.
    if (lastSuccess.isValid())
        return {DateMode::After, lastSuccess.addDays(-1)};
    // Before tomorrow selects every file dated today or earlier.
    return {DateMode::Before, today.addDays(1)};
}

QDate LastSuccessDay(const QString &text)
{
    // Any text not of the form dddd-dd-dd is rejected before parsing; a text that matches but
    // names no real day, with month 13 for instance, still yields an invalid QDate.
    static const QRegularExpression pattern(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (!pattern.match(text).hasMatch())
        return {};
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

SinceLastSuccessStart SinceLastSuccessOf(const QString &stored, const QDate &today)
{
    QDate last = LastSuccessDay(stored);
    // A day later than today is discarded, exactly as unreadable text is.
    if (last > today)
        last = QDate();
    // An empty text means no run yet and a valid day is accepted, so neither carries a message;
    // any other text gets the damage message, with the criterion built from the invalid date,
    // which selects every file up to today.
    if (stored.isEmpty() || last.isValid())
        return {SinceLastSuccessCriterion(last, today), QString()};
    using SettingsKeys::LastSuccess;
    return {SinceLastSuccessCriterion(last, today),
            CoreTexts::DamagedValue.arg(LastSuccess.section, LastSuccess.name)};
}

QString LastSuccessText(const QDate &day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

int CompareDay(qint64 fileLocalMsecs, const QDate &calendarDay)
{
    // Both sides become Julian day numbers so the time of day drops out; -1 ms gives -1 + 2440588
    // = 2440587, the day before 1970-01-01.
    const qint64 fileJulianDay = DayOf(fileLocalMsecs) + EpochJulianDay;
    const qint64 calendarJulianDay = calendarDay.toJulianDay();
    if (fileJulianDay == calendarJulianDay)
        return 0;
    return fileJulianDay < calendarJulianDay ? -1 : 1;
}

QString DatePrefixWord(DateMode dateMode)
{
    if (dateMode == DateMode::Before)
        return CoreTexts::DateBefore;
    if (dateMode == DateMode::After)
        return CoreTexts::DateAfter;
    // Reached for On, the only value left.
    return CoreTexts::DateOn;
}

QChar DateSeparator()
{
    // '/' stands in when the short format holds only letters, blanks and quoted text.
    return SeparatorOf(QLocale().dateFormat(QLocale::ShortFormat), u'/');
}

QChar TimeSeparator()
{
    return SeparatorOf(QLocale().timeFormat(QLocale::ShortFormat), u':');
}

QString NumericDateText(const QDate &day)
{
    const QChar separator = DateSeparator();
    // The order is always day, month, year whatever the locale's own order; only the separator
    // follows the locale.
    return day.toString(QStringLiteral("dd")) + separator + day.toString(QStringLiteral("MM")) +
           separator + day.toString(QStringLiteral("yyyy"));
}

QString ShortDateText(const QDate &day)
{
    // A locale whose short date has no separator (C, POSIX: "5 Dec 2026") reads as day/month/year.
    const QLocale locale;
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    // A null fallback tells a format with no separator apart from one whose separator is itself
    // '/'.
    if (SeparatorOf(format, QChar()).isNull())
        return day.toString(QStringLiteral("dd/MM/yyyy"));
    return locale.toString(day, format);
}

QString LongTimeText(const QTime &time)
{
    const QLocale locale;
    // The time zone is removed because the time shown is wall-clock time with no zone attached.
    return locale.toString(time, WithoutTimeZone(locale.timeFormat(QLocale::LongFormat)));
}

QString LongDateText(const QDate &day)
{
    // The locale supplies only the day and month names; the order of the fields is fixed.
    return QLocale().toString(day, QStringLiteral("ddd dd MMM yyyy"));
}

QString CriterionCaption(DateMode dateMode, const QDate &day)
{
    return CoreTexts::CriterionCaptionStart + DatePrefixWord(dateMode) + u' ' + ShortDateText(day);
}

QString CriterionConsoleText(const QString &runCaption, const QString &mask, DateMode dateMode,
                             const QDate &day, const QString &sourceText, const QString &targetText)
{
    // The parentheses stay empty; the completion report reads this layout back.
    return runCaption + CoreTexts::CriterionAllFiles + mask + CoreTexts::CriterionModified +
           DatePrefixWord(dateMode) + LongDateText(day) + CoreTexts::CriterionFrom + sourceText +
           CoreTexts::CriterionTo + targetText + u'"';
}

QString FileDateText(qint64 fileLocalMsecs)
{
    const QChar dateSeparator = DateSeparator();
    const QChar timeSeparator = TimeSeparator();
    const QDate date = QDate::fromJulianDay(DayOf(fileLocalMsecs) + EpochJulianDay);
    // Whole seconds of the day: 3723000 ms gives 3723, printed as 01, 02 and 3.
    const qint64 seconds = MsecOfDay(fileLocalMsecs) / 1000;
    return TwoDigits(date.day()) + dateSeparator + TwoDigits(date.month()) + dateSeparator +
           TwoDigits((date.year() % 100 + 100) % 100) + u' ' + TwoDigits(seconds / 3600) +
           timeSeparator + TwoDigits(seconds / 60 % 60) + timeSeparator +
           QString::number(seconds % 60);
}

QString DecimalText(double value, int decimals)
{
    QLocale locale;
    // Group separators are dropped so 1234.5 does not print as 1,234.50 in an English locale.
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals);
}

QString SizeText(qint64 bytes)
{
    // Decimal megabytes: 1500000 bytes gives 1.50 in an English locale.
    return CoreTexts::SizeStart + DecimalText(double(bytes) / 1000000.0, 2) + CoreTexts::SizeUnit;
}

QString WalkProgressText(int selected, int position)
{
    return QString::number(selected) + u'/' + QString::number(position);
}

QString WalkSummaryText(int count, double seconds)
{
    return QString::number(count) + CoreTexts::WalkFoundIn + DecimalText(seconds, 3) +
           CoreTexts::WalkSeconds;
}

QString SelectionCountCaption(int count, const QDate &day)
{
    return QString::number(count) + CoreTexts::SelectionFiles + ShortDateText(day);
}

QString RunCountCaption(int count, const QDate &day, const QTime &now)
{
    return SelectionCountCaption(count, day) + u' ' + LongTimeText(now);
}

QString RunSummaryText(const QString &runCaption, const QString &line4, int count,
                       const QString &line1, double seconds)
{
    return runCaption + u' ' + line4 + CoreTexts::RunSummaryOf + QString::number(count) +
           CoreTexts::RunSummaryFiles + line1 + CoreTexts::RunSummaryDoneIn +
           DecimalText(seconds, 3) + CoreTexts::RunSummarySeconds;
}
