/*
 * Qt data-driven tests for the criterion module: day comparison, conversion from UTC to local
 * time, and the French texts for captions, console lines, status lines and the stored last-success
 * day. initTestCase runs once before any case and fixes the default locale to French and the
 * process time zone to one with summer time, so the expected strings and day edges hold on any
 * machine. Each _data method fills rows, and the matching slot fetches one row at a time and
 * compares the module's result. cleanup restores French after each function, because fileDateText
 * switches the default locale row by row.
 */
#include "core/criterion.h"

#include <QDateTime>
#include <QLocale>
#include <QTest>

#include <time.h>

class TestCriterion : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void compareDay_data();
    void compareDay();
    void utcToLocalUsesOffsetInForceNow_data();
    void utcToLocalUsesOffsetInForceNow();
    void criterionTexts_data();
    void criterionTexts();
    void fileDateText_data();
    void fileDateText();
    void statusTexts_data();
    void statusTexts();
    void sinceLastSuccess_data();
    void sinceLastSuccess();
};

// Serves both as the default locale for every case and as a row value in fileDateText_data.
static const QLocale French(QLocale::French, QLocale::France);

void TestCriterion::initTestCase()
{
    // Expected texts such as "févr.", "1234,57" and "sam." rely on French being the default before
    // the first case runs.
    QLocale::setDefault(French);
    // A zone with daylight-saving time, whatever the machine's own zone is. Windows's C runtime
    // reads TZ in its own form, with summer time on American dates (the same on the tested days).
#ifdef Q_OS_WIN
    qputenv("TZ", "CET-1CEST");
    // The C runtime reads TZ again only on _tzset, so the value set just above would otherwise not
    // reach local-time conversions in this process.
    _tzset();
#else
    qputenv("TZ", "Europe/Paris");
    // tzset makes the C library reread TZ; without it the zone cached at start would stay in use.
    tzset();
#endif
}

void TestCriterion::cleanup()
{
    // Runs after every test function, so a German or C locale left by fileDateText rows cannot
    // change later expected texts.
    QLocale::setDefault(French);
}

// A file is selected when CompareDay equals the date mode (-1, 0, +1), so the
// result at each edge of the day decides all three modes.
void TestCriterion::compareDay_data()
{
    QTest::addColumn<QDate>("fileDate");
    QTest::addColumn<QTime>("fileTime");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<int>("expected");

    // The rows put one millisecond on each side of both midnights of this day: 23:59:59.999 on
    // March 4 gives -1 and 00:00 on March 6 gives +1.
    const QDate d(2022, 3, 5);
    QTest::newRow("last ms of the day before")
        << d.addDays(-1) << QTime(23, 59, 59, 999) << d << -1;
    QTest::newRow("first ms of the day") << d << QTime(0, 0) << d << 0;
    QTest::newRow("last ms of the day") << d << QTime(23, 59, 59, 999) << d << 0;
    QTest::newRow("first ms of the day after") << d.addDays(1) << QTime(0, 0) << d << 1;
    QTest::newRow("a year before") << d.addYears(-1) << QTime(12, 0) << d << -1;
    QTest::newRow("a year after") << d.addYears(1) << QTime(12, 0) << d << 1;

    // At +1 h, every edge of this local day lies before the epoch, so these rows check LocalMsecs
    // and CompareDay on negative millisecond counts.
    const QDate eve(1969, 12, 31);
    QTest::newRow("1969: last ms of the day before")
        << eve.addDays(-1) << QTime(23, 59, 59, 999) << eve << -1;
    QTest::newRow("1969: first ms of the day") << eve << QTime(0, 0) << eve << 0;
    QTest::newRow("1969: last ms of the day") << eve << QTime(23, 59, 59, 999) << eve << 0;
    QTest::newRow("1969: first ms of the day after") << eve.addDays(1) << QTime(0, 0) << eve << 1;
    QTest::newRow("1950") << QDate(1950, 6, 1) << QTime(0, 0) << QDate(1950, 6, 1) << 0;
}

void TestCriterion::compareDay()
{
    QFETCH(QDate, fileDate);
    QFETCH(QTime, fileTime);
    QFETCH(QDate, day);
    QFETCH(int, expected);

    // LocalMsecs turns the local date and time into the millisecond count that CompareDay takes,
    // so each row checks both together.
    QCOMPARE(CompareDay(LocalMsecs(fileDate, fileTime), day), expected);
}

// The columns give the day comparison when standard time (+1 h) or summer time
// (+2 h) is in force while the test runs.
void TestCriterion::utcToLocalUsesOffsetInForceNow_data()
{
    QTest::addColumn<QDateTime>("utc");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<int>("inStandardTime");
    QTest::addColumn<int>("inSummerTime");

    // 22:30 UTC at +1 h is 23:30 on the 14th (0), but at +2 h it is 00:30 on the 15th, after the
    // day (+1).
    QTest::newRow("written 23:30 standard time")
        << QDateTime(QDate(2022, 1, 14), QTime(22, 30), Qt::UTC) << QDate(2022, 1, 14) << 0 << 1;
    // 22:30 UTC at +2 h is 00:30 on the 15th (0), but at +1 h it is 23:30 on the 14th, before the
    // day (-1).
    QTest::newRow("written 00:30 summer time")
        << QDateTime(QDate(2022, 7, 14), QTime(22, 30), Qt::UTC) << QDate(2022, 7, 15) << -1 << 0;
}

void TestCriterion::utcToLocalUsesOffsetInForceNow()
{
    QFETCH(QDateTime, utc);
    QFETCH(QDate, day);
    QFETCH(int, inStandardTime);
    QFETCH(int, inSummerTime);

    const qint64 utcMsecs = utc.toMSecsSinceEpoch();
    // The offset is read both before and after the conversion, so a switch between standard and
    // summer time during the call still matches one of the two readings.
    const qint64 offsetBefore = QDateTime::currentDateTime().offsetFromUtc();
    const qint64 local = UtcToLocalMsecs(utcMsecs);
    const qint64 offsetAfter = QDateTime::currentDateTime().offsetFromUtc();

    // Local minus UTC milliseconds is the offset UtcToLocalMsecs applied, divided by 1000 into
    // seconds like offsetFromUtc.
    const qint64 offset = (local - utcMsecs) / 1000;
    QVERIFY2(offset == offsetBefore || offset == offsetAfter, qPrintable(QString::number(offset)));
    // The zone set in initTestCase allows only +3600 s or +7200 s.
    QVERIFY2(offset == 3600 || offset == 7200, qPrintable(QString::number(offset)));
    // The column is chosen by the offset in force when the test runs, not at the written date; run
    // in winter, the July row expects -1.
    QCOMPARE(CompareDay(local, day), offset == 3600 ? inStandardTime : inSummerTime);
}

void TestCriterion::criterionTexts_data()
{
    QTest::addColumn<int>("dateMode");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("console");

    // Texts are compared character for character, including the double space before the date in
    // the caption and the CRLF between the two console lines.
    QTest::newRow("Strict. Ant.")
        << -1 << "*.txt"
        << "Copie des fichiers modifiés avant le  05/02/2022"
        << "OK de tous les fichiers \"*.txt\" modifiés \"avant le sam. 05 févr. 2022\" ()\r\n"
           "De \"/home/léa/src\" vers \"/media/sauve\"";
    QTest::newRow("Date Exacte, empty mask")
        << 0 << ""
        << "Copie des fichiers modifiés le  05/02/2022"
        << "OK de tous les fichiers \"\" modifiés \"le sam. 05 févr. 2022\" ()\r\n"
           "De \"/home/léa/src\" vers \"/media/sauve\"";
    // The mask appears in the console text as given, so "%1" in it must not be filled in as an
    // argument.
    QTest::newRow("Strict. Post., mask with a percent sign")
        << 1 << "*%1*"
        << "Copie des fichiers modifiés après le  05/02/2022"
        << "OK de tous les fichiers \"*%1*\" modifiés \"après le sam. 05 févr. 2022\" ()\r\n"
           "De \"/home/léa/src\" vers \"/media/sauve\"";
}

void TestCriterion::criterionTexts()
{
    QFETCH(int, dateMode);
    QFETCH(QString, mask);
    QFETCH(QString, caption);
    QFETCH(QString, console);

    // February 5, 2022 is a Saturday, hence "sam." in the console texts.
    const QDate day(2022, 2, 5);
    // The -1, 0 and +1 column is cast to DateMode for both calls.
    QCOMPARE(CriterionCaption(DateMode(dateMode), day), caption);
    QCOMPARE(
        CriterionConsoleText("OK", mask, DateMode(dateMode), day, "/home/léa/src", "/media/sauve"),
        console);
}

void TestCriterion::fileDateText_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("expected");

    // Hours and minutes keep two digits, but seconds do not: 9 s shows as "9".
    QTest::newRow("seconds without leading zero")
        << French << QDate(2022, 3, 5) << QTime(7, 4, 9) << "05/03/22 07:04:9";
    // Milliseconds are dropped, not rounded: 23:59:59.999 shows 59 and stays in 1999.
    QTest::newRow("last ms of a century")
        << French << QDate(1999, 12, 31) << QTime(23, 59, 59, 999) << "31/12/99 23:59:59";
    QTest::newRow("midnight") << French << QDate(2000, 1, 1) << QTime(0, 0) << "01/01/00 00:00:0";
    // 58.5 s before the epoch still shows 58, so the fraction is dropped on negative counts too.
    QTest::newRow("before 1970") << French << QDate(1969, 12, 31) << QTime(23, 59, 58, 500)
                                 << "31/12/69 23:59:58";
    QTest::newRow("German date separator")
        << QLocale(QLocale::German, QLocale::Germany) << QDate(2022, 3, 5) << QTime(17, 4, 19)
        << "05.03.22 17:04:19";
    // The locale of scheduled runs: its short date separates with blanks only.
    QTest::newRow("C locale") << QLocale::c() << QDate(2022, 3, 5) << QTime(17, 4, 19)
                              << "05/03/22 17:04:19";
}

void TestCriterion::fileDateText()
{
    QFETCH(QLocale, locale);
    QFETCH(QDate, date);
    QFETCH(QTime, time);
    QFETCH(QString, expected);

    QLocale::setDefault(locale);
    // expected.at(2) is the first date separator, "/" or ".", which the next check looks for in
    // ShortDateText.
    QCOMPARE(FileDateText(LocalMsecs(date, time)), expected);
    // Captions show the day with the same separator.
    QVERIFY2(ShortDateText(date).contains(expected.at(2)), qPrintable(ShortDateText(date)));
}

void TestCriterion::statusTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    const QDate day(2022, 1, 10);
    // 1234567890 bytes / 1000000 = 1234.567…, shown rounded to two decimals with a comma and no
    // grouping.
    QTest::newRow("size, decimal comma, no group separator")
        << SizeText(1234567890) << "Taille = 1234,57 Mo";
    QTest::newRow("size zero") << SizeText(0) << "Taille = 0,00 Mo";
    QTest::newRow("walk progress") << WalkProgressText(3, 17) << "3/17";
    // 1.5 s shows with three decimals, as 1,500.
    QTest::newRow("walk summary ends with a space")
        << WalkSummaryText(1234, 1.5) << "1234 fichiers trouvés en 1,500 secondes ";
    QTest::newRow("selection count") << SelectionCountCaption(0, day) << "0 FICHIERS 10/01/2022";
    QTest::newRow("run count, long time without zone")
        << RunCountCaption(12, day, QTime(14, 3, 27)) << "12 FICHIERS 10/01/2022 14:03:27";
    // The empty second argument still leaves its space, giving two spaces after "OK".
    QTest::newRow("run summary after a copy")
        << RunSummaryText("OK", "", 3, "De \"/a\" vers \"/b\"", 2.25)
        << "OK  de 3 fichiers De \"/a\" vers \"/b\" terminée en 2,250 secondes";
    QTest::newRow("run summary after an archive")
        << RunSummaryText("OK", "Attendez le message \"Everything is OK\" !", 1, "De \"/a\"", 0.0)
        << "OK Attendez le message \"Everything is OK\" ! de 1 fichiers De \"/a\" terminée en "
           "0,000 secondes";
    // Three decimals are kept and the integer part has no group separator.
    QTest::newRow("decimal") << DecimalText(1234567.891, 3) << "1234567,891";
}

void TestCriterion::statusTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);

    QCOMPARE(text, expected);
}

void TestCriterion::sinceLastSuccess_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("dateMode");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<bool>("damaged");

    // The day after the fixed today of 2026-03-01; with mode -1 ("before") it selects every file
    // up to today.
    const QDate everything(2026, 3, 2); // before tomorrow
    QTest::newRow("none: everything until tomorrow") << QString() << -1 << everything << false;
    // A last success on Feb 27 gives mode +1 with Feb 26, so files from that day on are taken.
    QTest::newRow("after the day before") << "2026-02-27" << 1 << QDate(2026, 2, 26) << false;
    QTest::newRow("across a year") << "2026-01-01" << 1 << QDate(2025, 12, 31) << false;
    QTest::newRow("today") << "2026-03-01" << 1 << QDate(2026, 2, 28) << false;
    // An impossible date, other field orders, missing zeros, a leading blank and non-date text all
    // fall back to the everything criterion and report damage.
    for (const char *damaged : {"2026-02-30", "1/3/2026", "2026-3-1", " 2026-03-01", "x"})
        QTest::newRow(damaged) << QString::fromLatin1(damaged) << -1 << everything << true;
    // A clock set back, or settings copied from a machine ahead: no run succeeded in the future.
    QTest::newRow("tomorrow") << "2026-03-02" << -1 << everything << true;
    QTest::newRow("next year") << "2027-01-01" << -1 << everything << true;
}

void TestCriterion::sinceLastSuccess()
{
    QFETCH(QString, stored);
    QFETCH(int, dateMode);
    QFETCH(QDate, day);
    QFETCH(bool, damaged);
    // Today is fixed to 2026-03-01, so the expected criteria do not depend on the clock.
    const SinceLastSuccessStart start = SinceLastSuccessOf(stored, QDate(2026, 3, 1));
    QCOMPARE(start.criterion, (DayCriterion{DateMode(dateMode), day}));
    QCOMPARE(start.damage, damaged
                               ? QStringLiteral("Valeur illisible pour OPTIONS/LastSuccess : la "
                                                "valeur par défaut est prise")
                               : QString());
    // For every stored value that reads as a valid day, writing it back with LastSuccessText must
    // give exactly the stored text.
    const QDate last = LastSuccessDay(stored);
    if (last.isValid())
        QCOMPARE(LastSuccessText(last), stored);
}

QTEST_GUILESS_MAIN(TestCriterion)
#include "tst_criterion.moc"
