#pragma once

#include <QDate>
#include <QString>
#include <QTime>

// File times are "local milliseconds": milliseconds since 1970-01-01 00:00 on
// the local wall clock. A UTC time becomes local with the offset in force now,
// not the one in force at that time: a file written at 23:30 standard time and
// examined during daylight-saving time counts as written on the next day.
qint64 UtcToLocalMsecs(qint64 utcMsecs);
// Wall-clock date and time of day as local milliseconds.
qint64 LocalMsecs(const QDate &date, const QTime &time);

// Which files of a day the walk selects, as the window's date choice holds it: those written
// before it ("Strict. Ant."), on it ("Date Exacte") or after it ("Strict. Post."). The values are
// those of CompareDay.
enum class DateMode { Before = -1, On = 0, After = 1 };

// The date choice's button of a date mode, as the settings store it (COMPARE): 0 "Strict. Ant.",
// 1 "Date Exacte", 2 "Strict. Post.".
inline int DateModeButton(DateMode dateMode)
{
    return int(dateMode) + 1;
}

// A date mode and its day, as the window's date choice and calendar hold them.
struct DayCriterion {
    DateMode dateMode = DateMode::On;
    QDate day;
    bool operator==(const DayCriterion &) const = default;
};

// The criterion of a start with "Depuis la dernière sauvegarde réussie": every file written on
// the day of the last successful run or later ("Strict. Post." on the day before it), or, before
// any successful run, every file ("Strict. Ant." on tomorrow).
DayCriterion SinceLastSuccessCriterion(const QDate &lastSuccess, const QDate &today);
// The day stored as LastSuccess, "yyyy-mm-dd"; an invalid date for any other text.
QDate LastSuccessDay(const QString &text);

// The criterion of a start with "Depuis la dernière sauvegarde réussie", from the text stored as
// LastSuccess (empty when there is none) and today. A text that is no day, or a day after today
// (a clock set back, settings copied from another machine), is damaged: it counts as no
// successful run, so everything is selected, and damage holds the message that reports it once.
struct SinceLastSuccessStart {
    DayCriterion criterion;
    QString damage;
};
SinceLastSuccessStart SinceLastSuccessOf(const QString &stored, const QDate &today);
QString LastSuccessText(const QDate &day);

// Three-way comparison of the calendar day of a file time with a calendar day:
// -1 before, 0 same day, +1 after. The time of day plays no part.
int CompareDay(qint64 fileLocalMsecs, const QDate &calendarDay);

// The word before the date for a date mode: "le ", "avant le " or "après le ".
QString DatePrefixWord(DateMode dateMode);
// The separators of the user's short date and time formats; "/" and ":" when a format has
// none but blanks.
QChar DateSeparator();
QChar TimeSeparator();
// Day, month and four-digit year, each on two digits or more, with the date separator.
QString NumericDateText(const QDate &day);
// The day in the user's short date format; day/month/year with "/" when that format has no
// separator.
QString ShortDateText(const QDate &day);
// The time of day in the user's long time format (seconds, no time zone).
QString LongTimeText(const QTime &time);
// Abbreviated day name, day on two digits, abbreviated month name, year.
QString LongDateText(const QDate &day);

// Caption of the file group restating the criterion.
QString CriterionCaption(DateMode dateMode, const QDate &day);
// The two lines of the console restating the run, the criterion and the folders.
QString CriterionConsoleText(const QString &runCaption, const QString &mask, DateMode dateMode,
                             const QDate &day, const QString &sourceText,
                             const QString &targetText);

// Date text of a listed file: day/month/two-digit year, hours:minutes:seconds
// with the user's separators and the seconds without a leading zero.
QString FileDateText(qint64 fileLocalMsecs);
// Fixed-point number with the user's decimal separator and no group separator.
QString DecimalText(double value, int decimals);

// Status texts of the selection and of the run.
QString SizeText(qint64 bytes);
QString WalkProgressText(int selected, int position);
QString WalkSummaryText(int count, double seconds);
QString SelectionCountCaption(int count, const QDate &day);
QString RunCountCaption(int count, const QDate &day, const QTime &now);
QString RunSummaryText(const QString &runCaption, const QString &line4, int count,
                       const QString &line1, double seconds);
