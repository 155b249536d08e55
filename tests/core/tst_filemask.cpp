/*
 * Checks FileMask, the wildcard match for file names. Every row is run through both matches on a
 * QString and matchesNative on the system's spelling of the name, and the two must agree. From the
 * rows: "*" takes any run, even an empty one, while "?" takes exactly one character, which may be
 * a surrogate pair or, outside Windows, a single byte that is not UTF-8. Brackets are plain text,
 * case folds for accented letters too, and "*.*" takes every name, dotted or not.
 */
#include "core/filemask.h"
#include "core/nativepath.h"

#include <QTest>

class TestFileMask : public QObject
{
    Q_OBJECT

private slots:
    void matches_data();
    void matches();
};

namespace
{

// Keeps each row on one line. The values follow the order of the addColumn calls in matches_data.
void AddRow(const char *tag, const QString &pattern, const QString &name, bool expected)
{
    QTest::newRow(tag) << pattern << name << expected;
}

} // namespace

void TestFileMask::matches_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("expected");

    // "*.*" also takes names with no dot, so it cannot be read as star, dot, star.
    AddRow("*.* takes a name without a dot", "*.*", "Makefile", true);
    AddRow("*.* takes a dotted name", "*.*", "a.b.c", true);
    AddRow("*.* takes .", "*.*", ".", true);
    AddRow("*.* takes ..", "*.*", "..", true);
    AddRow("* takes a hidden name", "*", ".profile", true);
    // An empty pattern matches no name at all, not even a one-letter one.
    AddRow("empty pattern takes nothing", "", "a", false);
    AddRow("extension", "*.txt", "notes.txt", true);
    AddRow("extension, other case", "*.txt", "NOTES.TxT", true);
    AddRow("pattern in capitals", "*.TXT", "notes.txt", true);
    AddRow("extension must end the name", "*.txt", "notes.txt.bak", false);
    AddRow("* may match nothing", "*.txt", ".txt", true);
    AddRow("dot is required", "*.txt", "txt", false);
    AddRow("? one character", "?.log", "a.log", true);
    AddRow("? not two", "?.log", "ab.log", false);
    AddRow("? not none", "?.log", ".log", false);
    AddRow("? one accented character", "?.log", "é.log", true);
    AddRow("? one character outside the BMP", "?.log", "\U0001F600.log", true);
    AddRow("stars in the middle", "a*b*c", "axxbyyc", true);
    AddRow("stars need their order", "a*b*c", "acb", false);
    // The star first takes too much and must give characters back: over "aab" it ends by taking
    // just "a", leaving "ab" to match.
    AddRow("star backtracks", "*ab", "aab", true);
    // Here the match has to retry twice. The first "a" of the name must go to the leading star
    // before "*ab" can end the name.
    AddRow("star backtracks twice", "*a*ab", "xaaxab", true);
    AddRow("star over a star of the name", "*.txt", "*notes.txt", true);
    AddRow("star after a letter over a star", "a*", "a*b", true);
    AddRow("plain text is whole", "report", "report2", false);
    AddRow("brackets are plain", "[a].txt", "[a].txt", true);
    AddRow("brackets do not form a set", "[a].txt", "a.txt", false);
    // É and é fold to one another, but é is never folded to a plain e.
    AddRow("accented letters fold", "ÉTÉ*", "été.doc", true);
    AddRow("accent is not dropped", "ete*", "été.doc", false);
    AddRow("ASCII pattern, accented name", "*.txt", "Café.TXT", true);
#ifndef Q_OS_WIN
    // A byte outside UTF-8 is one character of the name, as everywhere else in the program.
    const auto bytes = [](std::string_view name) { return PathFromNative(name); };
    // PathFromNative turns raw bytes into a QString that PathToNative turns back into the same
    // bytes. The stray byte then counts as one character in both entries.
    AddRow("? one Latin-1 byte", "caf?.txt", bytes("caf\xE9.txt"), true);
    // The two bytes of the cut sequence count as two characters, so a single "?" cannot cover
    // them.
    AddRow("cut sequence is two characters", "a?", bytes("a\xE2\x82"), false);
    AddRow("Latin-1 byte is not the accented letter", "café.txt", bytes("caf\xE9.txt"), false);
#endif
}

// The two entries must agree: the walk tests names in the system's spelling.
void TestFileMask::matches()
{
    QFETCH(QString, pattern);
    QFETCH(QString, name);
    QFETCH(bool, expected);

    const FileMask mask(pattern);
    QCOMPARE(mask.matches(name), expected);
    // The native entry must give the same answer as the QString one on the same name.
    QCOMPARE(mask.matchesNative(PathToNative(name)), expected);
}

QTEST_GUILESS_MAIN(TestFileMask)
#include "tst_filemask.moc"
