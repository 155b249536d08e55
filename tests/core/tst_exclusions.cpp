/*
 * Checks Exclusions::excludes against a table of paths and pattern lists. A pattern of the form
 * "*.x" excludes any path that contains ".x" anywhere, matched only on its last dotted part. ASCII
 * capitals are lowered on both sides, but accented ones are not. Other patterns are plain
 * substrings, with "?" and inner "*" taken literally. Empty lists and empty lines exclude nothing.
 */
#include "core/exclusions.h"

#include <QTest>

class TestExclusions : public QObject
{
    Q_OBJECT

private slots:
    void isExcluded_data();
    void isExcluded();
};

void TestExclusions::isExcluded_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("patterns");
    QTest::addColumn<bool>("excluded");

    // The ".ini" rows show that the extension is found anywhere in the path: in capitals, mid-name
    // or inside a folder name.
    const QStringList delphi{"*.ini", "*.dcu", "*.cfg", "*.dof", "*.dsk", "*.ddp", "*.zip"};
    QTest::newRow("extension in capitals") << "/home/u/src/setup.INI" << delphi << true;
    QTest::newRow("extension inside the name") << "/home/u/src/old.ini.bak" << delphi << true;
    QTest::newRow("extension in a folder name") << "/home/u/src/conf.ini.d/a.txt" << delphi << true;
    QTest::newRow("no pattern found") << "/home/u/src/mini/a.txt" << delphi << false;

    QTest::newRow("ASCII capitals lowered") << "/home/u/CAFÉ/a.txt" << QStringList{"CAFÉ"} << true;
    // "É" is not lowered on either side, so "café" does not match "CAFÉ".
    QTest::newRow("accented capital not lowered")
        << "/home/u/CAFÉ/a.txt" << QStringList{"café"} << false;

    // These patterns exclude nothing, even where the path holds a literal ".*": "*" alone, "*.*",
    // and a star not followed by a dot.
    QTest::newRow("star alone") << "/home/u/src/a.txt" << QStringList{"*"} << false;
    QTest::newRow("star dot star") << "/home/u/src/a.b/c.txt" << QStringList{"*.*"} << false;
    QTest::newRow("star dot star, literal .* in the path")
        << "/home/u/src/x.*y" << QStringList{"*.*"} << false;
    QTest::newRow("star without dot") << "/home/u/src/mini.ini" << QStringList{"*ini"} << false;
    // Only the last extension counts: "*.tar.gz" excludes backup.gz but not backup.tar.
    QTest::newRow("two extensions act as the last")
        << "/home/u/src/backup.gz" << QStringList{"*.tar.gz"} << true;
    QTest::newRow("two extensions, first alone")
        << "/home/u/src/backup.tar" << QStringList{"*.tar.gz"} << false;
    // Although "conf.d/x" ends the path, nothing is excluded, because a delimiter after the dot
    // voids the pattern.
    QTest::newRow("delimiter after the dot") << "/home/u/conf.d/x" << QStringList{"*.d/x"} << false;

    QTest::newRow("empty list") << "/home/u/src/a.ini" << QStringList{} << false;
    QTest::newRow("empty lines only") << "/home/u/src/a.ini" << QStringList{"", ""} << false;
    QTest::newRow("empty line before a match")
        << "/home/u/src/a.ini" << QStringList{"", "*.zip", "*.ini"} << true;

    // The whole path is searched, including the source folder's own part.
    QTest::newRow("pattern in the source folder's path")
        << "/home/u/Projets/src/a.txt" << QStringList{"PROJETS"} << true;
    QTest::newRow("question mark is literal, no match")
        << "/home/u/src/abc.txt" << QStringList{"a?c"} << false;
    QTest::newRow("question mark is literal, match")
        << "/home/u/src/a?c.txt" << QStringList{"a?c"} << true;
    QTest::newRow("inner star is literal") << "/home/u/src/abc.txt" << QStringList{"a*c"} << false;
}

void TestExclusions::isExcluded()
{
    QFETCH(QString, path);
    QFETCH(QStringList, patterns);
    QFETCH(bool, excluded);

    QCOMPARE(Exclusions(patterns).excludes(path), excluded);
}

QTEST_GUILESS_MAIN(TestExclusions)
#include "tst_exclusions.moc"
